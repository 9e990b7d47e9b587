// The walk of output layouts: which records come out, and how long each is.
#include "recordio/format_walk.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/model/report_layouts.h"

namespace floodeval::recordio {
namespace {

std::vector<std::string> records(const FormatProgram& format, TransferList list) {
  std::vector<std::string> out;
  const auto error = form_output_records(format, list, [&out](const char* text, int length) {
    out.emplace_back(text, static_cast<std::size_t>(length));
  });
  if (error) runtime::raise_run_time_error(*error);
  return out;
}

TEST(FormatProgram, ReversionPoints) {
  EXPECT_EQ(format("(I5)").reversion, 0);
  EXPECT_EQ(format(R"~(("1", /, /, 10X, 20A4, /))~").reversion, 0);
  // The last outermost group, not the first: the fifth real goes to
  // F5.1 in a new record, where I2 would refuse it.
  constexpr auto two_groups = format("(2(I2), 3X, 4(F5.1, 1X), I3)");
  EXPECT_EQ(two_groups.items[static_cast<std::size_t>(two_groups.reversion)].kind, ItemKind::fixed);
  const std::int32_t ints[] = {1, 2, 3, 9};
  const float reals[] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(records(two_groups, {values(ints, 2), values(reals, 4), value(ints[2]), values(reals + 4, 4),
                                 value(ints[3])}),
            (std::vector<std::string>{" 1 2     1.0   2.0   3.0   4.0   3", "  5.0   6.0   7.0   8.0   9"}));
  EXPECT_EQ(format(R"~((T11, 50("-")))~").reversion, -1);
}

TEST(FormatProgram, LayoutsAreWalkedWrittenOut) {
  // One literal of a hundred dashes, carrying the tab before it.
  constexpr auto rule = analysis::layouts::rule_line;
  ASSERT_EQ(rule.count, 1);
  EXPECT_EQ(rule.items[0].kind, ItemKind::literal);
  EXPECT_EQ(rule.items[0].tab_to, 11);
  EXPECT_EQ(rule.text(rule.items[0]), std::string(100, '-'));
  // Ten fields, each after the first carrying its skip. The tab before
  // the reversion point stays an item of its own: reversion does not
  // walk it again.
  constexpr auto row = analysis::layouts::interval_row;
  ASSERT_EQ(row.count, 11);
  EXPECT_EQ(row.items[0].kind, ItemKind::tab);
  EXPECT_EQ(row.reversion, 1);
  EXPECT_EQ(row.items[1].skip_by, 0);
  EXPECT_EQ(row.items[2].kind, ItemKind::fixed);
  EXPECT_EQ(row.items[2].skip_by, 1);
  // The group at the reversion point stays an item of its own, and is
  // written again in full each time the layout reverts to it.
  constexpr auto reverting = format(R"~(("A", "=", 2("B", "C"), I2))~");
  ASSERT_EQ(reverting.count, 3);
  EXPECT_EQ(reverting.text(reverting.items[0]), "A=");
  EXPECT_EQ(reverting.reversion, 1);
  EXPECT_EQ(reverting.text(reverting.items[1]), "BCBC");
  const std::int32_t three[] = {1, 2, 3};
  EXPECT_EQ(records(reverting, {values(three, 3)}),
            (std::vector<std::string>{"A=BCBC 1", "BCBC 2", "BCBC 3"}));
  // A group with a field in it, written out, stops where the group would.
  EXPECT_EQ(records(format(R"~((2("<", I1, ">")))~"), {values(three, 1)}), std::vector<std::string>{"<1><"});
  // A group too long to write out stays a group and walks the same.
  constexpr auto long_group = format("(T3, 70(I1, 1X), I2)");
  EXPECT_EQ(long_group.items[static_cast<std::size_t>(long_group.reversion)].kind, ItemKind::group_begin);
  std::int32_t many[72];
  for (std::int32_t i = 0; i < 72; ++i) many[i] = i % 10;
  const auto long_rows = records(long_group, {values(many, 72)});
  ASSERT_EQ(long_rows.size(), 2u);
  EXPECT_EQ(long_rows[0].substr(0, 10), "  0 1 2 3 ");
  EXPECT_EQ(long_rows[0].substr(138), "8 9  0");
  EXPECT_EQ(long_rows[1], "1");
}

TEST(FormatWalk, EndOfListStopsAtTheFirstDataItem) {
  // The literal is written from column 11 and the walk stops at F9.4.
  EXPECT_EQ(records(analysis::layouts::reduction_line, {}),
            std::vector<std::string>{"          REDUCTION(PRESENT VALUE)"});
  // Three fields, each followed by its literal; the fourth I5 stops it.
  const std::int32_t years[] = {10, 100, 500};
  EXPECT_EQ(records(format(R"~((5(I5, "YEAR ")))~"), {values(years, 3)}),
            std::vector<std::string>{"   10YEAR   100YEAR   500YEAR "});
  // After the final record break the end of the layout is reached: a last
  // empty record.
  const float alpha = 1.5f;
  EXPECT_EQ(records(analysis::layouts::alpha_block, {value(alpha)}),
            (std::vector<std::string>{"", "          ALPHA    =    1.5000", ""}));
}

TEST(FormatWalk, RecordShapes) {
  const float five[] = {1, 2, 3, 4, 5};
  // The skip after the fifth field writes nothing.
  auto rows = records(format("(T11, 10(F9.4, 1X))"), {values(five, 5)});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].size(), 59u);
  EXPECT_EQ(records(format("(/)"), {}), (std::vector<std::string>{"", ""}));
  Word title[20];
  for (Word& w : title) w = {'A', 'B', 'C', 'D'};
  auto block = records(analysis::layouts::title_block, {values(title, 20)});
  ASSERT_EQ(block.size(), 4u);
  EXPECT_EQ(block[0], "1");
  EXPECT_EQ(block[1], "");
  EXPECT_EQ(block[2].size(), 90u);
  EXPECT_EQ(block[2].substr(0, 14), "          ABCD");
  EXPECT_EQ(block[3], "");
  EXPECT_EQ(records(format(R"~((T11, 60("-")))~"), {}),
            std::vector<std::string>{std::string(10, ' ') + std::string(60, '-')});
}

