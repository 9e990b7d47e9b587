// Format programs: a record layout written as text, e.g.
//   (T11, "SUM", 37X, 6(F9.4, 1X))
// and parsed when the program is built into a flat table of items, each
// group knowing where it ends and begins. A malformed layout does not
// compile. The table is then made ready for walking (see Lowering):
// 50("-") is walked as one text of fifty dashes, and (T11, 10(F9.4, 1X))
// as ten fields, each carrying the move before it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "recordio/input_editing.h"
#include "recordio/output_editing_fields.h"
#include "recordio/transfer_list.h"

namespace floodeval::recordio {

enum class ItemKind : std::uint8_t {
  literal,       // "text"
  skip,          // nX
  tab,           // Tn
  record_break,  // /
  group_begin,   // r(
  group_end,     // )
  integer,       // rIw
  fixed,         // rFw.d
  character,     // rAw
};

struct FormatItem {
  ItemKind kind = ItemKind::literal;
  std::uint16_t repeat = 1;    // data items and groups
  std::uint16_t width = 0;     // w of a field; n of nX and Tn
  std::uint16_t decimals = 0;  // d of Fw.d
  std::int16_t partner = -1;   // group_begin: its end; group_end: its begin
  std::uint16_t text_at = 0;   // literal: its text in the program's texts
  std::uint16_t text_length = 0;
  // Taken by the walk when it reaches the item, before anything else: a
  // tab to this column (0: none), then a skip of this many columns.
  std::uint16_t tab_to = 0;
  std::uint16_t skip_by = 0;

  constexpr bool is_data() const {
    return kind == ItemKind::integer || kind == ItemKind::fixed || kind == ItemKind::character;
  }
};

inline constexpr int max_format_items = 64;
inline constexpr int max_group_depth = 8;
inline constexpr int max_literal_text = 512;

// The longest output record a layout may make.
inline constexpr int max_record_length = 512;

// The output plan: what the walk of a layout does on output, decided when
// the program is built. The layout's items from the start, and again from
// its reversion point, become records of prebuilt text (literals and the
// blanks between them) with the fields' places in them; a write fills in
// the fields and hands on each record, and where the list runs out, the
// record it stops in is cut to the length it had there. Only layouts with
// no group left and whose records are written left to right without
// going back over a column are planned; the others are walked.
struct PlanSlot {
  FieldEditor edit = nullptr;
  // The element kinds the field cannot take, a bit for each: I takes
  // integers, F reals, A any element.
  std::uint8_t refuses = 0;
  ItemKind kind = ItemKind::integer;
  std::uint16_t width = 0;
  std::uint16_t decimals = 0;
  std::uint16_t column = 0;         // where the field starts, from 0
  std::uint16_t length_before = 0;  // the record's length when the list ends here
};
// A record's text is followed by blanks to a multiple of 16 bytes, so
// that it is copied in whole stores of 16.
inline constexpr int plan_text_unit = 16;
constexpr int plan_text_length(int length) { return (length + plan_text_unit - 1) / plan_text_unit * plan_text_unit; }

struct PlanRecord {
  std::uint16_t text_at = 0;  // in the plan's texts
  std::uint16_t length = 0;
  std::uint16_t slots_end = 0;  // its slots end here, and the next record's begin
};
// The records of one walk from an item to the layout's end.
struct PlanPart {
  std::uint16_t first_record = 0;
  std::uint16_t records_end = 0;
  std::uint16_t first_slot = 0;
};

inline constexpr int max_plan_slots = 96;
inline constexpr int max_plan_records = 24;
inline constexpr int max_plan_text = 1536;

struct OutputPlan {
  bool usable = false;
  // From the start; from the reversion point, when there is one.
  std::array<PlanPart, 2> parts{};
  std::array<PlanSlot, max_plan_slots> slots{};
  std::array<PlanRecord, max_plan_records> records{};
  std::array<char, max_plan_text> texts{};
  int slots_used = 0;
  int records_used = 0;
  int texts_used = 0;
};

struct FormatProgram {
  std::array<FormatItem, max_format_items> items{};
  int count = 0;
  // Where processing starts again when values remain at the end: the
  // start of the last outermost group, else the first item; -1 when the
  // layout has no data item.
  int reversion = -1;
  // The literals' texts, one after another.
  std::array<char, max_literal_text> texts{};
  int texts_used = 0;

