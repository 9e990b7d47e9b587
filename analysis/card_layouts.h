// The six card layouts of the input deck, each read by its compiled read
// statement (read_statement<cards::point_card>).
#pragma once

#include "recordio/format_program.h"
#include "recordio/record_input.h"

namespace floodeval::analysis::cards {

using recordio::format;

inline constexpr auto option_card = format("(I5)");
inline constexpr auto title_card = format("(20A4)");
inline constexpr auto count_card = format("(2I5)");
inline constexpr auto point_card = format("(2F10.2)");
inline constexpr auto level_card = format("(I5)");
inline constexpr auto economic_card = format("(2F10.0, I5)");

}  // namespace floodeval::analysis::cards
