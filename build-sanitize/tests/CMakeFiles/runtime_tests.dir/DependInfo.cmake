
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/tests/runtime/numeric_test.cpp" "tests/CMakeFiles/runtime_tests.dir/runtime/numeric_test.cpp.o" "gcc" "tests/CMakeFiles/runtime_tests.dir/runtime/numeric_test.cpp.o.d"
  "/work/main/tests/runtime/termination_test.cpp" "tests/CMakeFiles/runtime_tests.dir/runtime/termination_test.cpp.o" "gcc" "tests/CMakeFiles/runtime_tests.dir/runtime/termination_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build-sanitize/runtime/CMakeFiles/floodeval_runtime.dir/DependInfo.cmake"
  "/work/main/build-sanitize/platform/CMakeFiles/floodeval_platform.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
