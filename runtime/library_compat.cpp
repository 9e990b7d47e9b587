// The floating-point conversions to text where the library has none, from
// the C library's exact printf conversions (and, for doubles, its
// correctly rounded reads).
#include "runtime/library_compat.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace floodeval::compat::fallback {
namespace {

std::to_chars_result put(char* first, char* last, std::string_view text) {
  if (static_cast<std::size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
  std::memcpy(first, text.data(), text.size());
  return {first + text.size(), std::errc{}};
}

// Significant digits and the decimal exponent of the first: value = d.ddd × 10^exponent.
struct Digits {
  char text[24];
  int count = 0;
  int exponent = 0;
};

// `%.*e` of a positive finite value with `count` significant digits.
Digits rounded_digits(double value, int count) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.*e", count - 1, value);
  Digits d;
  const char* p = buffer;
  for (; *p != 'e'; ++p) {
    if (*p != '.') d.text[d.count++] = *p;
  }
  d.exponent = std::atoi(p + 1);
  return d;
}

// The neighbour one unit in the last digit up or down.
Digits step(Digits d, bool up) {
  int i = d.count - 1;
  if (up) {
    while (i >= 0 && d.text[i] == '9') d.text[i--] = '0';
    if (i < 0) {
      d.text[0] = '1';
      ++d.exponent;
    } else {
      ++d.text[i];
    }
  } else {
    while (d.text[i] == '0') d.text[i--] = '9';
    --d.text[i];
    if (d.text[0] == '0') {  // 1000 down to 0999: one digit fewer, all nines
      for (int k = 0; k + 1 < d.count; ++k) d.text[k] = '9';
      --d.exponent;
    }
  }
  return d;
}

double read_back(const Digits& d) {
  char buffer[48];
  // Digits without a point: the exponent counts from the last digit.
  std::snprintf(buffer, sizeof buffer, "%.*se%d", d.count, d.text, d.exponent - (d.count - 1));
  return std::strtod(buffer, nullptr);
}

// The fewest digits that read back as `value`; of two as short, the nearer.
Digits shortest_digits(double value) {
  for (int count = 1;; ++count) {
    Digits nearest = rounded_digits(value, count);
    const double back = read_back(nearest);
    if (back == value || count == 17) return nearest;
    // Only the nearest can read back, except next to a power of two, where
    // the values below lie closer together than those above.
    Digits other = step(nearest, back < value);
    if (read_back(other) == value) return other;
  }
}

// A float, and each midpoint between two floats, is a double, and its
// whole decimal expansion (at most 113 significant digits) comes from one
// exact conversion. A single's shortest form is then found by comparing
// digits, without reading any back: runs write many singles.
struct Exact {
  char text[128];
  int count = 0;
  int exponent = 0;
};

Exact exact_digits(double value) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%.120e", value);
  Exact x;
  const char* p = buffer;
  for (; *p != 'e'; ++p) {
    if (*p != '.') x.text[x.count++] = *p;
  }
  x.exponent = std::atoi(p + 1);
  while (x.count > 1 && x.text[x.count - 1] == '0') --x.count;
  return x;
}

