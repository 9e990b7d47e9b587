// The read side of the record layer: the input record as the walk sees
// it, each field read as the walk reads it, and the read statements of
// the program's own layouts compiled from their input plans.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "recordio/format_walk.h"
#include "recordio/input_editing.h"
#include "recordio/statements.h"
#include "recordio/unit_table.h"
#include "runtime/runtime_error.h"

namespace floodeval::recordio {

// The input record seen through the walk: the current column counts the
// characters the statement has taken from the unit's record.
struct InputSink {
  UnitRecord& unit;
  int column = 1;

  int peek() { return peek_input_character(unit); }
  void advance() {
    advance_input(unit);
    ++column;
  }
  // The next w characters where the buffer already holds them all.
  const char* contiguous(int w) const {
    return unit.position + w - 1 <= unit.end ? unit.buffer.data() + unit.position : nullptr;
  }
  void advance_by(int n) {
    unit.position += n;
    column += n;
  }

  [[noreturn]] void literal(std::string_view) {
    runtime::raise_run_time_error(runtime::RunTimeError::literal_on_input);
  }
  // A move beyond the record's data stops at its end.
  void skip(int n) {
    for (; n > 0; --n) {
      int c = peek();
      if (c == '\r' || c == '\n') return;
      advance();
    }
  }
  void tab(int n) {
    // No card layout tabs leftwards; the cursor cannot go back over a
    // block that has been refilled.
    if (n < column) runtime::internal_error("tab to the left on input");
    skip(n - column);
  }
  void record_break() {
    skip_rest_of_record(unit);
    column = 1;
  }
};

// The three fields as the walk reads them, from wherever the record
// stands: the plain field straight from the buffer when it is all there,
// else character by character through the general conversions.
std::int32_t read_integer_item(InputSink& sink, int w);
float read_real_item(InputSink& sink, int w, int d);
void read_character_item(InputSink& sink, int w, char* element);

// The end of a statement: the rest of the record, its line feed
// included. A file's record mostly ends in the block at hand, and a
// card's statement mostly stops at its line feed.
inline void end_input_record(UnitRecord& unit) {
  if (!unit.device && unit.position <= unit.end) {
    const char* at = unit.buffer.data() + unit.position;
    if (*at == '\n') {
      ++unit.position;
      return;
    }
    if (const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(unit.end - unit.position + 1))) {
      unit.position += static_cast<int>(static_cast<const char*>(feed) - at) + 1;
      return;
    }
  }
  skip_rest_of_record(unit);
}

// The same after the statement's last `columns` columns, which the buffer
// holds from `at` on: mostly the line feed right after them.
[[gnu::always_inline]] inline void end_input_record_after(InputSink& sink, const char* at, int columns) {
  UnitRecord& unit = sink.unit;
  if (!unit.device && unit.position + columns <= unit.end && at[columns] == '\n') {
    unit.position += columns + 1;
    return;
  }
  sink.advance_by(columns);
  end_input_record(unit);
}

// The input plan: what the walk of a layout does on input, decided when
// the program is compiled. The items from the start to the end become
// steps in the walk's order: each field once per use of its item, and
// every move (a tab or skip an item carries, a skip, a tab, a record
// break, a literal) where the walk meets it. Only layouts with no group
// left are planned; a list longer than the layout's fields goes on from
// the reversion point, which is the walk's to do.
struct InputStep {
  ItemKind kind = ItemKind::skip;
  std::uint16_t width = 0;  // of a field, a skip or a tab
  std::uint16_t decimals = 0;

  constexpr bool is_field() const {
    return kind == ItemKind::integer || kind == ItemKind::fixed || kind == ItemKind::character;
  }
};

// A layout whose fields and moves come to more steps than this (fields of
// many uses) is left to the walk.
inline constexpr int max_input_steps = 3 * max_format_items + 256;

struct InputPlan {
  bool usable = false;
  std::array<InputStep, max_input_steps> steps{};
  int steps_used = 0;
  int fields = 0;
};

namespace input_plan_detail {

constexpr InputPlan plan_of(const FormatProgram& program) {
  InputPlan plan{};
  const auto add = [&](ItemKind kind, int width, int decimals) {
    if (plan.steps_used == max_input_steps) return false;
    plan.steps[static_cast<std::size_t>(plan.steps_used++)] = {kind, static_cast<std::uint16_t>(width),
                                                                static_cast<std::uint16_t>(decimals)};
    return true;
  };
  for (int i = 0; i < program.count; ++i) {
    const FormatItem& item = program.items[static_cast<std::size_t>(i)];
    if (item.tab_to != 0 && !add(ItemKind::tab, item.tab_to, 0)) return InputPlan{};
    if (item.skip_by != 0 && !add(ItemKind::skip, item.skip_by, 0)) return InputPlan{};
    switch (item.kind) {
      case ItemKind::group_begin:
      case ItemKind::group_end: return InputPlan{};
      case ItemKind::literal:
      case ItemKind::record_break:
      case ItemKind::skip:
      case ItemKind::tab:
        if (!add(item.kind, item.width, 0)) return InputPlan{};
        break;
      default:
        for (int use = 0; use < item.repeat; ++use) {
          if (!add(item.kind, item.width, item.decimals)) return InputPlan{};
          ++plan.fields;
        }
        break;
    }
  }
  plan.usable = true;
  return plan;
}

}  // namespace input_plan_detail

