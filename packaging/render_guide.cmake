# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.25)
# Renders a manual page as the user's guide in plain text: groff's
# terminal output without bold, underline or any other overstriking,
# left-aligned (guide.tmac, and AD for the groff releases whose man macros
# set the adjustment at each page), and without the manual page's header and
# footer lines, which in a text file would open and close it as a frame.
# With LINE_END=CRLF (the Windows ZIP), CR LF line ends and a UTF-8 byte
# order mark, which Notepad needs to tell UTF-8 apart on every version.
# cmake -DGROFF=<groff> -DPAGE=<page> -DOUTPUT=<file> -DLINE_END=LF|CRLF -P render_guide.cmake
execute_process(
  COMMAND ${GROFF} -man -Tutf8 -rHY=0 -dAD=l -P-cbou ${CMAKE_CURRENT_LIST_DIR}/guide.tmac ${PAGE}
  OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff could not render ${PAGE} cleanly: ${warnings}")
endif()
# The page rendered as one long page: the header is its first line, the
# footer its last, each with the page's title and section, NAME(1), at its
# outer end; the blank lines that part them from the text go with them.
# (Cut by position: CMake's REGEX REPLACE would take "^" again after each
# match.)
string(REGEX MATCH "^[A-Z][A-Z0-9-]*\\([0-9]\\)[^\n]*\n\n*" header "${text}")
string(REGEX MATCH "\n\n*[^\n]* [A-Z][A-Z0-9-]*\\([0-9]\\)\n*$" footer "${text}")
if(header STREQUAL "" OR footer STREQUAL "")
  message(FATAL_ERROR "${PAGE}: no header or no footer line where groff puts them")
endif()
string(LENGTH "${header}" header_length)
string(LENGTH "${footer}" footer_length)
string(LENGTH "${text}" text_length)
math(EXPR body_length "${text_length} - ${header_length} - ${footer_length}")
string(SUBSTRING "${text}" ${header_length} ${body_length} text)
string(APPEND text "\n")
if(LINE_END STREQUAL "CRLF")
  string(REPLACE "\n" "\r\n" text "${text}")
  string(ASCII 239 187 191 byte_order_mark)
  string(PREPEND text "${byte_order_mark}")
endif()
file(WRITE ${OUTPUT} "${text}")
