# SPDX-License-Identifier: MIT
# Linux on 64-bit IBM Z: big-endian, with fused multiply-add, and a long
# double with a 113-bit significand.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(cross_triplet s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/${cross_triplet})
