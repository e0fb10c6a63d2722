# SPDX-License-Identifier: MIT
# Windows on 32-bit x86, with Debian's MinGW-w64 cross compiler.
# The compiler's i686 default is x87 arithmetic (FLT_EVAL_METHOD 2).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(cross_triplet i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
set(CMAKE_RC_COMPILER ${cross_triplet}-windres)
# The executable needs no DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Tests run the executable through wine, without address randomisation: the
# console host wine starts beside it is a 64-bit program (see
# x86_64-w64-mingw32.cmake).
set(CMAKE_CROSSCOMPILING_EMULATOR setarch --addr-no-randomize wine)