template <const FormatProgram& format>
inline constexpr InputPlan input_plan = input_plan_detail::plan_of(format);

namespace compiled_input {

// A plain numeric field whose columns are all at hand, for a width known
// when the program is compiled: the leading blanks passed over four or
// eight at a time, then a sign, digits and at most one point with nothing
// but blanks after them. Anything else (a blank or tab among the digits,
// a record end, a comma, an exponent, more than nine digits) answers
// false, for the column-by-column scan to decide.
template <int w>
[[gnu::always_inline]] inline bool scan_dense_field(const char* at, input_detail::PlainField& field) {
  int i = 0;
  constexpr int word_size = w >= 8 ? 8 : 4;
  if constexpr (w >= 4 && w <= 2 * word_size && std::endian::native == std::endian::little) {
    using Bytes = std::conditional_t<word_size == 8, std::uint64_t, std::uint32_t>;
    constexpr auto blanks = static_cast<Bytes>(0x2020202020202020u);
    Bytes word;
    std::memcpy(&word, at, word_size);
    if (word != blanks) {
      i = std::countr_zero(static_cast<Bytes>(word ^ blanks)) / 8;
    } else {
      std::memcpy(&word, at + w - word_size, word_size);
      // The bytes this word shares with the first are blanks.
      if (word == blanks) {
        field.taken = w;
        return true;
      }
      i = w - word_size + std::countr_zero(static_cast<Bytes>(word ^ blanks)) / 8;
    }
  } else {
    while (i < w && at[i] == ' ') ++i;
  }
  if (i < w && (at[i] == '-' || at[i] == '+')) {
    field.negative = at[i] == '-';
    ++i;
  }
  // The digits before the point, then those after it.
  const auto digits_from = [&](int first) {
    for (; i < w; ++i) {
      const auto digit = static_cast<std::uint32_t>(static_cast<unsigned char>(at[i]) - '0');
      if (digit >= 10) break;
      field.digits = field.digits * 10 + digit;
    }
    return i - first;
  };
  int digits = digits_from(i);
  if (i < w && at[i] == '.') {
    ++i;
    field.after_point = digits_from(i);
    digits += field.after_point;
  }
  if (digits > 9) return false;
  for (; i < w; ++i) {
    if (at[i] != ' ') return false;
  }
  field.taken = w;
  return true;
}

// Whether the first n bytes at `at` are blanks, in one comparison.
template <int n>
[[gnu::always_inline]] inline bool blanks_at(const char* at) {
  static_assert(n >= 1 && n <= 8);
  using Bytes = std::conditional_t<n == 1, std::uint8_t,
                                   std::conditional_t<n == 2, std::uint16_t,
                                                      std::conditional_t<n <= 4, std::uint32_t, std::uint64_t>>>;
  Bytes bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  constexpr auto blanks = static_cast<Bytes>(0x2020202020202020u);
  if constexpr (sizeof(Bytes) == n) {
    return bytes == blanks;
  } else {
    constexpr auto kept = static_cast<Bytes>(~std::uint64_t{0} >> (64 - 8 * n));
    return ((bytes ^ blanks) & kept) == 0;
  }
}

// Eight digit values, one to a byte, the first (the most significant) in
// the lowest byte, as one number: pairs, fours, then all, each step one
// product that adds a lane's upper half to ten, a hundred or ten thousand
// times its lower half. No lane carries into the next: a pair is at most
// 99, a four 9,999, the eight 99,999,999, below 2^32.
[[gnu::always_inline]] inline std::uint32_t eight_digits(std::uint64_t values) {
  values = (values * (1 + (10u << 8)) >> 8) & 0x00FF00FF00FF00FFu;
  values = (values * (1 + (100u << 16)) >> 16) & 0x0000FFFF0000FFFFu;
  return static_cast<std::uint32_t>(values * (1 + (std::uint64_t{10000} << 32)) >> 32);
}

// Four digit values the same way, as one number below 10^4.
[[gnu::always_inline]] inline std::uint32_t four_digits(std::uint32_t values) {
  values = (values * (1 + (10u << 8)) >> 8) & 0x00FF00FFu;
  return (values * (1 + (100u << 16))) >> 16;
}

// The word a field of w columns is read as: its last eight columns from 8
// columns on, else its last four.
template <int w>
using FieldWord = std::conditional_t<w >= 8, std::uint64_t, std::uint32_t>;

// The word of the field at `at`, where the columns before it are blanks;
// false where they are not. Column j of the word is byte j, the field's
// last column its last.
template <int w>
[[gnu::always_inline]] inline bool field_word(const char* at, FieldWord<w>& x) {
  constexpr int bytes = static_cast<int>(sizeof(FieldWord<w>));
  if constexpr (w > bytes) {
    if (!blanks_at<w - bytes>(at)) return false;
  }
  std::memcpy(&x, at + w - bytes, bytes);
  return true;
}

// The digit values of a word, one to a byte, as one number.
template <class Word>
[[gnu::always_inline]] inline std::uint32_t word_digits(Word values) {
  if constexpr (sizeof(Word) == 8) {
    return eight_digits(values);
  } else {
    return four_digits(values);
  }
}

// A word's bytes less '0' each (t), a byte's high bit where that is 10 or
// more, so not a digit, with no carry between bytes; for words and pairs
// of them alike.
template <class Word>
[[gnu::always_inline]] inline Word not_digits(Word t) {
  using Unit = std::conditional_t<std::is_integral_v<Word>, Word, std::uint64_t>;
  constexpr auto ones = static_cast<Unit>(0x0101010101010101u);
  return (((t & static_cast<Unit>(~(ones * 0x80u))) + ones * 0x76u) | t) & (ones * 0x80u);
}

// 0xFF in each byte whose high bit `marks` sets (a product by 0xFF).
template <class Word>
[[gnu::always_inline]] inline Word bytes_of(Word marks) {
  return (marks << 1) - (marks >> 7);
}

// A plain numeric field of 4 to 16 columns read as one word, with no loop
// over its columns: a 64-bit word of its last eight columns from 8
// columns on, else a 32-bit word of its last four. The word holds blanks,
// then digits and at most one point up to the field's last column, and
// any columns before the word are blanks ("     42.69", "  500"). What it
// takes, scan_dense_field takes the same way; anything else (a sign, a
// blank, tab or record end after the number, a comma, an exponent, a byte
// of 0x80 or more, more columns of number than the word) answers false,
// for that scan to decide.
template <int w>
[[gnu::always_inline]] inline bool scan_field_word(const char* at, input_detail::PlainField& field) {
  static_assert(w >= 4 && w <= 16);
  if constexpr (std::endian::native != std::endian::little) return false;
  using Word = FieldWord<w>;
  constexpr int bytes = static_cast<int>(sizeof(Word));
  constexpr auto ones = static_cast<Word>(0x0101010101010101u);
  Word x;
  if (!field_word<w>(at, x)) return false;
  const Word text = x ^ (ones * ' ');
  field.taken = w;
  if (text == 0) return true;
  // t holds a digit's value in its byte, 10 or more in any other.
  const Word t = x ^ (ones * '0');
  const Word others = not_digits(t);
  // Of the number, from its first byte that is not a blank on, at most
  // one byte is not a digit, and that one is the point.
  const Word marks = others & (0 - (text & (0 - text)));
  if ((marks & (marks - 1)) != 0) return false;
  // The digits' values, and 0 for a blank (0x10 in t).
  Word values = t & (ones * 0x0Fu);
  if (marks != 0) {
    // The bytes before the point's, and the point's own.
    const Word before = (marks >> 7) - 1;
    if ((x & ((before + 1) * 0xFFu)) != (before + 1) * '.') return false;
    // The digits before the point one byte on, over it.
    values = (values & ~before << 8) | (values & before) << 8;
    field.after_point = (8 * bytes - 1 - std::countr_zero(marks)) >> 3;
  }
  field.digits = word_digits(values);
  return true;
}

// The word route of an I field as decks punch it ("  500"): blanks, then
// digits up to its last column, in its last four columns (its last eight
// from 8 columns on), any columns before them blanks. No point is looked
// for, as an integer takes none: the blanks and digits are checked in one
// test. What it takes, scan_field_word takes the same way; false for any
// other field.
template <int w>
[[gnu::always_inline]] inline bool scan_digits_word(const char* at, input_detail::PlainField& field) {
  static_assert(w >= 4 && w <= 16);
  if constexpr (std::endian::native != std::endian::little) return false;
  using Word = FieldWord<w>;
  constexpr auto ones = static_cast<Word>(0x0101010101010101u);
  Word x;
  if (!field_word<w>(at, x)) return false;
  // A digit's value in its byte, 0x10 for a blank; the bytes that are not
  // digits must be blanks, a run of whole bytes from the first on.
  const Word t = x ^ (ones * '0');
  const Word run = bytes_of(not_digits(t));
  if (((run & (run + 1)) | ((x ^ ones * ' ') & run)) != 0) return false;
  field.digits = word_digits<Word>(t & (ones * 0x0Fu));
  field.taken = w;
  return true;
}

// The word route for the shape decks mostly punch, the point where the
// field's d decimals put it ("     42.69" in F10.2): blanks, digits, the
// point in the d+1-th column from the right and d digits after it, with
// every column before the last eight blank. The checks and the closing of
// the point's gap are fixed by d, where the general word route finds the
// point first; what this takes, that route takes the same way (the same
// digits, d after the point, all w columns). False for any other field.
template <int w, int d>
[[gnu::always_inline]] inline bool scan_fixed_point_word(const char* at, input_detail::PlainField& field) {
  static_assert(w >= 8 && w <= 16 && d >= 1 && d <= 6);
  if constexpr (std::endian::native != std::endian::little) return false;
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr int point = 8 * (7 - d);  // the point's byte, as a shift
  constexpr std::uint64_t point_byte = std::uint64_t{0xFF} << point;
  constexpr std::uint64_t before = (std::uint64_t{1} << point) - 1;
  std::uint64_t x;
  if (!field_word<w>(at, x)) return false;
  // Each byte's digit value, 0x10 for a blank, and 0 for the point.
  const std::uint64_t t = x ^ (ones * '0') ^ (std::uint64_t{'.' ^ '0'} << point);
  // The point where it stands, and the bytes that are not digits blanks,
  // all before the first digit: a run of whole bytes from the first on.
  // One test of the three.
  const std::uint64_t run = bytes_of(not_digits(t));
  if ((((x & point_byte) ^ std::uint64_t{'.'} << point) | (run & (run + 1)) | ((x ^ ones * ' ') & run)) != 0) {
    return false;
  }
  // Blanks and the point give 0; the digits before the point one byte on.
  std::uint64_t values = t & (ones * 0x0Fu);
  values = (values & ~(before | point_byte)) | (values & before) << 8;
  field.digits = eight_digits(values);
  field.after_point = d;
  field.taken = w;
  return true;
}

// Two fields read side by side, the last eight columns of each one lane
// of a pair of 64-bit words, with the columns before them blanks: the
// checks and the joining of the digits of a word route made once for
// both, each lane's constants its own field's.
namespace pair_detail {

using Lanes = std::uint64_t __attribute__((vector_size(16)));
using Halves = std::uint16_t __attribute__((vector_size(16)));
using Quarters = std::uint32_t __attribute__((vector_size(16)));
inline constexpr std::uint64_t ones = 0x0101010101010101u;

template <int w1, int w2>
[[gnu::always_inline]] inline bool words_of(const char* first, const char* second, Lanes& x) {
  std::uint64_t words[2];
  if (!field_word<w1>(first, words[0]) || !field_word<w2>(second, words[1])) return false;
  x = Lanes{words[0], words[1]};
  return true;
}

// The digits of each lane's eight digit values, as eight_digits joins
// them: pairs, then fours in the lanes' halves and quarters.
[[gnu::always_inline]] inline void join(Lanes values, input_detail::PlainField& a, input_detail::PlainField& b) {
  Halves pairs = reinterpret_cast<Halves>(values);
  pairs = (pairs * 10 + (pairs >> 8)) & 0xFF;
  const Quarters scaled = reinterpret_cast<Quarters>(pairs * Halves{100, 1, 100, 1, 100, 1, 100, 1});
  const Lanes fours = reinterpret_cast<Lanes>((scaled & 0xFFFF) + (scaled >> 16));
  constexpr std::uint64_t last = 1 + (std::uint64_t{10000} << 32);
  a.digits = static_cast<std::uint32_t>(fours[0] * last >> 32);
  b.digits = static_cast<std::uint32_t>(fours[1] * last >> 32);
}

}  // namespace pair_detail

// Two fields of the fixed-point shape (a point card's 2F10.2), as
// scan_fixed_point_word takes each. True only where both fields take that
// route, with what it gives for each; false, with nothing decided, for
// the fields to go one by one.
template <int w1, int d1, int w2, int d2>
[[gnu::always_inline]] inline bool scan_fixed_point_pair(const char* first, const char* second,
                                                         input_detail::PlainField& a, input_detail::PlainField& b) {
  static_assert(w1 >= 8 && w1 <= 16 && d1 >= 1 && d1 <= 6 && w2 >= 8 && w2 <= 16 && d2 >= 1 && d2 <= 6);
  if constexpr (std::endian::native != std::endian::little) {
    return false;
  } else {
    using namespace pair_detail;
    constexpr auto point_of = [](int d) { return 8 * (7 - d); };
    constexpr Lanes point_byte = {std::uint64_t{0xFF} << point_of(d1), std::uint64_t{0xFF} << point_of(d2)};
    constexpr Lanes point = {std::uint64_t{'.'} << point_of(d1), std::uint64_t{'.'} << point_of(d2)};
    constexpr Lanes before = {(std::uint64_t{1} << point_of(d1)) - 1, (std::uint64_t{1} << point_of(d2)) - 1};
    Lanes x;
    if (!words_of<w1, w2>(first, second, x)) return false;
    const Lanes t = x ^ (ones * '0') ^ (point ^ (point_byte & (ones * '0')));
    const Lanes run = bytes_of(not_digits(t));
    const Lanes bad = ((x & point_byte) ^ point) | (run & (run + 1)) | ((x ^ ones * ' ') & run);
    if ((bad[0] | bad[1]) != 0) return false;
    Lanes values = t & (ones * 0x0Fu);
    values = (values & ~(before | point_byte)) | (values & before) << 8;
    join(values, a, b);
    a.after_point = d1;
    b.after_point = d2;
    a.taken = w1;
    b.taken = w2;
    return true;
  }
}

// Converts a plain field of w columns at `at` by `convert` (the
// plain_integer or plain_real of its fields; `integer` for an I field):
// as one word where the field allows, else column by column; false where
// the field is not plain or the conversion does not take it.
template <int w, int d, bool integer, class Convert>
[[gnu::always_inline]] inline bool convert_plain(const char* at, Convert convert) {
  input_detail::PlainField field;
  if constexpr (integer && w >= 4 && w <= 16) {
    if (scan_digits_word<w>(at, field)) return convert(field);
    field = {};
  }
  if constexpr (w >= 8 && w <= 16 && d >= 1 && d <= 6) {
    if (scan_fixed_point_word<w, d>(at, field)) return convert(field);
    field = {};
  }
  if constexpr (w >= 4 && w <= 16) {
    // What the word takes, the column-by-column scan would take alike.
    if (scan_field_word<w>(at, field)) return convert(field);
    field = {};
  }
  return scan_dense_field<w>(at, field) && convert(field);
}

// Reads a plain field of w columns by `convert` where its columns are all
// at hand; false, with nothing taken, where they are not or the field is
// not plain.
template <int w, int d, bool integer, class Convert>
[[gnu::always_inline]] inline bool read_plain(InputSink& sink, Convert convert) {
  const char* at = sink.contiguous(w);
  if (at == nullptr || !convert_plain<w, d, integer>(at, convert)) return false;
  sink.advance_by(w);
  return true;
}

// The fields of the plan, each read as its shape and its place's type
// have it; a field the quick ways do not take goes the walk's way.
template <int w>
[[gnu::always_inline]] inline void read_integer(InputSink& sink, std::int32_t& place) {
  if (read_plain<w, 0, true>(sink, [&place](const input_detail::PlainField& field) {
        return input_detail::plain_integer(field, place);
      })) {
    return;
  }
  place = read_integer_item(sink, w);
}

template <int w, int d>
[[gnu::always_inline]] inline void read_real(InputSink& sink, float& place) {
  if (read_plain<w, d, false>(sink, [&place](const input_detail::PlainField& field) {
        return input_detail::plain_real(field, d, place);
      })) {
    return;
  }
  place = read_real_item(sink, w, d);
}

// An A field into a four-byte element: a field of four columns, all at
// hand and without a record end, is the element's four bytes.
template <int w>
[[gnu::always_inline]] inline void read_character(InputSink& sink, char* element) {
  if constexpr (w == 4) {
    if (const char* at = sink.contiguous(4)) {
      if (!input_detail::holds_record_end(at, 4)) {
        std::memcpy(element, at, 4);
        sink.advance_by(4);
        return;
      }
    }
  }
  read_character_item(sink, w, element);
}

// Whether a plan is n A4 fields and nothing else (the title card's 20A4).
constexpr bool only_four_column_characters(const InputPlan& plan) {
  if (!plan.usable || plan.fields == 0 || plan.steps_used != plan.fields) return false;
  for (int i = 0; i < plan.steps_used; ++i) {
    const InputStep& step = plan.steps[static_cast<std::size_t>(i)];
    if (step.kind != ItemKind::character || step.width != 4) return false;
  }
  return true;
}

// n A4 fields into n four-byte elements at once, where their 4n columns
// are all at hand: the record's bytes up to its end (a carriage return or
// line feed, left where it stands), then blanks, as the fields one by one
// take them: the field the end falls in keeps the bytes before it, and
// every later field finds the end at once; then the statement's end.
// False, with nothing taken, where the columns are not all in the buffer.
template <int n>
[[gnu::always_inline]] inline bool read_four_column_characters(InputSink& sink, char* elements) {
  constexpr auto columns = static_cast<std::size_t>(4 * n);
  const char* at = sink.contiguous(4 * n);
  if (at == nullptr) return false;
  if constexpr (columns % 8 == 0) {
    // Mostly no byte below 14 stands among them, so neither a carriage
    // return nor a line feed: all the columns are the words. A byte's
    // high bit in `low` is set only where some byte is below 14 (the
    // borrow from one may mark bytes after it too); the search below then
    // looks.
    constexpr std::uint64_t ones = 0x0101010101010101u;
    std::uint64_t low = 0;
    for (std::size_t i = 0; i < columns; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, at + i, 8);
      low |= (word - ones * 14) & ~word;
    }
    if ((low & ones * 0x80u) == 0) {
      std::memcpy(elements, at, columns);
      end_input_record_after(sink, at, static_cast<int>(columns));
      return true;
    }
  }
  std::size_t taken = columns;
  if (const void* feed = std::memchr(at, '\n', taken)) taken = static_cast<std::size_t>(static_cast<const char*>(feed) - at);
  if (const void* ret = std::memchr(at, '\r', taken)) taken = static_cast<std::size_t>(static_cast<const char*>(ret) - at);
  std::memcpy(elements, at, taken);
  std::memset(elements + taken, ' ', columns - taken);
  end_input_record_after(sink, at, static_cast<int>(taken));
  return true;
}

