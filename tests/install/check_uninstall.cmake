# make uninstall's script against a scratch install: every installed file
# goes, with the folders of floodeval's own; a file that was there before
# the install and the shared folders stay.
#
# Set with -D: BUILD_DIR, SOURCE_DIR, WORK (a scratch folder).
cmake_minimum_required(VERSION 3.20)
foreach(variable BUILD_DIR SOURCE_DIR WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "check_uninstall.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
set(destdir "${WORK}/root")
set(prefix /opt/floodeval-test)
file(WRITE "${destdir}${prefix}/share/man/man1/other.1" "not ours\n")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${destdir}" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix ${prefix}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "install failed: ${err}")
endif()
file(COPY_FILE "${BUILD_DIR}/install_manifest.txt" "${WORK}/installed-files.txt")
if(NOT EXISTS "${destdir}${prefix}/share/doc/floodeval/examples/example.dat")
  message(FATAL_ERROR "the install put no examples under ${destdir}${prefix}")
endif()

execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${destdir}" "${CMAKE_COMMAND}" "-DMANIFEST=${WORK}/installed-files.txt"
          -P "${SOURCE_DIR}/cmake/uninstall.cmake"
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "uninstall failed: ${err}")
endif()

file(GLOB_RECURSE left RELATIVE "${destdir}${prefix}" "${destdir}${prefix}/*")
if(NOT left STREQUAL "share/man/man1/other.1")
  message(FATAL_ERROR "after the uninstall the prefix holds: ${left}")
endif()
if(EXISTS "${destdir}${prefix}/share/doc/floodeval" OR NOT IS_DIRECTORY "${destdir}${prefix}/bin")
  message(FATAL_ERROR "floodeval's folder should be gone and bin/ should stay")
endif()
if(EXISTS "${WORK}/installed-files.txt")
  message(FATAL_ERROR "the list of installed files should be gone")
endif()
message(STATUS "uninstall: every installed file removed, nothing else")
