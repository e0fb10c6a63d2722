# SPDX-License-Identifier: MIT
# Linux on 64-bit RISC-V (RV64GC): a newer instruction set, with fused
# multiply-add, and a long double with a 113-bit significand.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(cross_triplet riscv64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-riscv64 -L /usr/${cross_triplet})
