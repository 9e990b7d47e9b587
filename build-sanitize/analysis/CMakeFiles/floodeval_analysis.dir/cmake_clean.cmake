file(REMOVE_RECURSE
  "CMakeFiles/floodeval_analysis.dir/damage.cpp.o"
  "CMakeFiles/floodeval_analysis.dir/damage.cpp.o.d"
  "CMakeFiles/floodeval_analysis.dir/economics.cpp.o"
  "CMakeFiles/floodeval_analysis.dir/economics.cpp.o.d"
  "CMakeFiles/floodeval_analysis.dir/run_driver.cpp.o"
  "CMakeFiles/floodeval_analysis.dir/run_driver.cpp.o.d"
  "libfloodeval_analysis.a"
  "libfloodeval_analysis.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/floodeval_analysis.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