TEST(FormatWalk, TabBackOverwrites) {
  // The record keeps the length it had reached when the new text ends
  // earlier.
  EXPECT_EQ(records(format(R"~(("ABCDEFGH", T3, "xy"))~"), {}), std::vector<std::string>{"ABxyEFGH"});
  EXPECT_EQ(records(format(R"~(("AB", T6, "C", T2, "z"))~"), {}), std::vector<std::string>{"Az   C"});
}

TEST(FormatWalk, LevelHeaderLengthFollowsTheLevels) {
  const std::int32_t years[] = {10, 100, 500, 1000, 2000};
  for (std::int32_t levels = 0; levels <= 5; ++levels) {
    auto header = records(analysis::layouts::level_header_1, {values(years, levels)});
    ASSERT_EQ(header.size(), 2u);
    EXPECT_EQ(header[0], "");
    EXPECT_EQ(header[1].size(), static_cast<std::size_t>(60 + 10 * levels)) << levels;
    EXPECT_EQ(header[1].back(), ' ');
  }
}

TEST(FormatWalk, ReversionStartsANewRecordAtTheLastGroup) {
  const float six[] = {1, 2, 3, 4, 5, 6};
  auto rows = records(format("(F4.1, 2(F4.1))"), {values(six, 6)});
  // 1 | 2 3, then reversion to 2(F4.1): 4 5, then 6.
  EXPECT_EQ(rows, (std::vector<std::string>{" 1.0 2.0 3.0", " 4.0 5.0", " 6.0"}));
  const std::int32_t three[] = {1, 2, 3};
  EXPECT_EQ(records(format("(I2)"), {values(three, 3)}),
            (std::vector<std::string>{" 1", " 2", " 3"}));
}

TEST(FormatWalk, RepeatedFieldsAreSeparateDataItems) {
  const std::int32_t two[] = {7, 8};
  // With no element left, a further repetition of 3I3 stops the walk
  // before the literal.
  EXPECT_EQ(records(format(R"~((3I3, "X"))~"), {values(two, 2)}), std::vector<std::string>{"  7  8"});
}

// The error a layout hands back for a list; 0 for none.
int mismatch(const FormatProgram& format, TransferList list) {
  const auto error = form_output_records(format, list, [](const char*, int) {});
  return error ? static_cast<int>(*error) : 0;
}

TEST(FormatWalk, KindMismatches) {
  const float real = 1;
  const std::int32_t integer = 1;
  const Word word = {'A', 'B', 'C', 'D'};
  EXPECT_EQ(mismatch(format("(F5.1)"), {value(integer)}), 6207);
  EXPECT_EQ(mismatch(format("(I5)"), {value(real)}), 6206);
  EXPECT_EQ(mismatch(format("(I5)"), {values(&word, 1)}), 6205);
  // A layout without data items has nothing for the first element.
  EXPECT_EQ(mismatch(format(R"~(("X"))~"), {value(real)}), 6206);
}

