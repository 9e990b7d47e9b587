// Fuzzes the report comparison on two reports cut from one
// input: its first two bytes give the size of each read (1 to 256 bytes)
// of the old and the new report, the old one runs to the first 0xff byte
// after them and the new one is the rest. The comparison ends, in lines of
// a bounded length; it gives the same listing whatever the reads' sizes;
// its counts agree with its listing; and a report agrees with itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "analysis/compare/report_compare.h"

namespace {

using namespace floodeval::analysis;

ByteSource pieces(std::string_view text, std::size_t piece) {
  return [text, piece, at = std::size_t{0}](char* buffer, std::size_t size) mutable -> long {
    const std::size_t n = std::min({size, piece, text.size() - at});
    std::memcpy(buffer, text.data() + at, n);
    at += n;
    return static_cast<long>(n);
  };
}

struct Listing {
  Comparison result;
  std::string text;
  long long lines = 0;
};

Listing compare(std::string_view old_text, std::size_t old_piece, std::string_view new_text, std::size_t new_piece) {
  Listing l;
  l.result = compare_reports("old", pieces(old_text, old_piece), "new", pieces(new_text, new_piece),
                             [&](const Difference& d) {
                               // One line for each, with its line feed, and a record shown cut.
                               const std::string line = listing_line("old", "new", d);
                               if (line.empty() || line.find('\n') != line.size() - 1) std::abort();
                               if (line.size() > 16 * record_kept_length) std::abort();
                               ++l.lines;
                               l.text += line;
                             });
  return l;
}

bool same(const Listing& a, const Listing& b) {
  return a.text == b.text && a.result.records == b.result.records && a.result.numbers == b.result.numbers &&
         a.result.number_lines == b.result.number_lines && a.result.text_lines == b.result.text_lines &&
         a.result.refused == b.result.refused && a.result.read_failed == b.result.read_failed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t old_piece = std::size_t{data[0]} + 1;
  const std::size_t new_piece = std::size_t{data[1]} + 1;
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t split = std::min(input.find('\xff'), input.size());
  const std::string_view old_text = input.substr(0, split);
  const std::string_view new_text = input.substr(std::min(split + 1, input.size()));

  const Listing l = compare(old_text, old_piece, new_text, new_piece);
  if (l.result.read_failed) std::abort();
  if (l.lines != l.result.text_lines + l.result.numbers) std::abort();
  if (l.result.agree() != (l.text.empty() && l.result.refused.empty())) std::abort();
  if (!same(l, compare(old_text, 64 * 1024, new_text, 64 * 1024))) std::abort();

  const Listing self = compare(old_text, old_piece, old_text, new_piece);
  if (!self.text.empty() || !(self.result.agree() || self.result.refused.starts_with("old is not a report: "))) {
    std::abort();
  }
  return 0;
}
