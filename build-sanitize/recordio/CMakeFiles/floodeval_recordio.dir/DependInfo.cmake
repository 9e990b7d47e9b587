
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/recordio/decimal_digits.cpp" "recordio/CMakeFiles/floodeval_recordio.dir/decimal_digits.cpp.o" "gcc" "recordio/CMakeFiles/floodeval_recordio.dir/decimal_digits.cpp.o.d"
  "/work/main/recordio/decimal_scaling.cpp" "recordio/CMakeFiles/floodeval_recordio.dir/decimal_scaling.cpp.o" "gcc" "recordio/CMakeFiles/floodeval_recordio.dir/decimal_scaling.cpp.o.d"
  "/work/main/recordio/file_naming.cpp" "recordio/CMakeFiles/floodeval_recordio.dir/file_naming.cpp.o" "gcc" "recordio/CMakeFiles/floodeval_recordio.dir/file_naming.cpp.o.d"
  "/work/main/recordio/format_walk.cpp" "recordio/CMakeFiles/floodeval_recordio.dir/format_walk.cpp.o" "gcc" "recordio/CMakeFiles/floodeval_recordio.dir/format_walk.cpp.o.d"
  "/work/main/recordio/input_editing.cpp" "recordio/CMakeFiles/floodeval_recordio.dir/input_editing.cpp.o" "gcc" "recordio/CMakeFiles/floodeval_recordio.dir/input_editing.cpp.o.d"
  "/work/main/recordio/output_editing.cpp" "recordio/CMakeFiles/floodeval_recordio.dir/output_editing.cpp.o" "gcc" "recordio/CMakeFiles/floodeval_recordio.dir/output_editing.cpp.o.d"
  "/work/main/recordio/unit_table.cpp" "recordio/CMakeFiles/floodeval_recordio.dir/unit_table.cpp.o" "gcc" "recordio/CMakeFiles/floodeval_recordio.dir/unit_table.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build-sanitize/runtime/CMakeFiles/floodeval_runtime.dir/DependInfo.cmake"
  "/work/main/build-sanitize/platform/CMakeFiles/floodeval_platform.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
