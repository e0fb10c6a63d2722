# SPDX-License-Identifier: MIT
# Run by CPack once the files of the Debian package are staged, before it
# builds the package: what Debian's own packages have beside them.
# - Manual pages compressed with gzip -9n, which keeps neither the file's
#   name nor its time in the header; man reads them as they are.
# - The changelog in Debian's form, compressed the same way, as
#   share/doc/point-distance/changelog.gz, and the user's guide compressed
#   too, as Debian does with documents of more than a few kilobytes.
# - For a static PIE, lintian's override of the one tag it gets wrong.
find_program(GZIP gzip REQUIRED)
file(GLOB_RECURSE manuals "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.1")
foreach(manual IN LISTS manuals)
  execute_process(COMMAND ${GZIP} -9nf "${manual}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

if(NOT CPACK_POINT_DISTANCE_PYTHON)
  message(FATAL_ERROR "Python 3 is needed to write the Debian changelog")
endif()
file(GLOB_RECURSE copyrights "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/point-distance/copyright")
list(LENGTH copyrights count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the package's documentation folder is not where it should be: ${copyrights}")
endif()
get_filename_component(doc_dir "${copyrights}" DIRECTORY)
foreach(guide IN ITEMS README.txt LEGGIMI.txt)
  execute_process(COMMAND ${GZIP} -9nf "${doc_dir}/${guide}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
execute_process(
  COMMAND "${CPACK_POINT_DISTANCE_PYTHON}" "${CPACK_POINT_DISTANCE_SOURCE_DIR}/packaging/debian_changelog.py"
          "${CPACK_POINT_DISTANCE_SOURCE_DIR}/CHANGELOG.md" "${CPACK_PACKAGE_NAME}"
          "${CPACK_DEBIAN_PACKAGE_MAINTAINER}"
  OUTPUT_FILE "${doc_dir}/changelog"
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${GZIP} -9nf "${doc_dir}/changelog" COMMAND_ERROR_IS_FATAL ANY)

if(CPACK_POINT_DISTANCE_LINTIAN_OVERRIDES)
  file(MAKE_DIRECTORY "${doc_dir}/../../lintian/overrides")
  file(COPY_FILE "${CPACK_POINT_DISTANCE_LINTIAN_OVERRIDES}" "${doc_dir}/../../lintian/overrides/point-distance")
endif()
