# SPDX-License-Identifier: MIT
# The same sources give the same bytes wherever and whenever they are built:
# the source and build directories are mapped out of the debug information
# and the macros, and a Windows executable carries no link time. The
# packages take their file times from SOURCE_DATE_EPOCH (packaging/).
if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  # The compiler tries the last map given first: a build directory inside
  # the sources maps as the build's.
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                      -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
endif()
if(WIN32 AND MINGW)
  add_link_options(LINKER:--no-insert-timestamp)
endif()
