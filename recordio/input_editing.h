// Input field editing: the numeric field reader, the integer and real
// conversions, and the character field reader. The readers take their
// characters from any source with `int peek()` (the next byte of the
// current record, 0..255) and `void advance()`; the unit table supplies
// one over a unit's buffer, tests supply one over a string.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "runtime/runtime_error.h"

namespace floodeval::recordio {

// The widest numeric field any layout may declare; the format program
// parser refuses wider ones.
inline constexpr int max_numeric_field_width = 256;

// The significant characters of one I or F field.
struct NumericField {
  char text[max_numeric_field_width];
  int length = 0;
  std::string_view view() const { return {text, static_cast<std::size_t>(length)}; }
};

namespace input_detail {

// What the numeric field reader does with a character.
enum class CharacterClass : std::uint8_t { kept, absent, zero, record_end, comma };

inline constexpr auto character_classes = [] {
  std::array<CharacterClass, 256> classes{};
  classes[' '] = classes['\t'] = CharacterClass::absent;
  classes['0'] = CharacterClass::zero;
  classes['\r'] = classes['\n'] = CharacterClass::record_end;
  classes[','] = CharacterClass::comma;
  return classes;
}();

enum class Step : std::uint8_t { goes_on, ends_before, ends_after };

// Takes c into the field, or tells where the field ends: before c (the
// record's end, left for the next field) or after it (a comma).
[[gnu::always_inline]] inline Step collect(NumericField& field, char c) {
  switch (character_classes[static_cast<unsigned char>(c)]) {
    case CharacterClass::kept: field.text[field.length++] = c; return Step::goes_on;
    case CharacterClass::zero:
      if (field.length != 0) field.text[field.length++] = c;
      return Step::goes_on;
    case CharacterClass::absent: return Step::goes_on;
    case CharacterClass::record_end: return Step::ends_before;
    case CharacterClass::comma: return Step::ends_after;
  }
  return Step::goes_on;
}

// A plain numeric field: blanks and tabs (absent, as the reader drops
// them), a sign before the first digit or point, digits, at most one
// point; in columns it ends at the w-th or before a carriage return or
// line feed. Anything else (a comma, an exponent, a radix, a second sign
// or point, more than nine significant digits) is not plain, and goes the
// general way, which gives every answer and every error.
struct PlainField {
  std::uint32_t digits = 0;  // all of them as one integer, below 10^9
  int after_point = -1;      // digits after the point; -1: no point
  bool negative = false;
  int taken = 0;             // columns the field takes
};

// `columns`: w columns of a record as they stand, blanks and record end
// included; else the significant text the reader hands on, which has
// neither (a blank there is not plain).
template <bool columns>
[[gnu::always_inline]] inline bool scan_plain_field(const char* at, int w, PlainField& field) {
  bool sign_allowed = true;
  int significant = 0;
  int i = 0;
  // A punched field mostly begins with blanks, which change nothing.
  if constexpr (columns) {
    while (i < w && at[i] == ' ') ++i;
  }
  for (; i < w; ++i) {
    const char c = at[i];
    if (c >= '0' && c <= '9') {
      sign_allowed = false;
      if (field.after_point >= 0) ++field.after_point;
      if (field.digits == 0 && c == '0') continue;
      if (++significant > 9) return false;
      field.digits = field.digits * 10 + static_cast<std::uint32_t>(c - '0');
    } else if (c == '.' && field.after_point < 0) {
      sign_allowed = false;
      field.after_point = 0;
    } else if ((c == '-' || c == '+') && sign_allowed) {
      sign_allowed = false;
      field.negative = c == '-';
    } else if (columns && (c == ' ' || c == '\t')) {
    } else if (columns && (c == '\r' || c == '\n')) {
      break;
    } else {
      return false;
    }
  }
  field.taken = i;
  return true;
}

// Powers of ten that are exact doubles.
inline constexpr double exact_powers_of_ten[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};

// digits / 10^k rounded to single, for digits below 2^24 and k of 0 to 7
// (see plain_real); +0.0 for no digits.
[[gnu::always_inline]] inline float exact_quotient(std::uint32_t digits, int k) {
  return static_cast<float>(static_cast<double>(digits) / exact_powers_of_ten[k]);
}

// The single of a plain field with d implied decimals, where one exact
// division can give it: at most 2^24 - 1 as an integer (so exact in a
// single) and seven decimals. Such a value N / 10^k lies farther than
// 2^-49 of itself from every midpoint between singles (N and q × 10^k
// are integers, q < 2^25 the midpoint's odd significand), so any route
// that comes within 2^-52 of it before the last rounding, the division
// in double here and the rounded products of the general way alike,
// ends on the same single. False outside that range.
[[gnu::always_inline]] inline bool plain_real(const PlainField& field, int d, float& value) {
  if (field.digits == 0) {
    // Only zeros, or no digit: +0.0 whatever the sign.
    value = 0.0f;
    return true;
  }
  const int k = field.after_point >= 0 ? field.after_point : d;
  if (field.digits >= (1u << 24) || k < 0 || k > 7) return false;
  const float r = exact_quotient(field.digits, k);
  value = field.negative ? -r : r;
  return true;
}

// The integer of a plain field with no point; false for one with a point
// or beyond 2^31 - 1 (-2^31 among them), which the general way refuses.
[[gnu::always_inline]] inline bool plain_integer(const PlainField& field, std::int32_t& value) {
  if (field.after_point >= 0 || field.digits > 0x7FFFFFFFu) return false;
  const auto magnitude = static_cast<std::int32_t>(field.digits);
  value = field.negative ? -magnitude : magnitude;
  return true;
}

// Whether a carriage return or line feed is among the w characters at
// `at`: four at a time, a byte equal to one of them found as a zero byte
// of the word with its pattern taken out.
inline bool holds_record_end(const char* at, int w) {
  constexpr std::uint32_t ones = 0x01010101u;
  constexpr std::uint32_t highs = 0x80808080u;
  const auto has_zero_byte = [](std::uint32_t v) { return ((v - ones) & ~v & highs) != 0; };
  int i = 0;
  for (; i + 4 <= w; i += 4) {
    std::uint32_t word;
    std::memcpy(&word, at + i, 4);
    if (has_zero_byte(word ^ (ones * '\r')) || has_zero_byte(word ^ (ones * '\n'))) return true;
  }
  for (; i < w; ++i) {
    if (at[i] == '\r' || at[i] == '\n') return true;
  }
  return false;
}

}  // namespace input_detail

// Takes up to w characters: blanks and tabs are absent, leading zeros are
// dropped, a carriage return or line feed ends the field unconsumed, a
// comma ends it consumed. "··1·2" in I5 gives "12"; "3,2" in 2I5 gives
// "3" and then "2".
//
// A source may also offer `const char* contiguous(int w)`, the next w
// characters where they are all at hand (else nullptr), and
// `void advance_by(int n)`; the field is then taken straight from them.
template <class Source>
NumericField read_numeric_field(Source& source, int w) {
  using input_detail::Step;
  NumericField field;
  if constexpr (requires { source.contiguous(w); }) {
    if (const char* at = source.contiguous(w)) {
      int taken = 0;
      for (; taken < w; ++taken) {
        const Step step = input_detail::collect(field, at[taken]);
        if (step == Step::ends_before) break;
        if (step == Step::ends_after) {
          ++taken;
          break;
        }
      }
      source.advance_by(taken);
      return field;
    }
  }
  for (int taken = 0; taken < w; ++taken) {
    const Step step = input_detail::collect(field, static_cast<char>(source.peek()));
    if (step == Step::ends_before) break;
    source.advance();
    if (step == Step::ends_after) break;
  }
  return field;
}

// "" -> 0, "-12" -> -12, "8#17" -> 15, "#FF" -> 255, "-#1" -> -1;
// errors 6100, 6101, 6302, 6303 end the run.
std::int32_t integer_conversion(std::string_view text);

// The value of an F field with d implied decimals, rounded to single:
// "12345" (d = 2) -> 123.45, "12.5" -> 12.5, "1.5+2" -> 150, "" -> +0.0;
// errors 6102, 6103, 6104 end the run.
float real_conversion(std::string_view text, int d);

// The same two conversions with the error handed back instead of raised,
// for a reader that goes on after a bad field (the deck check).
template <class T>
struct Converted {
  T value{};
  std::optional<runtime::RunTimeError> error{};
};
Converted<std::int32_t> converted_integer(std::string_view text);
Converted<float> converted_real(std::string_view text, int d);

// An F or I field straight from the w columns at `at`, when they are all
// at hand and plain: the value, and the columns taken, are those of
// read_numeric_field and the conversion. False, with nothing taken, for
// every other field.
inline bool read_plain_real(const char* at, int w, int d, float& value, int& taken) {
  input_detail::PlainField field;
  if (!input_detail::scan_plain_field<true>(at, w, field) || !input_detail::plain_real(field, d, value)) return false;
  taken = field.taken;
  return true;
}
inline bool read_plain_integer(const char* at, int w, std::int32_t& value, int& taken) {
  input_detail::PlainField field;
  if (!input_detail::scan_plain_field<true>(at, w, field) || !input_detail::plain_integer(field, value)) return false;
  taken = field.taken;
  return true;
}

// The general way of the real conversion on its own, plain fields
// included, for the tests.
Converted<float> scaled_real(std::string_view text, int d);

// w characters into an item of `length` bytes: a wider field keeps its
// last `length` characters, a narrower one is blank-filled on the right;
// a carriage return or line feed ends the field unconsumed and the rest
// of the item becomes blanks.
//
// From a source that offers the w characters in place (see
// read_numeric_field), a field with no record end among them is copied
// from there.
template <class Source>
void read_character_field(Source& source, int w, char* item, int length) {
  int skip = w > length ? w - length : 0;
  int take = w > length ? length : w;
  if constexpr (requires { source.contiguous(w); }) {
    if (const char* at = source.contiguous(w)) {
      if (!input_detail::holds_record_end(at, w)) {
        std::memcpy(item, at + skip, static_cast<std::size_t>(take));
        for (int filled = take; filled < length; ++filled) item[filled] = ' ';
        source.advance_by(w);
        return;
      }
    }
  }
  int filled = 0;
  bool ended = false;
  for (int i = 0; i < skip && !ended; ++i) {
    int c = source.peek();
    if (c == '\r' || c == '\n') {
      ended = true;
    } else {
      source.advance();
    }
  }
  for (; filled < take && !ended; ++filled) {
    int c = source.peek();
    if (c == '\r' || c == '\n') {
      ended = true;
      break;
    }
    source.advance();
    item[filled] = static_cast<char>(c);
  }
  for (; filled < length; ++filled) item[filled] = ' ';
}

}  // namespace floodeval::recordio
