# SPDX-License-Identifier: MIT
# Run by CPack once the files of the Debian package are staged, before it
# builds the package: what Debian's own packages have beside them.
# - Manual pages compressed with gzip -9n, which keeps neither the file's
#   name nor its time in the header; man reads them as they are.
# - The changelog in Debian's form, compressed the same way, as
#   share/doc/point-distance/changelog.gz.
find_program(GZIP gzip REQUIRED)
file(GLOB_RECURSE manuals "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.1")
foreach(manual IN LISTS manuals)
  execute_process(COMMAND ${GZIP} -9nf "${manual}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

if(NOT CPACK_POINT_DISTANCE_PYTHON)
  message(FATAL_ERROR "Python 3 is needed to write the Debian changelog")
endif()
file(GLOB_RECURSE readmes "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/point-distance/README.md")
list(LENGTH readmes count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the package's documentation folder is not where it should be: ${readmes}")
endif()
get_filename_component(doc_dir "${readmes}" DIRECTORY)
execute_process(
  COMMAND "${CPACK_POINT_DISTANCE_PYTHON}" "${CPACK_POINT_DISTANCE_SOURCE_DIR}/packaging/debian_changelog.py"
          "${CPACK_POINT_DISTANCE_SOURCE_DIR}/CHANGELOG.md" "${CPACK_PACKAGE_NAME}"
          "${CPACK_DEBIAN_PACKAGE_MAINTAINER}"
  OUTPUT_FILE "${doc_dir}/changelog"
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${GZIP} -9nf "${doc_dir}/changelog" COMMAND_ERROR_IS_FATAL ANY)