TEST(FormatWalk, CharacterFieldsTakeTheBytesOfAnyElement) {
  std::int32_t packed;
  std::memcpy(&packed, "END ", 4);
  EXPECT_EQ(records(format("(A4)"), {value(packed)}), std::vector<std::string>{"END "});
  EXPECT_EQ(records(format("(A6)"), {value(packed)}), std::vector<std::string>{"  END "});
  EXPECT_EQ(records(format("(A2)"), {value(packed)}), std::vector<std::string>{"EN"});
}

// What one way of forming gives: the records, then the error if any.
struct Formed {
  std::vector<std::string> records;
  std::optional<runtime::RunTimeError> error;
  bool operator==(const Formed&) const = default;
};

template <class Form>
Formed formed(Form form) {
  Formed out;
  out.error = form([&out](const char* text, int length) {
    out.records.emplace_back(text, static_cast<std::size_t>(length));
  });
  return out;
}

// An emitter that offers room to form records in place, as a unit's
// block does, two times in three; the room starts out full of stale bytes.
struct InPlace {
  Formed& out;
  char room[max_record_length + 2]{};
  int offers = 0;
  char* place(int) {
    if (++offers % 3 == 0) return nullptr;
    std::memset(room, '#', sizeof room);
    return room;
  }
  void end_in_place(int length) { out.records.emplace_back(room, static_cast<std::size_t>(length)); }
  void operator()(const char* text, int length) { out.records.emplace_back(text, static_cast<std::size_t>(length)); }
};

Formed formed_in_place(const FormatProgram& program, std::span<const ListEntry> list) {
  Formed out;
  InPlace emit{out};
  out.error = form_planned_records(program, list, emit);
  return out;
}

// The same, formed by the layout's compiled plan.
template <const FormatProgram& program>
Formed compiled(std::span<const ListEntry> list) {
  return formed([&](auto emit) { return form_compiled_records<program>(list, emit); });
}
template <const FormatProgram& program>
Formed compiled_in_place(std::span<const ListEntry> list) {
  Formed out;
  InPlace emit{out};
  out.error = form_compiled_records<program>(list, emit);
  return out;
}

std::string shown(const Formed& f) {
  std::string text;
  for (const std::string& record : f.records) text += "[" + record + "]\n";
  if (f.error) text += "error " + std::to_string(static_cast<int>(*f.error)) + "\n";
  return text;
}

// The layouts the plan is checked on: the report's, and shapes that
// reach each of its cases.
struct PlannedLayout {
  const char* name;
  const FormatProgram* program;
  Formed (*compiled)(std::span<const ListEntry>);
  Formed (*compiled_in_place)(std::span<const ListEntry>);
};
#define PLANNED(layout) {#layout, &layout, &compiled<layout>, &compiled_in_place<layout>}
constexpr auto repeated_with_breaks = format(R"~(("<", 3I3, "X", /, 2(F6.2, "|"), /))~");
constexpr auto reverting_after_a_tab = format(R"~((T5, "A", 2X, I2, /, T3, 3(F5.1, 1X)))~");
constexpr auto reverting_to_the_start = format(R"~((I3, "=", A4, 3X))~");
constexpr auto blanks_before_text = format(R"~((T20, "Z", /, 5X, "", I1, 40X, ""))~");
constexpr auto tab_forward = format(R"~((I2, T10, F8.3, T30, A2))~");
constexpr auto no_data = format(R"~(("X", /, 3X, "Y"))~");
constexpr auto wide_fields = format("(F25.3, I20, F12.9, 2X, F3.0, I1)");
constexpr PlannedLayout planned_layouts[] = {
    PLANNED(analysis::layouts::title_block),
    PLANNED(analysis::layouts::level_header_1),
    PLANNED(analysis::layouts::level_header_2),
    PLANNED(analysis::layouts::rule_line),
    PLANNED(analysis::layouts::units_line),
    PLANNED(analysis::layouts::spacer),
    PLANNED(analysis::layouts::interval_row),
    PLANNED(analysis::layouts::sum_line),
    PLANNED(analysis::layouts::reduction_line),
    PLANNED(analysis::layouts::economic_block),
    PLANNED(analysis::layouts::year_header),
    PLANNED(analysis::layouts::year_row),
    PLANNED(analysis::layouts::ratio_sum_block),
    PLANNED(analysis::layouts::alpha_block),
    PLANNED(analysis::layouts::total_value_line),
    PLANNED(repeated_with_breaks),
    PLANNED(reverting_after_a_tab),
    PLANNED(reverting_to_the_start),
    PLANNED(blanks_before_text),
    PLANNED(tab_forward),
    PLANNED(no_data),
    PLANNED(wide_fields),
};

