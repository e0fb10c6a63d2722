# SPDX-License-Identifier: MIT
# The hardening a distribution gives its programs. On Linux: a stack
# protector, fortified C library calls, stack-clash probes, control-flow
# protection on x86, read-only relocations bound at start-up, and a stack
# that cannot run code; relative relocations packed (DT_RELR) where the
# linker and the C library support it. On Windows: address randomisation
# (64-bit wide on a 64-bit target) and a non-executable data area.
# Off with the sanitizers and the fuzzers, whose builds are for testing.
include(CheckLinkerFlag)

if(POINT_DISTANCE_SANITIZE OR POINT_DISTANCE_FUZZ)
  set(hardening_default OFF)
else()
  set(hardening_default ON)
endif()
option(POINT_DISTANCE_HARDENING "Build with the hardening flags of a distribution" ${hardening_default})

if(POINT_DISTANCE_HARDENING AND CMAKE_SYSTEM_NAME STREQUAL "Linux"
   AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  add_compile_options(-fstack-protector-strong -fstack-clash-protection)
  # The fortified calls need the optimiser, and glibc warns without it.
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE$<SEMICOLON>-D_FORTIFY_SOURCE=2>)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
    add_compile_options(-fcf-protection)
  endif()
  add_link_options(LINKER:-z,relro,-z,now LINKER:-z,noexecstack)

  # DT_RELR: the linker packs the relative relocations, and the C library's
  # start-up (the static PIE's own, or the dynamic loader) applies them.
  set(CMAKE_REQUIRED_QUIET ON)
  if(POINT_DISTANCE_STATIC_PIE)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
    set(CMAKE_REQUIRED_FLAGS -fPIE)
  endif()
  check_linker_flag(CXX LINKER:-z,pack-relative-relocs POINT_DISTANCE_HAVE_DT_RELR)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_QUIET)
  if(POINT_DISTANCE_HAVE_DT_RELR)
    add_link_options(LINKER:-z,pack-relative-relocs)
  endif()
elseif(POINT_DISTANCE_HARDENING AND WIN32 AND MINGW)
  add_link_options(LINKER:--dynamicbase LINKER:--nxcompat)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    add_link_options(LINKER:--high-entropy-va)
  endif()
endif()
