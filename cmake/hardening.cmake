# SPDX-License-Identifier: MIT
# The hardening a distribution gives its programs. On Linux: a stack
# protector, fortified C library calls, stack-clash probes, control-flow
# protection on x86, read-only relocations bound at start-up, and a stack
# that cannot run code; relative relocations packed (DT_RELR) where the
# linker and the C library support it. On Windows: address randomisation
# (64-bit wide on a 64-bit target) and a non-executable data area.
# Off with the sanitizers and the fuzzers, whose builds are for testing.
#
# The flags the build is given win: a hardening flag is added only where
# CMAKE_CXX_FLAGS, the build type's flags and CMAKE_EXE_LINKER_FLAGS (a
# distribution's CXXFLAGS, CPPFLAGS and LDFLAGS) choose nothing for it,
# neither it nor its negation, so that nothing is given twice and a level
# given (-D_FORTIFY_SOURCE=3) stays. What the build then asks for, by its own
# flags or the given ones, is POINT_DISTANCE_HARDENING_ASKED, which the
# hardening test checks on the executable; what the C library does not offer
# (musl: fortified calls) is POINT_DISTANCE_HARDENING_NOT_OFFERED, which it
# reports.
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

if(POINT_DISTANCE_SANITIZE OR POINT_DISTANCE_FUZZ)
  set(hardening_default OFF)
else()
  set(hardening_default ON)
endif()
option(POINT_DISTANCE_HARDENING "Build with the hardening flags of a distribution" ${hardening_default})

string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
set(given_compile_flags " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}} ")
# The compile flags are on the link line too.
set(given_link_flags
  " ${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${build_type}}${given_compile_flags}")

# point_distance_harden(FEATURE GIVEN PATTERN ASKED COMPILE|LINK FLAG...):
# unless GIVEN holds an option that PATTERN matches (the flag, its negation or
# another level of it), adds FLAG... to the compile or link options. FEATURE
# is asked for when they are added, or when the last such option given
# matches ASKED.
set(POINT_DISTANCE_HARDENING_ASKED "")
set(POINT_DISTANCE_HARDENING_NOT_OFFERED "")
function(point_distance_harden feature given pattern asked kind)
  string(REGEX MATCHALL "${pattern}" choices "${given}")
  list(POP_BACK choices last)
  if(NOT last)
    if(kind STREQUAL COMPILE)
      add_compile_options(${ARGN})
    else()
      add_link_options(${ARGN})
    endif()
  endif()
  if(NOT last OR last MATCHES "${asked}")
    set(POINT_DISTANCE_HARDENING_ASKED ${POINT_DISTANCE_HARDENING_ASKED} ${feature} PARENT_SCOPE)
  endif()
endfunction()

# Whether the compiler, with the flags of the build, calls the fortified
# snprintf for a buffer of known size, the one call of the program that
# fortification changes: GCC does, clang 14 does not (glibc fortifies
# snprintf in C++ with GCC's __builtin_va_arg_pack only). Where it does not,
# fortify is not asked of the executable.
function(point_distance_fortifies_snprintf)
  if(NOT "fortify" IN_LIST POINT_DISTANCE_HARDENING_ASKED)
    return()
  endif()
  if(NOT DEFINED POINT_DISTANCE_FORTIFIES_SNPRINTF)
    set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/fortify-probe)
    file(WRITE ${probe}/probe.cpp "#include <cstdio>\n"
      "int main(int count, char**) { char text[8]; std::snprintf(text, sizeof text, \"%d\", count);"
      " return text[0]; }\n")
    get_directory_property(options COMPILE_OPTIONS)
    set(CMAKE_TRY_COMPILE_CONFIGURATION ${CMAKE_BUILD_TYPE})
    try_compile(built ${probe}/build SOURCES ${probe}/probe.cpp
      COMPILE_DEFINITIONS ${options} COPY_FILE ${probe}/probe)
    set(fortifies OFF)
    if(built)
      file(STRINGS ${probe}/probe fortified REGEX "__snprintf_chk")
      if(fortified)
        set(fortifies ON)
      endif()
    endif()
    set(POINT_DISTANCE_FORTIFIES_SNPRINTF ${fortifies} CACHE INTERNAL
      "The compiler calls __snprintf_chk with the build's flags")
    message(STATUS "Fortified snprintf with these flags: ${fortifies}")
  endif()
  if(NOT POINT_DISTANCE_FORTIFIES_SNPRINTF)
    list(REMOVE_ITEM POINT_DISTANCE_HARDENING_ASKED fortify)
    set(POINT_DISTANCE_HARDENING_ASKED ${POINT_DISTANCE_HARDENING_ASKED} PARENT_SCOPE)
  endif()