TEST(OutputPlan, EveryReportLayoutIsPlanned) {
  for (const PlannedLayout& layout : planned_layouts) EXPECT_TRUE(layout.program->plan.usable) << layout.name;
}

TEST(OutputPlan, LayoutsThatGoBackOrKeepAGroupAreWalked) {
  EXPECT_FALSE(format(R"~(("ABCDEFGH", T3, "xy"))~").plan.usable);
  EXPECT_FALSE(format(R"~((I5, T2, "z"))~").plan.usable);
  EXPECT_FALSE(format("(T3, 70(I1, 1X), I2)").plan.usable);
  EXPECT_FALSE(format("(T600, I1)").plan.usable);
}

// The plan against the walk, for each layout and every list length up to
// two reversions past its end: lists whose elements fit the fields
// (integers for I, reals for F, any for A), with values that show, round,
// go negative or overflow, given in one run or element by element, with
// empty runs between; and lists with one element of the wrong kind.
TEST(OutputPlan, FormsTheRecordsTheWalkForms) {
  constexpr std::uint32_t real_bits[] = {0x00000000u, 0x3f000000u, 0xbf8ccccdu, 0x461c3fffu, 0x4b189680u,
                                         0x38d1b717u, 0xc2c80000u, 0x7f7fffffu, 0x3dcccccdu, 0x80000000u};
  constexpr std::int32_t integers[] = {0, 7, -3, 42, 123456, -99, 5, INT32_MIN, 80, 1000};
  for (const PlannedLayout& layout : planned_layouts) {
    const FormatProgram& program = *layout.program;
    // The kind each element takes, in the walk's order: the items from
    // the start, then from the reversion point over and over.
    std::vector<ItemKind> kinds;
    for (int pass = 0; pass < 3; ++pass) {
      for (int i = pass == 0 ? 0 : std::max(program.reversion, 0); i < program.count; ++i) {
        const FormatItem& item = program.items[static_cast<std::size_t>(i)];
        if (item.is_data()) kinds.insert(kinds.end(), item.repeat, item.kind);
      }
    }
    std::vector<float> reals(kinds.size() + 1);
    std::vector<std::int32_t> ints(kinds.size() + 1);
    std::vector<Word> words(kinds.size() + 1);
    for (std::size_t i = 0; i < reals.size(); ++i) {
      reals[i] = std::bit_cast<float>(real_bits[i % std::size(real_bits)]);
      ints[i] = integers[i % std::size(integers)];
      words[i] = {'W', static_cast<char>('a' + i % 26), '.', static_cast<char>('0' + i % 10)};
    }
    for (std::size_t length = 0; length <= kinds.size(); ++length) {
      for (int wrong = -1; wrong < static_cast<int>(std::min<std::size_t>(length, 3)); ++wrong) {
        std::vector<ListEntry> list;
        for (std::size_t i = 0; i < length; ++i) {
          if (i % 3 == 1) list.push_back(values(reals.data(), 0));
          ItemKind kind = kinds[i];
          if (static_cast<int>(i) == wrong) kind = kind == ItemKind::fixed ? ItemKind::integer : ItemKind::fixed;
          switch (kind) {
            case ItemKind::integer: list.push_back(value(ints[i])); break;
            case ItemKind::fixed: list.push_back(value(reals[i])); break;
            default: list.push_back(values(&words[i], 1)); break;
          }
        }
        const std::span<const ListEntry> entries(list);
        const Formed walked = formed([&](auto emit) { return form_walked_records(program, entries, emit); });
        // Without a data item the plan is not asked for a value.
        const bool plan_asked = program.reversion >= 0 || length == 0;
        const struct {
          const char* how;
          bool applies;
          Formed records;
        } ways[] = {
            {"chosen", true, formed([&](auto emit) { return form_output_records(program, entries, emit); })},
            {"compiled", true, layout.compiled(entries)},
            {"compiled, in place", true, layout.compiled_in_place(entries)},
            {"planned", plan_asked, formed([&](auto emit) { return form_planned_records(program, entries, emit); })},
            {"planned, in place", plan_asked, formed_in_place(program, entries)},
        };
        for (const auto& way : ways) {
          if (!way.applies) continue;
          EXPECT_EQ(way.records, walked) << layout.name << ", " << length << " elements, wrong at " << wrong << ", "
                                         << way.how << ":\n" << shown(way.records) << "walked:\n" << shown(walked);
        }
      }
    }
    // A run of reals over every F field in a row, as the report's lists go.
    if (!kinds.empty() && kinds[0] == ItemKind::fixed) {
      for (std::int32_t count = 0; count <= static_cast<std::int32_t>(kinds.size()); ++count) {
        const ListEntry run[] = {values(reals.data(), count)};
        const Formed walked = formed([&](auto emit) { return form_walked_records(program, run, emit); });
        const Formed planned = formed([&](auto emit) { return form_planned_records(program, run, emit); });
        EXPECT_EQ(planned, walked) << layout.name << ", a run of " << count << ":\n"
                                   << shown(planned) << "walked:\n" << shown(walked);
        const Formed by_compiled = layout.compiled(std::span<const ListEntry>(run));
        EXPECT_EQ(by_compiled, walked) << layout.name << ", a run of " << count << ", compiled:\n"
                                       << shown(by_compiled) << "walked:\n" << shown(walked);
      }
    }
  }
}

