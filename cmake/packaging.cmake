# Installation, the Debian package, and the checks that the examples and
# the installed tree give the reports that are checked in.
include(GNUInstallDirs)

set(FLOODEVAL_VERSION ${PROJECT_VERSION})
set(FLOODEVAL_MAINTAINER "floodeval maintainers <maintainers@floodeval.example>"
    CACHE STRING "Maintainer field of the Debian package")

install(TARGETS floodeval RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages are installed compressed, as Debian wants them; -n keeps
# the name and time out of the gzip header, so the file is the same on
# every build.
set(manual_page ${PROJECT_SOURCE_DIR}/doc/floodeval.1)
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
  set(compressed_page ${PROJECT_BINARY_DIR}/doc/floodeval.1.gz)
  add_custom_command(
    OUTPUT ${compressed_page}
    COMMAND ${CMAKE_COMMAND} -E copy ${manual_page} ${PROJECT_BINARY_DIR}/doc/floodeval.1
    COMMAND ${GZIP_PROGRAM} -9nf ${PROJECT_BINARY_DIR}/doc/floodeval.1
    DEPENDS ${manual_page}
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(floodeval_manual_page ALL DEPENDS ${compressed_page})
  install(FILES ${compressed_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The licence as Debian's machine-readable copyright file (MIT is "Expat"
# there), and CHANGELOG.md as a Debian changelog, compressed.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
string(FIND "${license_text}" "Permission is hereby granted" permission_at)
if(permission_at LESS 0)
  message(FATAL_ERROR "LICENSE: no permission notice found")
endif()
string(SUBSTRING "${license_text}" ${permission_at} -1 permission)
string(STRIP "${permission}" permission)
string(REPLACE "\n\n" "\n.\n" permission "${permission}")
string(REPLACE "\n" "\n " permission "${permission}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(WRITE ${PROJECT_BINARY_DIR}/doc/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: floodeval
Upstream-Contact: ${FLOODEVAL_MAINTAINER}

Files: *
Copyright: 2026 The floodeval authors
License: Expat

License: Expat
 ${permission}
")
install(FILES ${PROJECT_BINARY_DIR}/doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(debian_changelog ${PROJECT_BINARY_DIR}/doc/changelog)
add_custom_command(
  OUTPUT ${debian_changelog}.gz
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DOUTPUT=${debian_changelog}
          -DPACKAGE=floodeval "-DMAINTAINER=${FLOODEVAL_MAINTAINER}"
          -P ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
  COMMAND ${GZIP_PROGRAM} -9nf ${debian_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
  COMMENT "Making the Debian changelog"
  VERBATIM)
if(GZIP_PROGRAM)
  add_custom_target(floodeval_changelog ALL DEPENDS ${debian_changelog}.gz)
  install(FILES ${debian_changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The program is linked statically on purpose (see app/CMakeLists.txt);
# the override says so to lintian. Only a package installs into /usr, and
# only there does lintian look for it.
if(NOT FLOODEVAL_SANITIZE AND NOT FLOODEVAL_SANITIZE_THREADS)
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      file(INSTALL \"${PROJECT_SOURCE_DIR}/cmake/lintian-overrides\"
           DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/lintian/overrides\"
           RENAME floodeval)
    endif()")
endif()

file(GLOB example_files CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/examples/*.dat ${PROJECT_SOURCE_DIR}/examples/*.report
     ${PROJECT_SOURCE_DIR}/examples/study.*)
install(FILES ${example_files} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
# The package holds the program, its manual and its examples (the install
# rules without a component); the library and its header are installed by
# `make install` only.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};floodeval;Unspecified;/")
set(CPACK_PACKAGE_NAME floodeval)
set(CPACK_PACKAGE_VERSION ${FLOODEVAL_VERSION})
set(CPACK_PACKAGE_CONTACT "${FLOODEVAL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "economic evaluation of flood-protection works")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FLOODEVAL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis is the summary above; CPack puts a blank before each line
# of the extended description itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "floodeval reads a deck of fixed-column cards: for each case a
damage-frequency curve of up to 15 points and up to five protection
levels given as return periods. It writes a fixed-column report of the
expected annual damage, the damage that remains under each level and the
reduction each level brings, optionally followed by the growth and
discount factors over the life of the works and the reductions in total
value. Reports are byte-identical from run to run, and floodeval --check
points out the common mistakes of a deck by line and column.")
# The program is linked statically except in sanitizer builds, and then it
# depends on no package at all.
find_program(DPKG_SHLIBDEPS_PROGRAM dpkg-shlibdeps)
if(NOT FLOODEVAL_SANITIZE)
  # no Depends field
elseif(DPKG_SHLIBDEPS_PROGRAM)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()
include(CPack)

# In WebAssembly the examples are run by the page's test (web/test/).
if(FLOODEVAL_TESTS AND NOT EMSCRIPTEN)
  add_subdirectory(tests/examples)
  add_subdirectory(tests/install)
endif()
