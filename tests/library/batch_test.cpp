// floodeval_run_batch as a caller of the shared library sees it: the decks
// of a whole-program batch run in memory give the rows of its runs.csv, the
// bytes of its summary.csv and, for each deck, the run floodeval_run_deck
// gives, in the order given, however many run at once.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "floodeval.h"
#include "tests/file_contents.h"
#include "tests/library/library_calls.h"

namespace {

namespace fs = std::filesystem;
using floodeval::testing_files::file_contents;
using floodeval::testing_library::golden_decks;
using floodeval::testing_library::output;
using floodeval::testing_library::run_deck;
using floodeval::testing_library::RunHandle;
using floodeval::testing_library::Table;

// Runs batches of decks through the library and compares their rows, summaries and runs with
// golden files or with the same decks run alone. Decks owns the bytes and names, and its other
// three vectors point into them as the parallel arrays the call takes. Add every deck first and
// then call lay_out once, because a later add may move the strings and leave those pointers stale.
// run_batch makes the call and wraps what comes back in handles; runs_csv turns the table of runs
// back into CSV text for comparison.
struct Decks {
  std::vector<std::string> bytes;
  std::vector<std::string> names;
  std::vector<const void*> data;
  std::vector<std::size_t> sizes;
  std::vector<const char*> labels;

  // Takes both strings by value and moves them in; deck i is bytes[i] with names[i], and that
  // shared index is what the tests use to match rows and runs.
  void add(std::string deck, std::string name) {
    bytes.push_back(std::move(deck));
    names.push_back(std::move(name));
  }
  // The arrays the call takes, once every deck is in.
  void lay_out() {
    // Appends to the three arrays without clearing them, so a second call would leave them longer
    // than the count of decks.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      data.push_back(bytes[i].data());
      sizes.push_back(bytes[i].size());
      labels.push_back(names[i].c_str());
    }
  }
};

// The batch's handle and each deck's run, freed on leaving.
struct Batch {
  // A handle with a function pointer as its deleter has no default constructor, so it starts out
  // null with floodeval_free named here.
  RunHandle batch{nullptr, floodeval_free};
  std::vector<RunHandle> runs;
};

// Passes the count from bytes, so lay_out must have filled the three arrays for the same decks.
// With keep_runs false the call gets a null pointer in place of the array for the runs.
Batch run_batch(Decks& decks, unsigned outputs, unsigned jobs, bool keep_runs = true) {
  floodeval_options options = FLOODEVAL_OPTIONS_INIT;
  options.outputs = outputs;
  // One slot per deck, null to begin with, so a slot that the call does not fill becomes an empty
  // handle.
  std::vector<floodeval_run*> runs(decks.bytes.size(), nullptr);
  Batch b;
  b.batch.reset(floodeval_run_batch(decks.data.data(), decks.sizes.data(), decks.labels.data(), decks.bytes.size(),
                                    &options, jobs, keep_runs ? runs.data() : nullptr));
  // Keeps the slots' order, so runs[i] is deck i. When no runs were asked for, the handles are all
  // null, and a null unique_ptr does not call its deleter.
  for (floodeval_run* r : runs) b.runs.emplace_back(r, floodeval_free);
  return b;
}

// runs.csv's lines, from the table of runs.
std::string runs_csv(const RunHandle& batch) {
  const Table t(batch, FLOODEVAL_RUNS);
  std::string csv = "deck,status,message\r\n";
  for (std::size_t r = 0; r < t.rows(); ++r) {
    // The deck and the message go between quotes as they stand and the status goes bare, for
    // example "study.dat",0,"Stop - Program terminated." with CR and LF after it.
    csv += "\"" + t.text("deck", r) + "\"," + std::to_string(t.integer("status", r)) + ",\"" +
           t.text("message", r) + "\"\r\n";
  }
  return csv;
}

const fs::path several = fs::path(FLOODEVAL_GOLDEN_DIR) / "batch_several_decks";

// Each name serves both as the path under the case's files and as the deck's label. The order
// matters, as the rows are compared with runs.csv byte for byte. Returning the struct keeps the
// pointers good, since moving a vector does not move its elements.
Decks several_decks() {
  Decks decks;
  for (const char* name : {"decks/river.dat", "decks/mid.dat", "decks/example.dat"}) {
    decks.add(file_contents(several / "files" / name), name);
  }
  decks.lay_out();
  return decks;
}

