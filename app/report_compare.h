// floodeval --compare OLD NEW: two reports compared record by record, the
// archived one first, a block at a time, so that reports of any length,
// with lines of any length, take the same memory. What a copy of a report
// picks up on its way into an archive does not count: CR LF against LF,
// trailing blanks, a final Ctrl-Z, and a page eject written as a form feed
// or as "1" in column 1.
// Every number that differs is named by its case, its row and its column
// heading, with both values and the difference in units of the last
// printed digit; other lines that differ are shown as text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace floodeval::app {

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

struct Comparison {
  long long records = 0;        // records of OLD compared
  long long numbers = 0;        // numbers that differ
  long long number_lines = 0;   // records with such numbers
  long long text_lines = 0;     // records that differ as text, or stand in one report only
  bool read_failed = false;     // a source failed: the comparison stopped there
  std::string refused;          // "NAME is not a report: ...": it stopped there
  bool agree() const { return numbers == 0 && text_lines == 0 && !read_failed && refused.empty(); }
};

// Compares the two reports; each line of the listing (with its line feed)
// goes to `out` as it is found. The names are those the lines show.
Comparison compare_reports(std::string_view old_name, const ByteSource& old_bytes, std::string_view new_name,
                           const ByteSource& new_bytes, const std::function<void(std::string_view)>& out);

// The line after the listing, with its line feed.
std::string comparison_summary(std::string_view old_name, std::string_view new_name, const Comparison& c);

// The two files compared, the listing and the summary written to `out`.
// 0 when they agree, 1 when they differ, 2 when either cannot be read or
// is no report (the reason is then in `error`, without a line end).
int compare_report_files(const std::string& old_name, const std::string& new_name,
                         const std::function<void(std::string_view)>& out, std::string& error);

// The command: the listing and the summary on standard output, a file
// that cannot be read on standard error.
int compare_command(const std::string& old_name, const std::string& new_name);

}  // namespace floodeval::app
