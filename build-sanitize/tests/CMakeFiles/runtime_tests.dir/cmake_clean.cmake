file(REMOVE_RECURSE
  "CMakeFiles/runtime_tests.dir/runtime/numeric_test.cpp.o"
  "CMakeFiles/runtime_tests.dir/runtime/numeric_test.cpp.o.d"
  "CMakeFiles/runtime_tests.dir/runtime/termination_test.cpp.o"
  "CMakeFiles/runtime_tests.dir/runtime/termination_test.cpp.o.d"
  "runtime_tests"
  "runtime_tests.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/runtime_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
