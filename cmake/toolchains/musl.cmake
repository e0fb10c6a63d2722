# SPDX-License-Identifier: MIT
# What every musl build shares, included by the toolchain files with
# `musl_triplet` (x86_64-linux-musl) and `gnu_triplet` (that of the GCC that
# builds it) set: Linux with musl instead of glibc (Debian's musl-dev, of the
# target's architecture), linked as a static PIE. Another C library under the
# same program, with its own termios, its own signal numbers (its real-time
# signals start at 35, as it keeps 32 to 34 for itself where glibc keeps 32
# and 33, and its sigaction refuses those) and its own start-up files
# (rcrt1.o, which relocates the executable itself, as there is no loader).
# The program's own code needs nothing but the C library, so the compiler
# that builds it for glibc builds it here: GCC with musl's headers and
# libraries in place of glibc's, and libstdc++'s headers for the templates
# alone. Nothing needs a shared library: every executable of the build is a
# static PIE, the tests' programs too.
set(CMAKE_SYSTEM_NAME Linux)
if(CMAKE_HOST_SYSTEM_PROCESSOR STREQUAL CMAKE_SYSTEM_PROCESSOR)
  set(CMAKE_C_COMPILER gcc)
  set(CMAKE_CXX_COMPILER g++)
else()
  set(CMAKE_C_COMPILER ${gnu_triplet}-gcc)
  set(CMAKE_CXX_COMPILER ${gnu_triplet}-g++)
  # A static executable: the emulator needs no library folder.
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(musl_lib /usr/lib/${musl_triplet})
set(musl_include /usr/include/${musl_triplet})
set(POINT_DISTANCE_C_LIBRARY musl)
if(NOT EXISTS ${musl_lib}/rcrt1.o OR NOT EXISTS ${musl_include}/stdio.h)
  message(FATAL_ERROR "musl's headers or its static PIE start file ${musl_lib}/rcrt1.o are missing: "
    "install musl-dev (of the target's architecture)")
endif()

# The include path, whole: libstdc++'s headers first, as the compiler lists
# them (its <cmath> and <cstdlib> include the C headers that come after
# them), then musl's, then the compiler's own (<stddef.h>, <stdarg.h>), and
# never glibc's. Debian's musl-gcc wrapper gives the C part of this, but no
# C++ headers, and its link takes Scrt1.o and names musl's dynamic loader
# even with -static-pie, which gives a dynamically linked PIE.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -xc++ -E -v /dev/null
  OUTPUT_QUIET ERROR_VARIABLE compiler_report)
string(REGEX MATCH "#include <...> search starts here:\n(.*)\nEnd of search list" search
  "${compiler_report}")
string(REPLACE "\n" ";" search "${CMAKE_MATCH_1}")
set(include_path -nostdinc)
foreach(folder IN LISTS search)
  string(STRIP "${folder}" folder)
  if(folder MATCHES "/c\\+\\+/")
    file(REAL_PATH "${folder}" folder)
    list(APPEND include_path -isystem ${folder})
  endif()
endforeach()
if(NOT include_path MATCHES "/c\\+\\+/")
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} names no folder of libstdc++'s headers")
endif()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
  OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
list(APPEND include_path -isystem ${musl_include} -isystem ${gcc_include})
list(JOIN include_path " " include_path)
# libstdc++'s headers were configured for glibc. The program includes only
# those that need nothing of it beyond the C headers (no stream, no locale,
# no <string>: their locale header names glibc's own types), but every one
# includes the configuration header bits/os_defines.h, which tests glibc's
# version with __GLIBC_PREREQ, a macro musl's <features.h> does not define.
# No glibc of any version is there: 0. That leaves out only glibc's own
# choices of libstdc++'s threads and its old gets, which the program does
# not use.
set(glibc_prereq "\"-D__GLIBC_PREREQ(major,minor)=0\"")
set(CMAKE_C_FLAGS_INIT "${include_path}")
set(CMAKE_CXX_FLAGS_INIT "${include_path} ${glibc_prereq}")

# The start-up files and libraries: musl's first (-B for crt1.o, rcrt1.o,
# crti.o and crtn.o, which the compiler picks for the link as it does for
# glibc; -L for libc.a), the compiler's own crtbegin/crtend and libgcc after.
# The program uses no C++ runtime, so nothing of libstdc++.a (built for glibc)
# is linked into it; the vector check, which does use it, takes the glibc
# names it needs from tests/vectors/glibc_abi_on_musl.cpp.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-B${musl_lib}/ -L${musl_lib} -static-pie")
set(POINT_DISTANCE_STATIC_PIE ON CACHE BOOL
  "Link the program as a static PIE, with the C and C++ runtime copied in")
# musl 1.2.3 (Debian 12) applies no packed relative relocations (DT_RELR):
# its static PIE start-up would leave them undone and crash. musl 1.2.4
# does. Nor does that start-up make the GNU_RELRO segment read-only once it
# has relocated it, as glibc's does (tests/e2e/test_static_pie.py): the link
# asks for it all the same, as does the hardening test. Of the rest of the
# hardening, musl offers no fortified functions (cmake/hardening.cmake).
set(POINT_DISTANCE_HAVE_DT_RELR OFF CACHE BOOL "The linker packs relative relocations (DT_RELR)")
# musl's copyright, for the copyright file of what the build installs.
set(POINT_DISTANCE_C_LIBRARY_COPYRIGHT /usr/share/doc/musl/copyright)
