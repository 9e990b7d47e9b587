// Output editing: lays out the digits it is given into a field of w
// columns. The digits of a real come from the decimal conversion layer;
// nothing here does floating-point arithmetic.
#include "recordio/output_editing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "recordio/decimal_conversion.h"

namespace floodeval::recordio {

namespace {

void fill(char* out, int count, char c) {
  for (int i = 0; i < count; ++i) out[i] = c;
}

// A single carries at most 7 significant decimal digits; positions beyond
// them print as 0.
constexpr int max_shown_digits = 7;

// Up to this width a field's value in units of its last decimal (at most
// 18 digits) fits 64 bits; wider fields take the general route.
constexpr int max_exact_width = 19;

constexpr auto powers_of_ten = [] {
  std::array<std::uint64_t, max_exact_width> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();
constexpr std::uint64_t ten_to(int p) { return powers_of_ten[static_cast<std::size_t>(p)]; }

}  // namespace

void edit_integer(std::int32_t v, int w, char* out) {
  // Unsigned, so that the most negative value has a magnitude too.
  std::uint32_t magnitude =
      v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);

  const int length = count + (v < 0 ? 1 : 0);
  if (length > w) {
    fill(out, w, '*');
    return;
  }
  fill(out, w - length, ' ');
  char* at = out + (w - length);
  if (v < 0) *at++ = '-';
  while (count > 0) *at++ = digits[--count];
}

void edit_fixed(float v, int w, int d, char* out) {
  DecimalDigits exact;
  if (w > max_exact_width || !decimal_digits(v, exact)) {
    edit_fixed_general(v, w, d, out);
    return;
  }
  // Every text holds the point and d decimals.
  if (d >= w) {
    fill(out, w, '*');
    return;
  }
  // The field's value in units of its last decimal: D rounded to k digits
  // and padded with zeros to t. A carry out of the first digit gives
  // 10^k, which is the "1 followed by k zeros" one place higher.
  const int t = d + exact.exponent;
  if (t >= max_exact_width) {
    // At least 19 digits before the point and after it: wider than w.
    fill(out, w, '*');
    return;
  }
  std::uint64_t shown = 0;
  if (t >= 0) {
    const int k = std::min(t, max_shown_digits);
    if (exact.count > k) {
      const std::uint64_t unit = ten_to(exact.count - k);
      shown = exact.q / unit;
      // The (k+1)-th digit is 5 or more.
      if (2 * (exact.q - shown * unit) >= unit) ++shown;
      shown *= ten_to(t - k);
    } else {
      shown = exact.q * ten_to(t - exact.count);
    }
  }

  const bool negative = exact.negative && shown != 0;
  std::uint64_t integer_part = shown / ten_to(d);
  std::uint64_t fraction = shown - integer_part * ten_to(d);
  int integer_digits = 0;
  for (std::uint64_t p = integer_part; p != 0; p /= 10) ++integer_digits;
  // Subtle: with d = 0 a field that shows no digit still has its 0.
  if (integer_digits == 0 && d == 0) integer_digits = 1;
  const int length = (negative ? 1 : 0) + integer_digits + 1 + d;
  if (length > w) {
    fill(out, w, '*');
    return;
  }
  // Right to left: the decimals, the point, the integer part, the sign.
  char* at = out + w;
  for (int j = 0; j < d; ++j, fraction /= 10) *--at = static_cast<char>('0' + fraction % 10);
  *--at = '.';
  for (int j = 0; j < integer_digits; ++j, integer_part /= 10) {
    *--at = static_cast<char>('0' + integer_part % 10);
  }
  if (negative) *--at = '-';
  fill(out, static_cast<int>(at - out), ' ');
}

void edit_fixed_general(float v, int w, int d, char* out) {
  DecimalForm form = decimal_form_general(v);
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
