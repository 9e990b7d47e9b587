file(REMOVE_RECURSE
  "CMakeFiles/floodeval_platform.dir/command_line.cpp.o"
  "CMakeFiles/floodeval_platform.dir/command_line.cpp.o.d"
  "CMakeFiles/floodeval_platform.dir/console.cpp.o"
  "CMakeFiles/floodeval_platform.dir/console.cpp.o.d"
  "CMakeFiles/floodeval_platform.dir/file_system.cpp.o"
  "CMakeFiles/floodeval_platform.dir/file_system.cpp.o.d"
  "CMakeFiles/floodeval_platform.dir/machine.cpp.o"
  "CMakeFiles/floodeval_platform.dir/machine.cpp.o.d"
  "libfloodeval_platform.a"
  "libfloodeval_platform.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/floodeval_platform.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