// A list with no run has none of these.
struct NoRun {};

template <class T>
struct RunOf : std::false_type {
  using element = Word;
  static constexpr bool counted = true;
  static constexpr int count = 0;
};
template <class T, std::size_t extent>
struct RunOf<std::span<T, extent>> : std::true_type {
  using element = T;
  static constexpr bool counted = extent != std::dynamic_extent;
  static constexpr int count = counted ? static_cast<int>(extent) : 0;
};

template <class... Places>
struct PlaceShape {
  static constexpr int count = static_cast<int>(sizeof...(Places));
  using Last = std::tuple_element_t<count == 0 ? 0 : count - 1, std::tuple<Places..., void>>;
  static constexpr bool has_run = count > 0 && RunOf<std::remove_cvref_t<Last>>::value;
  static constexpr int singles = count - (has_run ? 1 : 0);
  using Run = std::conditional_t<has_run, std::remove_cvref_t<Last>, NoRun>;
};

// Whether a field takes a place of type T: I an integer, F a real, A any
// four bytes.
template <ItemKind kind, class T>
constexpr bool takes() {
  if constexpr (kind == ItemKind::integer) return std::is_same_v<T, std::int32_t>;
  if constexpr (kind == ItemKind::fixed) return std::is_same_v<T, float>;
  return true;
}

