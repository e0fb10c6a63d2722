# SPDX-License-Identifier: MIT
# The same sources give the same bytes wherever and whenever they are built:
# the source and build directories are mapped out of the debug information
# and the macros, and a Windows executable carries no link time. The
# packages take their file times from SOURCE_DATE_EPOCH (packaging/).
# A directory the given flags already map (as a distribution maps the
# sources) is left to their map.
if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  string(REGEX MATCHALL "-f(file|debug|macro)-prefix-map=[^ ]*" given_maps
    "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}")
  # The compiler tries the last map given first: a build directory inside
  # the sources maps as the build's.
  foreach(map IN ITEMS "${PROJECT_SOURCE_DIR}=." "${PROJECT_BINARY_DIR}=build")
    string(REGEX REPLACE "=[^=]*$" "" directory "${map}")
    string(REGEX REPLACE "([][+.*()^$?|])" "\\\\\\1" quoted "${directory}")
    if(NOT given_maps MATCHES "-prefix-map=${quoted}/?=")
      add_compile_options(-ffile-prefix-map=${map})
    endif()
  endforeach()
endif()
if(WIN32 AND MINGW)
  add_link_options(LINKER:--no-insert-timestamp)
endif()
