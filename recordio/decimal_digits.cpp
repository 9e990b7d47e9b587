// The significant digits of a single-precision value: its exact decimal
// expansion cut to 16 digits, rounded half up. The values a report shows
// are expanded exactly in 128-bit integers; the rest by the library's
// exact conversion of the double.
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "recordio/decimal_conversion.h"

namespace floodeval::recordio {

namespace {

using uint128 = unsigned __int128;

// Every single is exactly a double, and its expansion ends within 112
// significant digits (the subnormals are the longest), so this many digits
// after the first print it exactly: no rounding by the library reaches the
// digits we look at.
constexpr int exact_precision = 120;

// |v| = m × 2^e, m odd, is m × 5^-e × 10^e for e < 0: a 24-bit m times 5^44
// (below 2^103) stays below 2^127, and for e ≥ 0 the shifted m must fit.
constexpr int lowest_exact_exponent = -44;

constexpr int max_digits = 16;

template <int count>
constexpr std::array<uint128, count> powers_of(unsigned base) {
  std::array<uint128, count> p{};
  p[0] = 1;
  for (int i = 1; i < count; ++i) p[static_cast<std::size_t>(i)] = p[static_cast<std::size_t>(i - 1)] * base;
  return p;
}
constexpr auto powers_of_five = powers_of<-lowest_exact_exponent + 1>(5);
constexpr auto powers_of_ten = powers_of<39>(10);  // 10^38 < 2^128

constexpr int bit_width(uint128 x) {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  return high != 0 ? 128 - std::countl_zero(high) : static_cast<int>(std::bit_width(static_cast<std::uint64_t>(x)));
}

// Adds one unit in the last place; true when it carries out of the first.
bool increment(char* digits, int count) {
  for (int i = count - 1; i >= 0; --i) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

}  // namespace

bool decimal_digits(float v, DecimalDigits& out) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  const std::uint32_t biased = (bits >> 23) & 0xFFu;
  std::uint32_t m = bits & 0x7FFFFFu;
  int e = -149;
  if (biased != 0) {
    m |= 0x800000u;
    e = static_cast<int>(biased) - 150;
  }
  if (biased == 0xFFu) return false;
  if (m == 0) {
    out = DecimalDigits{};
    return true;
  }
  const int zeros = std::countr_zero(m);
  m >>= zeros;
  e += zeros;

  // |v| = n × 10^scale exactly.
  uint128 n;
  int scale;
  if (e < 0) {
    if (e < lowest_exact_exponent) return false;
    n = uint128{m} * powers_of_five[static_cast<std::size_t>(-e)];
    scale = e;
  } else {
    if (static_cast<int>(std::bit_width(m)) + e > 127) return false;
    n = uint128{m} << e;
    scale = 0;
  }

  // The digits of n: about log10(2) per bit, then one comparison.
  int length = (bit_width(n) * 1233) >> 12;
  if (n >= powers_of_ten[static_cast<std::size_t>(length)]) ++length;

  out.negative = (bits >> 31) != 0;
  out.exponent = length + scale;
  if (length <= max_digits) {
    out.q = static_cast<std::uint64_t>(n);
    out.count = length;
    return true;
  }
  // Cut to 16 digits; the remainder decides half up exactly.
  const uint128 unit = powers_of_ten[static_cast<std::size_t>(length - max_digits)];
  auto q = static_cast<std::uint64_t>(n / unit);
  const uint128 rest = n - uint128{q} * unit;
  if (2 * rest >= unit) ++q;
  out.count = max_digits;
  if (q == static_cast<std::uint64_t>(powers_of_ten[max_digits])) {
    // Subtle: no single lies close enough below a power of ten to get
    // here, but the rounding stays complete.
    q /= 10;
    ++out.exponent;
  }
  out.q = q;
  return true;
}

DecimalForm decimal_form(float v) {
  DecimalDigits exact;
  if (v == 0.0f || !decimal_digits(v, exact)) return decimal_form_general(v);
  DecimalForm form;
  form.negative = exact.negative;
  form.exponent = exact.exponent;
  std::uint64_t q = exact.q;
  int count = exact.count;
  while (q % 10 == 0) {
    q /= 10;
    --count;
  }
  form.count = count;
  for (int i = count - 1; i >= 0; --i) {
    form.digits[i] = static_cast<char>('0' + q % 10);
    q /= 10;
  }
  return form;
}

DecimalForm decimal_form_general(float v) {
  DecimalForm form;
  if (v == 0.0f) {
    form.digits[0] = '0';
    form.count = 1;
    return form;
  }
  // Infinity and NaN never get here: the operation that makes one ends the run.
  if (!std::isfinite(v)) std::abort();
  form.negative = std::signbit(v);

  // "d.ddd...e-xx": a digit, the point, 120 digits, then 4 for the exponent.
  char text[exact_precision + 16];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, std::fabs(static_cast<double>(v)),
                    std::chars_format::scientific, exact_precision);
  if (error != std::errc{}) std::abort();

  // 0.D × 10^e, so e is one more than the scientific exponent.
  int scientific_exponent = 0;
  const char* e = text + 2 + exact_precision;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, scientific_exponent);
  form.exponent = scientific_exponent + 1;

  form.digits[0] = text[0];
  for (int i = 1; i < max_digits; ++i) form.digits[i] = text[i + 1];
  // The digits after the 17th are exact too, so 5 at the 17th already
  // means at least half a unit: half up needs no further look.
  const char seventeenth = text[17];
  if (seventeenth >= '5' && increment(form.digits, max_digits)) {
    form.digits[0] = '1';
    form.count = 1;
    ++form.exponent;
    return form;
  }
  form.count = max_digits;
  while (form.digits[form.count - 1] == '0') --form.count;
  return form;
}

}  // namespace floodeval::recordio
