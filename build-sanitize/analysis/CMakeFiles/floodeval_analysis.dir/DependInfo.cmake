
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/analysis/damage.cpp" "analysis/CMakeFiles/floodeval_analysis.dir/damage.cpp.o" "gcc" "analysis/CMakeFiles/floodeval_analysis.dir/damage.cpp.o.d"
  "/work/main/analysis/economics.cpp" "analysis/CMakeFiles/floodeval_analysis.dir/economics.cpp.o" "gcc" "analysis/CMakeFiles/floodeval_analysis.dir/economics.cpp.o.d"
  "/work/main/analysis/run_driver.cpp" "analysis/CMakeFiles/floodeval_analysis.dir/run_driver.cpp.o" "gcc" "analysis/CMakeFiles/floodeval_analysis.dir/run_driver.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build-sanitize/recordio/CMakeFiles/floodeval_recordio.dir/DependInfo.cmake"
  "/work/main/build-sanitize/runtime/CMakeFiles/floodeval_runtime.dir/DependInfo.cmake"
  "/work/main/build-sanitize/platform/CMakeFiles/floodeval_platform.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
