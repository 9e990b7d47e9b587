# The installed tree under PREFIX: the program gives the checked-in report
# for every example deck, the examples and the manual page are the ones in
# the source tree, and the manual page is found by name and renders without
# a single warning.
#
# Set with -D: PREFIX, SOURCE_DIR, VERSION and WORK (a scratch folder).
# With BUILD_DIR set, that build is first installed into a fresh PREFIX.
# With REQUIRE_MANUAL_TOOLS set (or the environment variable
# FLOODEVAL_REQUIRE_MANUAL_TOOLS, as CI sets it), a missing groff or man is
# a failure instead of a skipped manual page check.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../examples/run_deck.cmake)

foreach(variable PREFIX SOURCE_DIR VERSION WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "check_install.cmake needs -D${variable}=...")
  endif()
endforeach()

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

function(require_same_file installed original)
  if(NOT EXISTS "${installed}")
    fail("${installed} was not installed")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${installed}" "${original}"
                  RESULT_VARIABLE differ)
  if(NOT differ STREQUAL "0")
    fail("${installed} differs from ${original}")
  endif()
endfunction()

if(NOT DEFINED REQUIRE_MANUAL_TOOLS AND DEFINED ENV{FLOODEVAL_REQUIRE_MANUAL_TOOLS})
  set(REQUIRE_MANUAL_TOOLS "$ENV{FLOODEVAL_REQUIRE_MANUAL_TOOLS}")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

if(DEFINED BUILD_DIR)
  file(REMOVE_RECURSE "${PREFIX}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env --unset=DESTDIR
            "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT status STREQUAL "0")
    fail("cmake --install ${BUILD_DIR} --prefix ${PREFIX} failed (${status}):\n${out}${err}")
  endif()
endif()

# The program, on every example deck as installed.
set(program "${PREFIX}/bin/floodeval")
if(NOT EXISTS "${program}")
  fail("${program} was not installed")
endif()
set(examples "${PREFIX}/share/doc/floodeval/examples")
file(GLOB decks "${SOURCE_DIR}/examples/*.dat")
if(NOT decks)
  fail("no example decks in ${SOURCE_DIR}/examples")
endif()
foreach(deck ${decks})
  get_filename_component(name "${deck}" NAME_WLE)
  require_same_file("${examples}/${name}.dat" "${deck}")
  require_same_file("${examples}/${name}.report" "${SOURCE_DIR}/examples/${name}.report")
  check_deck("${program}" "${examples}/${name}.dat" "${SOURCE_DIR}/examples/${name}.report"
             "${WORK}/${name}")
  message(STATUS "installed program, ${name}.dat: report as checked in")
endforeach()

# The licence and the changelog beside the examples.
foreach(doc copyright changelog.gz)
  if(NOT EXISTS "${PREFIX}/share/doc/floodeval/${doc}")
    fail("${PREFIX}/share/doc/floodeval/${doc} was not installed")
  endif()
endforeach()

# The manual page: the source's own, compressed or not.
set(source_page "${SOURCE_DIR}/doc/floodeval.1")
set(man_dir "${PREFIX}/share/man")
set(page "${man_dir}/man1/floodeval.1.gz")
if(EXISTS "${page}")
  execute_process(COMMAND gzip -dc "${page}" OUTPUT_FILE "${WORK}/floodeval.1"
                  RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    fail("${page} does not decompress")
  endif()
  require_same_file("${WORK}/floodeval.1" "${source_page}")
elseif(EXISTS "${man_dir}/man1/floodeval.1")
  set(page "${man_dir}/man1/floodeval.1")
  require_same_file("${page}" "${source_page}")
else()
  fail("no manual page under ${man_dir}/man1")
endif()

file(STRINGS "${source_page}" title_line REGEX "^\\.TH ")
if(NOT title_line MATCHES "\"floodeval ${VERSION}\"")
  fail("the manual page's title line does not give version ${VERSION}: ${title_line}")
endif()

find_program(GROFF groff)
find_program(MAN man)
if(NOT GROFF OR NOT MAN)
  set(missing)
  if(NOT GROFF)
    list(APPEND missing groff)
  endif()
  if(NOT MAN)
    list(APPEND missing man)
  endif()
  string(JOIN " and " missing ${missing})
  if(REQUIRE_MANUAL_TOOLS)
    fail("${missing} not found: the manual page cannot be checked "
         "(Debian packages groff-base and man-db)")
  endif()
  message("Manual page check skipped: ${missing} not found")
  return()
endif()

# Every warning category, on the page as installed.
execute_process(
  COMMAND "${GROFF}" -ww -man -Tutf8 "${WORK}/floodeval.1"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE rendered
  ERROR_VARIABLE warnings)
if(NOT status STREQUAL "0" OR NOT warnings STREQUAL "")
  fail("groff -ww -man on the manual page (status ${status}):\n${warnings}")
endif()
if(NOT rendered MATCHES "FLOODEVAL\\(1\\)")
  fail("groff rendered no manual page:\n${rendered}")
endif()

# The same through man, which reads the installed file itself and finds it
# by name under the prefix.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env MANWIDTH=80 MANPAGER=cat PAGER=cat
          "${MAN}" --warnings=w -l "${page}"
  RESULT_VARIABLE status
  OUTPUT_QUIET
  ERROR_VARIABLE warnings)
if(NOT status STREQUAL "0" OR NOT warnings STREQUAL "")
  fail("man --warnings on ${page} (status ${status}):\n${warnings}")
endif()
execute_process(
  COMMAND "${MAN}" -M "${man_dir}" -w floodeval
  RESULT_VARIABLE status
  OUTPUT_VARIABLE found
  ERROR_VARIABLE err
  OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REAL_PATH "${page}" real_page)
if(NOT status STREQUAL "0")
  fail("man -M ${man_dir} does not find floodeval: ${err}")
endif()
file(REAL_PATH "${found}" real_found)
if(NOT real_found STREQUAL real_page)
  fail("man -M ${man_dir} finds ${found}, not ${page}")
endif()
message(STATUS "manual page: found under the prefix, no warnings")
