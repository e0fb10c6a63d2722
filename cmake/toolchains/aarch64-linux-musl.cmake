# SPDX-License-Identifier: MIT
# Linux on 64-bit Arm with musl instead of glibc, linked as a static PIE
# (musl.cmake), under qemu: musl's arithmetic and formatting on another
# processor, with its own start-up there.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(musl_triplet aarch64-linux-musl)
set(gnu_triplet aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
