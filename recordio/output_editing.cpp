// Output editing: lays out the digits it is given into a field of w
// columns. The digits of a real come from the decimal conversion layer;
// nothing here does floating-point arithmetic.
#include "recordio/output_editing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "recordio/decimal_conversion.h"
#include "recordio/fixed_units.h"
#include "runtime/library_compat.h"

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

// The short fields: up to 16 columns, a value below 10^8 once it is
// counted in units of the last decimal. Their text is put together in
// two 64-bit words, the last 16 columns of the field, with no loop over
// the digits: `low` holds columns 1 to 8 of those 16 and `high` 9 to 16,
// each in memory order, which is little endian on every target but is
// checked.
constexpr int max_short_width = 16;
constexpr int max_short_decimals = 7;
constexpr bool short_fields = std::endian::native == std::endian::little;

constexpr std::uint64_t eight_blanks = 0x2020202020202020u;

// "0000" to "9999", four characters each, the first in the lowest byte.
constexpr auto four_digits = [] {
  std::array<std::uint32_t, 10000> table{};
  for (std::uint32_t i = 0; i < 10000; ++i) {
    table[i] = ('0' + i / 1000) | ('0' + i / 100 % 10) << 8 | ('0' + i / 10 % 10) << 16 | ('0' + i % 10) << 24;
  }
  return table;
}();

// The eight digits of v < 10^8 with leading zeros, as characters in
// memory order.
inline std::uint64_t eight_digits(std::uint32_t v) {
  const std::uint32_t high = v / 10000;
  return four_digits[high] | std::uint64_t{four_digits[v - high * 10000]} << 32;
}

// The bytes of a word from byte k on, k from 0 to 8.
constexpr auto bytes_from = [] {
  std::array<std::uint64_t, 9> masks{};
  for (int k = 0; k < 8; ++k) masks[static_cast<std::size_t>(k)] = ~std::uint64_t{0} << (8 * k);
  return masks;
}();

constexpr std::uint64_t byte_at(int j, unsigned char c) { return std::uint64_t{c} << (8 * j); }

// The last `kept` of the eight digits of v, blanks before them.
inline std::uint64_t last_digits(std::uint32_t v, int kept) {
  const std::uint64_t mask = bytes_from[static_cast<std::size_t>(8 - kept)];
  return (eight_digits(v) & mask) | (eight_blanks & ~mask);
}

// The sign on the blank at byte k of the 16 (0 to 15).
inline void put_sign(std::uint64_t& low, std::uint64_t& high, int k) {
  if (k >= 8) {
    high += byte_at(k - 8, '-' - ' ');
  } else {
    low += byte_at(k, '-' - ' ');
  }
}

// The last w columns of the 16 to out[0, w): stores of 8, 4 or 1 bytes,
// overlapping, never past the field.
[[gnu::always_inline]] inline void store_short_field(std::uint64_t low, std::uint64_t high, int w, char* out) {
  char bytes[16];
  std::memcpy(bytes, &low, 8);
  std::memcpy(bytes + 8, &high, 8);
  const char* field = bytes + 16 - w;
  if (w >= 8) {
    std::memcpy(out, field, 8);
    std::memcpy(out + w - 8, bytes + 8, 8);
  } else if (w >= 4) {
    std::memcpy(out, field, 4);
    std::memcpy(out + w - 4, bytes + 12, 4);
  } else {
    for (int i = 0; i < w; ++i) out[i] = field[i];
  }
}

// A short Fw.d field; false (nothing written) when the value or the
// field is not short, for edit_fixed_units to lay out. The units are
// those of fixed_units where every digit of the scaled value is kept,
// which is all of them here (7 at most).
[[gnu::always_inline]] inline bool edit_short_fixed(float v, int w, int d, char* out) {
  using namespace fixed_detail;
  if (!short_fields || w > max_short_width || d > max_short_decimals) return false;
  const std::uint32_t bits = compat::bit_cast<std::uint32_t>(v);
  const std::uint32_t biased = (bits >> 23) & 0xFFu;
  // From 2^23 on a single is an integer: the other route.
  if (biased >= 150) return false;
  // |v| × 10^d = whole + rest / 2^fraction_bits; from 64 fraction bits on
  // (zeros and subnormals among them) the field shows 0.
  const int fraction_bits = 150 - static_cast<int>(biased);
  std::uint32_t units = 0;
  int t = 0;
  if (fraction_bits < 64) {
    const std::uint64_t scaled = ((bits & 0x7FFFFFu) | 0x800000u) * ten_to(d);
    const std::uint64_t whole = scaled >> fraction_bits;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << fraction_bits) - 1);
    t = digit_count(whole);
    if (t > max_shown_digits) return false;
    units = static_cast<std::uint32_t>(
        whole + (rest >= round_up_from[static_cast<std::size_t>(t)][static_cast<std::size_t>(fraction_bits)]));
  }
  const bool negative = (bits >> 31) != 0 && units != 0;
  // Units of t digits, or of t + 1 where the rounding carried into a new one.
  const int count = units == 0 ? 0 : t + (units >= ten_to(t) ? 1 : 0);
  // Subtle: with d = 0 a field that shows no digit still has its 0.
  const int kept = std::max(count - d, d == 0 ? 1 : 0) + d;
  if ((negative ? 1 : 0) + kept + 1 > w) {
    fill(out, w, '*');
    return true;
  }
  // The point goes in before the last d digits: the digits before it
  // move one byte down, the first of the eight into `low`.
  const std::uint64_t c = last_digits(units, kept);
  const std::uint64_t decimals = bytes_from[static_cast<std::size_t>(8 - d)];
  const std::uint64_t point = byte_at(7 - d, 0xFF);
  std::uint64_t high = (c & decimals) | ((c >> 8) & ~decimals & ~point) | (point & byte_at(7 - d, '.'));
  std::uint64_t low = (c << 56) | (eight_blanks >> 8);
  if (negative) put_sign(low, high, 14 - kept);
  store_short_field(low, high, w, out);
  return true;
}

// A short Iw field, |v| below 10^8; false (nothing written) otherwise.
[[gnu::always_inline]] inline bool edit_short_integer(std::int32_t v, int w, char* out) {
  if (!short_fields || w > max_short_width || v <= -100000000 || v >= 100000000) return false;
  const std::uint32_t magnitude = static_cast<std::uint32_t>(v < 0 ? -v : v);
  // 0 still shows its digit.
  const int count = std::max(fixed_detail::digit_count(magnitude), 1);
  if (count + (v < 0 ? 1 : 0) > w) {
    fill(out, w, '*');
    return true;
  }
  std::uint64_t high = last_digits(magnitude, count);
  std::uint64_t low = eight_blanks;
  if (v < 0) put_sign(low, high, 15 - count);
  store_short_field(low, high, w, out);
  return true;
}

}  // namespace

void edit_integer(std::int32_t v, int w, char* out) {
  if (!edit_short_integer(v, w, out)) edit_integer_digits(v, w, out);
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
  if (!edit_short_fixed(v, w, d, out)) edit_fixed_units(v, w, d, out);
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
