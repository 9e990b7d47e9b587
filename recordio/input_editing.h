// Input field editing: the numeric field reader, the integer and real
// conversions, and the character field reader. The readers take their
// characters from any source with `int peek()` (the next byte of the
// current record, 0..255) and `void advance()`; the unit table supplies
// one over a unit's buffer, tests supply one over a string.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

// w characters into an item of `length` bytes: a wider field keeps its
// last `length` characters, a narrower one is blank-filled on the right;
// a carriage return or line feed ends the field unconsumed and the rest
// of the item becomes blanks.
template <class Source>
void read_character_field(Source& source, int w, char* item, int length) {
  int skip = w > length ? w - length : 0;
  int take = w > length ? length : w;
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
