// floodeval_compare_reports as a caller of the shared library sees it: the
// listing and the statuses of `floodeval --compare` on the whole-program
// cases' reports, and each difference typed in its table.
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "floodeval.h"
#include "tests/file_contents.h"
#include "tests/library/library_calls.h"

namespace {

namespace fs = std::filesystem;
using floodeval::testing_files::file_contents;
using floodeval::testing_library::output;
using floodeval::testing_library::RunHandle;
using floodeval::testing_library::Table;

// Compares pairs of reports through the library and checks the status, listing, message and table
// of differences that come back. compare passes each report as pointer and length, so a NUL inside
// a report reaches the library, and returns a handle that frees the result. golden reads the
// archived reports along with the output and status expected for them. The last two tests go past
// the archived cases, to data that is refused and to empty input.
RunHandle compare(std::string_view old_report, std::string_view new_report, const char* old_name = "old.report",
                  const char* new_name = "new.report") {
  return RunHandle(floodeval_compare_reports(old_report.data(), old_report.size(), new_report.data(),
                                             new_report.size(), old_name, new_name),
                   floodeval_free);
}

// Returns one file of a golden case as a string; the folder is the case's name and the file may
// carry a subfolder.
std::string golden(const std::string& folder, const std::string& file) {
  return file_contents(fs::path(FLOODEVAL_GOLDEN_DIR) / folder / file);
}

// What the command prints for the archived reports of its cases, the
// library gives for their bytes.
TEST(LibraryCompare, GivesWhatTheCommandPrints) {
  // One case has differences and the other has none, so both outcomes go through the same checks.
  for (const char* folder : {"compare_lists_what_differs", "compare_archived_copy_agrees"}) {
    SCOPED_TRACE(folder);
    const RunHandle r = compare(golden(folder, "files/old.report"), golden(folder, "files/new.report"));
    ASSERT_NE(r, nullptr);
    // stoi stops at the first character that is not a digit, so a newline at the end of the status
    // file does no harm.
    EXPECT_EQ(floodeval_status(r.get()), std::stoi(golden(folder, "status")));
    EXPECT_EQ(output(r, FLOODEVAL_STDOUT), golden(folder, "stdout"));
    EXPECT_EQ(output(r, FLOODEVAL_STDERR), "");
    // The message is the summary line, the listing's last.
    const std::string listing = golden(folder, "stdout");
    // Starts the search one character before the final newline to find the one that ends the
    // previous line. For "a\nb\n" the size is 4, the search from index 2 finds index 1, and the
    // last line starts at 2. With a single line, npos plus 1 wraps to 0 and the whole listing is
    // taken.
    const std::size_t last = listing.rfind('\n', listing.size() - 2) + 1;
    EXPECT_EQ(floodeval_message(r.get()) + std::string("\n"), listing.substr(last));
  }
}

TEST(LibraryCompare, TypesEachDifference) {
  const std::string folder = "compare_lists_what_differs";
  const RunHandle r = compare(golden(folder, "files/old.report"), golden(folder, "files/new.report"));
  const Table t(r, FLOODEVAL_DIFFERENCES);
  // One number and three whole records; fatal, because the rows are read by index below.
  ASSERT_EQ(t.rows(), 4u);
  // Runs parallel to types, so a column added or moved must change in both arrays at the same
  // index.
  const char* const names[] = {"line", "case", "row", "column", "old", "new", "ulps", "kind", "new_line"};
  const int types[] = {FLOODEVAL_INT64, FLOODEVAL_INT32, FLOODEVAL_TEXT,    FLOODEVAL_TEXT, FLOODEVAL_TEXT,
                       FLOODEVAL_TEXT,  FLOODEVAL_FLOAT64, FLOODEVAL_TEXT, FLOODEVAL_INT64};
  ASSERT_EQ(t.count(), std::size(names));
  for (std::size_t c = 0; c < t.count(); ++c) {
    EXPECT_STREQ(t.columns()[c].name, names[c]);
    EXPECT_EQ(t.columns()[c].type, types[c]) << names[c];
  }
  // The number: its row and column, both fields and the last digits between.
  EXPECT_EQ(t.integer64("line", 0), 15);
  EXPECT_EQ(t.integer64("new_line", 0), 15);
  EXPECT_EQ(t.integer("case", 0), 1);
  EXPECT_EQ(t.text("row", 0), "frequency 4.0000");
  EXPECT_EQ(t.text("column", 0), "DAMAGE");
  EXPECT_EQ(t.text("old", 0), "8.4999");
  EXPECT_EQ(t.text("new", 0), "8.5000");
  // 8.4999 and 8.5000 lie 0.0001 apart, which is one unit of the last printed digit.
  EXPECT_EQ(t.real64("ulps", 0), 1.0);
  EXPECT_EQ(t.text("kind", 0), "number");
  // A record only in OLD, a title, a last record only in OLD.
  const struct {
    long long line, new_line;
    int case_number;
    const char* kind;
    const char* old_text;
    const char* new_text;
  } records[] = {
      {61, 0, 1, "only in old", "          A LINE THE NEW REPORT LEFT OUT", ""},
      {126, 125, 3, "title", "          VILLAGE, ONE LEVEE", "          VILLAGE, ONE LEVEL"},
      {165, 0, 3, "only in old", "          EXTRA AT THE END", ""},
  };
  for (std::size_t k = 0; k < std::size(records); ++k) {
    SCOPED_TRACE(records[k].kind);
    // Row 0 is the number checked above, so the records start at row 1.
    const std::size_t row = k + 1;
    EXPECT_EQ(t.integer64("line", row), records[k].line);
    EXPECT_EQ(t.integer64("new_line", row), records[k].new_line);
    EXPECT_EQ(t.integer("case", row), records[k].case_number);
    EXPECT_EQ(t.text("kind", row), records[k].kind);
    EXPECT_EQ(t.text("old", row), records[k].old_text);
    EXPECT_EQ(t.text("new", row), records[k].new_text);
    EXPECT_EQ(t.text("row", row), "");
    // A whole record has no distance between numbers. NaN does not equal itself, so this needs
    // isnan and not a comparison.
    EXPECT_TRUE(std::isnan(t.real64("ulps", row)));
  }
}

TEST(LibraryCompare, DataThatIsNoReportIsRefused) {
  const std::string report = golden("compare_archived_copy_agrees", "files/old.report");
  // Inserts one NUL byte after the first hundred bytes. The length is given explicitly because a
  // string built from the literal "\0" would be empty.
  const std::string with_nul = report.substr(0, 100) + std::string(1, '\0') + report.substr(100);
  const RunHandle r = compare(report, with_nul, nullptr, nullptr);
  EXPECT_EQ(floodeval_status(r.get()), FLOODEVAL_USAGE);
  const std::string reason = floodeval_message(r.get());
  // Checks the beginning alone, which leaves the line number and the rest of the reason open. With
  // null names the reports are called old and new, hence the first word.
  EXPECT_TRUE(reason.starts_with("new is not a report: line ")) << reason;
  // The error output is the message with the program's name in front and a newline after it.
  EXPECT_EQ(output(r, FLOODEVAL_STDERR), "floodeval: " + reason + "\n");
  // Nothing but the differences before the NUL byte: none here.
  EXPECT_EQ(output(r, FLOODEVAL_STDOUT), "");
  EXPECT_EQ(Table(r, FLOODEVAL_DIFFERENCES).rows(), 0u);
}

TEST(LibraryCompare, EmptyReportsAndNullBytes) {
  // A null pointer is accepted along with length 0 and counts as an empty report, so two of them
  // agree.
  const RunHandle none(floodeval_compare_reports(nullptr, 0, nullptr, 0, nullptr, nullptr), floodeval_free);
  EXPECT_EQ(floodeval_status(none.get()), 0);
  EXPECT_STREQ(floodeval_message(none.get()), "old and new agree: 0 records compared");
  const RunHandle one(floodeval_compare_reports(nullptr, 0, "x\n", 2, nullptr, nullptr), floodeval_free);
  EXPECT_EQ(floodeval_status(one.get()), 1);
  // The listing gives the place in the new report, since the old one has no line to point at, and
  // the final count takes the singular for one record.
  EXPECT_EQ(output(one, FLOODEVAL_STDOUT),
            "new:1:1: only in new: \"x\"\nold and new differ: 0 numbers in 0 records, 1 other record\n");
  const Table t(one, FLOODEVAL_DIFFERENCES);
  ASSERT_EQ(t.rows(), 1u);
  EXPECT_EQ(t.integer64("line", 0), 0);
  EXPECT_EQ(t.integer64("new_line", 0), 1);
  // The record stands before any case, so its case is 0, where the archived reports' differences
  // carry 1 and 3.
  EXPECT_EQ(t.integer("case", 0), 0);
}

}  // namespace
