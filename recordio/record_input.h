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

// A plain numeric field of 8 to 16 columns read as one 64-bit word, with
// no loop over its columns: its last eight hold blanks, then digits and
// at most one point up to the field's last column, and any columns
// before those eight are blanks ("     42.69"). What it takes,
// scan_dense_field takes the same way; anything else (a sign, a blank,
// tab or record end after the number, a comma, an exponent, a byte of
// 0x80 or more, more than eight columns of number) answers false, for
// that scan to decide.
template <int w>
[[gnu::always_inline]] inline bool scan_field_word(const char* at, input_detail::PlainField& field) {
  static_assert(w >= 8 && w <= 16);
  if constexpr (std::endian::native != std::endian::little) return false;
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highs = ones * 0x80u;
  constexpr std::uint64_t blanks = ones * ' ';
  if constexpr (w > 8) {
    if (!blanks_at<w - 8>(at)) return false;
  }
  // Column j of the last eight is byte j, the field's last column byte 7.
  std::uint64_t x;
  std::memcpy(&x, at + w - 8, 8);
  const std::uint64_t text = x ^ blanks;
  field.taken = w;
  if (text == 0) return true;
  // t holds a digit's value in its byte, 10 or more in any other; a
  // byte's high bit in `others` marks those, with no carry between bytes.
  const std::uint64_t t = x ^ (ones * '0');
  const std::uint64_t others = (((t & ~highs) + ones * 0x76u) | t) & highs;
  // Of the number, from its first byte that is not a blank on, at most
  // one byte is not a digit, and that one is the point.
  const std::uint64_t marks = others & (0 - (text & (0 - text)));
  if ((marks & (marks - 1)) != 0) return false;
  // The digits' values, and 0 for a blank (0x10 in t).
  std::uint64_t values = t & (ones * 0x0Fu);
  if (marks != 0) {
    // The bytes before the point's, and the point's own.
    const std::uint64_t before = (marks >> 7) - 1;
    if ((x & ((before + 1) * 0xFFu)) != (before + 1) * '.') return false;
    // The digits before the point one byte on, over it.
    values = (values & ~before << 8) | (values & before) << 8;
    field.after_point = (63 - std::countr_zero(marks)) >> 3;
  }
  // The eight bytes as one number: pairs, fours, then all.
  values = (values * 10 + (values >> 8)) & 0x00FF00FF00FF00FFu;
  values = (values * 100 + (values >> 16)) & 0x0000FFFF0000FFFFu;
  values = (values * 10000 + (values >> 32)) & 0xFFFFFFFFu;
  field.digits = static_cast<std::uint32_t>(values);
  return true;
}

// Reads a plain field of w columns into `place` by `convert` (the
// plain_integer or plain_real of its fields): as one word where the
// field allows, else column by column; false, with nothing taken, where
// the field is not plain or the conversion does not take it.
template <int w, class Convert>
[[gnu::always_inline]] inline bool read_plain(InputSink& sink, Convert convert) {
  const char* at = sink.contiguous(w);
  if (at == nullptr) return false;
  input_detail::PlainField field;
  if constexpr (w >= 8 && w <= 16) {
    // What the word takes, the column-by-column scan would take alike.
    if (scan_field_word<w>(at, field)) {
      if (!convert(field)) return false;
      sink.advance_by(w);
      return true;
    }
    field = {};
  }
  if (!scan_dense_field<w>(at, field) || !convert(field)) return false;
  sink.advance_by(w);
  return true;
}

// The fields of the plan, each read as its shape and its place's type
// have it; a field the quick ways do not take goes the walk's way.
template <int w>
[[gnu::always_inline]] inline void read_integer(InputSink& sink, std::int32_t& place) {
  if (read_plain<w>(sink, [&place](const input_detail::PlainField& field) {
        return input_detail::plain_integer(field, place);
      })) {
    return;
  }
  place = read_integer_item(sink, w);
}

template <int w, int d>
[[gnu::always_inline]] inline void read_real(InputSink& sink, float& place) {
  if (read_plain<w>(sink, [&place](const input_detail::PlainField& field) {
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

// Reads the next record(s) of `unit` into `places`, in a layout of the
// program's own, read as its compiled input plan has it: single integers
// or reals, then at most one run (a std::span of integers, reals or
// words), each of a kind its field takes, or the program does not
// compile. The values, the errors and where the unit stands after it are
// those the walk gives for the same places as a list.
template <const FormatProgram& layout, class... Places>
void read_statement(UnitTable& units, int unit_number, Places&&... places) {
  using namespace compiled_input;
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
    [&]<std::size_t... i>(std::index_sequence<i...>) {
      using Reader = StatementReader<layout, typename Shape::Run,
                                     std::remove_reference_t<std::tuple_element_t<i, std::tuple<Places...>>>...>;
      auto all = std::forward_as_tuple(places...);
      Reader reader{InputSink{units.begin_statement(unit_number, Direction::read)}, {std::get<i>(all)...}};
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

}  // namespace floodeval::recordio