endfunction()

if(POINT_DISTANCE_HARDENING AND CMAKE_SYSTEM_NAME STREQUAL "Linux"
   AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  point_distance_harden(stack-protector "${given_compile_flags}"
    " -f(no-)?stack-protector[^ ]*" "^ -fstack-protector-(strong|all)$"
    COMPILE -fstack-protector-strong)
  point_distance_harden(stack-clash "${given_compile_flags}"
    " -f(no-)?stack-clash-protection" "^ -fstack-clash-protection$"
    COMPILE -fstack-clash-protection)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
    point_distance_harden(cf-protection "${given_compile_flags}"
      " -f(no-)?cf-protection[^ ]*" "^ -fcf-protection(=full|=branch)?$"
      COMPILE -fcf-protection)
  endif()

  # The fortified calls need the optimiser, and glibc warns without it: not
  # asked for in a build that does not optimise (the last -O given is -O0,
  # or there is none, as in Debug), nor added where the compiler fortifies
  # by itself.
  # musl has no fortified functions (no __*_chk): its headers ignore
  # _FORTIFY_SOURCE, which is neither added nor asked for, whatever the flags
  # given.
  string(REGEX MATCHALL " -O[^ ]*" levels "${given_compile_flags}")
  list(POP_BACK levels level)
  if(POINT_DISTANCE_C_LIBRARY STREQUAL "musl")
    set(POINT_DISTANCE_HARDENING_NOT_OFFERED fortify)
    message(STATUS "Fortified calls: none in musl")
  elseif(level AND NOT level STREQUAL " -O0")
    set(CMAKE_REQUIRED_QUIET ON)
    set(CMAKE_REQUIRED_FLAGS -O2)
    check_cxx_source_compiles("#ifndef _FORTIFY_SOURCE\n#error\n#endif\nint main() {}"
      POINT_DISTANCE_COMPILER_FORTIFIES)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_QUIET)
    set(fortify_given "${given_compile_flags}")
    if(POINT_DISTANCE_COMPILER_FORTIFIES)
      string(PREPEND fortify_given " -D_FORTIFY_SOURCE")
    endif()
    point_distance_harden(fortify "${fortify_given}"
      " (-Wp,)?-[DU] ?_FORTIFY_SOURCE[^ ]*" "-D ?_FORTIFY_SOURCE(=[1-9])?$"
      COMPILE -D_FORTIFY_SOURCE=2)
    point_distance_fortifies_snprintf()
  endif()

  point_distance_harden(relro "${given_link_flags}"
    "-z[ ,]+(no)?relro" "[ ,]relro$" LINK LINKER:-z,relro)
  point_distance_harden(now "${given_link_flags}"
    "-z[ ,]+(now|lazy)" "[ ,]now$" LINK LINKER:-z,now)
  point_distance_harden(noexecstack "${given_link_flags}"
    "-z[ ,]+(no)?execstack" "[ ,]noexecstack$" LINK LINKER:-z,noexecstack)

  # DT_RELR: the linker packs the relative relocations, and the C library's
  # start-up (the static PIE's own, or the dynamic loader) applies them.
  if(NOT given_link_flags MATCHES "-z[ ,]+(no)?pack-relative-relocs")
    if(POINT_DISTANCE_STATIC_PIE)
      set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
      set(CMAKE_REQUIRED_FLAGS -fPIE)
    endif()
    set(CMAKE_REQUIRED_QUIET ON)
    check_linker_flag(CXX LINKER:-z,pack-relative-relocs POINT_DISTANCE_HAVE_DT_RELR)
    unset(CMAKE_REQUIRED_QUIET)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    unset(CMAKE_REQUIRED_FLAGS)
    if(POINT_DISTANCE_HAVE_DT_RELR)
      add_link_options(LINKER:-z,pack-relative-relocs)
    endif()
  endif()
elseif(POINT_DISTANCE_HARDENING AND WIN32 AND MINGW)
  add_link_options(LINKER:--dynamicbase LINKER:--nxcompat)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    add_link_options(LINKER:--high-entropy-va)
  endif()
endif()
