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
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) /
            ("floodeval-patterns-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "dir");
    for (const char* name : {"b.dat", "a.dat", "c.txt", ".hidden.dat"}) std::ofstream(root_ / "dir" / name) << name;
    fs::current_path(root_);
  }
  void TearDown() override {
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(root_);
  }
  fs::path root_;
};

using Names = std::vector<std::string>;

TEST_F(Folder, APatternGivesTheNamesItMatchesInOrder) {
  EXPECT_EQ(expand_pattern("dir/*.dat"), (Names{"dir/a.dat", "dir/b.dat"}));
  EXPECT_EQ(expand_pattern("dir/?.txt"), (Names{"dir/c.txt"}));
  EXPECT_EQ(expand_pattern("dir/*"), (Names{"dir/a.dat", "dir/b.dat", "dir/c.txt"}));
  // A leading dot is matched only by a dot.
  EXPECT_EQ(expand_pattern("dir/.*.dat"), (Names{"dir/.hidden.dat"}));
  EXPECT_EQ(expand_pattern("dir/*.none"), Names{});
  EXPECT_EQ(expand_pattern("missing/*.dat"), Names{});
}

TEST(Patterns, AreNamesWithAStarOrAQuestionMark) {
  EXPECT_TRUE(is_pattern("*.dat"));
  EXPECT_TRUE(is_pattern("deck?.dat"));
  EXPECT_FALSE(is_pattern("deck[1].dat"));
  EXPECT_FALSE(is_pattern("deck.dat"));
}

TEST_F(Folder, ListsWhatIsInAFolderButNotAFile) {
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
  reason.clear();
  EXPECT_FALSE(make_folder("missing/out", reason));
  EXPECT_FALSE(reason.empty());
}

TEST_F(Folder, RemovesAFileThatIsThereAndIsDoneWithOneThatIsNot) {
  EXPECT_TRUE(remove_file("dir/a.dat"));
  EXPECT_FALSE(fs::exists("dir/a.dat"));
  EXPECT_TRUE(remove_file("dir/a.dat"));
  EXPECT_FALSE(remove_file("dir"));
  EXPECT_TRUE(fs::is_directory("dir"));
}

TEST_F(Folder, AStreamReadsAFileInPiecesToItsEnd) {
  std::ofstream("long.txt", std::ios::binary) << std::string(100000, 'x') << "end";
  ReadOnlyStream stream;
  ASSERT_TRUE(stream.open("long.txt")) << stream.reason();
  std::string text;
  char piece[4096];
  for (long n; (n = stream.read(piece, sizeof piece)) > 0;) text.append(piece, static_cast<std::size_t>(n));
  EXPECT_EQ(text.size(), 100003u);
  EXPECT_TRUE(text.ends_with("xend"));
  EXPECT_EQ(stream.read(piece, sizeof piece), 0);
}

TEST_F(Folder, AStreamRefusesWhatItCannotRead) {
  ReadOnlyStream missing;
  EXPECT_FALSE(missing.open("missing.txt"));
  EXPECT_EQ(missing.reason(), read_whole_file("missing.txt").reason);
  ReadOnlyStream folder;
  EXPECT_FALSE(folder.open("dir"));
  EXPECT_EQ(folder.reason(), read_whole_file("dir").reason);
}

}  // namespace
}  // namespace floodeval::platform
