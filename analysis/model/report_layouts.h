// The fourteen record layouts of the report, as they read on paper.
// Each is named by what it is; the tags beside them (W1 to W16) number the
// report's write statements in the order a case issues them, so that a
// comment at a statement can say which one it is. A layout that serves two
// statements carries both tags. The deck's read statements are R1 to R6 in
// the same way (analysis/model/card_layouts.h).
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

// The report's columns, each the field its layout edits it with, for
// whoever shows a value as the report shows it.
namespace columns {
using recordio::field_of;
// FREQ, DMG, AVGDMG, DISFREQ, BEFORE and RESID of each interval's row.
inline constexpr recordio::FieldShape interval = field_of(interval_row, 0);
// SUMBEFORE, then each SUMRESID.
inline constexpr recordio::FieldShape sum = field_of(sum_line, 0);
inline constexpr recordio::FieldShape reduction = field_of(reduction_line, 0);
inline constexpr recordio::FieldShape total_value = field_of(total_value_line, 0);
inline constexpr recordio::FieldShape income_rate = field_of(economic_block, 0);
inline constexpr recordio::FieldShape interest_rate = field_of(economic_block, 1);
inline constexpr recordio::FieldShape life = field_of(economic_block, 2);
inline constexpr recordio::FieldShape year = field_of(year_row, 0);
inline constexpr recordio::FieldShape growth = field_of(year_row, 1);
inline constexpr recordio::FieldShape discount = field_of(year_row, 2);
inline constexpr recordio::FieldShape ratio = field_of(year_row, 3);
inline constexpr recordio::FieldShape ratio_sum = field_of(ratio_sum_block, 0);
inline constexpr recordio::FieldShape alpha = field_of(alpha_block, 0);
}  // namespace columns

}  // namespace floodeval::analysis::layouts