// Whether a plan is I and F fields and nothing else (every numeric card),
// and the columns they take.
constexpr bool only_numeric_fields(const InputPlan& plan) {
  if (!plan.usable || plan.fields == 0 || plan.steps_used != plan.fields) return false;
  for (int i = 0; i < plan.steps_used; ++i) {
    const ItemKind kind = plan.steps[static_cast<std::size_t>(i)].kind;
    if (kind != ItemKind::integer && kind != ItemKind::fixed) return false;
  }
  return true;
}
constexpr int columns_before(const InputPlan& plan, int k) {
  int columns = 0;
  for (int i = 0; i < k; ++i) columns += plan.steps[static_cast<std::size_t>(i)].width;
  return columns;
}

// Whether a plan of numeric fields begins with two F fields of 8 to 16
// columns with 1 to 6 decimals (the point card).
constexpr bool paired_fields(const InputPlan& plan) {
  if (!only_numeric_fields(plan) || plan.steps_used < 2) return false;
  for (int i = 0; i < 2; ++i) {
    const InputStep& step = plan.steps[static_cast<std::size_t>(i)];
    if (step.kind != ItemKind::fixed || step.width < 8 || step.width > 16 || step.decimals < 1 || step.decimals > 6) {
      return false;
    }
  }
  return true;
}

