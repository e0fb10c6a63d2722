# SPDX-License-Identifier: MIT
# Run by CPack once it has made a ZIP: strip-nondeterminism takes out what the
# file system, the umask and the user would otherwise put in it. Entries in
# name order, each with the time of SOURCE_DATE_EPOCH (cpack-options.cmake),
# mode 0755 for folders and executables and 0644 for the rest, and no owner.
find_program(STRIP_NONDETERMINISM strip-nondeterminism)
if(NOT STRIP_NONDETERMINISM)
  message(FATAL_ERROR "The ZIP needs strip-nondeterminism to be reproducible (Debian: strip-nondeterminism)")
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  execute_process(
    COMMAND ${STRIP_NONDETERMINISM} --type zip --timestamp "$ENV{SOURCE_DATE_EPOCH}" "${package}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
