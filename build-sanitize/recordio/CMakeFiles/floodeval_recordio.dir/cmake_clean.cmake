file(REMOVE_RECURSE
  "CMakeFiles/floodeval_recordio.dir/decimal_digits.cpp.o"
  "CMakeFiles/floodeval_recordio.dir/decimal_digits.cpp.o.d"
  "CMakeFiles/floodeval_recordio.dir/decimal_scaling.cpp.o"
  "CMakeFiles/floodeval_recordio.dir/decimal_scaling.cpp.o.d"
  "CMakeFiles/floodeval_recordio.dir/file_naming.cpp.o"
  "CMakeFiles/floodeval_recordio.dir/file_naming.cpp.o.d"
  "CMakeFiles/floodeval_recordio.dir/format_walk.cpp.o"
  "CMakeFiles/floodeval_recordio.dir/format_walk.cpp.o.d"
  "CMakeFiles/floodeval_recordio.dir/input_editing.cpp.o"
  "CMakeFiles/floodeval_recordio.dir/input_editing.cpp.o.d"
  "CMakeFiles/floodeval_recordio.dir/output_editing.cpp.o"
  "CMakeFiles/floodeval_recordio.dir/output_editing.cpp.o.d"
  "CMakeFiles/floodeval_recordio.dir/unit_table.cpp.o"
  "CMakeFiles/floodeval_recordio.dir/unit_table.cpp.o.d"
  "libfloodeval_recordio.a"
  "libfloodeval_recordio.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/floodeval_recordio.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