template <InputStep step, class T>
[[gnu::always_inline]] inline bool convert_plain_field(const char* at, T& value) {
  static_assert(takes<step.kind, T>(), "a place of a kind its field refuses");
  return convert_plain<step.width, step.kind == ItemKind::fixed ? step.decimals : 0, step.kind == ItemKind::integer>(
      at, [&value](const input_detail::PlainField& field) {
    if constexpr (step.kind == ItemKind::integer) {
      return input_detail::plain_integer(field, value);
    } else {
      return input_detail::plain_real(field, step.decimals, value);
    }
  });
}

// A card of numeric fields, one place to each, whose columns are all at
// hand and all plain: each field straight from its columns, the values
// stored once every field has converted, and the statement ended past
// them. What it takes, the fields one by one take alike (each would find
// its columns at hand and take all w of them); false, with nothing taken
// or stored, for any other card, which goes field by field.
template <const InputPlan& plan, std::size_t... i, class... Places>
[[gnu::always_inline]] inline bool read_plain_card(InputSink& sink, std::index_sequence<i...>, Places&... places) {
  constexpr int columns = columns_before(plan, plan.steps_used);
  const char* at = sink.contiguous(columns);
  if (at == nullptr) return false;
  if constexpr (paired_fields(plan)) {
    // The first two fields in one pass where both have their points in
    // place. The point takes one of the eight columns: at most seven
    // digits, below 2^24, and no sign, as plain_real takes them.
    constexpr InputStep first = plan.steps[0];
    constexpr InputStep second = plan.steps[1];
    std::tuple<Places...> values;
    input_detail::PlainField a;
    input_detail::PlainField b;
    if (scan_fixed_point_pair<first.width, first.decimals, second.width, second.decimals>(at, at + first.width, a,
                                                                                         b) &&
        ((i < 2 || convert_plain_field<plan.steps[i]>(at + columns_before(plan, static_cast<int>(i)),
                                                      std::get<i>(values))) &&
         ...)) {
      std::get<0>(values) = input_detail::exact_quotient(a.digits, first.decimals);
      std::get<1>(values) = input_detail::exact_quotient(b.digits, second.decimals);
      ((places = std::get<i>(values)), ...);
      end_input_record_after(sink, at, columns);
      return true;
    }
  }
  std::tuple<Places...> values;
  if (!(convert_plain_field<plan.steps[i]>(at + columns_before(plan, static_cast<int>(i)), std::get<i>(values)) &&
        ...)) {
    return false;
  }
  ((places = std::get<i>(values)), ...);
  end_input_record_after(sink, at, columns);
  return true;
}

