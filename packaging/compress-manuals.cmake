# Run by CPack before it builds the Debian package: Debian ships manual pages
# compressed with gzip -9n (no name, no time stamp, so the package is the
# same bytes from build to build); man reads them as they are.
find_program(GZIP gzip REQUIRED)
file(GLOB_RECURSE manuals "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/*.1")
if(NOT manuals)
  file(GLOB_RECURSE manuals "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/share/man/*.1")
endif()
foreach(manual IN LISTS manuals)
  execute_process(COMMAND ${GZIP} -9nf "${manual}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
