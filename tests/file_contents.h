// A whole file's bytes, for tests that compare with files of the tree.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace floodeval::testing_files {

inline std::string file_contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace floodeval::testing_files