  constexpr std::string_view text(const FormatItem& literal) const {
    return {texts.data() + literal.text_at, literal.text_length};
  }

  OutputPlan plan{};
};

namespace format_detail {

// Not a constant expression: reaching it at build time stops the build
// with a pointer to the malformed layout.
inline void malformed(const char*) {}

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct Parser {
  std::string_view s;
  std::size_t at = 0;
  FormatProgram program{};

  constexpr void blanks() {
    while (at < s.size() && (s[at] == ' ' || s[at] == ',')) ++at;
  }
  constexpr bool has_number() const { return at < s.size() && is_digit(s[at]); }
  constexpr int number() {
    if (!has_number()) malformed("a number is expected");
    int v = 0;
    while (has_number()) {
      v = v * 10 + (s[at++] - '0');
      if (v > 32767) malformed("number too large");
    }
    return v;
  }
  constexpr FormatItem& add(ItemKind kind) {
    if (program.count == max_format_items) malformed("too many items");
    FormatItem& item = program.items[static_cast<std::size_t>(program.count++)];
    item.kind = kind;
    return item;
  }
};

// The program as it is walked: the same items in the same order, with
// every group whose passes fit written out pass by pass, literals that
// follow one another joined into one, and the skips and tabs before an
// item carried by it. Each of these leaves the records as they were:
// writing "AB" at a column is writing "A" there and then "B"; a group
// walks its items again in turn, and a reversion to it walks all its
// passes; a move is taken where the walk reaches the item that carries
// it. Moves at the very end do nothing and are dropped.
struct Lowering {
  const FormatProgram* in;
  FormatProgram out{};
  std::uint16_t pending_tab = 0;   // a tab, taken first
  std::uint16_t pending_skip = 0;  // then a skip
  bool reversion_next = false;     // the next item made is the reversion point
  bool full = false;

  constexpr FormatItem* add(ItemKind kind) {
    if (out.count == max_format_items) {
      full = true;
      return nullptr;
    }
    if (reversion_next) {
      out.reversion = out.count;
      reversion_next = false;
    }
    FormatItem& item = out.items[static_cast<std::size_t>(out.count++)];
    item = FormatItem{};
    item.kind = kind;
    item.tab_to = pending_tab;
    item.skip_by = pending_skip;
    pending_tab = 0;
    pending_skip = 0;
    return &item;
  }

  // The pending move as items of its own.
  constexpr void flush() {
    const std::uint16_t tab = pending_tab;
    const std::uint16_t skip = pending_skip;
    pending_tab = 0;
    pending_skip = 0;
    if (tab != 0) {
      if (FormatItem* item = add(ItemKind::tab)) item->width = tab;
    }
    if (skip != 0) {
      if (FormatItem* item = add(ItemKind::skip)) item->width = skip;
    }
  }

  constexpr void literal(std::string_view text) {
    if (out.texts_used + static_cast<int>(text.size()) > max_literal_text) {
      full = true;
      return;
    }
    FormatItem* last = out.count > 0 ? &out.items[static_cast<std::size_t>(out.count - 1)] : nullptr;
    const bool join = last != nullptr && last->kind == ItemKind::literal && pending_tab == 0 &&
                      pending_skip == 0 && !reversion_next;
    if (!join) {
      last = add(ItemKind::literal);
      if (last == nullptr) return;
      last->text_at = static_cast<std::uint16_t>(out.texts_used);
    }
    for (char c : text) out.texts[static_cast<std::size_t>(out.texts_used++)] = c;
    last->text_length = static_cast<std::uint16_t>(last->text_length + text.size());
  }

