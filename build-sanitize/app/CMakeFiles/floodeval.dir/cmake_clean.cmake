file(REMOVE_RECURSE
  "CMakeFiles/floodeval.dir/main.cpp.o"
  "CMakeFiles/floodeval.dir/main.cpp.o.d"
  "floodeval"
  "floodeval.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/floodeval.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
