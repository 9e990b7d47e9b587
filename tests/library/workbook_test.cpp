// floodeval_write_workbook and floodeval_write_batch_workbook as a caller
// of the shared library sees them: what cannot be asked for is refused
// with its reason and no file; a file that cannot be written leaves the
// old one; a batch's workbook is the same from floodeval_run_batch's runs
// as from floodeval_run_deck's. (Their bytes against the program's --xlsx
// are compared where the workbook is read back.)
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "floodeval.h"
#include "tests/file_contents.h"
#include "tests/library/library_calls.h"

namespace {

namespace fs = std::filesystem;
using floodeval::testing_files::file_contents;
using floodeval::testing_library::output;
using floodeval::testing_library::run_deck;
using floodeval::testing_library::RunHandle;

const fs::path several = fs::path(FLOODEVAL_GOLDEN_DIR) / "batch_several_decks" / "files";

std::string example_deck() { return file_contents(several / "decks" / "example.dat"); }

// A folder of its own for each test, empty.
fs::path scratch(const std::string& name) {
  // The folder's path depends only on the name, so a run that was cut short may have left files
  // there. They are removed first, because the tests check that the folder is empty or holds
  // exactly one file.
  const fs::path folder = fs::temp_directory_path() / ("floodeval-workbook-" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Takes ownership of the handle a library call returns, so that floodeval_free runs on it even
// when an ASSERT leaves the test early.
RunHandle written(floodeval_run* run) { return RunHandle(run, floodeval_free); }

// One way of asking wrongly. Each row spoils a single thing and keeps the rest usable, so the
// reason found in the message can only come from that.
struct Refused {
  const char* what;
  unsigned outputs;  // of the run; ~0u: a check's handle, 0u with no run: NULL
  bool null_run;
  bool null_path;
  // A part of the message, looked for with find; the wording around it may change.
  const char* reason;
};

TEST(LibraryWorkbook, RefusesWhatCannotBeAskedForAndWritesNothing) {
  const std::string deck = example_deck();
  const Refused cases[] = {
      {"no run", 0, true, false, "the run is NULL"},
      {"no tables", FLOODEVAL_JSON, false, false, "kept no tables"},
      {"a check", ~0u, false, false, "not a run of a deck"},
      {"no path", FLOODEVAL_TABLES, false, true, "no file to write the workbook to"},
  };
  const fs::path folder = scratch("refused");
  const std::string path = (folder / "out.xlsx").string();
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    RunHandle run(nullptr, floodeval_free);
    // The marker has to be tested before the outputs are used, or ~0u would go to run_deck as a
    // set of outputs. The "no run" row passes both branches and leaves the handle NULL.
    if (c.outputs == ~0u) {
      run.reset(floodeval_check_deck(deck.data(), deck.size(), nullptr));
    } else if (!c.null_run) {
      run = run_deck(deck, c.outputs);
    }
    const RunHandle single = written(floodeval_write_workbook(run.get(), c.null_path ? nullptr : path.c_str()));
    // A refusal is itself a handle, and the lines below read its status and message.
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(floodeval_status(single.get()), FLOODEVAL_USAGE);
    EXPECT_NE(std::string(floodeval_message(single.get())).find(c.reason), std::string::npos)
        << floodeval_message(single.get());
    EXPECT_EQ(output(single, FLOODEVAL_STDERR), std::string(floodeval_message(single.get())) + "\n");
    // The same run as a batch of one. In the "no run" row the array is there and its one element
    // is NULL; the array itself being NULL is tried after the loop.
    const floodeval_run* runs[] = {run.get()};
    const RunHandle batch =
        written(floodeval_write_batch_workbook(runs, nullptr, 1, c.null_path ? nullptr : path.c_str()));
    EXPECT_EQ(floodeval_status(batch.get()), FLOODEVAL_USAGE);
    EXPECT_NE(std::string(floodeval_message(batch.get())).find(c.reason), std::string::npos)
        << floodeval_message(batch.get());
    // Checked after both calls, so neither the single nor the batch refusal may leave a file,
    // finished or partial.
    EXPECT_TRUE(fs::is_empty(folder));
  }
  const RunHandle none = written(floodeval_write_batch_workbook(nullptr, nullptr, 2, path.c_str()));
  EXPECT_EQ(floodeval_status(none.get()), FLOODEVAL_USAGE);
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST(LibraryWorkbook, AFileThatCannotBeWrittenLeavesTheOldOne) {
  const fs::path folder = scratch("old");
  // One run serves all three writes below, so a failed write must leave it fit to be written
  // again.
  const RunHandle run = run_deck(example_deck(), FLOODEVAL_TABLES);
  const fs::path missing = folder / "missing" / "out.xlsx";
  // A failure is told through the handle; the library writes nothing to
  // its caller's console.
  testing::internal::CaptureStderr();
  const RunHandle to_missing = written(floodeval_write_workbook(run.get(), missing.string().c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(floodeval_status(to_missing.get()), FLOODEVAL_ERROR);
  EXPECT_NE(std::string(floodeval_message(to_missing.get())).find(missing.string()), std::string::npos);
  // The library's file of work is kept from being made: the old file stays.
  const fs::path path = folder / "out.xlsx";
  { std::ofstream(path) << "old"; }
  // A folder standing at that name keeps a file from being created there, whatever the user's
  // permissions.
  fs::create_directory(folder / "out.xlsx.work.partial");
  testing::internal::CaptureStderr();
  const RunHandle blocked = written(floodeval_write_workbook(run.get(), path.string().c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(floodeval_status(blocked.get()), FLOODEVAL_ERROR);
  EXPECT_EQ(file_contents(path), "old");
  EXPECT_FALSE(fs::exists(folder / "out.xlsx.partial"));
  // With only the obstacle gone, the same run and path must succeed, which shows that the folder
  // caused the failure.
  fs::remove(folder / "out.xlsx.work.partial");
  const RunHandle made = written(floodeval_write_workbook(run.get(), path.string().c_str()));
  EXPECT_EQ(floodeval_status(made.get()), FLOODEVAL_SUCCESS) << floodeval_message(made.get());
  // An .xlsx file is a ZIP archive, which begins with these two letters, so the text "old" has
  // been replaced.
  EXPECT_EQ(file_contents(path).substr(0, 2), "PK");
  // The whole listing is compared, so a work file left behind under any name fails the test.
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(folder), fs::directory_iterator()),
            std::vector<fs::path>{path});
}

TEST(LibraryWorkbook, ABatchsWorkbookIsTheSameFromTheBatchsRunsAsFromSingleRuns) {
  const fs::path folder = scratch("batch");
  std::vector<std::string> decks, names;
  std::vector<const void*> data;
  std::vector<std::size_t> sizes;
  std::vector<const char*> labels;
  for (const char* name : {"decks/river.dat", "decks/mid.dat", "decks/example.dat"}) {
    decks.push_back(file_contents(several / name));
    names.push_back(name);
  }
  // Pointers are taken only once both vectors have stopped growing. A push_back may move the
  // strings, and a short one such as "decks/mid.dat" can keep its characters inside the string
  // object, so an earlier c_str() would dangle.
  for (std::size_t i = 0; i < decks.size(); ++i) {
    data.push_back(decks[i].data());
    sizes.push_back(decks[i].size());
    labels.push_back(names[i].c_str());
  }
  floodeval_options options = FLOODEVAL_OPTIONS_INIT;
  options.outputs = FLOODEVAL_TABLES;
  std::vector<floodeval_run*> batch_runs(decks.size());
  const RunHandle batch = written(floodeval_run_batch(data.data(), sizes.data(), labels.data(), decks.size(),
                                                      &options, 3, batch_runs.data()));
  std::vector<RunHandle> held, alone;
  std::vector<const floodeval_run*> from_batch, from_alone;
  for (std::size_t i = 0; i < decks.size(); ++i) {
    // Each run of the batch is freed by itself, apart from the batch's own handle; from_batch only
    // borrows the pointers, which held keeps alive to the end of the test.
    held.emplace_back(batch_runs[i], floodeval_free);
    from_batch.push_back(batch_runs[i]);
    alone.push_back(run_deck(decks[i], FLOODEVAL_TABLES, labels[i]));
    from_alone.push_back(alone.back().get());
  }
  const std::string a = (folder / "a.xlsx").string(), b = (folder / "b.xlsx").string();
  // The batch's runs by their own names; the others named here.
  const RunHandle made_a = written(floodeval_write_batch_workbook(from_batch.data(), nullptr, decks.size(), a.c_str()));
  const RunHandle made_b =
      written(floodeval_write_batch_workbook(from_alone.data(), labels.data(), decks.size(), b.c_str()));
  ASSERT_EQ(floodeval_status(made_a.get()), FLOODEVAL_SUCCESS) << floodeval_message(made_a.get());
  ASSERT_EQ(floodeval_status(made_b.get()), FLOODEVAL_SUCCESS) << floodeval_message(made_b.get());
  EXPECT_EQ(file_contents(a), file_contents(b));
  // Another name is another workbook.
  const char* renamed[] = {"one", "two", "three"};
  // Written over b.xlsx, which has just matched a.xlsx. The runs and their order are unchanged, so
  // a difference now can come only from the names.
  const RunHandle made_c =
      written(floodeval_write_batch_workbook(from_alone.data(), renamed, decks.size(), b.c_str()));
  ASSERT_EQ(floodeval_status(made_c.get()), FLOODEVAL_SUCCESS) << floodeval_message(made_c.get());
  EXPECT_NE(file_contents(a), file_contents(b));
}

}  // namespace