  constexpr void items(int first, int end) {
    for (int i = first; i < end && !full; ++i) {
      const FormatItem& item = in->items[static_cast<std::size_t>(i)];
      if (i == in->reversion) {
        // What comes before the reversion point is not walked again.
        flush();
        reversion_next = true;
      }
      switch (item.kind) {
        case ItemKind::literal: literal(in->text(item)); break;
        case ItemKind::skip:
          if (pending_skip + item.width > 0xFFFF) flush();
          pending_skip = static_cast<std::uint16_t>(pending_skip + item.width);
          break;
        case ItemKind::tab:
          if (pending_tab != 0 || pending_skip != 0) flush();
          pending_tab = item.width;
          break;
        case ItemKind::group_begin: {
          const Lowering before = *this;
          for (int pass = 0; pass < item.repeat && !full; ++pass) items(i + 1, item.partner);
          if (full) {
            // Too long written out: the group stays a group.
            *this = before;
            if (FormatItem* begin = add(ItemKind::group_begin)) begin->repeat = item.repeat;
            items(i + 1, item.partner);
            add(ItemKind::group_end);
          }
          i = item.partner;
          break;
        }
        default:
          if (FormatItem* made = add(item.kind)) {
            made->repeat = item.repeat;
            made->width = item.width;
            made->decimals = item.decimals;
          }
          break;
      }
    }
  }
};

constexpr FormatProgram lower(const FormatProgram& in) {
  Lowering lowering{&in};
  lowering.items(0, in.count);
  if (lowering.full) malformed("too many items");
  FormatProgram& out = lowering.out;
  // Partners anew, now that items have moved.
  std::array<int, max_group_depth + 1> open{};
  int depth = 0;
  for (int i = 0; i < out.count; ++i) {
    FormatItem& item = out.items[static_cast<std::size_t>(i)];
    if (item.kind == ItemKind::group_begin) open[static_cast<std::size_t>(++depth)] = i;
    if (item.kind == ItemKind::group_end) {
      const int begin = open[static_cast<std::size_t>(depth--)];
      item.partner = static_cast<std::int16_t>(begin);
      out.items[static_cast<std::size_t>(begin)].partner = static_cast<std::int16_t>(i);
    }
  }
  return out;
}

constexpr std::uint8_t refused_kinds(ItemKind field) {
  const auto bit = [](ElementKind kind) { return 1u << static_cast<unsigned>(kind); };
  switch (field) {
    case ItemKind::integer: return static_cast<std::uint8_t>(bit(ElementKind::real) | bit(ElementKind::character));
    case ItemKind::fixed: return static_cast<std::uint8_t>(bit(ElementKind::integer) | bit(ElementKind::character));
    default: return 0;
  }
}

// Plans the walk from item `from` to the end, starting in a new record,
// as the output walk makes its records (format_walk.h). False when the
// layout is not one the plan covers.
constexpr bool plan_part(const FormatProgram& program, int from, OutputPlan& plan, PlanPart& part) {
  part.first_record = static_cast<std::uint16_t>(plan.records_used);
  part.first_slot = static_cast<std::uint16_t>(plan.slots_used);
  std::array<char, max_record_length> record{};
  int length = 0;
  int column = 1;
  // The place of `count` columns of text at the current column, the
  // blanks before it filled in; -1 where the text would go back over
  // the record or past its longest.
  const auto place = [&](int count) {
    if (count > 0 && column - 1 < length) return -1;
    if (column + count - 1 > max_record_length) return -1;
    for (int i = length; i < column - 1; ++i) record[static_cast<std::size_t>(i)] = ' ';
    const int at = column - 1;
    column += count;
    if (column - 1 > length) length = column - 1;
    return at;
  };
  const auto finish_record = [&] {
    const int stored = plan_text_length(length);
    if (plan.records_used == max_plan_records || plan.texts_used + stored > max_plan_text) return false;
    PlanRecord& made = plan.records[static_cast<std::size_t>(plan.records_used++)];
    made.text_at = static_cast<std::uint16_t>(plan.texts_used);
    made.length = static_cast<std::uint16_t>(length);
    made.slots_end = static_cast<std::uint16_t>(plan.slots_used);
    for (int i = 0; i < stored; ++i) {
      plan.texts[static_cast<std::size_t>(plan.texts_used++)] = i < length ? record[static_cast<std::size_t>(i)] : ' ';
    }
    length = 0;
    column = 1;
    return true;
  };
  for (int i = from; i < program.count; ++i) {
    const FormatItem& item = program.items[static_cast<std::size_t>(i)];
    if (item.tab_to != 0) column = item.tab_to;
    column += item.skip_by;
    switch (item.kind) {
      case ItemKind::literal: {
        const std::string_view text = program.text(item);
        const int at = place(static_cast<int>(text.size()));
        if (at < 0) return false;
        for (std::size_t k = 0; k < text.size(); ++k) record[static_cast<std::size_t>(at) + k] = text[k];
        break;
      }
      case ItemKind::skip: column += item.width; break;
      case ItemKind::tab: column = item.width; break;
      case ItemKind::record_break:
        if (!finish_record()) return false;
        break;
      case ItemKind::group_begin:
      case ItemKind::group_end: return false;
      default:
        for (int use = 0; use < item.repeat; ++use) {
          if (plan.slots_used == max_plan_slots) return false;
          PlanSlot& slot = plan.slots[static_cast<std::size_t>(plan.slots_used)];
          slot.edit = item.kind == ItemKind::integer ? integer_editor(item.width)
                      : item.kind == ItemKind::fixed ? fixed_editor(item.width, item.decimals)
                                                     : character_editor(item.width);
          slot.refuses = refused_kinds(item.kind);
          slot.kind = item.kind;
          slot.width = item.width;
          slot.decimals = item.decimals;
          slot.length_before = static_cast<std::uint16_t>(length);
          const int at = place(item.width);
          if (at < 0) return false;
          for (int k = 0; k < item.width; ++k) record[static_cast<std::size_t>(at + k)] = ' ';
          slot.column = static_cast<std::uint16_t>(at);
          ++plan.slots_used;
        }
        break;
    }
  }
  if (!finish_record()) return false;
  part.records_end = static_cast<std::uint16_t>(plan.records_used);
  return true;
}

constexpr OutputPlan output_plan(const FormatProgram& program) {
  OutputPlan plan{};
  if (!plan_part(program, 0, plan, plan.parts[0])) return OutputPlan{};
  if (program.reversion > 0) {
    if (!plan_part(program, program.reversion, plan, plan.parts[1])) return OutputPlan{};
  } else {
    plan.parts[1] = plan.parts[0];
  }
  plan.usable = true;
  return plan;
}

}  // namespace format_detail

consteval FormatProgram format(std::string_view text) {
  format_detail::Parser p{text};
  using format_detail::malformed;
  std::array<int, max_group_depth + 1> open{};
  int depth = 0;
  int last_outer_group = -1;
  bool any_data = false;

  p.blanks();
  if (p.at >= text.size() || text[p.at] != '(') malformed("a layout starts with '('");
  ++p.at;
  for (;;) {
    p.blanks();
    if (p.at >= text.size()) malformed("unclosed layout");
    char c = text[p.at];
    if (c == ')') {
      ++p.at;
      if (depth == 0) break;
      int begin = open[static_cast<std::size_t>(depth--)];
      FormatItem& end = p.add(ItemKind::group_end);
      end.partner = static_cast<std::int16_t>(begin);
      p.program.items[static_cast<std::size_t>(begin)].partner =
          static_cast<std::int16_t>(p.program.count - 1);
      continue;
    }
    if (c == '"') {
      std::size_t close = text.find('"', p.at + 1);
      if (close == std::string_view::npos) malformed("unclosed literal");
      const std::string_view literal = text.substr(p.at + 1, close - p.at - 1);
      FormatItem& item = p.add(ItemKind::literal);
      item.text_at = static_cast<std::uint16_t>(p.program.texts_used);
      item.text_length = static_cast<std::uint16_t>(literal.size());
      for (char ch : literal) {
        if (p.program.texts_used == max_literal_text) malformed("literals too long");
        p.program.texts[static_cast<std::size_t>(p.program.texts_used++)] = ch;
      }
      p.at = close + 1;
      continue;
    }
    if (c == '/') {
      ++p.at;
      p.add(ItemKind::record_break);
      continue;
    }
    if (c == 'T') {
      ++p.at;
      int n = p.number();
      if (n < 1) malformed("T needs a column");
      p.add(ItemKind::tab).width = static_cast<std::uint16_t>(n);
      continue;
    }
    int count = p.has_number() ? p.number() : 1;
    if (count < 1) malformed("a repeat count is at least 1");
    if (p.at >= text.size()) malformed("unclosed layout");
    c = text[p.at++];
    if (c == 'X') {
      p.add(ItemKind::skip).width = static_cast<std::uint16_t>(count);
    } else if (c == '(') {
      if (depth == max_group_depth) malformed("groups nested too deep");
      FormatItem& g = p.add(ItemKind::group_begin);
      g.repeat = static_cast<std::uint16_t>(count);
      open[static_cast<std::size_t>(++depth)] = p.program.count - 1;
      if (depth == 1) last_outer_group = p.program.count - 1;
    } else if (c == 'I' || c == 'F' || c == 'A') {
      ItemKind kind = c == 'I' ? ItemKind::integer : c == 'F' ? ItemKind::fixed : ItemKind::character;
      int w = p.number();
      if (w < 1 || w > max_numeric_field_width) malformed("field width out of range");
      int d = 0;
      if (kind == ItemKind::fixed) {
        if (p.at >= text.size() || text[p.at] != '.') malformed("F needs w.d");
        ++p.at;
        d = p.number();
      }
      FormatItem& f = p.add(kind);
      f.repeat = static_cast<std::uint16_t>(count);
      f.width = static_cast<std::uint16_t>(w);
      f.decimals = static_cast<std::uint16_t>(d);
      any_data = true;
    } else {
      malformed("unknown format item");
    }
  }
  p.blanks();
  if (p.at != text.size()) malformed("text after the layout");
  if (any_data) {
    p.program.reversion = last_outer_group >= 0 ? last_outer_group : 0;
    // Reversion must reach a data item again, or a long list would make
    // records forever.
    bool data_after = false;
    for (int i = p.program.reversion; i < p.program.count; ++i) {
      if (p.program.items[static_cast<std::size_t>(i)].is_data()) data_after = true;
    }
    if (!data_after) malformed("no data item after the reversion point");
  }
  FormatProgram lowered = format_detail::lower(p.program);
  lowered.plan = format_detail::output_plan(lowered);
  return lowered;
}

// The field that edits a layout's value `n` (from 0) on its first pass
// through the layout: its width, and its decimals (0 for I and A). A
// layout that keeps a group, or holds fewer values, is not asked.
struct FieldShape {
  int width = 0;
  int decimals = 0;
};

consteval FieldShape field_of(const FormatProgram& program, int n) {
  for (int i = 0; i < program.count; ++i) {
    const FormatItem& item = program.items[static_cast<std::size_t>(i)];
    if (item.kind == ItemKind::group_begin) format_detail::malformed("a layout with a kept group");
    if (!item.is_data()) continue;
    if (n < item.repeat) return {item.width, item.decimals};
    n -= item.repeat;
  }
  format_detail::malformed("the layout holds fewer values");
  return {};
}

}  // namespace floodeval::recordio
