// Full paths for the same-file check: equivalent names give one path, and
// names that reach other files give others. On Windows a backslash
// separates folders too, and a final period or blank belongs to the name.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_patterns.h"
#include "platform/file_system.h"

namespace floodeval::platform {
namespace {

#ifdef _WIN32
constexpr bool on_windows = true;
#else
constexpr bool on_windows = false;
#endif

TEST(FullPath, EquivalentNamesGiveOnePath) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "floodeval-full-path";
  std::filesystem::create_directories(folder / "sub");
  const std::string base = folder.string() + "/";
  struct Case {
    const char* name;  // after the folder
    bool same_on_linux;
    bool same_on_windows;
  };
  const Case cases[] = {
      {"./x.txt", true, true},
      {"sub/../x.txt", true, true},
      {"sub/./..//x.txt", true, true},
      {"sub\\..\\x.txt", false, true},  // one file name on Linux
      {"x.txt.", false, false},
      {"x.txt ", false, false},
      {"sub/x.txt", false, false},
  };
  const std::optional<std::string> plain = full_path(base + "x.txt");
  ASSERT_TRUE(plain.has_value());
  for (const Case& c : cases) {
    const std::optional<std::string> other = full_path(base + c.name);
    ASSERT_TRUE(other.has_value()) << c.name;
    EXPECT_EQ(*other == *plain, on_windows ? c.same_on_windows : c.same_on_linux) << c.name << ": " << *other;
  }
  // A folder that does not exist gives no path.
  EXPECT_FALSE(full_path(base + "missing/x.txt").has_value());
  std::filesystem::remove_all(folder);
}

// An empty folder of the test's own, with a folder "sub" in it.
std::filesystem::path fresh_folder(const char* name) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "sub");
  return folder;
}

// One file has one identity whatever reaches it: its name, another name
// of it, a handle open on it; another file has another.
TEST(FileIdentity, OneFileWhateverReachesIt) {
  const std::filesystem::path folder = fresh_folder("floodeval-identity");
  const std::string base = folder.string() + "/";
  const OpenResult one = create_file(base + "a.txt");
  ASSERT_GE(one.handle, 0);
  const OpenResult other = create_file(base + "b.txt");
  ASSERT_GE(other.handle, 0);
  std::filesystem::create_hard_link(base + "a.txt", base + "hard.txt");
  const std::optional<FileIdentity> a = identity_of(base + "a.txt");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(identity_of(base + "sub/../a.txt"), a);
  EXPECT_EQ(identity_of(base + "hard.txt"), a);
  EXPECT_NE(identity_of(base + "b.txt"), a);
  EXPECT_EQ(identity_of(other.handle), identity_of(base + "b.txt"));
  EXPECT_FALSE(identity_of(base + "missing.txt").has_value());
  (void)close_handle(one.handle);
  (void)close_handle(other.handle);
  EXPECT_TRUE(remove_file(base + "b.txt"));
  EXPECT_FALSE(identity_of(base + "b.txt").has_value());
  std::filesystem::remove_all(folder);
}

#ifndef _WIN32
// A symbolic link is the file it reaches; a dangling one has no identity,
// and its full path is the file a create through it would make, down a
// chain of links and against the link's own folder.
TEST(FileIdentity, LinksReachTheirTargets) {
  const std::filesystem::path folder = fresh_folder("floodeval-links");
  const std::string base = folder.string() + "/";
  const OpenResult one = create_file(base + "a.txt");
  ASSERT_GE(one.handle, 0);
  (void)close_handle(one.handle);
  std::filesystem::create_symlink("a.txt", base + "to-a");
  EXPECT_EQ(identity_of(base + "to-a"), identity_of(base + "a.txt"));
  std::filesystem::create_symlink("../new.txt", base + "sub/dangling");
  std::filesystem::create_symlink("sub/dangling", base + "chain");
  EXPECT_FALSE(identity_of(base + "chain").has_value());
  const std::optional<std::string> created = full_path(base + "new.txt");
  ASSERT_TRUE(created.has_value());
  EXPECT_EQ(full_path(base + "sub/dangling"), created);
  EXPECT_EQ(full_path(base + "chain"), created);
  // A link to a folder that does not exist gives no path.
  std::filesystem::create_symlink("missing/x.txt", base + "nowhere");
  EXPECT_FALSE(full_path(base + "nowhere").has_value());
  std::filesystem::remove_all(folder);
}
#endif

#ifdef _WIN32
// Names against the current drive: from its root, relative to the drive,
// and the literal form the system itself may hand over.
TEST(FullPath, DriveAndRootRelativeNamesReachTheCurrentFolder) {
  const std::string here = std::filesystem::current_path().string();  // "D:\folder"
  ASSERT_GE(here.size(), 3u);
  ASSERT_EQ(here[1], ':');
  const std::optional<std::string> plain = full_path("x.txt");
  ASSERT_TRUE(plain.has_value());
  const std::string names[] = {
      here.substr(0, 2) + "x.txt",                 // D:x.txt
      here.substr(2) + "\\x.txt",                  // \folder\x.txt
      here + "\\sub\\..\\.\\x.txt",                // D:\folder\sub\..\.\x.txt
      "\\\\?\\" + here + "\\x.txt",                // \\?\D:\folder\x.txt
  };
  for (const std::string& name : names) {
    const std::optional<std::string> other = full_path(name);
    ASSERT_TRUE(other.has_value()) << name;
    EXPECT_EQ(*other, *plain) << name;
  }
}
#endif

}  // namespace
}  // namespace floodeval::platform