template <InputStep step, class T>
[[gnu::always_inline]] inline void read_field(InputSink& sink, T& place) {
  static_assert(takes<step.kind, T>(), "a place of a kind its field refuses");
  if constexpr (step.kind == ItemKind::integer) {
    read_integer<step.width>(sink, place);
  } else if constexpr (step.kind == ItemKind::fixed) {
    read_real<step.width, step.decimals>(sink, place);
  } else {
    read_character<step.width>(sink, reinterpret_cast<char*>(&place));
  }
}

// The steps of a plan for a list of single places and at most one run
// after them that ends within the layout's fields: which field each
// place takes is known here, and only a run's length is looked at as
// the record is read.
template <const FormatProgram& format, class Run, class... Singles>
struct StatementReader {
  static constexpr const InputPlan& plan = input_plan<format>;
  static constexpr int single_count = static_cast<int>(sizeof...(Singles));

  InputSink sink;
  std::tuple<Singles&...> singles;
  typename RunOf<Run>::element* run_first = nullptr;
  int run_count = 0;

  // Fields before step k, which is slot k's field when it is one.
  template <int k>
  static constexpr int slot_at() {
    int s = 0;
    for (int i = 0; i < k; ++i) s += plan.steps[static_cast<std::size_t>(i)].is_field() ? 1 : 0;
    return s;
  }

