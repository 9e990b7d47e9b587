// Format programs: a record layout written as text, e.g.
//   (T11, "SUM", 37X, 6(F9.4, 1X))
// and parsed when the program is built into a flat table of items, each
// group knowing where it ends and begins. A malformed layout does not
// compile. Literals that follow one another, and groups of nothing but
// literals, are joined into one literal then: 50("-") is walked as one
// text of fifty dashes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "recordio/input_editing.h"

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

  constexpr bool is_data() const {
    return kind == ItemKind::integer || kind == ItemKind::fixed || kind == ItemKind::character;
  }
};

inline constexpr int max_format_items = 40;
inline constexpr int max_group_depth = 8;
inline constexpr int max_literal_text = 512;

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
  constexpr FormatItem& add(ItemKind kind) { return add_item(program, kind); }

  static constexpr FormatItem& add_item(FormatProgram& to, ItemKind kind) {
    if (to.count == max_format_items) malformed("too many items");
    FormatItem& item = to.items[static_cast<std::size_t>(to.count++)];
    item.kind = kind;
    return item;
  }
};

// Appends `text` to the program's literals: to the literal just before
// when `join` allows and there is one, else as a literal of its own.
constexpr void append_literal(FormatProgram& to, std::string_view text, bool join) {
  if (to.texts_used + static_cast<int>(text.size()) > max_literal_text) malformed("literals too long");
  FormatItem* last = to.count > 0 ? &to.items[static_cast<std::size_t>(to.count - 1)] : nullptr;
  if (!join || last == nullptr || last->kind != ItemKind::literal) {
    last = &Parser::add_item(to, ItemKind::literal);
    last->text_at = static_cast<std::uint16_t>(to.texts_used);
  }
  for (char c : text) to.texts[static_cast<std::size_t>(to.texts_used++)] = c;
  last->text_length = static_cast<std::uint16_t>(last->text_length + text.size());
}

constexpr bool only_literals(const FormatProgram& p, int first, int end) {
  for (int i = first; i < end; ++i) {
    if (p.items[static_cast<std::size_t>(i)].kind != ItemKind::literal) return false;
  }
  return true;
}

// The same layout with its literal runs joined. Writing "AB" at a column
// is writing "A" there and then "B", and a group of literals only writes
// the same texts in turn whether or not values remain; the reversion
// point keeps an item of its own.
constexpr FormatProgram join_literals(const FormatProgram& in) {
  FormatProgram out{};
  for (int i = 0; i < in.count; ++i) {
    const FormatItem& item = in.items[static_cast<std::size_t>(i)];
    const bool at_reversion = i == in.reversion;
    if (at_reversion) out.reversion = out.count;
    if (item.kind == ItemKind::group_begin && only_literals(in, i + 1, item.partner)) {
      bool join = !at_reversion;
      for (int pass = 0; pass < item.repeat; ++pass) {
        for (int j = i + 1; j < item.partner; ++j) {
          append_literal(out, in.text(in.items[static_cast<std::size_t>(j)]), join);
          join = true;
        }
      }
      // A group of nothing at all writes nothing, but the reversion
      // point still needs an item to stand on.
      if (at_reversion && out.reversion == out.count) append_literal(out, {}, false);
      i = item.partner;
      continue;
    }
    if (item.kind == ItemKind::literal) {
      append_literal(out, in.text(item), !at_reversion);
      continue;
    }
    Parser::add_item(out, item.kind) = item;
  }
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
      format_detail::append_literal(p.program, text.substr(p.at + 1, close - p.at - 1), false);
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
  return format_detail::join_literals(p.program);
}

}  // namespace floodeval::recordio
