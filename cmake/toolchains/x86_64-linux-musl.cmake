# SPDX-License-Identifier: MIT
# Linux on x86_64 with musl instead of glibc, linked as a static PIE: the
# portable archive's executable (musl.cmake).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(musl_triplet x86_64-linux-musl)
set(gnu_triplet x86_64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
