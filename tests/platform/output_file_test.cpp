// The program's own files are written whole: the old file stays as it
// was, with its permissions, until the new one is complete.
#include "platform/output_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "../file_contents.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace floodeval::platform {
namespace {

namespace fs = std::filesystem;
using testing_files::file_contents;

// A folder of its own for each test.
fs::path scratch_folder(const std::string& name) {
  const fs::path folder = fs::path(::testing::TempDir()) / ("floodeval-output-" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every entry of the folder, sorted, for "nothing was left beside the
// file".
std::string entries(const fs::path& folder) {
  std::set<std::string> sorted;
  for (const auto& entry : fs::directory_iterator(folder)) sorted.insert(entry.path().filename().string());
  std::string names;
  for (const std::string& name : sorted) names += name + " ";
  return names;
}

TEST(OutputFile, ReplacesTheOldFileOnlyWhenComplete) {
  struct Case {
    const char* what;
    const char* old_bytes;  // nullptr: no file there
    bool left_partial;      // a partial file of a run that was killed
  };
  const Case cases[] = {
      {"a new file", nullptr, false},
      {"an existing longer file", "an old deck that is longer than the new one\n", false},
      {"a partial file left by another run", "old deck\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = scratch_folder("replace");
    const fs::path target = folder / "deck.dat";
    if (c.old_bytes != nullptr) write_file(target, c.old_bytes);
    if (c.left_partial) write_file(folder / "deck.dat.partial", "half a deck");
    OutputFile out;
    ASSERT_EQ(out.create(target.string()), OutputFile::Opened::ready);
    out.put("new ");
    // Until the close, the old file is as it was.
    if (c.old_bytes != nullptr) {
      EXPECT_EQ(file_contents(target), c.old_bytes);
    }
    EXPECT_FALSE(c.old_bytes == nullptr && fs::exists(target));
    out.put("deck\n");
    EXPECT_TRUE(out.close());
    EXPECT_EQ(file_contents(target), "new deck\n");
    EXPECT_EQ(entries(folder), "deck.dat ");
  }
}

TEST(OutputFile, AFileAbandonedOrFailedLeavesTheOldOne) {
  for (const bool lost_a_piece : {false, true}) {
    SCOPED_TRACE(lost_a_piece ? "a piece was lost" : "left without a close");
    const fs::path folder = scratch_folder("abandon");
    const fs::path target = folder / "runs.csv";
    write_file(target, "old rows\n");
    {
      OutputFile out;
      ASSERT_EQ(out.create(target.string()), OutputFile::Opened::ready);
      out.put("rows of a batch that stopped\n");
      if (lost_a_piece) {
        out.fail();
        EXPECT_FALSE(out.close());
      }
    }
    EXPECT_EQ(file_contents(target), "old rows\n");
    EXPECT_EQ(entries(folder), "runs.csv ");
  }
}

// Two at once on one file: the second is refused, and the first is
// written as if it had been alone.
TEST(OutputFile, ASecondWriterOfTheSameFileIsRefused) {
  const fs::path folder = scratch_folder("in-use");
  const fs::path target = folder / "summary.csv";
  write_file(target, "old\n");
  OutputFile first;
  ASSERT_EQ(first.create(target.string()), OutputFile::Opened::ready);
  OutputFile second;
  EXPECT_EQ(second.create(target.string()), OutputFile::Opened::in_use);
  EXPECT_TRUE(second.close());
  first.put("first\n");
  EXPECT_TRUE(first.close());
  EXPECT_EQ(file_contents(target), "first\n");
  OutputFile after;
  EXPECT_EQ(after.create(target.string()), OutputFile::Opened::ready);
}

TEST(OutputFile, AFileInAMissingFolderOrAFolderIsRefused) {
  const fs::path folder = scratch_folder("refused");
  OutputFile missing;
  EXPECT_EQ(missing.create((folder / "missing" / "deck.dat").string()), OutputFile::Opened::refused);
  OutputFile directory;
  EXPECT_EQ(directory.create(folder.string()), OutputFile::Opened::refused);
  EXPECT_EQ(entries(folder), "");
}

// A name whose partial name would be too long for a folder's entry is
// cut, at the start of a character.
TEST(PartialName, IsTheNameWithPartialAfterItCutToFit) {
  const fs::path folder = scratch_folder("names");
  const auto partial_of = [&](const std::string& name) {
    const std::string partial = partial_name(folder.string() + "/" + name);
    return partial.substr(partial.find_last_of("/\\") + 1);
  };
  EXPECT_EQ(partial_of("deck.dat"), "deck.dat.partial");
  const std::string long_name(250, 'd');
  EXPECT_EQ(partial_of(long_name), std::string(247, 'd') + ".partial");
  // "\xC3\xA9" is one character: the cut does not split it.
  std::string accented(246, 'd');
  for (int k = 0; k < 3; ++k) accented += "\xC3\xA9";
  EXPECT_EQ(partial_of(accented), std::string(246, 'd') + ".partial");
  // The long name itself is written whole through its cut partial name.
  OutputFile out;
  ASSERT_EQ(out.create((folder / long_name).string()), OutputFile::Opened::ready);
  out.put("deck\n");
  EXPECT_TRUE(out.close());
  EXPECT_EQ(file_contents(folder / long_name), "deck\n");
  EXPECT_EQ(entries(folder), long_name + " ");
}

#ifndef _WIN32
TEST(OutputFile, KeepsTheOldFilesPermissionsAndReplacesWhatALinkNames) {
  const fs::path folder = scratch_folder("permissions");
  const fs::path target = folder / "deck.dat";
  write_file(target, "old\n");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("deck.dat", folder / "link.dat");
  OutputFile out;
  ASSERT_EQ(out.create((folder / "link.dat").string()), OutputFile::Opened::ready);
  out.put("new\n");
  EXPECT_TRUE(out.close());
  EXPECT_TRUE(fs::is_symlink(folder / "link.dat"));
  EXPECT_EQ(file_contents(target), "new\n");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(entries(folder), "deck.dat link.dat ");
}

// A device is written into as it stands: nothing is made beside it.
TEST(OutputFile, ADeviceIsWrittenStraightInto) {
  OutputFile out;
  ASSERT_EQ(out.create("/dev/null"), OutputFile::Opened::ready);
  out.put("nothing\n");
  EXPECT_TRUE(out.close());
  EXPECT_FALSE(fs::exists("/dev/null.partial"));
  OutputFile full;
  ASSERT_EQ(full.create("/dev/full"), OutputFile::Opened::ready);
  full.put("lost\n");
  EXPECT_FALSE(full.close());
}

// Writes `bytes` whole to `name` in a process whose files may not grow
// past `limit` bytes: 0 when the close says it is whole, 1 when not.
int write_under_a_limit(const std::string& name, rlim_t limit, const std::string& bytes) {
  platform::ignore_write_signals();
  rlimit size;
  size.rlim_cur = limit;
  size.rlim_max = limit;
  if (::setrlimit(RLIMIT_FSIZE, &size) != 0) return 2;
  OutputFile out;
  if (out.create(name) != OutputFile::Opened::ready) return 3;
  out.put(bytes);
  return out.close() ? 0 : 1;
}

// A file-size limit meets the new file half-way: the old one stays, byte
// for byte, with its permissions, and nothing is left beside it.
TEST(OutputFile, AFileSizeLimitLeavesTheOldFile) {
  const fs::path folder = scratch_folder("limit");
  const fs::path target = folder / "deck.dat";
  const std::string old_bytes(3000, 'o');
  write_file(target, old_bytes);
  const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read;
  fs::permissions(target, mode);
  EXPECT_EXIT(std::exit(write_under_a_limit(target.string(), 1024, std::string(4096, 'n'))),
              ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(file_contents(target), old_bytes);
  EXPECT_EQ(fs::status(target).permissions(), mode);
  EXPECT_EQ(entries(folder), "deck.dat ");
}
#endif

}  // namespace
}  // namespace floodeval::platform
