# SPDX-License-Identifier: MIT
# Read by CPack for each package it makes.
if(NOT CPACK_POINT_DISTANCE_GUIDE)
  message(FATAL_ERROR "The packages need the user's guide: configure with -DPOINT_DISTANCE_GUIDE=ON, "
    "which needs groff (Debian: groff-base)")
endif()
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_MAINTAINER STREQUAL "")
  message(FATAL_ERROR
    "The Debian package needs a maintainer: configure with "
    "-DPOINT_DISTANCE_PACKAGE_MAINTAINER=\"Name <address>\", or run scripts/package with "
    "the environment variable POINT_DISTANCE_PACKAGE_MAINTAINER set")
endif()

# The time of every file and archive member in the packages: the last
# commit's, unless SOURCE_DATE_EPOCH says otherwise. CPack's Debian generator
# reads it from the environment too.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY "${CPACK_POINT_DISTANCE_SOURCE_DIR}"
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "set SOURCE_DATE_EPOCH: no git history in ${CPACK_POINT_DISTANCE_SOURCE_DIR} to take it from")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
