/*
 * Checks that two reports are compared record by record, that what archiving changes does not
 * count, and that memory stays bounded on very long or endless input. The tests build one sample
 * report, alter copies of it by text replacement, and feed both sides to compare_reports through
 * sources that hand out their bytes piecemeal. A sink turns each difference into text as it is
 * found, and the tables hold that text word for word. The global new and delete are replaced for
 * the whole program; they keep a running total and a peak, which the bounded-memory test resets
 * just before it compares.
 */
#include "analysis/compare/report_compare.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Every allocation of this test program is counted, so that the memory a
// comparison takes can be held to a bound: each form of new and delete but
// the aligned ones, which pair among themselves. Kept out of line, where
// the compiler does not see the size kept before each block.
namespace {
// Bytes requested and not yet freed, without the room kept for the sizes. Both counters are
// initialized at compile time, so they are ready for allocations made while other globals, such as
// the sample report, are being constructed.
std::atomic<std::size_t> allocated{0};
std::atomic<std::size_t> allocated_peak{0};
// Room in front of each block for its size. It is a whole alignment unit rather than
// sizeof(std::size_t), because the caller's pointer is moved up by this much and must stay aligned
// for any ordinary type: with an alignment of 16, moving it by 8 would break that.
constexpr std::size_t size_room = alignof(std::max_align_t);

// Stores the requested size at the start of the block, adds it to the total, raises the peak if
// needed and returns the address just past the room. A failed malloc gives null and leaves both
// counters alone, which is what the nothrow forms of new hand on.
[[gnu::noinline]] void* counted_new(std::size_t size) noexcept {
  void* block = std::malloc(size + size_room);
  if (block == nullptr) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  // The sum comes from the atomic addition itself. A separate load could already include another
  // thread's change, and the peak could miss this total.
  const std::size_t now = allocated += size;
  std::size_t peak = allocated_peak.load();
  // A failed exchange loads the current peak into peak, so the test is made again with the newer
  // value. The loop ends when this total is stored or another thread has stored one at least as
  // high: with now at 150 and a peak of 120, 150 is stored unless something higher got there
  // first.
  while (now > peak && !allocated_peak.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(block) + size_room;
}

// The ordinary forms of new may not return null, so a failure is turned into the exception here.
void* counted_or_thrown(std::size_t size) {
  void* p = counted_new(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

// Takes only pointers that counted_new returned, since it steps back over the room to find the
// size and the address that malloc gave. Null is let through, as delete allows it.
[[gnu::noinline]] void counted_delete(void* p) noexcept {
  if (p == nullptr) return;
  char* block = static_cast<char*>(p) - size_room;
  // Takes off the very amount that was added, so the total comes back to where it was. It must be
  // read before the block is freed.
  allocated -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}
}  // namespace

// These stand in for the library's operators in the whole program, the test framework included.
// They have to be replaced together: a block from counted_new that reached the library's own
// delete would be freed at the wrong address.
void* operator new(std::size_t size) { return counted_or_thrown(size); }
void* operator new[](std::size_t size) { return counted_or_thrown(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_new(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted_new(size); }
void operator delete(void* p) noexcept { counted_delete(p); }
void operator delete[](void* p) noexcept { counted_delete(p); }
// The size passed in is not needed, because the one stored with the block is used for sized and
// unsized forms alike.
void operator delete(void* p, std::size_t) noexcept { counted_delete(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_delete(p); }

namespace floodeval::analysis {
namespace {

// A report as the program writes it: CR LF, the title padded to column
// 90, the headings' trailing blanks.
std::string report(const std::string& title = "RIVER TOWN", const std::string& damage = "    3.2000") {
  // Ten blanks before the title put it in column 11. With RIVER CITY for RIVER TOWN the first six
  // characters still agree, so the listing names column 17.
  std::string padded = "          " + title;
  padded.resize(90, ' ');
  const std::vector<std::string> lines{
      "1",
      "",
      padded,
      "",
      "",
      "          FREQ-     DAMAGE    AVERAGE   DISCRETE  BEFORE       25YEAR    50YEAR ",
      "          UENCY               DAMAGE    FREQUENCY CONST.",
      "            40.0000     .0000     .0000     .0000     .0000     .0000     .0000",
      "            10.0000" + damage + "    1.6000     .3000     .4800     .0000     .0000",
      "",
      "",
      "          SUM                                         .4800     .0000     .0000",
      "          REDUCTION(PRESENT VALUE)                              .4800     .4800",
      "1",
      "",
      "          RATE  OF  INCOME  INCREASE   =       .02",
      "",
      "           N       (1)=(1+G)**N        (2)=(1+I)**N        (3)=(1)/(2)",
      "           1            1.0200              1.0600               .9623",
      "           2            1.0404              1.1236               .9260",
      "           3            1.0612              1.1910               .8910",
      "          ALPHA    =    1.2683",
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The archive's way of keeping a report: LF, no trailing blanks.
std::string archived(const std::string& text) {
  // The text must end every line with CR LF, the last one too, because the loop steps from one
  // such pair to the next.
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    std::string line = text.substr(at, end - at);
    // For an empty or blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
    at = end + 2;
  }
  return out;
}

// Changes the first occurrence only. The text must contain `from`: otherwise find gives npos and
// replace throws std::out_of_range, so a mistyped pattern cannot pass as an unchanged report.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// A source handing out its text a few bytes at a time, so that records
// cross the reads.
ByteSource pieces(const std::string& text, std::size_t piece = 7) {
  // The position is shared by all copies of the source, so a copy goes on where the other stopped
  // instead of starting over. It also lets the lambda advance although its captures are const.
  auto at = std::make_shared<std::size_t>(0);
  return [text, piece, at](char* buffer, std::size_t size) -> long {
    // Never more than the buffer takes, the piece allows or the text has left. Once the text is
    // used up this is 0, which tells the reader that the data has ended.
    const std::size_t n = std::min({size, piece, text.size() - *at});
    std::memcpy(buffer, text.data() + *at, n);
    *at += n;
    return static_cast<long>(n);
  };
}

struct Listing {
  Comparison result;
  std::string text;
};

// Each difference as the listing shows it.
DifferenceSink listed(std::string& text) {
  // The sink holds a reference, so the string must outlive the comparison.
  return [&text](const Difference& d) { text += listing_line("old", "new", d); };
}

Listing compare(const std::string& old_text, const std::string& new_text) {
  Listing l;
  l.result = compare_reports("old", pieces(old_text), "new", pieces(new_text), listed(l.text));
  return l;
}

struct Case {
  const char* what;
  std::string old_text;
  std::string new_text;
  std::string listing;  // empty: the reports agree
};

// Makes the test framework name a case by its description instead of dumping its members. It is
// found through the type's namespace and so has to stay beside Case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class CompareReports : public testing::TestWithParam<Case> {};

TEST_P(CompareReports, ListsWhatDiffers) {
  const Case& c = GetParam();
  const Listing l = compare(c.old_text, c.new_text);
  EXPECT_EQ(l.text, c.listing);
  // The verdict must go with the listing: the reports agree exactly when nothing was listed.
  EXPECT_EQ(l.result.agree(), c.listing.empty());
  EXPECT_FALSE(l.result.read_failed);
}

const std::string base = report();
const std::string case_1 = "case 1 (RIVER TOWN), ";
// Longer than what a record keeps. Lines that differ only in column 601 are therefore reported at
// column 257, the first that is not kept, while their full lengths are still shown.
const std::string wide(600, 'x');
const std::string shown_wide = "\"" + std::string(record_kept_length, 'x') + "\"";

std::string with_nul_in(const std::string& text) { return replaced(text, "ALPHA", std::string("AL\0PHA", 6)); }

INSTANTIATE_TEST_SUITE_P(
    Table, CompareReports,
    testing::Values(
        Case{"the same bytes", base, base, ""},
        // What an archive does to a report does not count.
        Case{"LF and no trailing blanks", archived(base), base, ""},
        Case{"a final Ctrl-Z", base + "\x1a", archived(base), ""},
        Case{"a final Ctrl-Z after a last line without its end", base + "END\x1a", base + "END", ""},
        Case{"a form feed for the page eject", replaced(base, "1\r\n", "\f\r\n"), base, ""},
        Case{"a form feed in front of a record", replaced(base, "1\r\n\r\n          RATE", "\r\n\f          RATE"),
             base, ""},
        Case{"a form feed against 1 in column 1 and LF", replaced(base, "1\r\n", "\f\r\n"), archived(base), ""},
        // A Ctrl-Z that is not the last byte is text.
        Case{"a Ctrl-Z inside", replaced(base, "UENCY", "\x1a" "ENCY"), base,
             "old:7:11: " + case_1 + "the record differs: \"          \\x1aENCY               DAMAGE    FREQUENCY "
             "CONST.\" against \"          UENCY               DAMAGE    FREQUENCY CONST.\"\n"},
        // Numbers: case, row, column heading, both values, the difference.
        Case{"a changed damage", base, report("RIVER TOWN", "    3.2001"),
             "old:9:24: " + case_1 + "frequency 10.0000, DAMAGE: 3.2000 against 3.2001 (+1 in the last digit)\n"},
        Case{"a level's column, named by the header line", base,
             replaced(base, "  .4800     .4800\r", "  .4800     .4700\r"),
             "old:13:75: " + case_1 + "REDUCTION(PRESENT VALUE), 50YEAR: .4800 against .4700 (-100 in the last digit)\n"},
        Case{"a sum", base, replaced(base, "SUM                                         .4800",
                                     "SUM                                         .4810"),
             "old:12:55: " + case_1 + "SUM, BEFORE: .4800 against .4810 (+10 in the last digit)\n"},
        Case{"a year row", base, replaced(base, "1.0600", "1.0601"),
             "old:19:45: " + case_1 + "year 1, (2)=(1+I)**N: 1.0600 against 1.0601 (+1 in the last digit)\n"},
        Case{"a value by its label", base, replaced(base, "1.2683", "1.2680"),
             "old:22:25: " + case_1 + "ALPHA: 1.2683 against 1.2680 (-3 in the last digit)\n"},
        Case{"asterisks for a value too wide", base, report("RIVER TOWN", " *********"),
             "old:9:24: " + case_1 + "frequency 10.0000, DAMAGE: 3.2000 against *********\n"},
        Case{"other digits after the point", base, replaced(base, "=       .02", "=      .020"),
             "old:16:48: case 1 (RIVER TOWN), RATE OF INCOME INCREASE: .02 against .020 (0 in units of 0.001)\n"},
        // Text.
        Case{"a changed title", base, report("RIVER CITY"),
             "old:3:17: case 1 (RIVER TOWN), the title differs: \"          RIVER TOWN\" against \"          RIVER "
             "CITY\"\n"},
        Case{"a changed heading", base, replaced(base, "UENCY ", "UENCY*"),
             "old:7:16: " + case_1 + "the record differs: \"          UENCY               DAMAGE    FREQUENCY "
             "CONST.\" against \"          UENCY*              DAMAGE    FREQUENCY CONST.\"\n"},
        // Records put in or left out; the rest still lines up.
        Case{"a record put in", base, replaced(base, "          SUM", "\r\n          SUM"),
             "new:12:1: " + case_1 + "only in new: \"\"\n"},
        Case{"records left out", base,
             replaced(base, "          SUM                                         .4800     .0000     .0000\r\n", ""),
             "old:12:1: " + case_1 + "only in old: \"          SUM                                         .4800     "
             ".0000     .0000\"\n"},
        Case{"a record left out and a number changed after it", base,
             replaced(replaced(base, "          UENCY               DAMAGE    FREQUENCY CONST.\r\n", ""), "1.0600",
                      "1.0700"),
             "old:7:1: " + case_1 + "only in old: \"          UENCY               DAMAGE    FREQUENCY CONST.\"\n"
             "old:19:45: " + case_1 + "year 1, (2)=(1+I)**N: 1.0600 against 1.0700 (+100 in the last digit) (new:18)\n"},
        // A row of the same layout as the next is left out, not changed.
        Case{"a year row left out", base,
             replaced(base, "           2            1.0404              1.1236               .9260\r\n", ""),
             "old:20:1: " + case_1 + "only in old: \"           2            1.0404              1.1236               "
             ".9260\"\n"},
        Case{"more records at the end", base, base + "EXTRA\r\n",
             "new:23:1: case 1 (RIVER TOWN), only in new: \"EXTRA\"\n"},
        Case{"an empty report", base.substr(0, 0), "x\n", "new:1:1: only in new: \"x\"\n"},
        // A line longer than a record keeps is compared whole and shown cut.
        Case{"long lines alike", base + wide + "a  \r\n", archived(base) + wide + "a\n", ""},
        Case{"long lines that differ past what is kept", base + wide + "a\r\n", base + wide + "b\r\n",
             "old:23:257: " + case_1 + "the record differs: " + shown_wide + "... (601 characters) against " +
                 shown_wide + "... (601 characters)\n"},
        Case{"long lines of other lengths", base + wide + "\r\n", base + wide + "x\r\n",
             "old:23:257: " + case_1 + "the record differs: " + shown_wide + "... (600 characters) against " +
                 shown_wide + "... (601 characters)\n"},
        Case{"a long line against a short one", base + wide + "\r\n", base + "xxx\r\n",
             "old:23:4: " + case_1 + "the record differs: " + shown_wide + "... (600 characters) against \"xxx\"\n"},
        Case{"blanks past what is kept", base + "END" + std::string(400, ' ') + "\r \r\n", base + "END\n", ""},
        Case{"a long last line with blanks and a final Ctrl-Z", base + wide + "   \x1a", base + wide, ""},
        Case{"a long line only in new", base, base + wide + "\r\n",
             "new:23:1: " + case_1 + "only in new: " + shown_wide + "... (600 characters)\n"}),
    [](const testing::TestParamInfo<Case>& i) {
      std::string name;
      // Test names may hold only letters, digits and underscores and must be unique, so two
      // descriptions may not differ in punctuation alone. The cast is needed because isalnum is
      // undefined for negative values, which a plain char can have.
      for (const char* c = i.param.what; *c != '\0'; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

TEST(CompareReports, CountsInTheSummary) {
  const Listing same = compare(base, archived(base));
  EXPECT_EQ(comparison_summary("old", "new", same.result), "old and new agree: 20 records compared\n");
  // The damage and the year row each give one number in one record; the title is the other record.
  const Listing changed = compare(base, replaced(report("RIVER CITY", "    3.2001"), "1.0600  ", "1.0601  "));
  EXPECT_EQ(comparison_summary("old", "new", changed.result),
            "old and new differ: 2 numbers in 2 records, 1 other record\n");
}

// Each difference typed: its kind, both lines, its case, its row and
// column heading, both texts and the count of last digits between them.
std::string typed(const Difference& d) {
  // Spells out as: kind, old line/new line:column, case and title, [row|heading], both texts, both
  // lengths, then the count of last digits if there is one.
  std::string t = std::string(difference_kind_name(d.kind)) + " " + std::to_string(d.old_line) + "/" +
                  std::to_string(d.new_line) + ":" + std::to_string(d.column) + " case " +
                  std::to_string(d.case_number) + " '" + d.case_title + "' [" + d.row + "|" + d.heading + "] '" +
                  d.old_text + "' '" + d.new_text + "' " + std::to_string(d.old_length) + "/" +
                  std::to_string(d.new_length);
  // The unit is named only when the two values have different decimals; otherwise their own last
  // digit is meant.
  if (d.ulps) t += " ulps " + std::to_string(*d.ulps) + (d.same_decimals ? "" : " of 1e-" + std::to_string(d.decimals));
  return t;
}

// A count of last digits that 64 bits cannot hold is left out, not wrapped.
TEST(CompareReports, NoCountPastWhatAnIntegerHolds) {
  std::vector<std::string> found;
  // Four decimals make the unit 0.0001, so the count would be near 10 to the 21st, while 64 bits
  // with a sign end near 9.2 × 10 to the 18th. Both values end in column 19, so they are still
  // taken as the same field.
  compare_reports("old", pieces("A             .0001\r\n"), "new", pieces("A 99999999999999999\r\n"),
                  [&](const Difference& d) { found.push_back(typed(d)); });
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], "number 1/1:15 case 0 '' [A|FREQUENCY] '.0001' '99999999999999999' 5/17");
}

TEST(CompareReports, HandsOutEachDifferenceTyped) {
  struct TypedCase {
    const char* what;
    std::string new_text;
    std::string found;
  };
  const TypedCase cases[] = {
      {"a number", report("RIVER TOWN", "    3.2001"),
       "number 9/9:24 case 1 'RIVER TOWN' [frequency 10.0000|DAMAGE] '3.2000' '3.2001' 6/6 ulps 1"},
      {"a value by its label", replaced(base, "1.2683", "1.2680"),
       "number 22/22:25 case 1 'RIVER TOWN' [ALPHA|] '1.2683' '1.2680' 6/6 ulps -3"},
      {"other decimals", replaced(base, "=       .02", "=      .020"),
       "number 16/16:48 case 1 'RIVER TOWN' [RATE OF INCOME INCREASE|] '.02' '.020' 3/4 ulps 0 of 1e-3"},
      {"asterisks", report("RIVER TOWN", " *********"),
       "number 9/9:24 case 1 'RIVER TOWN' [frequency 10.0000|DAMAGE] '3.2000' '*********' 6/9"},
      {"a title", report("RIVER CITY"),
       "title 3/3:17 case 1 'RIVER TOWN' [|] '          RIVER TOWN' '          RIVER CITY' 20/20"},
      {"a record put in", replaced(base, "          SUM", "\r\n          SUM"),
       "only in new 0/12:1 case 1 'RIVER TOWN' [|] '' '' 0/0"},
      {"a record left out, later ones one line up", replaced(base, "          UENCY               DAMAGE    FREQUENCY CONST.\r\n", ""),
       "only in old 7/0:1 case 1 'RIVER TOWN' [|] '          UENCY               DAMAGE    FREQUENCY CONST.' '' "
       "56/0"},
      {"a long record", base + wide + "a\r\n",
       "only in new 0/23:1 case 1 'RIVER TOWN' [|] '' '" + std::string(record_kept_length, 'x') + "' 0/601"},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> found;
    compare_reports("old", pieces(base), "new", pieces(c.new_text),
                    [&](const Difference& d) { found.push_back(typed(d)); });
    // Stops this test when the count is wrong, since found[0] would not exist if nothing was
    // reported.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], c.found);
  }
}

TEST(CompareReports, InMemoryGivesTheStatusAndWhyDataIsNoReport) {
  // Gives status, number of differences and error as one string. The status is 0 when the reports
  // agree, 1 when they differ and 2 when one is not a report.
  const auto count = [](std::string_view old_report, std::string_view new_report) {
    std::size_t n = 0;
    const ComparedReports r =
        compare_report_bytes(old_report, "a.report", new_report, "b.report", [&](const Difference&) { ++n; });
    return std::to_string(r.status) + " " + std::to_string(n) + " " + r.error;
  };
  EXPECT_EQ(count(base, archived(base)), "0 0 ");
  EXPECT_EQ(count(base, report("RIVER CITY", "    3.2001")), "1 2 ");
  // Against empty data each of the 20 records is listed as only in old; emptiness by itself is no
  // refusal.
  EXPECT_EQ(count(base, ""), "1 20 ");
  EXPECT_EQ(count(with_nul_in(base), base), "2 0 a.report is not a report: line 22 holds a NUL byte in column 13");
}

TEST(CompareReports, AReadThatFailsStopsTheComparison) {
  // A negative result stands for a failed read, as opposed to 0 for the end. Taken for an end, it
  // would list all of the old report's records as left out; instead nothing is listed and the
  // result does not agree.
  const ByteSource failing = [](char*, std::size_t) -> long { return -1; };
  std::string listing;
  const Comparison c =
      compare_reports("old", pieces(base), "new", failing, listed(listing));
  EXPECT_TRUE(c.read_failed);
  EXPECT_FALSE(c.agree());
  EXPECT_EQ(listing, "");
}

// Bytes made as they are read: `unit` `times` over (without end when
// negative), then `tail`. A source of any length in no memory.
ByteSource repeated(std::string unit, long long times, std::string tail = {}) {
  // Where the source stands: whole units handed out, the place inside the current unit, and the
  // place in the tail.
  struct At {
    long long done = 0;
    std::size_t in_unit = 0;
    std::size_t in_tail = 0;
  };
  auto at = std::make_shared<At>();
  return [unit = std::move(unit), times, tail = std::move(tail), at](char* buffer, std::size_t size) -> long {
    std::size_t n = 0;
    // Fills the buffer across unit borders and goes on to the tail in the same call. With unit ab,
    // 2 times, tail c and a buffer of 3, the calls give aba, then bc, then nothing. The unit must
    // hold at least one byte.
    for (; n < size && (times < 0 || at->done < times); ++n) {
      buffer[n] = unit[at->in_unit];
      if (++at->in_unit == unit.size()) {
        at->in_unit = 0;
        ++at->done;
      }
    }
    for (; n < size && at->in_tail < tail.size(); ++n) buffer[n] = tail[at->in_tail++];
    return static_cast<long>(n);
  };
}

struct DataCase {
  const char* what;
  // A function that makes the source, not the source itself, since a source is used up by reading
  // it.
  std::function<ByteSource()> old_bytes;
  std::function<ByteSource()> new_bytes;
  std::string listing;
  std::string refused;  // empty: they may be reports
};

void PrintTo(const DataCase& c, std::ostream* os) { *os << c.what; }

class CompareAnyData : public testing::TestWithParam<DataCase> {};

// Whatever the data, the comparison takes memory within a bound, and
// ends: lines of any length are compared, and data that is no report (a
// NUL byte, a line longer than any report's could be) ends it there.
TEST_P(CompareAnyData, InBoundedMemory) {
  const DataCase& c = GetParam();
  const ByteSource old_bytes = c.old_bytes();
  const ByteSource new_bytes = c.new_bytes();
  std::string listing;
  // Taken after the sources are made, so the texts they already hold are not charged to the
  // comparison.
  const std::size_t before = allocated.load();
  // Without this reset the peak of earlier tests would still stand and be charged to this one.
  allocated_peak = before;
  const Comparison result =
      compare_reports("old", old_bytes, "new", new_bytes, listed(listing));
  // The bound is 1 MiB above the starting level, while single lines in the table are 16 MiB long,
  // so a comparison that held a whole line would fail. The listing's own string is counted too.
  EXPECT_LT(allocated_peak.load() - before, std::size_t{1} << 20);
  EXPECT_EQ(listing, c.listing);
  EXPECT_EQ(result.refused, c.refused);
  // Refused data never agrees, even when no difference was listed before the refusal.
  EXPECT_EQ(result.agree(), c.listing.empty() && c.refused.empty());
}

const std::string with_nul = with_nul_in(report("RIVER CITY"));

// The long lines have 16 << 20 = 16777216 characters and one more at the end, hence 16777217. They
// stay below the limit of 67108864 bytes, four times 16 MiB, at which an endless line is refused.
// The 20000 copies make 440000 lines, so memory that grew with the number of records would show.
INSTANTIATE_TEST_SUITE_P(
    Table, CompareAnyData,
    testing::Values(
        DataCase{"one line of 16 MiB against itself", [] { return repeated("x", 16 << 20, "\n"); },
                 [] { return repeated("x", 16 << 20, "\n"); }, "", ""},
        DataCase{"lines of 16 MiB that differ at their end", [] { return repeated("x", 16 << 20, "a\n"); },
                 [] { return repeated("x", 16 << 20, "b\n"); },
                 "old:1:257: the record differs: " + shown_wide +
                     "... (16777217 characters) against " + shown_wide +
                     "... (16777217 characters)\n",
                 ""},
        DataCase{"a report of 20000 cases against its archived copy", [] { return repeated(base, 20000); },
                 [] { return repeated(archived(base), 20000); }, "", ""},
        DataCase{"endless NUL bytes", [] { return repeated(std::string(1, '\0'), -1); },
                 [] { return repeated(std::string(1, '\0'), -1); }, "",
                 "old is not a report: line 1 holds a NUL byte in column 1"},
        DataCase{"an endless line", [] { return pieces(base); }, [] { return repeated("x", -1); }, "",
                 "new is not a report: line 1 is longer than 67108864 bytes"},
        DataCase{"a NUL byte after records that differ", [] { return pieces(base); },
                 [] { return pieces(with_nul); },
                 "old:3:17: case 1 (RIVER TOWN), the title differs: \"          RIVER TOWN\" against \"          RIVER "
                 "CITY\"\n",
                 "new is not a report: line 22 holds a NUL byte in column 13"}),
    [](const testing::TestParamInfo<DataCase>& i) {
      std::string name;
      for (const char* c = i.param.what; *c != '\0'; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

}  // namespace
}  // namespace floodeval::analysis
