/*
 * Checks the batch runner in layers: the name a deck's outputs take, the row made from one deck's
 * result, then whole batches on disk. The row tests fill in results by hand and touch no files,
 * while the folder tests write decks into a scratch folder and read back what the batch left
 * there. The full run goes through start, run_next until it yields nothing, and finish before rows
 * and files are compared. The refused batch gets no further than start.
 */
#include "analysis/batch/folder_batch.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "../file_contents.h"

namespace floodeval::analysis {
namespace {

namespace fs = std::filesystem;
using testing_files::file_contents;

// A deck's outputs are named after the last part of its name, without
// its last extension; both separators count on every system.
TEST(DeckStem, IsTheNameWithoutFolderAndLastExtension) {
  EXPECT_EQ(deck_stem("mill.dat"), "mill");
  EXPECT_EQ(deck_stem("decks/mill.dat"), "mill");
  EXPECT_EQ(deck_stem("decks\\mill.dat"), "mill");
  // The dot belongs to the folder here: cutting at the last dot before dropping the folder would
  // leave "a".
  EXPECT_EQ(deck_stem("a.b/mill"), "mill");
  EXPECT_EQ(deck_stem("mill.1990.dat"), "mill.1990");
  // A leading dot starts the name; taking it for an extension would leave an empty stem.
  EXPECT_EQ(deck_stem(".profile"), ".profile");
  EXPECT_EQ(deck_stem("decks/"), "");
}

// The row's message is the ending on one line; an export that failed
// makes it an error and is named after it; an internal error is named by
// its first line.
TEST(BatchRow, TheEndingOnOneLineAndWhatElseFailed) {
  RunResult stop;
  stop.ending_text = "Stop - Program terminated.";
  const BatchRow plain = batch_row("a.dat", stop);
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.message, "Stop - Program terminated.");
  EXPECT_EQ(plain.errors, "");

  // The run itself stopped normally, so the status 1 comes from the list of failures alone. The
  // message joins both texts with "; ".
  const BatchRow export_failed = batch_row("a.dat", stop, {"the export file 'a.json' could not be written whole"});
  EXPECT_EQ(export_failed.status, 1);
  EXPECT_EQ(export_failed.message, "Stop - Program terminated.; the export file 'a.json' could not be written whole");
  EXPECT_EQ(export_failed.errors, "floodeval: the export file 'a.json' could not be written whole\n");

  // The ending's line feed becomes a space in the message, while the errors keep the two lines of
  // standard error unchanged.
  RunResult error;
  error.status = 1;
  error.ending_text = "run-time error F6501: READ(a.dat)\n- end of file encountered";
  error.standard_error = "run-time error F6501: READ(a.dat)\n- end of file encountered\n";
  EXPECT_EQ(batch_row("a.dat", error).message, "run-time error F6501: READ(a.dat) - end of file encountered");
  EXPECT_EQ(batch_row("a.dat", error).errors, error.standard_error);

  // The status is left unset: the flag alone must make the row a failure.
  RunResult internal;
  internal.internal_error = true;
  internal.standard_error = "the layout cannot hold its list\nat record 3\n";
  const BatchRow broken = batch_row("a.dat", internal);
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.message, "internal error: the layout cannot hold its list");

  // Starting from a successful row shows that the failure replaces the stop message, where a
  // failed export is added to it.
  BatchRow out_of_memory = plain;
  fail_batch_row(out_of_memory, "out of memory");
  EXPECT_EQ(out_of_memory.status, 1);
  EXPECT_EQ(out_of_memory.message, "out of memory");
  EXPECT_EQ(out_of_memory.errors, "floodeval: out of memory\n");

  // The arguments are decks and failures, so 3 and 1 give 2 that ran to the stop.
  EXPECT_EQ(batch_outcome(1, 0), "1 deck: 1 ran to the stop, 0 failed");
  EXPECT_EQ(batch_outcome(3, 1), "3 decks: 2 ran to the stop, 1 failed");
}

// Emptied first, so files of an earlier run cannot satisfy or upset a check. "out" is not created
// here, which the refusal test relies on. Each test needs a name of its own.
fs::path scratch_folder(const std::string& name) {
  const fs::path folder = fs::path(::testing::TempDir()) / ("floodeval-batch-" + name);
  fs::remove_all(folder);
  fs::create_directories(folder / "decks");
  fs::create_directories(folder / "archive");
  return folder;
}

