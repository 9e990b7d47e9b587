// Names from patterns and folders, the batch's output folder, and the
// read-only stream the report comparison reads through.
#include "platform/file_patterns.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/read_only_file.h"

namespace floodeval::platform {
namespace {

namespace fs = std::filesystem;

// A fresh folder holding the named files, each with its own name as text.
class Folder : public ::testing::Test {
 protected:
  // The folder carries the test's name, so different tests do not share one. Clearing it first
  // removes what an interrupted run left behind. The tests then use relative names, which needs
  // the current folder moved to the root.
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) /
            ("floodeval-patterns-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "dir");
    // Made with b before a, so the order in the expected lists is not simply that of creation.
    // Each temporary stream closes its file before the next is made.
    for (const char* name : {"b.dat", "a.dat", "c.txt", ".hidden.dat"}) std::ofstream(root_ / "dir" / name) << name;
    was_ = fs::current_path();
    fs::current_path(root_);
  }
  // Goes back before removing, as some systems refuse to delete the current folder.
  void TearDown() override {
    fs::current_path(was_);
    fs::remove_all(root_);
  }
  fs::path root_;
  fs::path was_;
};

using Names = std::vector<std::string>;

TEST_F(Folder, APatternGivesTheNamesItMatchesInOrder) {
  EXPECT_EQ(expand_pattern("dir/*.dat"), (Names{"dir/a.dat", "dir/b.dat"}));
  EXPECT_EQ(expand_pattern("dir/?.txt"), (Names{"dir/c.txt"}));
  EXPECT_EQ(expand_pattern("dir/*"), (Names{"dir/a.dat", "dir/b.dat", "dir/c.txt"}));
  // A leading dot is matched only by a dot.
  EXPECT_EQ(expand_pattern("dir/.*.dat"), (Names{"dir/.hidden.dat"}));
  // No match gives an empty list, not the pattern itself as a shell may, and a missing folder
  // gives the same.
  EXPECT_EQ(expand_pattern("dir/*.none"), Names{});
  EXPECT_EQ(expand_pattern("missing/*.dat"), Names{});
}

TEST(Patterns, AreNamesWithAStarOrAQuestionMark) {
  EXPECT_TRUE(is_pattern("*.dat"));
  EXPECT_TRUE(is_pattern("deck?.dat"));
  // Brackets are ordinary characters here, not a set as in a shell.
  EXPECT_FALSE(is_pattern("deck[1].dat"));
  EXPECT_FALSE(is_pattern("deck.dat"));
}

TEST_F(Folder, ListsWhatIsInAFolderButNotAFile) {
  // Unlike the star pattern, a listing includes names with a leading dot. What is not a folder
  // gives nullopt, which stays distinct from an empty list.
  EXPECT_EQ(folder_names("dir"), (Names{".hidden.dat", "a.dat", "b.dat", "c.txt"}));
  EXPECT_EQ(folder_names("dir/a.dat"), std::nullopt);
  EXPECT_EQ(folder_names("missing"), std::nullopt);
}

TEST_F(Folder, MakesAFolderOnceAndRefusesAFileInItsPlace) {
  std::string reason;
  EXPECT_TRUE(make_folder("out", reason)) << reason;
  EXPECT_TRUE(fs::is_directory("out"));
  EXPECT_TRUE(make_folder("out", reason)) << reason;
  EXPECT_TRUE(make_folder("dir", reason)) << reason;
  EXPECT_FALSE(make_folder("dir/a.dat", reason));
  EXPECT_FALSE(reason.empty());
  // Cleared so that the next refusal has to give a reason of its own.
  reason.clear();
  // Only the last folder of a path is made; a missing parent is a refusal.
  EXPECT_FALSE(make_folder("missing/out", reason));
  EXPECT_FALSE(reason.empty());
}

TEST_F(Folder, RemovesAFileThatIsThereAndIsDoneWithOneThatIsNot) {
  EXPECT_TRUE(remove_file("dir/a.dat"));
  EXPECT_FALSE(fs::exists("dir/a.dat"));
  // The file is already gone, which counts as success; a folder is refused and stays.
  EXPECT_TRUE(remove_file("dir/a.dat"));
  EXPECT_FALSE(remove_file("dir"));
  EXPECT_TRUE(fs::is_directory("dir"));
}

TEST_F(Folder, AWholeFileIsReadInPiecesToItsEnd) {
  // The ending differs from the filler, so a lost or repeated piece shows in the size, 100000 + 3,
  // or in the last four bytes. The stream closes at the end of this statement, before the read.
  std::ofstream("long.txt", std::ios::binary) << std::string(100000, 'x') << "end";
  const WholeFile whole = read_whole_file("long.txt");
  ASSERT_TRUE(whole.ok) << whole.reason;
  EXPECT_EQ(whole.bytes.size(), 100003u);
  EXPECT_TRUE(whole.bytes.ends_with("xend"));
}

TEST_F(Folder, AWholeFileRefusesWhatItCannotRead) {
  // A missing name fails on opening, while some systems open a folder and fail only on reading it.
  // Either way there must be a reason and no bytes.
  for (const char* name : {"missing.txt", "dir"}) {
    const WholeFile whole = read_whole_file(name);
    EXPECT_FALSE(whole.ok) << name;
    EXPECT_FALSE(whole.reason.empty()) << name;
    EXPECT_TRUE(whole.bytes.empty()) << name;
  }
}

}  // namespace
}  // namespace floodeval::platform
