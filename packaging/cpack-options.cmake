# SPDX-License-Identifier: MIT
# Read by CPack for each package it makes.
if(NOT CPACK_POINT_DISTANCE_GUIDE)
  message(FATAL_ERROR "The packages need the user's guide: configure with -DPOINT_DISTANCE_GUIDE=ON, "
    "which needs groff (Debian: groff-base)")
endif()

# The time of every file in the packages: the last commit's, unless
# SOURCE_DATE_EPOCH says otherwise; with no git (a release tarball), the
# date of the newest release in CHANGELOG.md, as Debian takes it from its
# changelog.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
      WORKING_DIRECTORY "${CPACK_POINT_DISTANCE_SOURCE_DIR}"
      OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(GIT_FOUND AND top STREQUAL CPACK_POINT_DISTANCE_SOURCE_DIR)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY "${CPACK_POINT_DISTANCE_SOURCE_DIR}"
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
  else()
    file(STRINGS "${CPACK_POINT_DISTANCE_SOURCE_DIR}/CHANGELOG.md" release ENCODING UTF-8
      REGEX "^## [^ ]+ [^ ]+ [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] *$" LIMIT_COUNT 1)
    if(NOT release MATCHES "([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])")
      message(FATAL_ERROR "set SOURCE_DATE_EPOCH: no git, and no \"## VERSION — YYYY-MM-DD\" "
        "release in ${CPACK_POINT_DISTANCE_SOURCE_DIR}/CHANGELOG.md to take it from")
    endif()
    # Days since 1970-01-01 of a date of the proleptic Gregorian calendar
    # (H. Hinnant's days_from_civil), for years from 1 on.
    math(EXPR month "${CMAKE_MATCH_2}")
    math(EXPR day "${CMAKE_MATCH_3}")
    math(EXPR year "${CMAKE_MATCH_1}")
    if(month LESS_EQUAL 2)
      math(EXPR year "${year} - 1")
      math(EXPR shifted_month "${month} + 9")
    else()
      math(EXPR shifted_month "${month} - 3")
    endif()
    math(EXPR era "${year} / 400")
    math(EXPR year_of_era "${year} - ${era} * 400")
    math(EXPR day_of_year "(153 * ${shifted_month} + 2) / 5 + ${day} - 1")
    math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
    math(EXPR epoch "(${era} * 146097 + ${day_of_era} - 719468) * 86400")
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "set SOURCE_DATE_EPOCH: no time found for the packages' files")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
