// Two reports compared record by record, the archived one first, a block
// at a time, so that reports of any length, with lines of any length, take
// the same memory. What a copy of a report picks up on its way into an
// archive does not count: CR LF against LF, trailing blanks, a final
// Ctrl-Z, and a page eject written as a form feed or as "1" in column 1.
// Every number that differs is named by its case, its row and its column
// heading, with both values and the difference in units of the last
// printed digit; other records that differ are given as text. Each
// difference is handed out typed as it is found; its line of the listing
// (`floodeval --compare`) is made from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace floodeval::analysis {

// A record is kept to its first 256 bytes, more than twice a report's
// longest line; the rest of a longer one is compared by a digest and shown
// by its length. A NUL byte, or a line longer than 64 MiB, marks data that
// is no report (binary data, or data without end such as /dev/zero): the
// comparison stops there.
constexpr std::size_t record_kept_length = 256;
constexpr long long longest_report_line = 64LL << 20;

// Where a report's bytes come from: up to `size` bytes a call, 0 at the
// end, -1 when the read failed.
using ByteSource = std::function<long(char* buffer, std::size_t size)>;

enum class DifferenceKind {
  number,       // a number of two records of the same layout
  record,       // records that differ as text
  title,        // a case's title
  only_in_old,  // a record left out of NEW
  only_in_new,  // a record put into NEW
};

// "number", "record", "title", "only in old", "only in new".
std::string_view difference_kind_name(DifferenceKind kind);

struct Difference {
  DifferenceKind kind = DifferenceKind::number;
  long long old_line = 0;  // the record's line in OLD; 0 when it is only in NEW
  long long new_line = 0;  // in NEW; 0 when it is only in OLD
  int column = 0;          // where it is, from 1: the number's first column, where the texts part
  int case_number = 0;     // the case of OLD the record stands in; 0 before the first
  std::string case_title;  // its title, blanks around it removed
  // A number's row ("frequency 10.0000", "year 2", "SUM") and its column's
  // heading ("DAMAGE", "50YEAR"); a value by its label ("ALPHA  =") has the
  // label for its row and no heading.
  std::string row;
  std::string heading;
  // The numbers' fields, or the records without line end, trailing blanks
  // and page eject, cut at record_kept_length; empty for the report the
  // record is not in. The lengths are the records' whole lengths.
  std::string old_text;
  std::string new_text;
  long long old_length = 0;
  long long new_length = 0;
  // NEW less OLD in units of the last digit of the field with more
  // decimals; none for asterisks, a field of more than 17 digits or text.
  std::optional<std::int64_t> ulps;
  int decimals = 0;             // of that unit
  bool same_decimals = true;    // both fields show as many decimals
};

using DifferenceSink = std::function<void(const Difference&)>;

struct Comparison {
  long long records = 0;        // records of OLD compared
  long long numbers = 0;        // numbers that differ
  long long number_lines = 0;   // records with such numbers
  long long text_lines = 0;     // records that differ as text, or stand in one report only
  bool read_failed = false;     // a source failed: the comparison stopped there
  std::string refused;          // "NAME is not a report: ...": it stopped there
  bool agree() const { return numbers == 0 && text_lines == 0 && !read_failed && refused.empty(); }
};

// Compares the two reports, handing out each difference as it is found.
// The names are those a refusal gives.
Comparison compare_reports(std::string_view old_name, const ByteSource& old_bytes, std::string_view new_name,
                           const ByteSource& new_bytes, const DifferenceSink& each);

// The difference's line of the listing, with its line feed, the reports
// named as given: "old:9:24: case 1 (RIVER TOWN), frequency 10.0000,
// DAMAGE: 3.2000 against 3.2001 (+1 in the last digit)".
std::string listing_line(std::string_view old_name, std::string_view new_name, const Difference& d);

// The line after the listing, with its line feed.
std::string comparison_summary(std::string_view old_name, std::string_view new_name, const Comparison& c);

// A comparison's outcome: 0 when the two agree, 1 when they differ, 2
// when either cannot be read or is no report (the reason is then in
// `error`, without a line end).
struct ComparedReports {
  int status = 0;
  Comparison counts;
  std::string error;
};

// The two files compared, as they are read.
ComparedReports compare_report_files(const std::string& old_name, const std::string& new_name,
                                     const DifferenceSink& each);

// Two reports in memory.
ComparedReports compare_report_bytes(std::string_view old_report, std::string_view old_name,
                                     std::string_view new_report, std::string_view new_name,
                                     const DifferenceSink& each);

}  // namespace floodeval::analysis