// The compiled plans' editors against the walk's, on values from bit
// patterns spread over every exponent and sign, a million of each kind:
// rows of reals, and rows of integers beside reals, as the year rows go.
TEST(OutputPlan, CompiledFieldsShowWhatTheWalkShows) {
  using analysis::layouts::economic_block;
  using analysis::layouts::interval_row;
  using analysis::layouts::year_row;
  constexpr int rows = 100000;
  std::uint32_t bits = 0x12345678u;
  const auto next_bits = [&bits] {
    bits = bits * 1664525u + 1013904223u;
    return bits;
  };
  int compared = 0;
  for (int row = 0; row < rows; ++row) {
    float reals[10];
    for (float& r : reals) {
      // Mostly values the fields show, from 2^-19 to 2^21 (biased
      // exponents 108 to 147); the rest anywhere.
      const std::uint32_t b = next_bits();
      r = std::bit_cast<float>((b & 3u) == 0 ? b : (b & 0x807FFFFFu) | ((108u + (b >> 24) % 40u) << 23));
    }
    const std::int32_t year = static_cast<std::int32_t>(next_bits()) >> (next_bits() % 32);
    const ListEntry interval[] = {values(reals, 10)};
    const ListEntry year_list[] = {value(year), value(reals[0]), value(reals[1]), value(reals[2])};
    const ListEntry economic[] = {value(reals[3]), value(reals[4]), value(year)};
    const auto same = [&](const FormatProgram& program, std::span<const ListEntry> list, Formed by_compiled) {
      const Formed walked = formed([&](auto emit) { return form_walked_records(program, list, emit); });
      ++compared;
      if (by_compiled == walked) return true;
      ADD_FAILURE() << "row " << row << ":\n" << shown(by_compiled) << "walked:\n" << shown(walked);
      return false;
    };
    const auto typed = [&]<const FormatProgram& program>(auto... elements) {
      return formed([&](auto emit) { return form_typed_records<program>(emit, elements...); });
    };
    if (!same(interval_row, interval, compiled<interval_row>(interval)) ||
        !same(year_row, year_list, compiled<year_row>(year_list)) ||
        !same(economic_block, economic, compiled<economic_block>(economic)) ||
        !same(interval_row, interval, typed.operator()<interval_row>(run_of(reals, 10))) ||
        !same(year_row, year_list, typed.operator()<year_row>(year, reals[0], reals[1], reals[2])) ||
        !same(economic_block, economic, typed.operator()<economic_block>(reals[3], reals[4], year))) {
      break;
    }
  }
  EXPECT_EQ(compared, 6 * rows);
}

// The elements as the report's write statements give them, single and
// then in a run, against the walk of the same list: each record and
// where the elements stop it, in a record of its own or formed in place.
template <const FormatProgram& program, class... Elements>
void expect_typed_as_walked(const char* name, const Elements&... elements) {
  const ListEntry list[] = {compiled_plan::entry_of(elements)..., ListEntry{ElementKind::integer, 0, nullptr}};
  const std::span<const ListEntry> entries(list, sizeof...(Elements));
  const Formed walked = formed([&](auto emit) { return form_walked_records(program, entries, emit); });
  const Formed typed = formed([&](auto emit) { return form_typed_records<program>(emit, elements...); });
  EXPECT_EQ(typed, walked) << name << ", " << sizeof...(Elements) << " elements:\n"
                           << shown(typed) << "walked:\n" << shown(walked);
  Formed in_place;
  InPlace emit{in_place};
  in_place.error = form_typed_records<program>(emit, elements...);
  EXPECT_EQ(in_place, walked) << name << ", " << sizeof...(Elements) << " elements, in place:\n"
                              << shown(in_place) << "walked:\n" << shown(walked);
}

