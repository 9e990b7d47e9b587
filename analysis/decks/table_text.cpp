/*
 * Helpers for reading tables strictly: they word messages, pass a byte-order mark, trim cells and
 * parse whole numbers, keeping no state between calls.
 */
#include "analysis/decks/table_text.h"

#include "recordio/file_naming.h"

namespace floodeval::analysis {

std::string one_line(std::string message) {
  // The escape is two characters long, so the search resumes past it: in "a\nb" the line end at 1
  // is replaced and the search goes on at 3.
  for (std::size_t at = message.find_first_of("\n\r"); at != std::string::npos;
       at = message.find_first_of("\n\r", at + 2)) {
    message.replace(at, 1, message[at] == '\n' ? "\\n" : "\\r");
  }
  return message;
}

std::string not_a_number(const std::string& text, bool whole) {
  if (whole) return "\"" + text + "\" is not a whole number";
  const bool comma = text.find(',') != std::string::npos;
  return "\"" + text + "\" is not a number" + (comma ? " (decimals are written with a point: 0.5, not 0,5)" : "");
}

std::size_t after_mark(Window& text) {
  constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
  // A text that is shorter or differs in one byte gives 0, so nothing of it is passed over.
  for (std::size_t k = 0; k < byte_order_mark.size(); ++k) {
    if (!text.has(k) || text[k] != byte_order_mark[k]) return 0;
  }
  return byte_order_mark.size();
}

bool named_json(std::string_view name) {
  constexpr std::string_view json_ending = ".json";
  // The size is tested first, as the subtraction would wrap for a shorter name.
  return name.size() >= json_ending.size() &&
         recordio::equal_ignoring_case(name.substr(name.size() - json_ending.size()), json_ending);
}

std::string_view trimmed_view(std::string_view cell) {
  const std::size_t first = cell.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // For "  ab " first is 2 and last is 3, so the length is 2.
  return cell.substr(first, cell.find_last_not_of(" \t") - first + 1);
}

std::string trimmed(std::string_view cell) { return std::string(trimmed_view(cell)); }

bool blank(const CsvRecord& r) {
  for (const std::string& cell : r.cells) {
    if (!trimmed_view(cell).empty()) return false;
  }
  return true;
}

// std::from_chars takes a '-' but no '+'. Without the null, "+-5" would read as -5.
const char* after_plus(std::string_view text) {
  if (text.empty() || text[0] != '+') return text.data();
  return text.size() > 1 && (text[1] == '+' || text[1] == '-') ? nullptr : text.data() + 1;
}

bool whole_number(std::string_view text, std::int32_t& v) {
  const char* from = after_plus(text);
  if (text.empty() || from == nullptr) return false;
  const auto r = std::from_chars(from, text.data() + text.size(), v);
  // Text left over refuses "12a", though v is already 12 by then.
  return r.ec == std::errc{} && r.ptr == text.data() + text.size();
}

}  // namespace floodeval::analysis
