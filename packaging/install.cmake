# SPDX-License-Identifier: MIT
# What `cmake --install` puts in place, and the ZIP CPack makes of it on
# Windows. Every version in them is the project's own, PROJECT_VERSION.

include(GNUInstallDirs)

# The manual pages, and the user's guide rendered from them at build time:
# README.txt in English, LEGGIMI.txt in Italian. The README.md at the root and
# docs/ are the developers' and go in no package.
# The guide is built and installed unless POINT_DISTANCE_GUIDE is OFF, and
# then the user-guide target and the packages fail: without groff a build
# that would install it stops at once instead of leaving it out.
option(POINT_DISTANCE_GUIDE "Build and install the user's guide, rendered with groff" ON)
if(POINT_DISTANCE_GUIDE)
  find_program(GROFF groff)
  if(NOT GROFF)
    message(FATAL_ERROR "groff not found (Debian: groff-base): it renders the user's guide, "
      "which is installed and packaged. Install it, or configure with "
      "-DPOINT_DISTANCE_GUIDE=OFF for a build without the guide (and without packages).")
  endif()
else()
  set(GROFF "")
  message(STATUS "POINT_DISTANCE_GUIDE is OFF: no user's guide, and no package")
endif()
if(WIN32)
  set(guide_line_end CRLF)
else()
  set(guide_line_end LF)
endif()
set(guides "")
foreach(language IN ITEMS en it)
  if(language STREQUAL en)
    set(section_dir man1)
    set(source man/point-distance.1.in)
    set(guide README.txt)
  else()
    set(section_dir ${language}/man1)
    set(source man/${language}/point-distance.1.in)
    set(guide LEGGIMI.txt)
  endif()
  set(page ${PROJECT_BINARY_DIR}/man/${section_dir}/point-distance.1)
  configure_file(${source} ${page} @ONLY)
  if(NOT WIN32)
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/${section_dir})
  endif()
  if(NOT GROFF)
    continue()
  endif()
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/guide/${guide}
    COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF} -DPAGE=${page}
            -DOUTPUT=${PROJECT_BINARY_DIR}/guide/${guide} -DLINE_END=${guide_line_end}
            -P ${PROJECT_SOURCE_DIR}/packaging/render_guide.cmake
    DEPENDS ${page} ${PROJECT_SOURCE_DIR}/packaging/render_guide.cmake
            ${PROJECT_SOURCE_DIR}/packaging/guide.tmac
    COMMENT "Rendering the user's guide ${guide}")
  list(APPEND guides ${PROJECT_BINARY_DIR}/guide/${guide})
endforeach()
if(GROFF)
  add_custom_target(user-guide ALL DEPENDS ${guides})
else()
  add_custom_target(user-guide
    COMMAND ${CMAKE_COMMAND} -E echo "The user's guide is off: configure with -DPOINT_DISTANCE_GUIDE=ON"
    COMMAND ${CMAKE_COMMAND} -E false)
endif()
set(CPACK_POINT_DISTANCE_GUIDE "${guides}")

# The licence: as it is, with CR LF for Windows, and in Debian's
# machine-readable form.
if(WIN32)
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  # A ZIP to unpack anywhere: the executable, the guide and the licence side
  # by side.
  install(TARGETS point-distance RUNTIME DESTINATION .)
  install(FILES ${guides} ${PROJECT_BINARY_DIR}/LICENSE.txt CHANGELOG.md DESTINATION .)
