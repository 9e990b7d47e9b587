// The files the run holds beside its units: a unit's name that reaches one
// is refused, under any name of it, and that file alone is marked; every
// other connection is counted.
#include "recordio/reserved_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace floodeval::recordio {
namespace {

TEST(ReservedFiles, ANameThatReachesAHeldFileIsRefused) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "floodeval-reserved";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "sub");
  const std::string base = folder.string() + "/";
  for (const char* name : {"held.json", "other.csv", "free.dat"}) std::ofstream(base + name) << name;
  std::filesystem::create_hard_link(base + "held.json", base + "hard.dat");

  release_reserved_files();
  const int held = reserve_file(*platform::identity_of(base + "held.json"));
  const int other = reserve_file(*platform::identity_of(base + "other.csv"));
  struct Connection {
    std::string name;
    bool is_file;
    bool allowed;
  };
  const Connection connections[] = {
      {base + "free.dat", true, true},
      {base + "sub/../hard.dat", true, false},  // another name of held.json
      {base + "new.rep", true, true},           // a file the unit would create
      {"CON", false, true},                     // a device is never held
      {base + "held.json", false, true},        // nor a name taken as a device
  };
  int counted = 0;
  for (const Connection& c : connections) {
    EXPECT_EQ(may_connect(c.name, c.is_file), c.allowed) << c.name;
    if (c.allowed) ++counted;
    EXPECT_EQ(connections_checked(), counted) << c.name;
  }
  EXPECT_TRUE(reserved_file_reached(held));
  EXPECT_FALSE(reserved_file_reached(other));

  // Without held files nothing is refused, and the count starts again.
  release_reserved_files();
  EXPECT_EQ(connections_checked(), 0);
  EXPECT_TRUE(may_connect(base + "held.json", true));
  EXPECT_EQ(connections_checked(), 1);
  release_reserved_files();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace floodeval::recordio
