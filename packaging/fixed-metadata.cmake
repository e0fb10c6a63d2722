# SPDX-License-Identifier: MIT
# Run by CPack on the staged files of every package, last: the same sources
# give the same archive. Every file and folder gets the time of
# SOURCE_DATE_EPOCH (set by cpack-options.cmake) and a fixed mode, 0755
# for folders and executables, 0644 for the rest; the archives list them in
# name order and with root as owner.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
find_program(TOUCH touch REQUIRED)
find_program(CHMOD chmod REQUIRED)
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
execute_process(COMMAND ${CHMOD} -R u=rwX,go=rX "${staged}" COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE everything LIST_DIRECTORIES true "${staged}/*")
execute_process(COMMAND ${TOUCH} -h -d @${epoch} ${everything} COMMAND_ERROR_IS_FATAL ANY)
