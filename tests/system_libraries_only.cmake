# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.25)
# Fails unless the executable needs nothing at run time but the system's own
# libraries. A Windows executable imports the system's DLLs alone, so that it
# runs with no DLL beside it. A dynamically linked ELF executable needs the C
# library alone (with its loader, on some processors): the C++ runtime, the maths library and libgcc_s are named on
# the link, and kept only if the program's code uses them (its exceptions,
# type information, guarded statics, operator delete, a libm function).
# A statically linked ELF executable (-DSTATIC=ON: a static PIE, on glibc or
# musl) needs nothing at all: no interpreter (PT_INTERP) and no library
# (DT_NEEDED).
# cmake -DOBJDUMP=<objdump> -DEXECUTABLE=<exe> [-DSTATIC=ON] -P system_libraries_only.cmake
# objdump translates its labels ("file format"): read in the C locale.
set(ENV{LC_ALL} C)
unset(ENV{LANGUAGE})
execute_process(COMMAND ${OBJDUMP} -p ${EXECUTABLE} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${EXECUTABLE}")
endif()
if(STATIC)
  if(NOT headers MATCHES "file format elf")
    message(FATAL_ERROR "${EXECUTABLE} is not an ELF executable")
  endif()
  if(NOT headers MATCHES "Program Header:\n")
    message(FATAL_ERROR "${OBJDUMP} shows no program header of ${EXECUTABLE}")
  endif()
  string(REGEX MATCHALL "\n *(INTERP off|NEEDED) +[^\n]+" dynamic "${headers}")
  if(dynamic)
    string(STRIP "${dynamic}" dynamic)
    message(FATAL_ERROR "${EXECUTABLE} is linked statically, yet needs:\n${dynamic}")
  endif()
  message(STATUS "no interpreter, no library")
  return()
endif()
if(headers MATCHES "file format pe")
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
  list(TRANSFORM imports REPLACE "DLL Name: " "")
  set(system "^(kernel32|msvcrt)\\.dll$")
else()
  string(REGEX MATCHALL "\n *NEEDED +[^\n]+" imports "${headers}")
  list(TRANSFORM imports REPLACE "^\n *NEEDED +" "")
  # libc.so.6 for glibc, libc.so.6.1 on alpha and ia64, libc.so for musl;
  # and the C library's dynamic loader, which on some processors (aarch64,
  # armhf) holds the stack protector's canary, __stack_chk_guard.
  set(system "^(libc\\.so(\\.[0-9.]+)?|ld-linux[-a-z0-9_]*\\.so\\.[0-9]+|ld[0-9]*\\.so\\.[0-9]+)$")
endif()
foreach(import IN LISTS imports)
  string(TOLOWER "${import}" library)
  if(NOT library MATCHES "${system}")
    message(FATAL_ERROR "${EXECUTABLE} needs ${import}; all it needs: ${imports}")
  endif()
endforeach()
if(NOT imports)
  message(FATAL_ERROR "no imports found in ${EXECUTABLE}")
endif()
message(STATUS "imports: ${imports}")