// Binary mode keeps line feeds as given on every system; the temporary stream closes at the end of
// the statement, so the file is complete for the next step.
void write_file(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Two decks run on the caller's thread: their rows typed, runs.csv
// written from them, a report that differs from its archived one listed,
// a deck without one named missing.
TEST(FolderBatch, RunsEachDeckIntoTheFolderAndGivesItsRow) {
  const fs::path folder = scratch_folder("rows");
  const std::string example = file_contents(fs::path(FLOODEVAL_EXAMPLES_DIR) / "example.dat");
  write_file(folder / "decks" / "good.dat", example);
  // A single record, so the run meets the end of the file and ends in F6501.
  write_file(folder / "decks" / "short.dat", "    0\n");
  // One added line without a number: the listing must count 0 numbers and 1 other record.
  write_file(folder / "archive" / "good.report",
             file_contents(fs::path(FLOODEVAL_EXAMPLES_DIR) / "example.report") + "EXTRA\n");
  const std::string out = (folder / "out").string();
  const std::string good = (folder / "decks" / "good.dat").string();
  const std::string bad = (folder / "decks" / "short.dat").string();
  // The order of the decks fixes the indices: row 0 is good.dat, row 1 short.dat.
  FolderBatch batch({out, {good, bad}, {{ExportKind::csv, "", "--csv"}}, (folder / "archive").string()});
  ASSERT_EQ(batch.start(), "");
  ASSERT_EQ(batch.decks(), 2u);
  EXPECT_TRUE(batch.comparing());
  EXPECT_FALSE(batch.ran(0));
  EXPECT_EQ(batch.run_next(), std::optional<std::size_t>(0));
  EXPECT_EQ(batch.run_next(), std::optional<std::size_t>(1));
  EXPECT_EQ(batch.run_next(), std::nullopt);
  EXPECT_TRUE(batch.ran(1));
  EXPECT_EQ(batch.finish(), std::vector<std::string>{});

  EXPECT_EQ(batch.row(0).status, 0);
  EXPECT_EQ(batch.row(0).message, "Stop - Program terminated.");
  EXPECT_EQ(batch.row(0).compare, ArchiveComparison::differs);
  EXPECT_EQ(batch.row(1).status, 1);
  EXPECT_EQ(batch.row(1).message, "run-time error F6501: READ(" + bad + ") - end of file encountered");
  EXPECT_EQ(batch.row(1).compare, ArchiveComparison::missing);
  EXPECT_EQ(file_contents(folder / "out" / "runs.csv"),
            "deck,status,message,compare\r\n\"" + good + "\",0,\"Stop - Program terminated.\",differs\r\n\"" + bad +
                "\",1,\"" + batch.row(1).message + "\",missing\r\n");
  // The fresh report lacks the EXTRA line, so comparing has not altered it.
  EXPECT_EQ(file_contents(folder / "out" / "good.report"),
            file_contents(fs::path(FLOODEVAL_EXAMPLES_DIR) / "example.report"));
  EXPECT_TRUE(fs::exists(folder / "out" / "good.csv"));
  // A deck without an archived report gets "missing" in its row but no listing.
  EXPECT_FALSE(fs::exists(folder / "out" / "short.compare.txt"));
  // Named as the batch names them, the folder's name and the file's.
  const std::string archived = (folder / "archive").string() + "/good.report";
  const std::string report = out + "/good.report";
  const std::string listing = file_contents(folder / "out" / "good.compare.txt");
  EXPECT_NE(listing.find("only in " + archived + ": \"EXTRA\"\n"), std::string::npos) << listing;
  EXPECT_TRUE(listing.ends_with(archived + " and " + report + " differ: 0 numbers in 0 records, 1 other record\n"))
      << listing;
}

// A usage error is found before anything is written.
TEST(FolderBatch, RefusesABatchThatWouldWriteOverADeck) {
  const fs::path folder = scratch_folder("refused");
  const std::string out = (folder / "out").string();
  // The stem "runs" sends this deck's export to out/runs.csv, the very path of the batch's own
  // table.
  write_file(folder / "decks" / "runs.dat", "    0\nEND\n");
  FolderBatch batch({out, {(folder / "decks" / "runs.dat").string()}, {{ExportKind::csv, "", "--csv"}}, ""});
  EXPECT_EQ(batch.start(), "the deck " + (folder / "decks" / "runs.dat").string() + " would write its --csv file over " +
                               out + "/runs.csv");
  EXPECT_FALSE(fs::exists(folder / "out"));
}

}  // namespace
}  // namespace floodeval::analysis
