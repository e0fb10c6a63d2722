# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.25)
# Fails unless the executable imports nothing but the system's own DLLs, so
# that it runs with no DLL beside it.
# cmake -DOBJDUMP=<objdump> -DEXECUTABLE=<exe> -P system_libraries_only.cmake
execute_process(COMMAND ${OBJDUMP} -p ${EXECUTABLE} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${EXECUTABLE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
set(system kernel32.dll msvcrt.dll)
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST system)
    message(FATAL_ERROR "${EXECUTABLE} needs ${dll}")
  endif()
endforeach()
if(NOT imports)
  message(FATAL_ERROR "no imports found in ${EXECUTABLE}")
endif()
message(STATUS "imports: ${imports}")
