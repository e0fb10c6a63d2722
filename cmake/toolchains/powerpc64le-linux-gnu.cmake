# SPDX-License-Identifier: MIT
# Linux on 64-bit POWER, little-endian: a fused multiply-add instruction for
# every floating-point type, and a long double that is a pair of doubles.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(cross_triplet powerpc64le-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc64le -L /usr/${cross_triplet})