else()
  file(READ LICENSE licence)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
  string(REGEX REPLACE "^[^\n]*\n\nCopyright[^\n]*\n\n" "" terms "${licence}")
  string(STRIP "${terms}" terms)
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " POINT_DISTANCE_LICENCE_TERMS " ${terms}")
  # What the executable holds besides the program's own code. Linked with
  # musl, the parts of it that the program uses, under the Expat (MIT)
  # licence, with their copyright as the system's musl package gives it (its
  # start-up files need no notice); GCC's start-up code and whatever libgcc
  # gives the link come under the GCC Runtime Library Exception, which sets
  # no condition on the executable.
  set(POINT_DISTANCE_LINKED_FILES "")
  if(POINT_DISTANCE_STATIC_PIE AND POINT_DISTANCE_C_LIBRARY STREQUAL "musl")
    file(READ ${POINT_DISTANCE_C_LIBRARY_COPYRIGHT} c_library_copyright)
    string(REGEX MATCH "\nFiles: \\*\nCopyright: [^\n]*(\n [^\n]*)*\nLicense: MIT" stanza
      "\n${c_library_copyright}")
    if(NOT stanza)
      message(FATAL_ERROR "${POINT_DISTANCE_C_LIBRARY_COPYRIGHT} gives no copyright of musl's own files "
        "(Files: *, License: MIT)")
    endif()
    string(REGEX REPLACE "^\nFiles: \\*\nCopyright: (.*)\nLicense: MIT$" "\\1" holders "${stanza}")
    set(POINT_DISTANCE_LINKED "The executable is linked statically (a static PIE) with musl,\n"
      " the C library: it also holds the parts of musl that the program uses,\n"
      " and GCC's start-up code.")
    set(POINT_DISTANCE_LINKED_FILES "\nFiles: bin/point-distance\n"
      "Copyright: 2026 The point-distance authors\n"
      "           ${holders}\n"
      "License: Expat\n"
      "Comment: The program, with the parts of musl (the C library) that it uses,\n"
      " under the same Expat (MIT) licence (musl's start-up files need no notice).\n"
      " GCC's start-up code (crtbeginS.o, crtendS.o) and whatever its runtime\n"
      " library libgcc gives the link are under the GPL-3+ with the GCC Runtime\n"
      " Library Exception, which sets no condition on the executable.\n")
  elseif(POINT_DISTANCE_STATIC_PIE)
    set(POINT_DISTANCE_LINKED "The executable is linked statically (a static PIE): it also\n"
      " holds parts of the C library and of the compiler's runtime library of the\n"
      " system that built it, under their own licences.")
  else()
    set(POINT_DISTANCE_LINKED "The executable is linked dynamically and needs the system's\n"
      " C library alone. Besides the start-up code that the C library and the\n"
      " compiler give every program, it holds no copy of any library.")
  endif()
  string(CONCAT POINT_DISTANCE_LINKED ${POINT_DISTANCE_LINKED})
  string(CONCAT POINT_DISTANCE_LINKED_FILES ${POINT_DISTANCE_LINKED_FILES})
  configure_file(packaging/copyright.in copyright @ONLY)
  install(TARGETS point-distance RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${guides} CHANGELOG.md ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# CPack makes the Windows ZIP. The Debian packages come from
# packaging/debian/, built by dpkg-buildpackage, and the portable Linux
# archive from scripts/package.
if(NOT WIN32)
  return()
endif()
set(CPACK_PACKAGE_NAME point-distance)
set(CPACK_PACKAGE_VENDOR "point-distance")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "distance between two points of the plane, typed at the keyboard")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
# Checks at packaging time, and the packaged files' times.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack-options.cmake)
set(CPACK_POINT_DISTANCE_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/fixed-archive.cmake)

set(CPACK_GENERATOR ZIP)
# Named for the processor, as the builds are: windows-i686, windows-x86_64.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86|i[3-6]86)$")
  set(windows_architecture i686)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(AMD64|x86_64)$")
  set(windows_architecture x86_64)
else()
  string(TOLOWER ${CMAKE_SYSTEM_PROCESSOR} windows_architecture)
endif()
set(CPACK_PACKAGE_FILE_NAME point-distance-${PROJECT_VERSION}-windows-${windows_architecture})
# Unpacks into a folder of its own name.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

include(CPack)