TEST(LibraryBatch, GivesTheRowsAndTheSummaryOfTheProgramsBatch) {
  Decks decks = several_decks();
  // The expected files are the same for every job count, so a result that depends on scheduling
  // would show as a difference.
  for (const unsigned jobs : {1u, 3u, 0u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    const Batch b = run_batch(decks, FLOODEVAL_CSV | FLOODEVAL_TABLES, jobs);
    // Fatal, because the lines below hand this pointer to the library and read its tables.
    ASSERT_NE(b.batch, nullptr);
    // One failed deck out of three is enough to give the whole batch the error status.
    EXPECT_EQ(floodeval_status(b.batch.get()), FLOODEVAL_ERROR);
    EXPECT_STREQ(floodeval_message(b.batch.get()), "3 decks: 2 ran to the stop, 1 failed");
    EXPECT_EQ(runs_csv(b.batch), file_contents(several / "expected" / "out" / "runs.csv"));
    EXPECT_EQ(output(b.batch, FLOODEVAL_CSV), file_contents(several / "expected" / "out" / "summary.csv"));
    // Each deck's run is the one floodeval_run_deck gives.
    for (std::size_t i = 0; i < decks.names.size(); ++i) {
      SCOPED_TRACE(decks.names[i]);
      ASSERT_NE(b.runs[i], nullptr);
      // The label's folder and extension are dropped to find the golden report: decks/river.dat
      // gives river.report.
      const std::string stem = fs::path(decks.names[i]).stem().string();
      EXPECT_EQ(output(b.runs[i], FLOODEVAL_REPORT), file_contents(several / "expected" / "out" / (stem + ".report")));
      // Uses the same outputs and the same label as the batch, since an error message can quote
      // the deck's name and would otherwise differ.
      const RunHandle alone = run_deck(decks.bytes[i], FLOODEVAL_CSV | FLOODEVAL_TABLES, decks.labels[i]);
      EXPECT_EQ(floodeval_status(b.runs[i].get()), floodeval_status(alone.get()));
      EXPECT_EQ(output(b.runs[i], FLOODEVAL_STDERR), output(alone, FLOODEVAL_STDERR));
      EXPECT_EQ(output(b.runs[i], FLOODEVAL_CSV), output(alone, FLOODEVAL_CSV));
      // Compares the number of points, not their values.
      EXPECT_EQ(Table(b.runs[i], FLOODEVAL_POINTS).rows(), Table(alone, FLOODEVAL_POINTS).rows());
    }
  }
}

// Many decks on many threads: every row is its own deck's, in the order
// given, and so is every run.
TEST(LibraryBatch, ManyDecksAtOnceKeepTheirOrder) {
  Decks decks;
  // The folder's iteration order is not specified, so the label carries the case's name and the
  // checks below compare against this list, whatever order it came in.
  for (const auto& golden : golden_decks()) decks.add(golden.deck, golden.folder.filename().string() + ".dat");
  // Guards against a missing or nearly empty golden folder, which would let the loop below pass
  // without testing much.
  ASSERT_GT(decks.bytes.size(), 50u);
  decks.lay_out();
  const Batch b = run_batch(decks, FLOODEVAL_CSV, 8);
  const Table rows(b.batch, FLOODEVAL_RUNS);
  // Fatal, since the loop reads row i of this table for every deck and the accessors do not check
  // the row.
  ASSERT_EQ(rows.rows(), decks.bytes.size());
  std::size_t failed = 0;
  std::string summary;
  for (std::size_t i = 0; i < decks.bytes.size(); ++i) {
    SCOPED_TRACE(decks.names[i]);
    const RunHandle alone = run_deck(decks.bytes[i], FLOODEVAL_CSV, decks.labels[i]);
    EXPECT_EQ(rows.text("deck", i), decks.names[i]);
    EXPECT_EQ(rows.integer("status", i), floodeval_status(alone.get()));
    EXPECT_EQ(output(b.runs[i], FLOODEVAL_REPORT), output(alone, FLOODEVAL_REPORT));
    // The comparison adds 1 for a deck that fails alone and 0 for one that succeeds, so the
    // expected message is built from separate runs and not from the batch itself.
    failed += floodeval_status(alone.get()) != 0;
  }
  EXPECT_EQ(floodeval_message(b.batch.get()), std::to_string(decks.bytes.size()) + " decks: " +
                                                  std::to_string(decks.bytes.size() - failed) + " ran to the stop, " +
                                                  std::to_string(failed) + " failed");
}

// Without `runs` the rows alone are kept; without FLOODEVAL_CSV no summary.
TEST(LibraryBatch, RowsAloneWhenNoRunIsKept) {
  // Asks for no optional output and still expects the table of runs, so those rows do not depend
  // on FLOODEVAL_TABLES.
  Decks decks = several_decks();
  const Batch b = run_batch(decks, 0, 2, false);
  EXPECT_EQ(runs_csv(b.batch), file_contents(several / "expected" / "out" / "runs.csv"));
  // Calls the library directly because output() turns a null pointer into an empty string, which
  // would hide the difference between no summary and an empty one.
  EXPECT_EQ(floodeval_output(b.batch.get(), FLOODEVAL_CSV, nullptr), nullptr);
}

TEST(LibraryBatch, NamesOptionsAndNoDecks) {
  const std::string deck = "    0\nEND\n";
  const void* data[] = {deck.data(), deck.data()};
  // The second deck is the first three bytes of the same text, three blanks, so it ends inside its
  // first card and gives the end-of-file error expected below.
  const std::size_t sizes[] = {deck.size(), 3};
  // No names: the options' name, then deck.dat.
  floodeval_options named = FLOODEVAL_OPTIONS_INIT;
  named.deck_name = "study.dat";
  const RunHandle by_options(floodeval_run_batch(data, sizes, nullptr, 2, &named, 1, nullptr), floodeval_free);
  const Table rows(by_options, FLOODEVAL_RUNS);
  ASSERT_EQ(rows.rows(), 2u);
  EXPECT_EQ(rows.text("deck", 0), "study.dat");
  EXPECT_EQ(rows.integer("status", 0), 0);
  EXPECT_EQ(rows.text("message", 0), "Stop - Program terminated.");
  EXPECT_EQ(rows.integer("status", 1), FLOODEVAL_ERROR);
  EXPECT_EQ(rows.text("message", 1), "run-time error F6501: READ(study.dat) - end of file encountered");
  // A null entry in the array of names stands for that deck alone: the first falls back to
  // deck.dat while the second keeps b.dat.
  const char* names[] = {nullptr, "b.dat"};
  const RunHandle defaults(floodeval_run_batch(data, sizes, names, 2, nullptr, 1, nullptr), floodeval_free);
  EXPECT_EQ(Table(defaults, FLOODEVAL_RUNS).text("deck", 0), "deck.dat");
  EXPECT_EQ(Table(defaults, FLOODEVAL_RUNS).text("deck", 1), "b.dat");

  // Options it cannot take run no deck.
  floodeval_options small = FLOODEVAL_OPTIONS_INIT;
  // One byte cannot hold the struct, so the whole call is refused as a usage error and the table
  // of runs stays empty.
  small.size = 1;
  floodeval_run* runs[2] = {};
  const RunHandle refused(floodeval_run_batch(data, sizes, nullptr, 2, &small, 1, runs), floodeval_free);
  EXPECT_EQ(floodeval_status(refused.get()), FLOODEVAL_USAGE);
  EXPECT_EQ(Table(refused, FLOODEVAL_RUNS).rows(), 0u);
  EXPECT_EQ(runs[0], nullptr);
  EXPECT_EQ(runs[1], nullptr);
  // Null arrays are refused here because the count is 2; the same nulls are accepted below with a
  // count of 0.
  const RunHandle no_arrays(floodeval_run_batch(nullptr, nullptr, nullptr, 2, nullptr, 1, nullptr), floodeval_free);
  EXPECT_EQ(floodeval_status(no_arrays.get()), FLOODEVAL_USAGE);

  // No deck at all: a batch of none, with the summary's header.
  floodeval_options csv = FLOODEVAL_OPTIONS_INIT;
  csv.outputs = FLOODEVAL_CSV;
  const RunHandle none(floodeval_run_batch(nullptr, nullptr, nullptr, 0, &csv, 0, nullptr), floodeval_free);
  EXPECT_EQ(floodeval_status(none.get()), FLOODEVAL_SUCCESS);
  EXPECT_STREQ(floodeval_message(none.get()), "0 decks: 0 ran to the stop, 0 failed");
  // The header line alone, ended by CR and LF, is what an empty batch's summary holds.
  EXPECT_EQ(output(none, FLOODEVAL_CSV), "deck,case,title,years,sumbefore,sumresid,redpv,alpha,redtv,g,i,n\r\n");
}

}  // namespace
