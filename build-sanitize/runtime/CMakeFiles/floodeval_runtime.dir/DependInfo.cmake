
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/runtime/extended.cpp" "runtime/CMakeFiles/floodeval_runtime.dir/extended.cpp.o" "gcc" "runtime/CMakeFiles/floodeval_runtime.dir/extended.cpp.o.d"
  "/work/main/runtime/math_errors.cpp" "runtime/CMakeFiles/floodeval_runtime.dir/math_errors.cpp.o" "gcc" "runtime/CMakeFiles/floodeval_runtime.dir/math_errors.cpp.o.d"
  "/work/main/runtime/power.cpp" "runtime/CMakeFiles/floodeval_runtime.dir/power.cpp.o" "gcc" "runtime/CMakeFiles/floodeval_runtime.dir/power.cpp.o.d"
  "/work/main/runtime/runtime_error.cpp" "runtime/CMakeFiles/floodeval_runtime.dir/runtime_error.cpp.o" "gcc" "runtime/CMakeFiles/floodeval_runtime.dir/runtime_error.cpp.o.d"
  "/work/main/runtime/termination.cpp" "runtime/CMakeFiles/floodeval_runtime.dir/termination.cpp.o" "gcc" "runtime/CMakeFiles/floodeval_runtime.dir/termination.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build-sanitize/platform/CMakeFiles/floodeval_platform.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
