file(REMOVE_RECURSE
  "CMakeFiles/floodeval_runtime.dir/extended.cpp.o"
  "CMakeFiles/floodeval_runtime.dir/extended.cpp.o.d"
  "CMakeFiles/floodeval_runtime.dir/math_errors.cpp.o"
  "CMakeFiles/floodeval_runtime.dir/math_errors.cpp.o.d"
  "CMakeFiles/floodeval_runtime.dir/power.cpp.o"
  "CMakeFiles/floodeval_runtime.dir/power.cpp.o.d"
  "CMakeFiles/floodeval_runtime.dir/runtime_error.cpp.o"
  "CMakeFiles/floodeval_runtime.dir/runtime_error.cpp.o.d"
  "CMakeFiles/floodeval_runtime.dir/termination.cpp.o"
  "CMakeFiles/floodeval_runtime.dir/termination.cpp.o.d"
  "libfloodeval_runtime.a"
  "libfloodeval_runtime.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/floodeval_runtime.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
