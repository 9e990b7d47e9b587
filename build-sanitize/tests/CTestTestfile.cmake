# CMake generated Testfile for 
# Source directory: /work/main/tests
# Build directory: /work/main/build-sanitize/tests
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/build-sanitize/tests/runtime_tests[1]_include.cmake")
include("/work/main/build-sanitize/tests/recordio_tests[1]_include.cmake")
include("/work/main/build-sanitize/tests/analysis_tests[1]_include.cmake")
include("/work/main/build-sanitize/tests/golden_tests[1]_include.cmake")
