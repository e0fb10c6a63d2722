# SPDX-License-Identifier: MIT
# Run by CPack once it has made a package: fixes what the file system and the
# umask would otherwise put in it (packaging/fixed_archive.py).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  execute_process(
    COMMAND "${CPACK_POINT_DISTANCE_PYTHON}" "${CPACK_POINT_DISTANCE_SOURCE_DIR}/packaging/fixed_archive.py" "${package}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
