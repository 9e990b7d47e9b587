// The six card layouts of the input deck, each read by its compiled read
// statement (read_statement<cards::point_card>), the names of their
// fields, and the title that ends the deck. The tags R1 to R6 at the
// statements number the deck's read statements in the order a case reads
// them: the option card, the title, the count card, the point cards, the
// level cards and the economic card.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "recordio/format_program.h"
#include "recordio/record_input.h"
#include "recordio/transfer_list.h"

namespace floodeval::analysis::cards {

using recordio::format;

inline constexpr auto option_card = format("(I5)");
inline constexpr auto title_card = format("(20A4)");
inline constexpr auto count_card = format("(2I5)");
inline constexpr auto point_card = format("(2F10.2)");
inline constexpr auto level_card = format("(I5)");
inline constexpr auto economic_card = format("(2F10.0, I5)");

// The cards in the order a case reads them.
enum class Card { option, title, count, point, level, economic };

// Each card's layout and the items its numeric fields are read into, in
// the layout's order (the title card's twenty words have no names).
template <Card card>
struct Layout;
template <>
struct Layout<Card::option> {
  static constexpr const recordio::FormatProgram& program = option_card;
  static constexpr std::array<std::string_view, 1> fields{"PVOPT"};
};
template <>
struct Layout<Card::title> {
  static constexpr const recordio::FormatProgram& program = title_card;
  static constexpr std::array<std::string_view, 0> fields{};
};
template <>
struct Layout<Card::count> {
  static constexpr const recordio::FormatProgram& program = count_card;
  static constexpr std::array<std::string_view, 2> fields{"NPT", "NLEV"};
};
template <>
struct Layout<Card::point> {
  static constexpr const recordio::FormatProgram& program = point_card;
  static constexpr std::array<std::string_view, 2> fields{"FREQ", "DMG"};
};
template <>
struct Layout<Card::level> {
  static constexpr const recordio::FormatProgram& program = level_card;
  static constexpr std::array<std::string_view, 1> fields{"YEARS"};
};
template <>
struct Layout<Card::economic> {
  static constexpr const recordio::FormatProgram& program = economic_card;
  static constexpr std::array<std::string_view, 3> fields{"G", "I", "N"};
};

// The END card: a title whose first word, columns 1 to 4 taken as one
// 4-byte unit, is exactly "END " (upper case, then a blank; a record of
// three columns is blank-filled). "END", "END OF DECK" end the deck;
// "end", " END" and "ENDS" start a case.
inline constexpr std::string_view end_title = "END ";
inline bool is_end_card(const recordio::Word& first) { return std::memcmp(first.data(), end_title.data(), 4) == 0; }

// The layouts as JSON text for whoever shows a deck's fields: the END
// title, the limits, and for each card its fields in order, each with its
// name, first and last column (from 1), edit descriptor and kind:
//   {"end_title":"END ","limits":{"points":15,"levels":5,"years":80},
//    "cards":{"option":[{"name":"PVOPT","first":1,"last":5,"edit":"I5","kind":"integer"}], ...}}
// The title card's one field is its twenty words (TITLE, 1 to 80, 20A4).
const std::string& layouts_json();

}  // namespace floodeval::analysis::cards
