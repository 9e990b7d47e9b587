
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/platform/command_line.cpp" "platform/CMakeFiles/floodeval_platform.dir/command_line.cpp.o" "gcc" "platform/CMakeFiles/floodeval_platform.dir/command_line.cpp.o.d"
  "/work/main/platform/console.cpp" "platform/CMakeFiles/floodeval_platform.dir/console.cpp.o" "gcc" "platform/CMakeFiles/floodeval_platform.dir/console.cpp.o.d"
  "/work/main/platform/file_system.cpp" "platform/CMakeFiles/floodeval_platform.dir/file_system.cpp.o" "gcc" "platform/CMakeFiles/floodeval_platform.dir/file_system.cpp.o.d"
  "/work/main/platform/machine.cpp" "platform/CMakeFiles/floodeval_platform.dir/machine.cpp.o" "gcc" "platform/CMakeFiles/floodeval_platform.dir/machine.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