  // False where the list has ended at this step's field.
  template <int k>
  [[gnu::always_inline]] bool step() {
    constexpr InputStep planned = plan.steps[static_cast<std::size_t>(k)];
    if constexpr (planned.kind == ItemKind::skip) {
      sink.skip(planned.width);
    } else if constexpr (planned.kind == ItemKind::tab) {
      sink.tab(planned.width);
    } else if constexpr (planned.kind == ItemKind::record_break) {
      sink.record_break();
    } else if constexpr (planned.kind == ItemKind::literal) {
      sink.literal({});
    } else {
      constexpr int s = slot_at<k>();
      if constexpr (s < single_count) {
        read_field<planned>(sink, std::get<s>(singles));
      } else if constexpr (RunOf<Run>::value) {
        if constexpr (RunOf<Run>::counted) {
          if constexpr (s - single_count >= RunOf<Run>::count) return false;
        } else {
          if (s - single_count >= run_count) return false;
        }
        read_field<planned>(sink, run_first[s - single_count]);
      } else {
        return false;
      }
    }
    return true;
  }

  template <int... k>
  [[gnu::always_inline]] void steps(std::integer_sequence<int, k...>) {
    (step<k>() && ...);
  }
};

inline ListEntry entry_of(std::int32_t& v) { return place(v); }
inline ListEntry entry_of(float& v) { return place(v); }
inline ListEntry entry_of(Word& v) { return places(&v, 1); }
template <class T, std::size_t extent>
ListEntry entry_of(std::span<T, extent> run) {
  if constexpr (std::is_same_v<T, Word>) {
    return places(run.data(), static_cast<std::int32_t>(run.size()));
  } else {
    return {std::is_same_v<T, float> ? ElementKind::real : ElementKind::integer,
            static_cast<std::int32_t>(run.size()), run.data()};
  }
}

}  // namespace compiled_input

