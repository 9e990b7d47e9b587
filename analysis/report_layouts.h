// The fourteen record layouts of the report, as they read on paper.
#pragma once

#include "recordio/format_program.h"

namespace floodeval::analysis::layouts {

using recordio::format;

// W1: page mark, the title in columns 11 to 90.
inline constexpr auto title_block = format(R"~(("1", /, /, 10X, 20A4, /))~");

// W2: two statements in turn; the first stops at the first level field
// without a value.
inline constexpr auto level_header_1 = format(
    R"~((/, 10X, "FREQ-", 5X, "DAMAGE", 4X, "AVERAGE   DISCRETE  ", "BEFORE    ", 5(I5, "YEAR ")))~");
inline constexpr auto level_header_2 =
    format(R"~((10X, "UENCY", 15X, "DAMAGE", 4X, "FREQUENCY CONST."))~");

// W3, W5
inline constexpr auto rule_line = format(R"~((T11, 50("-"), 5("-", "---------")))~");

// W4
inline constexpr auto units_line = format(
    R"~((T11, 10X, "10**6", 5X, "10**6", 15X, "  10**6   ", 5(" ", " 10**6   ")))~");

// W6: two empty records.
inline constexpr auto spacer = format("(/)");

// W7
inline constexpr auto interval_row = format("(T11, 10(F9.4, 1X))");

// W8
inline constexpr auto sum_line = format(R"~((/, /, T11, "SUM", 37X, 6(F9.4, 1X)))~");

// W9, W15
inline constexpr auto reduction_line =
    format(R"~((T11, "REDUCTION(PRESENT VALUE)", 26X, 5(F9.4, 1X)))~");

// W10
inline constexpr auto economic_block = format(
    R"~(("1", /, /, 10X, "RATE  OF  INCOME  INCREASE   =", F10.2, /, /, 10X, "RATE  OF  INTEREST", 11X, "=", F10.2, /, /, 10X, "THE  LIFE  OF  FACILITIES    =", I10))~");

// W11
inline constexpr auto year_header = format(
    R"~((/, 11X, "N", 7X, "(1)=(1+G)**N", 8X, "(2)=(1+I)**N", 8X, "(3)=(1)/(2)", /, 10X, 60("-"), /))~");

// W12
inline constexpr auto year_row = format("(T11, I2, 8X, F10.4, 10X, F10.4, 10X, F10.4)");

// W13
inline constexpr auto ratio_sum_block = format(R"~((T11, 60("-"), /, T11, "SUM", 47X, F10.4))~");

// W14
inline constexpr auto alpha_block = format(R"~((/, 10X, "ALPHA    =", F10.4, /))~");

// W16
inline constexpr auto total_value_line =
    format(R"~((T11, "REDUCTION(TOTAL VALUE)", 28X, 5(F9.4, 1X)))~");

// The `k`th field of a layout that takes a value, from 0, each counted
// once however often it repeats: for the faces that show a value with
// the decimals the report gives it.
constexpr recordio::FormatItem data_field(const recordio::FormatProgram& program, int k) {
  for (int at = 0; at < program.count; ++at) {
    const recordio::FormatItem& item = program.items[static_cast<std::size_t>(at)];
    if (item.is_data() && k-- == 0) return item;
  }
  return {};
}

// The decimals the report shows, by the kind of value.
namespace decimals {
// Every value of the damage table: points, sums and reductions.
inline constexpr int damage_table = data_field(interval_row, 0).decimals;
// GROW, DISC, RATIO; SUMRATIO; ALPHA.
inline constexpr int year_factors = data_field(year_row, 1).decimals;
inline constexpr int ratio_sum = data_field(ratio_sum_block, 0).decimals;
inline constexpr int alpha = data_field(alpha_block, 0).decimals;
// G and I.
inline constexpr int rates = data_field(economic_block, 0).decimals;
}  // namespace decimals

}  // namespace floodeval::analysis::layouts
