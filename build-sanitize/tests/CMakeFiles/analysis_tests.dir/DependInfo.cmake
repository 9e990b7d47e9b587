
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/tests/analysis/damage_test.cpp" "tests/CMakeFiles/analysis_tests.dir/analysis/damage_test.cpp.o" "gcc" "tests/CMakeFiles/analysis_tests.dir/analysis/damage_test.cpp.o.d"
  "/work/main/tests/analysis/economics_test.cpp" "tests/CMakeFiles/analysis_tests.dir/analysis/economics_test.cpp.o" "gcc" "tests/CMakeFiles/analysis_tests.dir/analysis/economics_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build-sanitize/analysis/CMakeFiles/floodeval_analysis.dir/DependInfo.cmake"
  "/work/main/build-sanitize/recordio/CMakeFiles/floodeval_recordio.dir/DependInfo.cmake"
  "/work/main/build-sanitize/runtime/CMakeFiles/floodeval_runtime.dir/DependInfo.cmake"
  "/work/main/build-sanitize/platform/CMakeFiles/floodeval_platform.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