namespace compiled_input {

// `begun`: the table's read statement on the unit is already begun (see
// read_begun_statement), else null.
template <const FormatProgram& layout, class... Places>
[[gnu::always_inline]] inline void read_compiled(UnitTable& units, int unit_number, UnitRecord* begun,
                                                 Places&&... places) {
  using Shape = PlaceShape<Places...>;
  constexpr const InputPlan& plan = input_plan<layout>;
  constexpr bool run_fits =
      !Shape::has_run || !RunOf<typename Shape::Run>::counted ||
      RunOf<typename Shape::Run>::count <= plan.fields - Shape::singles;
  if constexpr (!plan.usable || (layout.reversion < 0 && Shape::count > 0) || Shape::singles > plan.fields ||
                !run_fits) {
    read_statement(units, unit_number, layout, {entry_of(places)...});
  } else {
    if constexpr (Shape::has_run && !RunOf<typename Shape::Run>::counted) {
      // A run past the layout's fields goes on from the reversion point:
      // the walk's way.
      const auto& run = std::get<Shape::count - 1>(std::forward_as_tuple(places...));
      if (static_cast<std::ptrdiff_t>(run.size()) > plan.fields - Shape::singles) [[unlikely]] {
        read_statement(units, unit_number, layout, {entry_of(places)...});
        return;
      }
    }
    [&]<std::size_t... i>(std::index_sequence<i...>) __attribute__((always_inline)) {
      auto all = std::forward_as_tuple(places...);
      const InputSink sink{begun != nullptr ? *begun : units.begin_statement(unit_number, Direction::read)};
      if constexpr (Shape::has_run) {
        // Words, one to each A4 field of a layout of nothing else: the
        // record's columns copied at once.
        using Run = RunOf<typename Shape::Run>;
        if constexpr (Shape::singles == 0 && Run::counted && Run::count == plan.fields &&
                      std::is_same_v<std::remove_cv_t<typename Run::element>, Word> &&
                      only_four_column_characters(plan)) {
          InputSink words = sink;
          if (read_four_column_characters<Run::count>(words, reinterpret_cast<char*>(std::get<0>(all).data()))) {
            return;
          }
        }
      } else if constexpr (Shape::singles == plan.fields && only_numeric_fields(plan)) {
        InputSink card = sink;
        if (read_plain_card<plan>(card, std::index_sequence<i...>(), std::get<i>(all)...)) return;
      }
      using Reader = StatementReader<layout, typename Shape::Run,
                                     std::remove_reference_t<std::tuple_element_t<i, std::tuple<Places...>>>...>;
      Reader reader{sink, {std::get<i>(all)...}};
      if constexpr (Shape::has_run) {
        auto& run = std::get<Shape::count - 1>(all);
        reader.run_first = run.data();
        reader.run_count = static_cast<int>(run.size());
      }
      reader.steps(std::make_integer_sequence<int, input_plan<layout>.steps_used>());
      end_input_record(reader.sink.unit);
    }(std::make_index_sequence<static_cast<std::size_t>(Shape::singles)>());
  }
}

}  // namespace compiled_input

// Reads the next record(s) of `unit` into `places`, in a layout of the
// program's own, read as its compiled input plan has it: single integers
// or reals, then at most one run (a std::span of integers, reals or
// words), each of a kind its field takes, or the program does not
// compile. The values, the errors and where the unit stands after it are
// those the walk gives for the same places as a list.
template <const FormatProgram& layout, class... Places>
[[gnu::always_inline]] inline void read_statement(UnitTable& units, int unit_number, Places&&... places) {
  compiled_input::read_compiled<layout>(units, unit_number, nullptr, std::forward<Places>(places)...);
}

// The same statement on `unit`, the record of unit `unit_number` that the
// table handed out for a read statement just before, with nothing done to
// the table since but that statement: the unit is taken as that statement
// left it, with no check of its state. A reader of cards one after another
// begins the first; the walk's way, where the layout needs it, begins its
// own.
template <const FormatProgram& layout, class... Places>
[[gnu::always_inline]] inline void read_begun_statement(UnitTable& units, int unit_number, UnitRecord& unit,
                                                        Places&&... places) {
  compiled_input::read_compiled<layout>(units, unit_number, &unit, std::forward<Places>(places)...);
}

}  // namespace floodeval::recordio
