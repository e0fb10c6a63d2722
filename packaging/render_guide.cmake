# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.25)
# Renders a manual page as the user's guide in plain text: groff's
# terminal output without bold, underline or any other overstriking.
# With LINE_END=CRLF (the Windows ZIP), CR LF line ends and a UTF-8 byte
# order mark, which Notepad needs to tell UTF-8 apart on every version.
# cmake -DGROFF=<groff> -DPAGE=<page> -DOUTPUT=<file> -DLINE_END=LF|CRLF -P render_guide.cmake
execute_process(
  COMMAND ${GROFF} -man -Tutf8 -rHY=0 -P-cbou ${PAGE}
  OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff could not render ${PAGE} cleanly: ${warnings}")
endif()
if(LINE_END STREQUAL "CRLF")
  string(REPLACE "\n" "\r\n" text "${text}")
  string(ASCII 239 187 191 byte_order_mark)
  string(PREPEND text "${byte_order_mark}")
endif()
file(WRITE ${OUTPUT} "${text}")
