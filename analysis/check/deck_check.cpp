// The deck check: the run's walk of the cards (card_walk.h) with a reader
// of its own. Records are read through a unit of the record layer, block
// by block as a run reads its deck (the same line ends, the same Ctrl-Z
// and NUL rules, the same end of the data); each card is read with its
// layout over the record layer's field readers and conversions, every
// field with its columns; the walk's limits and computations are carried
// out on the case data, their faults caught with the step they stopped
// at, and what the levels remove is judged from what was stored.
#include "analysis/check/deck_check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "analysis/model/card_layouts.h"
#include "analysis/model/card_walk.h"
#include "analysis/model/case_data.h"
#include "analysis/model/damage.h"
#include "analysis/model/economic_ranges.h"
#include "analysis/model/economics.h"
#include "analysis/model/level_intervals.h"
#include "analysis/model/run_state.h"
#include "recordio/format_walk.h"
#include "recordio/input_editing.h"
#include "recordio/record_input.h"
#include "recordio/statements.h"
#include "recordio/unit_table.h"
#include "runtime/library_compat.h"
#include "runtime/math_errors.h"
#include "runtime/runtime_error.h"
#include "runtime/termination.h"

namespace floodeval::analysis {
namespace {

using recordio::FormatProgram;
using recordio::ItemKind;
using runtime::RunTimeError;
using CardKind = cards::Card;

struct Record {
  int line = 0;
  std::string_view text;  // without its line feed
  bool cut = false;       // the record goes on beyond the text kept of it
  // Where the text's first carriage return is, or its length: the fields
  // end there.
  std::size_t fields_end = 0;
};

// The most of one record the check keeps: every field of every card lies
// in its first 80 columns. A longer record is still read to its end, as
// the run reads it, but only its first 64 KiB are looked at and quoted.
constexpr std::size_t record_kept = 65536;

// One record as the field readers see it: a carriage return or the end of
// the text ends every field.
struct CardSource {
  std::string_view text;
  int position = 0;

  int peek() const {
    return position < static_cast<int>(text.size()) ? static_cast<unsigned char>(text[static_cast<std::size_t>(position)])
                                                    : '\n';
  }
  void advance() { ++position; }
  int column() const { return position + 1; }
  // What the walk carries out on its way; the card layouts have no moves,
  // and each fits one record.
  void literal(std::string_view) {}
  void skip(int n) {
    for (; n > 0 && peek() != '\r' && peek() != '\n'; --n) advance();
  }
  void tab(int n) {
    if (n > column()) skip(n - column());
  }
  void record_break() {}
};

struct Field {
  std::string_view name;
  ItemKind kind = ItemKind::integer;
  int first = 1;  // first column
  int width = 0;  // the columns the layout gives it
  int decimals = 0;  // implied, of a real field
  std::string_view raw;  // the columns it took
  std::int32_t integer = 0;
  float real = 0;
  std::optional<RunTimeError> error;

  int last_column() const { return first + width - 1; }
  // Its significant characters: kept, for a field read by the general
  // walk, or columns of `raw`, for one read plain. No field of a card is
  // wider than 16 columns.
  std::string_view text() const {
    return in_raw_ ? std::string_view(raw.data() + first_in_raw_, length_) : std::string_view(significant_.data(), length_);
  }
  void keep_text(std::string_view text) {
    if (text.size() > significant_.size()) runtime::internal_error("a card field of more than 16 columns");
    length_ = text.copy(significant_.data(), text.size());
    in_raw_ = false;
  }
  void text_in_raw(std::size_t at, std::size_t length) {
    first_in_raw_ = at;
    length_ = length;
    in_raw_ = true;
  }
  bool ended_by_comma() const { return !raw.empty() && raw.back() == ','; }

 private:
  std::array<char, 16> significant_{};
  std::size_t length_ = 0;
  std::size_t first_in_raw_ = 0;
  bool in_raw_ = false;
};

// The most fields a card of numbers holds.
constexpr std::size_t most_fields = 3;

// A card's fields, in the order of its layout.
class Fields {
 public:
  void push_back(const Field& f) { fields_[size_++] = f; }
  // The next field, to be filled in place.
  Field& add() { return fields_[size_++]; }
  void clear() { size_ = 0; }
  std::size_t size() const { return size_; }
  const Field& operator[](std::size_t i) const { return fields_[i]; }
  Field& operator[](std::size_t i) { return fields_[i]; }
  const Field* begin() const { return fields_.data(); }
  const Field* end() const { return fields_.data() + size_; }

