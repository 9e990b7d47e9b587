// Output editing: lays out the digits it is given into a field of w
// columns. The digits of a real come from the decimal conversion layer;
// nothing here does floating-point arithmetic.
#include "recordio/output_editing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "recordio/decimal_conversion.h"
#include "recordio/fixed_units.h"
#include "recordio/output_editing_fields.h"

namespace floodeval::recordio {

namespace {

void fill(char* out, int count, char c) {
  for (int i = 0; i < count; ++i) out[i] = c;
}

// `count` blanks: a field's leading blanks are short, so they go in two
// overlapping stores instead of a loop.
[[gnu::always_inline]] inline void blanks(char* out, int count) {
  static constexpr char sixteen[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                       ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  const auto store = [out, count](int size) {
    std::memcpy(out, sixteen, static_cast<std::size_t>(size));
    std::memcpy(out + count - size, sixteen, static_cast<std::size_t>(size));
  };
  if (count > 16) {
    fill(out, count, ' ');
  } else if (count >= 8) {
    store(8 * (count >= 16 ? 2 : 1));
  } else if (count >= 4) {
    store(4);
  } else if (count >= 2) {
    store(2);
  } else if (count == 1) {
    out[0] = ' ';
  }
}

// "00" to "99".
constexpr auto digit_pairs = [] {
  std::array<char, 200> p{};
  for (std::size_t i = 0; i < 100; ++i) {
    p[2 * i] = static_cast<char>('0' + i / 10);
    p[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return p;
}();

// The `count` lowest decimal digits of v, written leftwards so that they
// end just before `end`; v keeps the digits above them. Returns where
// they begin.
template <class Unsigned>
char* digits_leftwards(char* end, Unsigned& v, int count) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, &digit_pairs[static_cast<std::size_t>(v % 100) * 2], 2);
    v /= 100;
  }
  if (count == 1) {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return end;
}

using fixed_detail::max_shown_digits;

// Up to this width a field's value in units of its last decimal has at
// most 18 digits; wider fields take the digit string's route.
constexpr int max_exact_width = 19;

}  // namespace

void edit_integer(std::int32_t v, int w, char* out) {
  if (!short_fields::edit_integer(v, w, out)) edit_integer_digits(v, w, out);
}

void edit_integer_digits(std::int32_t v, int w, char* out) {
  // Unsigned, so that the most negative value has a magnitude too.
  std::uint32_t magnitude =
      v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  // 0 still shows its digit.
  const int count = std::max(fixed_detail::digit_count(magnitude), 1);
  const int length = count + (v < 0 ? 1 : 0);
  if (length > w) {
    fill(out, w, '*');
    return;
  }
  char* at = digits_leftwards(out + w, magnitude, count);
  if (v < 0) *--at = '-';
  blanks(out, w - length);
}

void edit_fixed(float v, int w, int d, char* out) {
  if (!short_fields::edit_fixed(v, w, d, out)) edit_fixed_units(v, w, d, out);
}

void edit_fixed_units(float v, int w, int d, char* out) {
  FixedUnits shown;
  const FixedRoute route = w > max_exact_width ? FixedRoute::general : fixed_units(v, d, shown);
  if (route == FixedRoute::general) {
    edit_fixed_general(v, w, d, out);
    return;
  }
  // Subtle: with d = 0 a field that shows no digit still has its 0.
  const int integer_digits = std::max(shown.digits - d, d == 0 ? 1 : 0);
  const int length = (shown.negative ? 1 : 0) + integer_digits + 1 + d;
  if (route == FixedRoute::too_many_digits || length > w) {
    fill(out, w, '*');
    return;
  }
  // Right to left: the decimals, the point, the integer part, the sign;
  // in 32 bits when the value allows, which is for most fields.
  char* at = out + w;
  const auto lay_out = [&at, d, integer_digits](auto units) {
    at = digits_leftwards(at, units, d);
    *--at = '.';
    at = digits_leftwards(at, units, integer_digits);
  };
  if (shown.units <= 0xFFFFFFFFu) {
    lay_out(static_cast<std::uint32_t>(shown.units));
  } else {
    lay_out(shown.units);
  }
  if (shown.negative) *--at = '-';
  blanks(out, static_cast<int>(at - out));
}

void edit_fixed_general(float v, int w, int d, char* out) {
  DecimalForm form = decimal_form(v);
  char* digits = form.digits;
  int count = form.count;
  bool negative = form.negative;
  int n = form.exponent;  // digits before the point
  int t = d + n;          // digits of D the field shows

  if (n < -d) {
    // Every digit lies below the last decimal: zero, unrounded and unsigned.
    negative = false;
    n = -d;
    t = 0;
  } else {
    const int k = std::min(t, max_shown_digits);
    if (count > k) {
      // With k = 0 the digit that decides is D's first.
      if (digits[k] >= '5') {
        int i = k - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) {
          ++digits[i];
          count = k;
        } else {
          // All k digits were 9, or there were none: 1 followed by k zeros.
          digits[0] = '1';
          count = 1;
          ++n;
          ++t;
        }
      } else {
        count = k;
        if (count == 0) negative = false;
      }
    }
  }

  // Subtle: with d = 0 a field that shows no digit still has its 0.
  const int integer_digits = n > 0 ? n : (n == 0 && t == 0 ? 1 : 0);
  const int length = (negative ? 1 : 0) + integer_digits + 1 + d;
  if (length > w) {
    fill(out, w, '*');
    return;
  }
  fill(out, w - length, ' ');
  char* at = out + (w - length);
  if (negative) *at++ = '-';
  // Position p of the text is digit p of D; below 0 or past D it is 0.
  const auto digit = [&](int p) { return p >= 0 && p < count ? digits[p] : '0'; };
  for (int p = 0; p < integer_digits; ++p) *at++ = digit(n > 0 ? p : -1);
  *at++ = '.';
  for (int j = 0; j < d; ++j) *at++ = digit(n + j);
}

void edit_character(const char* bytes, int n, int w, char* out) {
  if (w >= n) {
    fill(out, w - n, ' ');
    std::memcpy(out + (w - n), bytes, static_cast<std::size_t>(n));
  } else {
    std::memcpy(out, bytes, static_cast<std::size_t>(w));
  }
}

}  // namespace floodeval::recordio
