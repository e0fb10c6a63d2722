# SPDX-License-Identifier: MIT
# What `cmake --install` puts in place, and the packages CPack makes of it:
# a Debian package on Linux, a ZIP on Windows. Every version in them is the
# project's own, PROJECT_VERSION.

include(GNUInstallDirs)

if(WIN32)
  # A ZIP to unpack anywhere: the executable and the README side by side.
  install(TARGETS point-distance RUNTIME DESTINATION .)
  install(FILES README.md CHANGELOG.md DESTINATION .)
else()
  install(TARGETS point-distance RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  foreach(language IN ITEMS en it)
    if(language STREQUAL en)
      set(section_dir man1)
      set(source man/point-distance.1.in)
    else()
      set(section_dir ${language}/man1)
      set(source man/${language}/point-distance.1.in)
    endif()
    configure_file(${source} man/${section_dir}/point-distance.1 @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/man/${section_dir}/point-distance.1
      DESTINATION ${CMAKE_INSTALL_MANDIR}/${section_dir})
  endforeach()
  install(FILES README.md CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME point-distance)
set(CPACK_PACKAGE_VENDOR "point-distance")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "distance between two points of the plane, asked for at the console")
set(CPACK_PACKAGE_DESCRIPTION
  "An interactive console program, in Italian: it asks for the two coordinates
of a first and a second point, prints their Euclidean distance, computed in
single precision with every rounding fixed, and waits for one key press,
whose code becomes its exit status.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(POINT_DISTANCE_PACKAGE_MAINTAINER "point-distance maintainers <point-distance@localhost>"
  CACHE STRING "The Maintainer field of the Debian package")

if(WIN32)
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
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION math)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${POINT_DISTANCE_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The architecture of the target, not of the machine that packages it;
  # left to dpkg for any other processor.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  endif()
  # A static executable needs nothing; a dynamic one gets its libraries'
  # packages from dpkg-shlibdeps.
  if(POINT_DISTANCE_STATIC_PIE)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
  find_package(Python3 COMPONENTS Interpreter)
  set(CPACK_POINT_DISTANCE_PYTHON "${Python3_EXECUTABLE}")
  set(CPACK_POINT_DISTANCE_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian-files.cmake)
endif()

include(CPack)