 private:
  std::array<Field, most_fields> fields_{};
  std::size_t size_ = 0;
};

struct Card {
  Record record;
  Fields fields;
  int rest = 0;  // where the record's unread part begins (0-based)
  // Every field plain in its columns and nothing else on the record (see
  // plain_card): nothing is told of its form.
  bool plain = false;
};

// A card of numbers (every layout but the title card's), one field per
// name, read as a read statement reads it.
Card read_card(const Record& record, const FormatProgram& layout, std::span<const std::string_view> names) {
  if (names.size() > most_fields) runtime::internal_error("a card layout of more fields");
  Card card{record, {}, 0};
  CardSource source{record.text};
  recordio::Walk walk{&layout};
  for (std::string_view name : names) {
    const recordio::FormatItem* item = recordio::next_data_item(walk, source, true);
    if (item == nullptr || (item->kind != ItemKind::integer && item->kind != ItemKind::fixed)) break;
    Field f;
    f.name = name;
    f.kind = item->kind;
    f.width = item->width;
    f.decimals = item->decimals;
    f.first = source.column();
    const recordio::NumericField text = recordio::read_numeric_field(source, item->width);
    f.keep_text(text.view());
    if (item->kind == ItemKind::integer) {
      const auto r = recordio::converted_integer(text.view());
      f.integer = r.value;
      f.error = r.error;
    } else {
      const auto r = recordio::converted_real(text.view(), item->decimals);
      f.real = r.value;
      f.error = r.error;
    }
    f.raw = record.text.substr(static_cast<std::size_t>(f.first - 1),
                               static_cast<std::size_t>(source.position - (f.first - 1)));
    card.fields.push_back(f);
  }
  recordio::next_data_item(walk, source, false);
  card.rest = source.position;
  return card;
}

// Columns 1-72 may hold fields; columns 73-80 hold a punched deck's
// sequence numbers.
constexpr std::size_t sequence_first = 72;
constexpr std::size_t sequence_end = 80;

// A record of 80 blanks, for the walks that find where a layout's fields
// lie.
constexpr std::string_view blank_record =
    "                                                                                ";

// Where a layout's fields lie on a record that gives each its full width:
// the walk over a blank record. Its `plain` tells whether the fields
// follow one another from column 1 within the first 72 columns, so that
// plain_card may read them.
Card layout_columns(const FormatProgram& layout, std::span<const std::string_view> names) {
  Card card = read_card(Record{0, blank_record, false, blank_record.size()}, layout, names);
  int column = 1;
  card.plain = card.fields.size() == names.size() && card.rest <= static_cast<int>(sequence_first);
  for (const Field& f : card.fields) {
    card.plain = card.plain && f.first == column && static_cast<int>(f.raw.size()) == f.width;
    column += f.width;
  }
  card.plain = card.plain && card.rest == column - 1;
  return card;
}

// Whether the title layout is twenty words of four columns, one after
// another from column 1: its walk over a blank record.
bool title_layout_in_columns() {
  CardSource source{blank_record};
  recordio::Walk walk{&cards::Layout<CardKind::title>::program};
  for (int i = 0; i < 20; ++i) {
    const recordio::FormatItem* item = recordio::next_data_item(walk, source, true);
    if (item == nullptr || item->kind != ItemKind::character || item->width != 4 || source.position != 4 * i) {
      return false;
    }
    source.skip(4);
  }
  recordio::next_data_item(walk, source, false);
  return source.position == 80;
}

// A field of w columns, all at hand, that holds blanks, a plain number and
// blanks, scanned as the run's compiled read statements scan it: the
// number's digits, point and sign, or false for any other field.
template <int w>
bool dense_number(const char* at, recordio::input_detail::PlainField& number) {
  if constexpr (w >= 8 && w <= 16) {
    if (recordio::compiled_input::scan_field_word<w>(at, number)) return true;
    number = {};
  }
  return recordio::compiled_input::scan_dense_field<w>(at, number);
}

template <std::size_t... w>
bool dense_number(const char* at, int width, recordio::input_detail::PlainField& number, std::index_sequence<w...>) {
  bool dense = false;
  static_cast<void>(((width == static_cast<int>(w) + 1 && (dense = dense_number<static_cast<int>(w) + 1>(at, number), true)) || ...));
  return dense;
}

// The same for a width of up to 16 columns known as the card is read; a
// wider field is not taken so.
bool dense_number(const char* at, int width, recordio::input_detail::PlainField& number) {
  return dense_number(at, width, number, std::make_index_sequence<16>());
}

// How many blanks the text begins with: eight at a time where it holds
// eight.
std::size_t leading_blanks(std::string_view text) {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    if (text.size() >= 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data(), 8);
      const std::uint64_t others = word ^ 0x2020202020202020u;
      if (others != 0) return static_cast<std::size_t>(std::countr_zero(others)) / 8;
      i = 8;
    }
  }
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

bool is_number_end(int c) { return (c >= '0' && c <= '9') || c == '.'; }

// The card straight from its columns, where that reads what read_card
// reads and the card's form tells nothing: each field, up to a carriage
// return or the record's end, holds blanks, a number that the record
// layer's plain field readers take (a sign, digits and at most one
// point), and blanks; no field's number goes on into the next column; and
// nothing but blanks follows the last field. Such a card has no comma, no
// tab, no number cut by a field's end, no blank inside a number and
// nothing outside its fields, and no sequence number in columns 73-80.
// False, with nothing read, for every other card.
bool plain_card(const Record& record, const Card& layout, Card& card) {
  if (!layout.plain || record.cut) return false;
  const std::string_view text = record.text.substr(0, record.fields_end);
  const auto end = static_cast<std::size_t>(layout.rest);
  for (std::size_t i = end; i < text.size(); ++i) {
    if (text[i] != ' ') return false;
  }
  // The field readers' view: the columns, and a line feed where the
  // record ends before the last field does.
  char short_record[sequence_first + 1];
  const char* columns = text.data();
  if (text.size() < end) {
    text.copy(short_record, text.size());
    short_record[text.size()] = '\n';
    columns = short_record;
  }
  card.record = record;
  card.fields.clear();
  card.plain = true;
  std::size_t at = 0;
  for (const Field& place : layout.fields) {
    Field& f = card.fields.add();
    f.name = place.name;
    f.kind = place.kind;
    f.width = place.width;
    f.decimals = place.decimals;
    f.integer = 0;
    f.real = 0;
    f.error.reset();
    f.first = static_cast<int>(at) + 1;
    const auto width = static_cast<std::size_t>(f.width);
    std::size_t taken = 0;
    std::size_t first = 0;
    std::size_t end_of_number = 0;
    recordio::input_detail::PlainField number;
    if (at + width <= text.size() && dense_number(text.data() + at, f.width, number)) {
      // Blanks, a number and blanks in all the field's columns, as the
      // run's read statements take them.
      const bool converted = place.kind == ItemKind::integer
                                 ? recordio::input_detail::plain_integer(number, f.integer)
                                 : recordio::input_detail::plain_real(number, f.decimals, f.real);
      if (!converted) return false;
      taken = width;
      first = leading_blanks(std::string_view(text.data() + at, width));
      end_of_number = width;
      while (end_of_number > first && text[at + end_of_number - 1] == ' ') --end_of_number;
    } else {
      int columns_taken = 0;
      const bool read = place.kind == ItemKind::integer
                            ? recordio::read_plain_integer(columns + at, f.width, f.integer, columns_taken)
                            : recordio::read_plain_real(columns + at, f.width, f.decimals, f.real, columns_taken);
      if (!read) return false;
      taken = static_cast<std::size_t>(columns_taken);
      // Blanks, the number, blanks: a tab anywhere, or a blank inside the
      // number, is told of. The reader took nothing but digits, signs,
      // points, blanks and tabs, and only the last two lie at or below a
      // blank.
      const std::string_view raw(text.data() + at, taken);
      first = leading_blanks(raw);
      end_of_number = first;
      while (end_of_number < raw.size() && raw[end_of_number] > ' ') ++end_of_number;
      for (std::size_t i = end_of_number; i < raw.size(); ++i) {
        if (raw[i] != ' ') return false;
      }
    }
    const std::string_view raw(text.data() + at, taken);
    f.raw = raw;
    // Leading zeros are dropped, as the field reader drops them.
    while (first < end_of_number && raw[first] == '0') ++first;
    f.text_in_raw(first, end_of_number - first);
    at += taken;
    if (taken == width && is_number_end(static_cast<unsigned char>(raw.back())) && at < text.size() &&
        is_number_end(static_cast<unsigned char>(text[at]))) {
      return false;
    }
  }
  card.rest = static_cast<int>(at);
  return true;
}

// --- texts

std::string number_text(float v) {
  char buffer[32];
  const auto r = compat::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

std::string number_text(std::int32_t v) { return std::to_string(v); }

// The value with two decimals, as "%.2f" gives it. A value within
// 2^-10/100 of a whole number m of hundredths, 0 <= m <= 10000, lies far
// inside the 0.005 either side of m/100 that "%.2f" rounds to m's digits,
// so these are written from m: a level's threshold, m/100 stored as the
// nearest single, lies within 100·2^-24 of it. Any other value is left to
// snprintf.
std::string hundredths_text(float v) {
  const double hundredths = static_cast<double>(v) * 100;
  if (!std::signbit(v) && hundredths <= 10000) {
    const auto m = static_cast<std::int32_t>(hundredths + 0.5);
    if (std::fabs(hundredths - m) < 0x1p-10) {
      const std::int32_t cents = m % 100;
      return std::to_string(m / 100) + (cents < 10 ? ".0" : ".") + std::to_string(cents);
    }
  }
  char text[48];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
  return text;
}

std::string years_text(std::int32_t v) { return std::to_string(v) + (v == 1 ? " year" : " years"); }

// A field's columns as the user typed them, blanks around them dropped,
// control and non-ASCII bytes shown as escapes.
std::string quoted(std::string_view raw) {
  std::size_t first = 0;
  std::size_t end = raw.size();
  while (first < end && (raw[first] == ' ')) ++first;
  while (end > first && (raw[end - 1] == ' ')) --end;
  std::string out = "\"";
  for (std::size_t i = first; i < end; ++i) {
    const auto c = static_cast<unsigned char>(raw[i]);
    if (c == '\t') {
      out += "\\t";
    } else if (c < 32 || c > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string columns_text(const Field& f) {
  return f.name.empty() ? "" : std::string(f.name) + " (columns " + std::to_string(f.first) + "-" +
                                   std::to_string(f.last_column()) + ")";
}

std::string value_text(const Field& f) {
  return f.kind == ItemKind::integer ? number_text(f.integer) : number_text(f.real);
}

std::string read_as(const Field& f) {
  return std::string(f.name) + " read as " + value_text(f) + " from " + quoted(f.raw);
}

std::string run_error_text(RunTimeError e) {
  return "F" + std::to_string(static_cast<int>(e)) + " " + std::string(runtime::message_text(e, runtime::StatementContext::read));
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_blank(int c) { return c == ' ' || c == '\t'; }

int first_nonblank_column(const Field& f) {
  for (std::size_t i = 0; i < f.raw.size(); ++i) {
    if (!is_blank(static_cast<unsigned char>(f.raw[i]))) return f.first + static_cast<int>(i);
  }
  return f.first;
}

// --- findings about a card's form

struct Story {
  int column = 0;
  std::string text;
  explicit operator bool() const { return column != 0; }
};

Story byte_order_mark(const Card& card) {
  if (card.record.line == 1 && card.record.text.starts_with("\xEF\xBB\xBF")) {
    return {1,
            "the file begins with a byte-order mark (the bytes EF BB BF that some editors write "
            "before the text): the option card reads them as characters; save the deck as plain "
            "text without it"};
  }
  return {};
}

// Whether the eight bytes are all printable ASCII (32 to 126): none has
// its high bit, none lies below 32, none is 127.
bool printable_word(const char* at) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highs = 0x8080808080808080u;
  std::uint64_t w;
  std::memcpy(&w, at, 8);
  const auto below = [&](std::uint64_t v, std::uint64_t n) { return ((v - ones * n) & ~v & highs) != 0; };
  return (w & highs) == 0 && !below(w, 32) && !below(w ^ (ones * 127), 1);
}

Story non_ascii(const Card& card, std::size_t end) {
  const std::string_view text = card.record.text.substr(0, end);
  // Printable text is passed over eight bytes at a time.
  std::size_t start = 0;
  while (start + 8 <= text.size() && printable_word(text.data() + start)) start += 8;
  for (std::size_t i = start; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c > 126 || (c < 32 && c != '\t' && c != '\r')) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", c);
      return {static_cast<int>(i) + 1,
              std::string("the byte ") + hex +
                  (c > 126 ? " is not a plain ASCII character (a typographic quote, dash or accented "
                             "letter from a word processor?)"
                           : " is a control character, not text")};
    }
  }
  return {};
}

// The number in columns 73-80 of a record, as the sequence field of a
// punched deck holds it: digits, with blanks or zeros before them and
// blanks after, and nothing but blanks beyond column 80.
std::optional<std::int64_t> sequence_number(std::string_view text) {
  if (text.size() <= sequence_first) return std::nullopt;
  text = text.substr(0, text.find('\r'));
  if (text.size() <= sequence_first || text.find_first_not_of(' ', sequence_end) != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view field = text.substr(sequence_first, sequence_end - sequence_first);
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const std::string_view digits = field.substr(first, field.find_last_not_of(' ') - first + 1);
  if (!std::all_of(digits.begin(), digits.end(), [](char ch) { return is_digit(static_cast<unsigned char>(ch)); })) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

// "A, B and C".
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// A comma ends a numeric field at once, and the next field begins right
// after it. Between the digits of one real number where a point was
// meant (3,5), it cuts the number; between whole numbers (6,3 or
// 50.0,0.0) it separates fields, and the run reads each number of the
// list into a field of its own: what it reads is told.
Story commas(const Card& card, std::size_t end_of_text) {
  const std::string_view text = card.record.text;
  std::vector<std::string> columns;
  int first_comma = 0;
  for (const Field& f : card.fields) {
    if (!f.ended_by_comma()) continue;
    const int column = f.first + static_cast<int>(f.raw.size()) - 1;
    if (first_comma == 0) first_comma = column;
    columns.push_back(std::to_string(column));
    // Digits on both sides, and no point in the number before it or in
    // the one after it.
    const std::string_view after = text.substr(static_cast<std::size_t>(column));
    const std::string_view next = after.substr(0, after.find_first_of(" ,\t\r"));
    const bool decimal = f.kind == ItemKind::fixed && column >= 2 &&
                         is_digit(static_cast<unsigned char>(text[static_cast<std::size_t>(column - 2)])) &&
                         !next.empty() && is_digit(static_cast<unsigned char>(next.front())) &&
                         f.text().find('.') == std::string::npos && next.find('.') == std::string_view::npos;
    if (decimal) {
      return {column, "a comma in column " + std::to_string(column) + " ends " + std::string(f.name) +
                          "'s field early and the next field begins after it: " + read_as(f) +
                          "; decimals are written with a point (50.0, not 50,0)"};
    }
  }
  if (first_comma == 0) return {};
  std::vector<std::string> reads;
  std::vector<std::string> places;
  int layout_column = 1;
  for (const Field& f : card.fields) {
    const bool implied = !f.error && f.kind == ItemKind::fixed && f.decimals > 0 && f.real != 0 &&
                         f.text().find('.') == std::string::npos;
    if (f.error) {
      reads.push_back(std::string(f.name) + " from " + quoted(f.raw));
    } else {
      reads.push_back(std::string(f.name) + " as " + value_text(f) +
                      (implied ? " (" + quoted(f.raw.substr(0, f.raw.find(','))) + " without a decimal point has " +
                                     std::to_string(f.decimals) + " implied decimals)"
                               : ""));
    }
    places.push_back(std::string(f.name) + " in " + std::to_string(layout_column) + "-" +
                     std::to_string(layout_column + f.width - 1));
    layout_column += f.width;
  }
  std::string unread;
  const std::string_view rest = text.substr(0, end_of_text).substr(std::min(text.size(), static_cast<std::size_t>(card.rest)));
  const std::string_view kept = rest.substr(0, rest.find('\r'));
  if (const std::size_t at = kept.find_first_not_of(' '); at != std::string_view::npos) {
    unread = ", and " + quoted(kept.substr(at)) + " after the last field is not read";
  }
  return {first_comma, std::string(columns.size() == 1 ? "the comma in column " : "the commas in columns ") +
                           listed(columns) + " separate" + (columns.size() == 1 ? "s" : "") +
                           " whole fields, as in a list: a comma ends a field early and the next field begins after it, so the "
                           "run reads " + listed(reads) + unread + "; fields are placed by column (" + listed(places) +
                           "), and a card punched so reads the same without commas"};
}

// Commas, tabs, numbers cut by a field's end, blanks inside a number and
// characters outside every field: the first of these on a card of
// numbers, with what was read because of it. Characters from
// `end_of_text` (a 0-based column) on are not looked at: a sequence field
// lies there.
Story form_of_numbers(const Card& card, std::string_view card_name,
                      std::size_t end_of_text = std::string_view::npos) {
  if (Story comma = commas(card, end_of_text)) return comma;
  for (const Field& f : card.fields) {
    const std::size_t tab = f.raw.find('\t');
    if (tab != std::string_view::npos) {
      return {f.first + static_cast<int>(tab),
              "a tab counts as one column, not as a move to the next tab stop, and is skipped "
              "inside a field: " + read_as(f) + "; place the fields by column with blanks"};
    }
  }
  for (std::size_t i = 0; i < card.fields.size(); ++i) {
    const Field& f = card.fields[i];
    if (static_cast<int>(f.raw.size()) != f.width) continue;
    const auto last = static_cast<unsigned char>(f.raw.back());
    const int next = CardSource{card.record.text, f.first - 1 + f.width}.peek();
    if ((is_digit(last) || last == '.') && (is_digit(next) || next == '.')) {
      const int column = f.last_column() + 1;
      const std::string where = i + 1 < card.fields.size() ? ", in the next field (" + read_as(card.fields[i + 1]) + ")"
                                                           : ", beyond the card's last field";
      return {column, columns_text(f) + " read as " + value_text(f) + " from " + quoted(f.raw) +
                          ": the number goes on in column " + std::to_string(column) + where +
                          "; is the card shifted to the right?"};
    }
  }
  for (const Field& f : card.fields) {
    std::size_t first = f.raw.find_first_not_of(' ');
    std::size_t last = f.raw.find_last_not_of(' ');
    if (first != std::string_view::npos && f.raw.substr(first, last - first + 1).find(' ') != std::string_view::npos) {
      return {f.first + static_cast<int>(first),
              read_as(f) + ": blanks inside a field are ignored, so each number must stand in its own columns (" +
                  std::string(f.name) + " in " + std::to_string(f.first) + "-" + std::to_string(f.last_column()) + ")"};
    }
  }
  const std::string_view text = card.record.text.substr(0, end_of_text);
  for (std::size_t i = static_cast<std::size_t>(card.rest); i < text.size() && text[i] != '\r'; ++i) {
    if (text[i] != ' ') {
      const int column = static_cast<int>(i) + 1;
      std::size_t end = text.find('\r', i);
      if (end == std::string_view::npos) end = text.size();
      return {column, "characters from column " + std::to_string(column) + " on " +
                          quoted(text.substr(i, end - i)) + " lie outside every field of " +
                          std::string(card_name) + " and are not read; is the card shifted to the right?"};
    }
  }
  return {};
}

// --- the run's computations, their faults caught

// "M6104 overflow", "M6202 ** : SING error": the report's number and the
// text of its second line.
std::string math_text(const runtime::Ending& fault) {
  if (fault.kind == runtime::Ending::Kind::floating_point) {
    const auto exception = static_cast<runtime::FloatingPointException>(fault.code);
    return runtime::floating_point_body(exception).substr(0, 5) + " " +
           std::string(runtime::floating_point_text(exception));
  }
  const auto kind = static_cast<runtime::MathErrorKind>(fault.code);
  return runtime::math_function_body(kind).substr(0, 5) + " " + runtime::math_function_text(kind);
}

// The computations' faults are the arithmetic's; anything else is not the
// deck's to report.
bool is_arithmetic(const runtime::Ending& ending) {
  return ending.kind == runtime::Ending::Kind::floating_point || ending.kind == runtime::Ending::Kind::math_function;
}

// The economic computation without a report.
class NoReport final : public EconomicSteps {
 public:
  void stored(const CaseData&, Stored, std::int32_t) override {}
};

// --- the check

// The deck's bytes on their way to its unit, from memory or from a
// reader: whether the unit met the end of the data before the data ended.
class WatchedDeck final : public recordio::DeckReader {
 public:
  explicit WatchedDeck(std::string_view bytes) : bytes_(bytes) {}
  explicit WatchedDeck(recordio::DeckReader& reader) : reader_(&reader) {}

  platform::ReadResult read(char* buffer, std::size_t size) override {
    platform::ReadResult r;
    if (reader_ != nullptr) {
      r = reader_->read(buffer, size);
    } else {
      r.count = bytes_.copy(buffer, size);
      bytes_.remove_prefix(r.count);
      r.end_of_file = bytes_.empty();
    }
    at_end_ = r.end_of_file;
    return r;
  }
  // A block of NUL and Ctrl-Z bytes ended the data: the rest is unread.
  bool stopped_early() const { return !at_end_; }

 private:
  std::string_view bytes_;
  recordio::DeckReader* reader_ = nullptr;
  bool at_end_ = false;
};

// The check's walk cannot follow the deck beyond here; what stopped it has
// been told.
struct DeckLost {};

// The deck check as the walk's reader of cards (card_walk.h): each record
// read with its columns, each card's findings told, the faults of the
// limits and the computations caught where they are raised and told at
// their place, and the levels judged from what the damage computation
// stored.
class Checker {
 public:
  Checker(recordio::UnitTable& units, const WatchedDeck& deck, const FindingSink& found, const CaseSink& cases,
          CheckRoute route)
      : units_(units), deck_(deck), found_(found), cases_(cases), route_(route) {
    lay_out<CardKind::option>();
    lay_out<CardKind::count>();
    lay_out<CardKind::point>();
    lay_out<CardKind::level>();
    lay_out<CardKind::economic>();
    for (int j = 1; j <= max_points; ++j) point_names_[static_cast<std::size_t>(j)] = "point card " + std::to_string(j);
    for (int k = 1; k <= max_levels; ++k) level_names_[static_cast<std::size_t>(k)] = "level card " + std::to_string(k);
  }

  void run();

  // The reader of cards.
  template <CardKind card, class... Places>
  void read(int index, Places&&... places);
  void stored(Stored item, int index);
  template <class Step>
  bool attempt(WalkStep step, const WalkProgress& at, Step&& do_step);
  EconomicSteps& economic_steps() { return no_report_; }

 private:
  // Findings wait until nothing read later can come before them.
  // Where each card's fields lie, for plain_card.
  template <CardKind card>
  void lay_out() {
    using Layout = cards::Layout<card>;
    static_assert(Layout::fields.size() <= most_fields);
    columns_[static_cast<std::size_t>(card)] = layout_columns(Layout::program, Layout::fields);
  }

  struct Pending {
    Finding finding;
    bool line_end = false;  // about the record's line end: first among its column's
    bool sequence_note = false;
  };

  void add(int line, int column, Severity severity, std::string message, bool line_end = false) {
    pending_.push_back({{line, column, severity, std::move(message)}, line_end});
  }
  void hand_out_before(int line);
  const Record* next_record(bool title = false);
  int last_line() const { return lines_ == 0 ? 1 : lines_; }
  std::string data_stop() const {
    return deck_.stopped_early() ? "; the data end there for the run: the next block it reads (1024 bytes) holds "
                                   "only NUL and Ctrl-Z bytes, and nothing after it is read"
                                 : "";
  }

  void line_end(const Record& r);
  void sequence_field(const Record& r, bool title);
  void sequence_not_rising();
  // The form of a card of numbers, its sequence field apart.
  Story form(const Card& card, std::string_view card_name);
  // Where what the card says ends: before its sequence number, if it has one.
  std::size_t end_of_text(const Card& card) const {
    return numbered_ && numbered_->line == card.record.line ? sequence_first : std::string_view::npos;
  }
  void lines_end_in_cr(int line, int column);
  void carriage_return_inside(int line, int column);
  // False when the card holds a field that does not convert (reported).
  bool fields_convert(const Card& card, std::string_view card_name, bool economic = false);

  // Each card's record, with what is told when the deck ends before it.
  const Record& option_record();
  const Record& title_record();
  const Record& count_record();
  const Record& economic_record();
  // Card `index` of the `count` point or level cards that the count card
  // asks for.
  const Record& case_record(int column, int index, std::int32_t count, std::string_view kind);
  void end_of_deck_in_case(int line, int column, const std::string& missing);
  // What each card says, once its fields are stored.
  void option_card(const Card& card);
  void count_card(const Card& card);
  void point_card(const Card& card, int j);
  void point_meaning(const Card& card, int j);
  void level_card(const Card& card, int k);
  void economic_card(const Card& card);
  // What a title says, once it is known not to be the END card.
  void title();
  // The case handed to cases_, once its levels and (with PVOPT set) its
  // economic card are read, or the deck ends where that card should be.
  void case_read(bool economic_card);
  void after_end_card();
  // The faults of the walk's steps, told at their place; false where the
  // walk goes on without the step.
  bool step_failed(WalkStep step, const WalkProgress& at, const runtime::Ending& fault);
  void damage_failed(const DamageStep& at, const runtime::Ending& fault);
  void economics_failed(const EconomicProgress& at, const runtime::Ending& fault);
  // What the cards say once the run is known to go on past the step.
  void step_passed(WalkStep step);
  // Levels 1 to `last`, whose thresholds are stored.
  void levels_judged(int last);
  void shared_intervals();

  recordio::UnitTable& units_;
  const WatchedDeck& deck_;
  const FindingSink& found_;
  const CaseSink& cases_;
  int cases_read_ = 0;
  std::vector<std::int32_t> case_years_;  // YEARS of the case's levels as read
  const CheckRoute route_;
  std::vector<Pending> pending_;
  // The record read last, and how many have been read.
  std::string text_;
  Record record_;
  int lines_ = 0;
  bool deck_ended_ = false;
  // A carriage return inside the first record, while it is not yet known
  // whether the whole deck is that one record.
  int first_record_cr_ = 0;
  bool lines_end_in_cr_ = false;
  // The sequence number in columns 73-80 of the record read last, if it
  // has one, and whether it rose from the record's before it; the warning
  // that record gets when the next one does not rise from it either.
  struct Numbered {
    int line = 0;
    std::int64_t value = 0;
    bool title = false;
  };
  std::optional<Numbered> numbered_;
  bool numbered_rose_ = false;
  std::optional<Finding> not_rising_;
  bool sequence_noted_ = false;
  bool titles_noted_ = false;
  // Each card kind's columns (layout_columns), and the names of the point
  // and level cards.
  std::array<Card, 6> columns_{};
  const bool title_in_columns_ = title_layout_in_columns();
  // The card read last.
  Card card_;
  std::array<std::string, max_points + 1> point_names_{};
  std::array<std::string, max_levels + 1> level_names_{};
  // The case data as the walk stores them, the check's computations on them.
  CaseData c_;
  NoReport no_report_;
  // The case being read.
  int title_line_ = 0;
  int end_lookalike_line_ = 0;
  int count_line_ = 0;
  std::array<int, 2> count_columns_{};  // first columns of NPT and NLEV
  Story count_form_;
  std::array<int, max_points + 1> point_line_{};
  std::array<bool, max_points + 1> point_plain_{};  // read without a finding
  std::array<std::pair<int, int>, max_levels + 1> level_at_{};  // line and column of YEARS
  std::array<bool, max_levels + 1> level_judged_{};  // its card told nothing, and YEARS is not 0
  bool order_told_ = false;
  bool damage_told_ = false;
  // A level card of the case does not convert: the run stops there, and
  // the check, lacking a return period, computes no damage. A point card
  // that does not convert leaves its value unknown: the damage is computed
  // on, for the faults that do not hang on it, but no level is judged.
  bool case_cut_ = false;
  bool curve_unread_ = false;
  // The economic card, until its computation is done.
  std::optional<Card> economic_;
};

// What the note on sequence numbers adds when title cards carry them.
constexpr const char* titles_text = "; on a title card they are part of the title, and the report shows them there";

// In the order of their lines and columns; at one place, what the line
// ends tell comes first, and otherwise the order they were found in.
void Checker::hand_out_before(int line) {
  // A card whose digits in columns 73-80 are not yet known to be a
  // sequence number waits for the next card, and so does all after it.
  if (not_rising_) line = std::min(line, not_rising_->line);
  const auto before = [](const Pending& a, const Pending& b) {
    if (a.finding.line != b.finding.line) return a.finding.line < b.finding.line;
    if (a.finding.column != b.finding.column) return a.finding.column < b.finding.column;
    return a.line_end && !b.line_end;
  };
  // Mostly found in their order already.
  if (!std::is_sorted(pending_.begin(), pending_.end(), before)) {
    std::stable_sort(pending_.begin(), pending_.end(), before);
  }
  std::size_t done = 0;
  while (done < pending_.size() && pending_[done].finding.line < line) found_(pending_[done++].finding);
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
}

// The next record as the run's read statement would take it from the
// deck's unit; nullptr at the end of the data (the run's F6501 there).
const Record* Checker::next_record(bool title) {
  if (deck_ended_) return nullptr;
  std::size_t length = 0;
  try {
    length = recordio::read_record(units_, input_unit, text_, record_kept);
  } catch (const runtime::Ending&) {
    deck_ended_ = true;
    if (first_record_cr_ != 0) lines_end_in_cr(1, first_record_cr_);
    sequence_not_rising();
    return nullptr;
  }
  const std::string_view text = text_;
  record_ = {++lines_, text, length > text.size(), std::min(text.find('\r'), text.size())};
  line_end(record_);
  sequence_field(record_, title);
  return &record_;
}

// A card's number in columns 73-80 is a sequence number when it rises
// from the card before or to the card after, strictly: old decks number
// every card so, often the title cards and the END card too. A title card
// without one is passed over (its columns 73-80 are the title's); any
// other card without one breaks the sequence. Digits that rise from
// neither neighbour are a value in the wrong columns.
void Checker::sequence_field(const Record& r, bool title) {
  const std::optional<std::int64_t> value = sequence_number(r.text);
  if (title && !value) return;
  const bool rises = value && numbered_ && numbered_->value < *value;
  if (rises) {
    not_rising_.reset();
    const bool titles = title || numbered_->title;
    if (!sequence_noted_) {
      sequence_noted_ = true;
      titles_noted_ = titles;
      add(numbered_->line, static_cast<int>(sequence_first) + 1, Severity::note,
          "columns 73-80 hold sequence numbers; a run ignores them on numeric cards" +
              std::string(titles ? titles_text : ""));
      pending_.back().sequence_note = true;
    } else if (titles && !titles_noted_) {
      titles_noted_ = true;
      for (Pending& p : pending_) {
        if (p.sequence_note) p.finding.message += titles_text;
      }
    }
  } else {
    sequence_not_rising();
  }
  numbered_.reset();
  if (value) numbered_ = Numbered{r.line, *value, title};
  numbered_rose_ = rises;
}

void Checker::sequence_not_rising() {
  if (not_rising_) pending_.push_back({*not_rising_, false, false});
  not_rising_.reset();
}

Story Checker::form(const Card& card, std::string_view card_name) {
  if (card.plain) return {};
  const std::size_t end = end_of_text(card);
  const Story story = form_of_numbers(card, card_name, end);
  if (end != std::string_view::npos && !story && !numbered_rose_) {
    // Today's warning for the digits, should the next card not rise from them.
    const Story digits = form_of_numbers(card, card_name);
    not_rising_ = Finding{card.record.line, digits.column, Severity::warning, digits.text};
  }
  return story;
}

// Carriage returns with text after them; those at the end of the line
// (CR LF, or CR CR LF) end it as usual.
void Checker::line_end(const Record& r) {
  if (lines_end_in_cr_) return;
  if (first_record_cr_ != 0) {
    carriage_return_inside(1, first_record_cr_);
    first_record_cr_ = 0;
  }
  if (r.fields_end == r.text.size()) return;
  std::string_view text = r.text;
  while (!r.cut && !text.empty() && text.back() == '\r') text.remove_suffix(1);
  const std::size_t cr = text.find('\r');
  if (cr == std::string_view::npos) return;
  const int column = static_cast<int>(cr) + 1;
  if (text.find('\r', cr + 1) != std::string_view::npos) {
    lines_end_in_cr(r.line, column);
  } else if (r.line == 1) {
    first_record_cr_ = column;  // the whole deck, if no record follows
  } else {
    carriage_return_inside(r.line, column);
  }
}

void Checker::lines_end_in_cr(int line, int column) {
  lines_end_in_cr_ = true;
  first_record_cr_ = 0;
  add(line, column, Severity::error,
      "the lines of this file end in a carriage return alone (as some old editors write "
      "them), which does not end a card: the whole file reads as one card, and the run stops "
      "with F6501 end of file; save the deck with ordinary line ends",
      true);
}

void Checker::carriage_return_inside(int line, int column) {
  add(line, column, Severity::warning,
      "a carriage return in column " + std::to_string(column) +
          " ends the card's fields there: the rest of the line is not read",
      true);
}

bool Checker::fields_convert(const Card& card, std::string_view card_name, bool economic) {
  if (card.plain) return true;
  for (const Field& f : card.fields) {
    if (!f.error) continue;
    if (Story bom = byte_order_mark(card)) {
      add(card.record.line, bom.column, Severity::error,
          bom.text + " (the run stops with " + run_error_text(*f.error) + ")");
      return false;
    }
    std::string message = columns_text(f) + " of " + std::string(card_name) + ": " + quoted(f.raw) +
                          " is not " + (f.kind == ItemKind::integer ? "a whole number" : "a number") +
                          " (the run stops with " + run_error_text(*f.error) + ")";
    int column = first_nonblank_column(f);
    const bool letters = std::any_of(f.text().begin(), f.text().end(), [](char ch) {
      return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    });
    if (Story odd = non_ascii(card, static_cast<std::size_t>(f.first - 1) + f.raw.size())) {
      message += "; " + odd.text;
      column = odd.column;
    } else if (Story form = form_of_numbers(card, card_name, end_of_text(card)); form && form.column <= f.last_column()) {
      message += "; " + form.text;
      column = form.column;
    } else if (economic && letters) {
      message += "; is the economic card missing? With PVOPT set on the option card, every case "
                 "needs one after its level cards";
    } else if (card.record.line == 1 && letters) {
      message += "; is the option card missing? The deck's first card holds PVOPT in columns 1-5 "
                 "(0 for no economic section)";
    } else if (f.kind == ItemKind::integer && f.text().find('.') != std::string::npos) {
      message += ": counts, return periods, the life and the option are written without a decimal point";
    }
    add(card.record.line, column, Severity::error, std::move(message));
    return false;
  }
  return true;
}

// --- the cards' records

const Record& Checker::option_record() {
  const Record* r = next_record();
  if (r == nullptr) {
    if (!lines_end_in_cr_) {
      add(1, 1, Severity::error,
          "the deck is empty: the run stops with F6501 end of file at the option card" + data_stop());
    }
    throw DeckLost{};
  }
  return *r;
}

const Record& Checker::title_record() {
  const Record* title = next_record(true);
  if (title == nullptr) {
    if (!lines_end_in_cr_) {
      add(last_line(), 1, Severity::error,
          "the deck has no END card: after the last case the run stops with F6501 end of file" +
              (deck_.stopped_early() ? data_stop() : "; end the deck with a card holding END in columns 1-3"));
    }
    throw DeckLost{};
  }
  hand_out_before(title->line);
  return *title;
}

const Record& Checker::count_record() {
  const Record* count = next_record();
  if (count == nullptr) {
    end_of_deck_in_case(title_line_, 1, "after its title card: the count card is missing");
    throw DeckLost{};
  }
  return *count;
}

const Record& Checker::case_record(int column, int index, std::int32_t count, std::string_view kind) {
  const Record* r = next_record();
  if (r == nullptr) {
    end_of_deck_in_case(count_line_, column,
                        "after " + std::to_string(index - 1) + " of its " + number_text(count) + " " +
                            std::string(kind) + " cards");
    throw DeckLost{};
  }
  return *r;
}

const Record& Checker::economic_record() {
  const Record* r = next_record();
  if (r == nullptr) {
    if (!lines_end_in_cr_) {
      add(last_line(), 1, Severity::error,
          "the deck ends where the economic card of the case on line " + std::to_string(title_line_) +
              " should be (PVOPT is set on the option card): the run stops with F6501 end of file" + data_stop());
    }
    case_read(false);
    throw DeckLost{};
  }
  return *r;
}

void Checker::end_of_deck_in_case(int line, int column, const std::string& missing) {
  if (lines_end_in_cr_) return;
  if (end_lookalike_line_ != 0) {
    add(end_lookalike_line_, 1, Severity::error,
        "this card is not read as the END card (that takes END in capitals in columns 1-3 and a "
        "blank or nothing after it), so it starts a case, and the deck ends inside that case: the "
        "run stops with F6501 end of file" + data_stop());
    return;
  }
  add(line, column, Severity::error,
      "the deck ends in the middle of a case, " + missing + ": the run stops with F6501 end of file" + data_stop());
}

// --- the reader of cards

void store(const Field& f, std::int32_t& place) { place = f.integer; }
void store(const Field& f, float& place) { place = f.real; }

// The title card's words, read with its layout as the run reads them.
// Where the layout's words follow one another from column 1
// (`in_columns`), the words are the record's first 80 columns, up to a
// carriage return or the record's end and blanks after, as the character
// field reader takes them.
void read_words(const Record& record, std::span<recordio::Word, 20> words, bool in_columns) {
  static constexpr std::size_t title_columns = 20 * 4;
  if (in_columns) {
    std::array<char, title_columns> columns;
    columns.fill(' ');
    const std::string_view text = record.text.substr(0, title_columns);
    text.copy(columns.data(), std::min(record.fields_end, text.size()));
    for (std::size_t i = 0; i < words.size(); ++i) std::memcpy(words[i].data(), columns.data() + 4 * i, 4);
    return;
  }
  CardSource source{record.text};
  recordio::Walk walk{&cards::Layout<CardKind::title>::program};
  for (recordio::Word& word : words) {
    const recordio::FormatItem* item = recordio::next_data_item(walk, source, true);
    if (item == nullptr || item->kind != ItemKind::character) runtime::internal_error("a title layout of words");
    recordio::read_character_field(source, item->width, word.data(), static_cast<int>(word.size()));
  }
  recordio::next_data_item(walk, source, false);
}

template <CardKind card, class... Places>
void Checker::read(int index, Places&&... places) {
  if constexpr (card == CardKind::title) {
    read_words(title_record(), places..., route_ != CheckRoute::full && title_in_columns_);
  } else {
    using Layout = cards::Layout<card>;
    static_assert(Layout::fields.size() == sizeof...(Places));
    const Record* r = nullptr;
    if constexpr (card == CardKind::option) r = &option_record();
    if constexpr (card == CardKind::count) r = &count_record();
    if constexpr (card == CardKind::point) r = &case_record(1, index, c_.NPT, "point");
    if constexpr (card == CardKind::level) r = &case_record(6, index, c_.NLEV, "level");
    if constexpr (card == CardKind::economic) r = &economic_record();
    Card& read = card_;
    if (route_ == CheckRoute::full || !plain_card(*r, columns_[static_cast<std::size_t>(card)], read)) {
      read = read_card(*r, Layout::program, Layout::fields);
    }
    if (read.fields.size() != sizeof...(Places)) runtime::internal_error("a card layout of fewer fields");
    std::size_t i = 0;
    (store(read.fields[i++], places), ...);
    if constexpr (card == CardKind::option) option_card(read);
    if constexpr (card == CardKind::count) count_card(read);
    if constexpr (card == CardKind::point) point_card(read, index);
    if constexpr (card == CardKind::level) level_card(read, index);
    if constexpr (card == CardKind::economic) economic_card(read);
  }
}

void Checker::stored(Stored item, int index) {
  switch (item) {
    case Stored::title: title(); break;
    case Stored::level: case_years_.push_back(c_.YEARS(index)); break;
    case Stored::damage:
      // What the levels remove is judged on a curve of points all read.
      if (curve_unread_) break;
      levels_judged(c_.level_count());
      shared_intervals();
      break;
    case Stored::case_end: case_read(c_.PVOPT != 0); break;
    default: break;
  }
}

void Checker::case_read(bool economic_card) {
  if (cases_) cases_({++cases_read_, case_years_, c_.PVOPT != 0, economic_card});
}

template <class Step>
bool Checker::attempt(WalkStep step, const WalkProgress& at, Step&& do_step) {
  if (step == WalkStep::damage) {
    // Every card of the case up to its levels is read.
    if (end_lookalike_line_ != 0) {
      add(end_lookalike_line_, 1, Severity::warning,
          "this card starts a case: only END in capitals in columns 1-3, with a blank or nothing after "
          "it, ends the deck");
    }
    if (case_cut_) {
      // The economic card is still read and computed on, with no level.
      c_.NLEV = 0;
      return false;
    }
  }
  // Where ranges prove that the economic section cannot fault, nothing it
  // stores is looked at: its steps need not be taken.
  if (step == WalkStep::economics && route_ != CheckRoute::full && economics_cannot_fault(c_)) {
    step_passed(step);
    return true;
  }
  try {
    do_step();
  } catch (const runtime::Ending& fault) {
    return step_failed(step, at, fault);
  }
  step_passed(step);
  return true;
}

// --- what each card says

void Checker::option_card(const Card& card) {
  if (!fields_convert(card, "the option card")) throw DeckLost{};
  if (Story form = this->form(card, "the option card")) {
    add(card.record.line, form.column, Severity::warning, form.text);
  }
}

// A title that is not the END card; the record read last is its own.
void Checker::title() {
  const Record* title = &record_;
  case_years_.clear();
  case_cut_ = false;
  curve_unread_ = false;
  title_line_ = title->line;
  end_lookalike_line_ = 0;
  const std::size_t at = title->text.find_first_not_of(' ');
  if (at != std::string_view::npos && title->text.size() - at >= 3) {
    std::string word(title->text.substr(at, 3));
    for (char& ch : word) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    const int after = CardSource{title->text, static_cast<int>(at) + 3}.peek();
    const bool alone = !((after >= 'A' && after <= 'Z') || (after >= 'a' && after <= 'z') || is_digit(after));
    if (word == "END" && alone) end_lookalike_line_ = title->line;
  }
  // A sequence number is no part of what the title says.
  const bool numbered = numbered_ && numbered_->line == title->line;
  const std::string_view title_text = title->text.substr(0, numbered ? sequence_first : 80);
  if (title_text.find_first_not_of(" \t\r") != std::string_view::npos &&
      title_text.find_first_not_of("0123456789.+- \t\r") == std::string_view::npos) {
    add(title->line, static_cast<int>(title_text.find_first_not_of(" \t\r")) + 1, Severity::warning,
        std::string("this card is read as a case's title but holds only numbers: the deck is most likely out "
                    "of step here, with a card too many or too few before it") +
            (c_.PVOPT == 0 ? " (PVOPT is 0 on the option card, so no case reads an economic card)" : ""));
  }
  Card title_card{*title, {}, static_cast<int>(title->text.size())};
  if (Story odd = non_ascii(title_card, std::min<std::size_t>(title->text.size(), 80))) {
    add(title->line, odd.column, Severity::warning, odd.text + "; the title is copied to the report byte for byte");
  } else if (const std::size_t tab = title->text.substr(0, 80).find('\t'); tab != std::string_view::npos) {
    add(title->line, static_cast<int>(tab) + 1, Severity::warning,
        "a tab in the title counts as one column and is copied to the report as it stands");
  }
}

// The cards after the END card: told of at the first that is not blank.
void Checker::after_end_card() {
  for (const Record* r = next_record(); r != nullptr; r = next_record()) {
    hand_out_before(r->line);
    if (r->text.find_first_not_of(" \t\r") != std::string_view::npos) {
      add(r->line, 1, Severity::warning, "this card and any after it follow the END card and are not read");
      break;
    }
  }
}

// What the count card says is told once its counts are known to be within
// the limits; beyond them, it is part of the error.
void Checker::count_card(const Card& card) {
  if (!fields_convert(card, "the count card")) throw DeckLost{};
  count_line_ = card.record.line;
  count_columns_ = {card.fields[0].first, card.fields[1].first};
  count_form_ = this->form(card, "the count card");
  order_told_ = false;
  damage_told_ = false;
}

void Checker::point_card(const Card& card, int j) {
  const int line = card.record.line;
  const std::string& name = point_names_[static_cast<std::size_t>(j)];
  point_line_[static_cast<std::size_t>(j)] = line;
  point_plain_[static_cast<std::size_t>(j)] = false;
  if (!fields_convert(card, name)) {
    curve_unread_ = true;
    return;
  }
  if (Story form = this->form(card, name)) {
    add(line, form.column, Severity::warning, form.text);
    return;
  }
  for (const Field& f : card.fields) {
    if (f.real != 0 && f.text().find('.') == std::string::npos) {
      add(line, first_nonblank_column(f), Severity::warning,
          std::string(f.name) + " " + quoted(f.raw) + " read as " + hundredths_text(f.real) +
              ": a point card field without a decimal point has two implied decimals; write the point");
      return;
    }
  }
  point_plain_[static_cast<std::size_t>(j)] = true;
  point_meaning(card, j);
}
void Checker::point_meaning(const Card& card, int j) {
  const Field& freq = card.fields[0];
  const Field& dmg = card.fields[1];
  const int line = card.record.line;
  const float f = c_.FREQ(j);
  const float d = c_.DMG(j);
  if (f > 100 || f < 0) {
    add(line, first_nonblank_column(freq), Severity::warning,
        "FREQ " + number_text(f) + " lies outside 0 to 100: frequencies are per cent per year");
    return;
  }
  if (d < 0) {
    add(line, first_nonblank_column(dmg), Severity::warning, "DMG " + number_text(d) + " is a negative damage");
    return;
  }
  if (j < 2 || !point_plain_[static_cast<std::size_t>(j - 1)]) return;
  const float before = c_.FREQ(j - 1);
  const std::string previous = " on line " + std::to_string(point_line_[static_cast<std::size_t>(j - 1)]);
  if (!(f < before) && !order_told_) {
    order_told_ = true;
    add(line, first_nonblank_column(freq), Severity::warning,
        "FREQ " + number_text(f) + " does not fall from " + number_text(before) + previous +
            ": points go from the most frequent to the rarest; " +
            (f == before ? "equal frequencies give an interval of no width"
                         : "a rising frequency gives a negative discrete frequency and a negative reduction"));
    return;
  }
  if (f < before && d < c_.DMG(j - 1) && !damage_told_) {
    damage_told_ = true;
    add(line, first_nonblank_column(dmg), Severity::warning,
        "DMG " + number_text(d) + " falls from " + number_text(c_.DMG(j - 1)) + previous +
            " while the frequency falls: a rarer flood should do at least as much damage");
  }
}

// A level card; what the level removes is judged once the damage is
// computed (levels_judged).
void Checker::level_card(const Card& card, int k) {
  const std::string& name = level_names_[static_cast<std::size_t>(k)];
  level_judged_[static_cast<std::size_t>(k)] = false;
  if (!fields_convert(card, name)) {
    case_cut_ = true;
    return;
  }
  const Field& f = card.fields[0];
  level_at_[static_cast<std::size_t>(k)] = {card.record.line, first_nonblank_column(f)};
  if (f.integer == 0) return;  // the damage computation's division fails there
  if (Story form = this->form(card, name)) {
    add(card.record.line, form.column, Severity::warning, form.text);
    return;
  }
  level_judged_[static_cast<std::size_t>(k)] = true;
}

void Checker::economic_card(const Card& card) {
  if (!fields_convert(card, "the economic card", true)) {
    case_read(false);
    throw DeckLost{};
  }
  economic_ = card;
}

// A rate of 1 or more, most likely written in per cent.
Story rate_in_per_cent(const Card& economic) {
  for (const Field* f : {&economic.fields[0], &economic.fields[1]}) {
    if (f->real >= 1) {
      char percent[32];
      std::snprintf(percent, sizeof percent, "%g", static_cast<double>(f->real) * 100);
      return {first_nonblank_column(*f), std::string(f->name) + " " + quoted(f->raw) + " read as a rate of " +
                                             percent + "%: rates are fractions (0.05 for 5%)"};
    }
  }
  return {};
}

// --- the steps' faults, and what passing them lets be told

bool Checker::step_failed(WalkStep step, const WalkProgress& at, const runtime::Ending& fault) {
  const bool limit = fault.kind == runtime::Ending::Kind::run_time_error;
  const auto error = static_cast<RunTimeError>(fault.code);
  switch (step) {
    case WalkStep::count_limits: {
      if (!limit) throw;
      const std::string because = count_form_ ? count_form_.text + "; and " : "";
      if (error == RunTimeError::too_many_points) {
        add(count_line_, count_form_ ? count_form_.column : count_columns_[0], Severity::error,
            because + "NPT is " + number_text(c_.NPT) + ", above the limit of " + std::to_string(max_points) +
                " points (the run stops with " + run_error_text(error) + ")");
      } else if (error == RunTimeError::too_many_levels) {
        add(count_line_, count_form_ ? count_form_.column : count_columns_[1], Severity::error,
            because + "NLEV is " + number_text(c_.NLEV) + ", above the limit of " + std::to_string(max_levels) +
                " levels (the run stops with " + run_error_text(error) + ")");
      } else {
        throw;
      }
      // The cards that follow cannot be counted.
      throw DeckLost{};
    }
    case WalkStep::damage:
      if (!is_arithmetic(fault)) throw;
      damage_failed(at.damage, fault);
      // The thresholds stored before the fault: every level's once the
      // first interval is done, else those of the levels before it.
      if (!curve_unread_) levels_judged(at.damage.interval != 2 ? c_.level_count() : at.damage.level - 1);
      c_.NLEV = 0;
      return false;
    case WalkStep::year_limit: {
      if (!limit || error != RunTimeError::too_many_years) throw;
      const Field& n = economic_->fields[2];
      add(economic_->record.line, first_nonblank_column(n), Severity::error,
          "N is " + number_text(n.integer) + " years, above the limit of " + std::to_string(max_years) +
              " (the run stops with " + run_error_text(error) + ")");
      economic_.reset();
      return false;
    }
    case WalkStep::economics:
      if (!is_arithmetic(fault)) throw;
      economics_failed(at.economics, fault);
      economic_.reset();
      return false;
  }
  throw;
}

void Checker::step_passed(WalkStep step) {
  if (step == WalkStep::count_limits) {
    if (count_form_) {
      add(count_line_, count_form_.column, Severity::warning, count_form_.text);
    } else if (c_.NPT < 2) {
      add(count_line_, count_columns_[0], Severity::warning,
          "NPT is " + number_text(c_.NPT) + ": a curve needs at least two points, so this case has no interval and "
          "every sum and reduction is 0");
    } else if (c_.NLEV < 0) {
      add(count_line_, count_columns_[1], Severity::warning,
          "NLEV is " + number_text(c_.NLEV) + ": no level card is read");
    }
  } else if (step == WalkStep::economics) {
    const Card& card = *economic_;
    const Field& n = card.fields[2];
    if (Story form = this->form(card, "the economic card")) {
      add(card.record.line, form.column, Severity::warning, form.text);
    } else if (Story rate = rate_in_per_cent(card)) {
      add(card.record.line, rate.column, Severity::warning, rate.text);
    } else if (n.integer < 0) {
      add(card.record.line, first_nonblank_column(n), Severity::warning,
          "a life of " + years_text(n.integer) + " gives no year rows, and every total value is 0");
    }
    economic_.reset();
  }
}

// Where the damage computation failed: a return period of 0, or a store
// that overflows (only with values written in exponent form).
void Checker::damage_failed(const DamageStep& at, const runtime::Ending& fault) {
  const std::string stops = "the run stops with " + math_text(fault) + " before this case's report";
  if (at.interval != 0 && at.level != 0 && c_.YEARS(at.level) == 0) {
    const auto [line, column] = level_at_[static_cast<std::size_t>(at.level)];
    add(line, column, Severity::error, "a return period of 0 years has no frequency: " + stops);
  } else if (at.interval != 0) {
    add(point_line_[static_cast<std::size_t>(at.interval)], 1, Severity::error,
        "the damage of the interval ending at this point is too large to be stored: " + stops);
  } else {
    const auto [line, column] = level_at_[static_cast<std::size_t>(at.level)];
    add(line, column, Severity::error, "the reduction of this level is too large to be stored: " + stops);
  }
}

void Checker::economics_failed(const EconomicProgress& at, const runtime::Ending& fault) {
  const Card& card = *economic_;
  const Field& g = card.fields[0];
  const Field& i = card.fields[1];
  const Field& n = card.fields[2];
  std::string where;
  int column = first_nonblank_column(i);
  const std::string year = std::to_string(at.year);
  switch (at.step) {
    case EconomicStep::crf:
      where = "the capital recovery factor I + I/((1+I)**N - 1) cannot be formed";
      if (i.real == 0) {
        where += ": a rate of interest of 0 makes it 0/0";
      } else if (n.integer == 0) {
        where += ": a life of 0 years makes it divide by 0";
        column = first_nonblank_column(n);
      }
      break;
    case EconomicStep::growth:
      where = "the growth factor (1+G)**N of year " + year + " is too large";
      column = first_nonblank_column(g);
      break;
    case EconomicStep::discount: where = "the discount factor (1+I)**N of year " + year + " is too large"; break;
    case EconomicStep::ratio:
      where = "the discount factor of year " + year + " is 0, and the ratio divides by it";
      break;
    case EconomicStep::ratio_sum: where = "the sum of the ratios is too large"; break;
    case EconomicStep::alpha: where = "ALPHA is too large"; break;
    case EconomicStep::total_value:
      where = "the reduction in total value of level " + std::to_string(at.level) + " is too large";
      break;
  }
  std::string message = where + ": the run stops with " + math_text(fault) + " after this case's damage report";
  if (Story rate = rate_in_per_cent(card)) {
    message += "; " + rate.text;
    column = rate.column;
  }
  add(card.record.line, column, Severity::error, std::move(message));
}

// A level whose threshold lies outside the curve, judged from the
// thresholds and the frequencies the damage computation stored: above
// every point, it removes no interval (each is judged by the frequency of
// its rarer end); below every point, it removes them all. A level inside
// the curve is not told of, even where it removes no interval because it
// lies between the first two points. Told at the level's card; levels
// whose card was told of are not judged, nor those of a curve of points
// not all read.
void Checker::levels_judged(int last) {
  for (int k = 1; k <= last; ++k) {
    if (!level_judged_[static_cast<std::size_t>(k)]) continue;
    const auto [line, column] = level_at_[static_cast<std::size_t>(k)];
    const std::int32_t years = c_.YEARS(k);
    if (years < 0) {
      if (removes_every_interval(c_, k)) {
        add(line, column, Severity::warning,
            "a negative return period (" + years_text(years) + ") removes every interval");
      }
      continue;
    }
    if (c_.NPT < 2) continue;
    int most = 1;
    int rarest = 1;
    for (int j = 2; j <= c_.NPT; ++j) {
      if (c_.FREQ(j) > c_.FREQ(most)) most = j;
      if (c_.FREQ(j) < c_.FREQ(rarest)) rarest = j;
    }
    const float threshold = c_.THRESH(k);
    // The text is made only for a level told of.
    const auto told = [&, line = line, column = column](std::string_view where, int j, std::string_view what) {
      std::string text;
      text.reserve(224);
      text += "a return period of ";
      text += years_text(years);
      text += " is the frequency ";
      text += hundredths_text(threshold);
      text += " per cent per year, ";
      text += where;
      text += number_text(c_.FREQ(j));
      text += " on line ";
      text += std::to_string(point_line_[static_cast<std::size_t>(j)]);
      text += what;
      add(line, column, Severity::warning, std::move(text));
    };
    if (!removes_interval(threshold, c_.FREQ(most))) {
      told("above the curve's most frequent point (", most, "): the level removes nothing");
    } else if (threshold < c_.FREQ(rarest)) {
      told("below the curve's rarest point (", rarest,
           "): the level removes every interval, and the curve says nothing of floods that rare");
    }
  }
}

// Levels whose thresholds lie in one interval of the curve give the same
// results: told at the card of the second. Levels of no return period
// have been told of on their cards.
void Checker::shared_intervals() {
  for (const std::vector<int>& group : levels_sharing_intervals(c_, c_.level_count(), c_.NPT)) {
    if (std::any_of(group.begin(), group.end(), [&](int k) { return c_.YEARS(k) <= 0; })) continue;
    const auto [line, column] = level_at_[static_cast<std::size_t>(group[1])];
    add(line, column, Severity::warning, shared_intervals_text(c_, group, c_.NPT, TextForm::clause));
  }
}

void Checker::run() {
  try {
    walk_cards(*this, c_);
    after_end_card();
  } catch (const DeckLost&) {
  }
  // The records no card is read from still have their line ends looked at.
  while (const Record* r = next_record()) hand_out_before(r->line);
  hand_out_before(std::numeric_limits<int>::max());
}

// The deck on unit 1 of a unit table of its own, which reads nothing
// else and writes nowhere.
void check_unit(WatchedDeck& deck, const FindingSink& found, const CaseSink& cases, CheckRoute route) {
  // The run's numeric model, for the computations.
  const runtime::ArithmeticScope arithmetic;
  recordio::MemoryFile file;
  file.label = "deck";
  file.reader = &deck;
  recordio::MemoryOutput no_output;
  recordio::MemoryInput no_console;
  recordio::UnitSources sources;
  sources.memory_units[input_unit] = &file;
  sources.standard_output = &no_output;
  sources.standard_error = &no_output;
  sources.console = &no_console;
  sources.console_is_the_process = false;
  recordio::UnitTable units(sources);
  Checker(units, deck, found, cases, route).run();
}

}  // namespace

void check_deck(recordio::DeckReader& deck, const FindingSink& found, const CaseSink& cases) {
  WatchedDeck watched(deck);
  check_unit(watched, found, cases, CheckRoute::shortcuts);
}

std::vector<Finding> check_deck(std::string_view deck, CheckRoute route) {
  WatchedDeck watched(deck);
  std::vector<Finding> findings;
  check_unit(watched, [&](const Finding& f) { findings.push_back(f); }, nullptr, route);
  return findings;
}

bool affects_status(const Finding& finding) { return finding.severity != Severity::note; }

std::string_view severity_name(Severity severity) {
  switch (severity) {
    case Severity::note: return "note";
    case Severity::warning: return "warning";
    case Severity::error: return "error";
  }
  return "error";
}

void append_finding_line(std::string& out, std::string_view deck_name, const Finding& finding) {
  char number[16];
  out += deck_name;
  out += ':';
  out.append(number, std::to_chars(number, number + sizeof number, finding.line).ptr);
  out += ':';
  out.append(number, std::to_chars(number, number + sizeof number, finding.column).ptr);
  out += ": ";
  out += severity_name(finding.severity);
  out += ": ";
  out += finding.message;
  out += '\n';
}

std::string finding_line(std::string_view deck_name, const Finding& finding) {
  std::string line;
  append_finding_line(line, deck_name, finding);
  return line;
}

}  // namespace floodeval::analysis