TEST(OutputPlan, TypedListsFormTheRecordsTheWalkForms) {
  using namespace analysis::layouts;
  const float reals[12] = {1.5f, -0.25f, 123.4567f, 0.00004f, -99999.0f, 1e9f, 7.0f, 0.5f, 3.25f, -1.0f, 2.0f, 4.0f};
  const std::int32_t ints[8] = {2, 5, 10, 25, 50, 100, -7, 123456};
  Word words[24];
  for (int i = 0; i < 24; ++i) words[i] = {'T', static_cast<char>('a' + i), ' ', static_cast<char>('0' + i % 10)};
  // Runs that end early, fill the fields, and go on past the last field
  // of the record into the reversion.
  for (std::int32_t n = 0; n <= 12; ++n) {
    const std::int32_t five = std::min(n, 5);
    expect_typed_as_walked<interval_row>("interval_row", reals[0], reals[1], reals[2], reals[3], reals[4],
                                         run_of(reals + 5, std::min(n, 7)));
    expect_typed_as_walked<interval_row>("interval_row, a run", run_of(reals, n));
    expect_typed_as_walked<sum_line>("sum_line", reals[0], run_of(reals + 1, std::min(n, 11)));
    expect_typed_as_walked<reduction_line>("reduction_line", run_of(reals, n));
    expect_typed_as_walked<total_value_line>("total_value_line", run_of(reals, n));
    expect_typed_as_walked<level_header_1>("level_header_1", run_of(ints, std::min(n, 8)));
    expect_typed_as_walked<title_block>("title_block", run_of(words, 2 * n));
    expect_typed_as_walked<ratio_sum_block>("ratio_sum_block", run_of(reals, five));
  }
  expect_typed_as_walked<year_row>("year_row", ints[0], reals[0], reals[1], reals[2]);
  expect_typed_as_walked<year_row>("year_row", ints[7], reals[4], reals[5]);
  expect_typed_as_walked<year_row>("year_row", ints[6]);
  expect_typed_as_walked<year_row>("year_row");
  expect_typed_as_walked<economic_block>("economic_block", reals[0], reals[1], ints[3]);
  expect_typed_as_walked<economic_block>("economic_block", reals[2], reals[5]);
  expect_typed_as_walked<economic_block>("economic_block");
  expect_typed_as_walked<alpha_block>("alpha_block", reals[2]);
  expect_typed_as_walked<alpha_block>("alpha_block");
  expect_typed_as_walked<ratio_sum_block>("ratio_sum_block", reals[3]);
  expect_typed_as_walked<spacer>("spacer");
  expect_typed_as_walked<rule_line>("rule_line");
  expect_typed_as_walked<units_line>("units_line");
  expect_typed_as_walked<level_header_2>("level_header_2");
  expect_typed_as_walked<year_header>("year_header");
  // Without a data item, a value is the walk's answer to give.
  expect_typed_as_walked<rule_line>("rule_line, a value", reals[0]);
}

// A layout the plan does not cover is walked, compiled or not.
TEST(OutputPlan, CompiledLayoutsThePlanLeavesAreWalked) {
  static constexpr auto goes_back = format(R"~((I5, T2, "z"))~");
  static constexpr auto keeps_a_group = format("(T3, 70(I1, 1X), I2)");
  std::int32_t ints[80];
  for (int i = 0; i < 80; ++i) ints[i] = i * 37 - 900;
  for (std::int32_t count : {0, 1, 2, 70, 71, 72, 80}) {
    const ListEntry list[] = {values(ints, count)};
    const Formed back = formed([&](auto emit) { return form_walked_records(goes_back, list, emit); });
    EXPECT_EQ(compiled<goes_back>(list), back) << count;
    const Formed group = formed([&](auto emit) { return form_walked_records(keeps_a_group, list, emit); });
    EXPECT_EQ(compiled<keeps_a_group>(list), group) << count;
  }
}

}  // namespace
}  // namespace floodeval::recordio
