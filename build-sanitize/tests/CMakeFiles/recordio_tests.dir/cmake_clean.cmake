file(REMOVE_RECURSE
  "CMakeFiles/recordio_tests.dir/recordio/format_walk_test.cpp.o"
  "CMakeFiles/recordio_tests.dir/recordio/format_walk_test.cpp.o.d"
  "CMakeFiles/recordio_tests.dir/recordio/input_editing_test.cpp.o"
  "CMakeFiles/recordio_tests.dir/recordio/input_editing_test.cpp.o.d"
  "CMakeFiles/recordio_tests.dir/recordio/output_editing_test.cpp.o"
  "CMakeFiles/recordio_tests.dir/recordio/output_editing_test.cpp.o.d"
  "recordio_tests"
  "recordio_tests.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/recordio_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
