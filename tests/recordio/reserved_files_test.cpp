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

  ReservedFiles files;
  const int held = files.reserve(*platform::identity_of(base + "held.json"));
  const int other = files.reserve(*platform::identity_of(base + "other.csv"));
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
    EXPECT_EQ(files.may_connect(c.name, c.is_file), c.allowed) << c.name;
    if (c.allowed) ++counted;
    EXPECT_EQ(files.connections_checked(), counted) << c.name;
  }
  EXPECT_TRUE(files.reached(held));
  EXPECT_FALSE(files.reached(other));

  // Without held files nothing is refused; each run counts its own.
  ReservedFiles none;
  EXPECT_EQ(none.connections_checked(), 0);
  EXPECT_TRUE(none.may_connect(base + "held.json", true));
  EXPECT_EQ(none.connections_checked(), 1);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace floodeval::recordio
