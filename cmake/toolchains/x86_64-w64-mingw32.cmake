# SPDX-License-Identifier: MIT
# Windows on 64-bit x86, with Debian's MinGW-w64 cross compiler: SSE2
# arithmetic (FLT_EVAL_METHOD 0) and a long double of 80-bit x87 format.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(cross_triplet x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
set(CMAKE_RC_COMPILER ${cross_triplet}-windres)
# The executable needs no DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Tests run the executable through wine's 64-bit loader, which Debian keeps
# off PATH, without address randomisation: Debian's wine64 lacks wine's
# preloader, which reserves the addresses Windows fixes, so the loader's heap,
# placed at random in the GiB above the loader, covers the shared user data
# page (0x7ffe0000) in about one start in a thousand; wine then stops with
# "failed to map the shared user data" and status 1 before the program runs.
find_program(WINE64 NAMES wine64 PATHS /usr/lib/wine)
set(CMAKE_CROSSCOMPILING_EMULATOR setarch --addr-no-randomize ${WINE64})