// The order of two positive decimals given by their digits.
int compare(const char* a, int a_count, int a_exponent, const char* b, int b_count, int b_exponent) {
  if (a_exponent != b_exponent) return a_exponent < b_exponent ? -1 : 1;
  for (int i = 0; i < a_count || i < b_count; ++i) {
    const char x = i < a_count ? a[i] : '0';
    const char y = i < b_count ? b[i] : '0';
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}
int compare(const Digits& a, const Exact& b) {
  return compare(a.text, a.count, a.exponent, b.text, b.count, b.exponent);
}

// `exact` rounded to `count` significant digits, ties to even.
Digits rounded_digits(const Exact& exact, int count) {
  Digits d;
  d.count = exact.count < count ? exact.count : count;
  d.exponent = exact.exponent;
  std::memcpy(d.text, exact.text, static_cast<std::size_t>(d.count));
  if (exact.count <= count) return d;
  const char next = exact.text[count];
  const bool more = exact.count > count + 1;  // trailing zeros are dropped
  const bool odd = (d.text[count - 1] - '0') % 2 == 1;
  return next > '5' || (next == '5' && (more || odd)) ? step(d, true) : d;
}

Digits shortest_digits(float value) {
  const double v = value;
  const double below = std::nextafter(value, 0.0f);
  const float next = std::nextafter(value, INFINITY);
  // Above the largest float, the midpoint lies as far as the one below.
  const double above = std::isinf(next) ? v + (v - below) : next;
  const Exact exact = exact_digits(v);
  const Exact low = exact_digits((v + below) / 2);
  const Exact high = exact_digits((v + above) / 2);
  // A decimal on a midpoint reads as the neighbour with the even significand.
  const bool midpoints_read_back = (bit_cast<std::uint32_t>(value) & 1) == 0;
  auto reads_back = [&](const Digits& d) {
    const int from_low = compare(d, low);
    const int from_high = compare(d, high);
    return (from_low > 0 || (from_low == 0 && midpoints_read_back)) && (from_high < 0 || (from_high == 0 && midpoints_read_back));
  };
  for (int count = 1;; ++count) {
    Digits nearest = rounded_digits(exact, count);
    if (reads_back(nearest) || count == 9) return nearest;
    Digits other = step(nearest, compare(nearest, exact) < 0);
    if (reads_back(other)) return other;
  }
}

template <class T>
std::to_chars_result shortest(char* first, char* last, T value) {
  if (std::isnan(value)) return put(first, last, std::signbit(value) ? "-nan" : "nan");
  if (std::isinf(value)) return put(first, last, value < 0 ? "-inf" : "inf");
  char text[400];
  std::size_t size = 0;
  if (std::signbit(value)) text[size++] = '-';
  if (value == 0) {
    text[size++] = '0';
    return put(first, last, {text, size});
  }
  const T magnitude = std::fabs(value);
  Digits d = shortest_digits(magnitude);
  while (d.count > 1 && d.text[d.count - 1] == '0') --d.count;

  char scientific[32];
  std::size_t s = 0;
  scientific[s++] = d.text[0];
  if (d.count > 1) {
    scientific[s++] = '.';
    for (int i = 1; i < d.count; ++i) scientific[s++] = d.text[i];
  }
  s += static_cast<std::size_t>(std::snprintf(scientific + s, sizeof scientific - s, "e%c%02d",
                                              d.exponent < 0 ? '-' : '+', std::abs(d.exponent)));

  // Fixed notation: a point only where digits follow it; a whole number
  // longer than its digits shows its exact value, which is as short and
  // nearer than padding with zeros.
  const std::size_t fixed_size =
      d.exponent < 0 ? static_cast<std::size_t>(1 + -d.exponent + d.count)
      : d.count > d.exponent + 1 ? static_cast<std::size_t>(d.count + 1)
                                 : static_cast<std::size_t>(d.exponent + 1);
  if (s < fixed_size) {
    std::memcpy(text + size, scientific, s);
    return put(first, last, {text, size + s});
  }
  if (d.exponent < 0) {
    text[size++] = '0';
    text[size++] = '.';
    for (int i = -1; i > d.exponent; --i) text[size++] = '0';
    for (int i = 0; i < d.count; ++i) text[size++] = d.text[i];
  } else if (d.count > d.exponent + 1) {
    for (int i = 0; i < d.count; ++i) {
      text[size++] = d.text[i];
      if (i == d.exponent) text[size++] = '.';
    }
  } else {
    size += static_cast<std::size_t>(
        std::snprintf(text + size, sizeof text - size, "%.0f", static_cast<double>(magnitude)));
  }
  return put(first, last, {text, size});
}

}  // namespace

std::to_chars_result to_chars(char* first, char* last, float value) { return shortest(first, last, value); }

std::to_chars_result to_chars(char* first, char* last, double value) { return shortest(first, last, value); }

std::to_chars_result to_chars(char* first, char* last, double value, std::chars_format format,
                              int precision) {
  const char* conversion = format == std::chars_format::scientific ? "%.*e"
                           : format == std::chars_format::fixed    ? "%.*f"
                           : format == std::chars_format::general  ? "%.*g"
                                                                   : nullptr;
  if (conversion == nullptr || precision < 0 || precision > 1000) return {last, std::errc::invalid_argument};
  // A fixed conversion of the largest double has 309 digits before the point.
  char text[1400];
  const int size = std::snprintf(text, sizeof text, conversion, precision, value);
  return put(first, last, {text, static_cast<std::size_t>(size)});
}

std::from_chars_result from_chars(const char* first, const char* last, double& value) {
  // The number's text, as far as it goes: a sign, digits with a point,
  // an exponent that has digits; or an infinity or a NaN.
  const char* at = first;
  if (at < last && *at == '-') ++at;
  auto word = [&](std::string_view w) {
    if (static_cast<std::size_t>(last - at) < w.size()) return false;
    for (std::size_t k = 0; k < w.size(); ++k) {
      if ((at[k] | 0x20) != w[k]) return false;
    }
    at += w.size();
    return true;
  };
  auto digits = [&] {
    const char* from = at;
    while (at < last && *at >= '0' && *at <= '9') ++at;
    return at - from;
  };
  if (!word("inf") && !word("nan")) {
    std::ptrdiff_t count = digits();
    if (at < last && *at == '.') {
      ++at;
      count += digits();
    }
    if (count == 0) return {first, std::errc::invalid_argument};
    if (at < last && (*at == 'e' || *at == 'E')) {
      const char* mark = at++;
      if (at < last && (*at == '+' || *at == '-')) ++at;
      if (digits() == 0) at = mark;
    }
  } else if (at[-1] == 'f' || at[-1] == 'F') {
    word("inity");
  }
  // strtod reads the same text, the C library rounding it to nearest; the
  // program runs in the C locale, whose decimal point is '.'.
  const std::string text(first, at);
  errno = 0;
  const double read = std::strtod(text.c_str(), nullptr);
  if (errno == ERANGE) return {at, std::errc::result_out_of_range};
  value = read;
  return {at, std::errc{}};
}

}  // namespace floodeval::compat::fallback
