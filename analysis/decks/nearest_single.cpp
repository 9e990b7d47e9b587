#include "analysis/decks/nearest_single.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "runtime/library_compat.h"

namespace floodeval::analysis {
namespace {

// A non-negative integer in 32-bit words, lowest first.
class Big {
 public:
  void multiply(std::uint32_t m, std::uint32_t add = 0) {
    std::uint64_t carry = add;
    for (std::uint32_t& word : words_) {
      const std::uint64_t product = std::uint64_t{word} * m + carry;
      word = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) words_.push_back(static_cast<std::uint32_t>(carry));
  }

  void multiply_by_power_of_five(int k) {
    for (; k >= 13; k -= 13) multiply(1220703125u);  // 5^13
    std::uint32_t rest = 1;
    for (; k > 0; --k) rest *= 5;
    multiply(rest);
  }

  void shift_left(int bits) {
    if (words_.empty() || bits == 0) return;
    words_.insert(words_.begin(), static_cast<std::size_t>(bits / 32), 0u);
    const int shift = bits % 32;
    if (shift == 0) return;
    std::uint32_t carry = 0;
    for (std::uint32_t& word : words_) {
      const std::uint32_t next = word >> (32 - shift);
      word = (word << shift) | carry;
      carry = next;
    }
    if (carry != 0) words_.push_back(carry);
  }

  // -1, 0 or 1.
  friend int compare(const Big& a, const Big& b) {
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t k = n; k-- > 0;) {
      const std::uint32_t x = k < a.size() ? a.words_[k] : 0;
      const std::uint32_t y = k < b.size() ? b.words_[k] : 0;
      if (x != y) return x < y ? -1 : 1;
    }
    return 0;
  }

 private:
  std::vector<std::uint32_t> words_;

  // Words without the zeros on top.
  std::size_t size() const {
    std::size_t n = words_.size();
    while (n > 0 && words_[n - 1] == 0) --n;
    return n;
  }
};

struct Decimal {
  bool negative = false;
  std::string digits;  // without leading zeros; empty for zero
  long long exponent = 0;  // value = digits × 10^exponent
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool scan(std::string_view s, Decimal& d) {
  std::size_t at = 0;
  if (at < s.size() && (s[at] == '+' || s[at] == '-')) d.negative = s[at++] == '-';
  bool any = false;
  for (; at < s.size() && is_digit(s[at]); ++at, any = true) {
    if (!d.digits.empty() || s[at] != '0') d.digits += s[at];
  }
  if (at < s.size() && s[at] == '.') {
    for (++at; at < s.size() && is_digit(s[at]); ++at, any = true) {
      if (!d.digits.empty() || s[at] != '0') d.digits += s[at];
      --d.exponent;
    }
  }
  if (!any) return false;
  if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
    ++at;
    bool negative = false;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) negative = s[at++] == '-';
    if (at == s.size() || !is_digit(s[at])) return false;
    long long x = 0;
    for (; at < s.size() && is_digit(s[at]); ++at) x = std::min(x * 10 + (s[at] - '0'), 1LL << 40);
    d.exponent += negative ? -x : x;
  }
  return at == s.size();
}

// m × 2^e, exactly; m below 2^26 (a midpoint between singles).
struct Binary {
  std::uint32_t m;
  int e;
};

// The sign of |decimal| - m × 2^e: digits × 5^q × 2^q against m × 2^e, in
// integers.
int compare(const Decimal& d, Binary b) {
  Big left;
  for (char c : d.digits) left.multiply(10, static_cast<std::uint32_t>(c - '0'));
  Big right;
  right.multiply(1, b.m);
  const long long q = d.exponent;
  long long left_two = 0;
  long long right_two = b.e;
  if (q >= 0) {
    left.multiply_by_power_of_five(static_cast<int>(q));
    left_two = q;
  } else {
    right.multiply_by_power_of_five(static_cast<int>(-q));
    right_two -= q;
  }
  if (left_two > right_two) {
    left.shift_left(static_cast<int>(left_two - right_two));
  } else {
    right.shift_left(static_cast<int>(right_two - left_two));
  }
  return compare(left, right);
}

}  // namespace

NearestSingle nearest_single(std::string_view text) {
  Decimal d;
  if (!scan(text, d)) return {0, SingleText::not_a_number};
  if (d.digits.empty()) return {d.negative ? -0.0f : 0.0f, SingleText::number};
  // The place of the first digit: beyond these the value is no finite
  // single, or one that is 0 (below half the smallest subnormal).
  const long long place = static_cast<long long>(d.digits.size()) - 1 + d.exponent;
  if (place > 39 || place < -47) return {0, SingleText::out_of_range};
  // Subtle: up to 15 digits and a power of ten up to 10^22 are exact in a
  // double, so one product or quotient is the double nearest the decimal;
  // unless that double is a midpoint between two singles, the decimal lies
  // on its side of every midpoint, and rounding it to single is exact.
  if (d.digits.size() <= 15 && d.exponent >= -22 && d.exponent <= 22) {
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const double digits = static_cast<double>(std::stoll(d.digits));
    const double x = d.exponent >= 0 ? digits * powers[d.exponent] : digits / powers[-d.exponent];
    const float f = static_cast<float>(x);
    const double other = static_cast<double>(std::nextafter(f, x > static_cast<double>(f) ? HUGE_VALF : 0.0f));
    const bool midpoint = static_cast<double>(f) != x && x == (static_cast<double>(f) + other) / 2;
    if (!midpoint) {
      if (std::isinf(f) || f == 0) return {0, SingleText::out_of_range};
      return {d.negative ? -f : f, SingleText::number};
    }
  }
  // An estimate within a unit or so: strtod of the first nine digits
  // (enough to tell singles apart; the comparisons do the rest).
  const std::string first = d.digits.substr(0, 9) + "e" +
                            std::to_string(d.exponent + static_cast<long long>(d.digits.size()) -
                                           static_cast<long long>(std::min<std::size_t>(d.digits.size(), 9)));
  const double estimate = std::strtod(first.c_str(), nullptr);
  float c = static_cast<float>(estimate);
  if (std::isinf(c)) c = std::numeric_limits<float>::max();
  if (c == 0) c = std::numeric_limits<float>::denorm_min();
  // Corrected against the midpoints on either side, ties to the even one:
  // up while the decimal lies beyond the midpoint above, else down while
  // it lies beyond the one below.
  auto parts = [](float f, std::uint32_t& m, int& e) {
    const std::uint32_t bits = compat::bit_cast<std::uint32_t>(f);
    const std::uint32_t field = bits >> 23;
    m = field == 0 ? (bits & 0x7FFFFF) : ((bits & 0x7FFFFF) | 0x800000);
    e = field == 0 ? -149 : static_cast<int>(field) - 150;
    // Below a power of two the singles lie twice as close.
    return (bits & 0x7FFFFF) == 0 && field > 1;
  };
  auto beyond_above = [&](float f) {
    std::uint32_t m = 0;
    int e = 0;
    parts(f, m, e);
    const int above = compare(d, {2 * m + 1, e - 1});
    return above > 0 || (above == 0 && (m & 1) != 0);
  };
  auto beyond_below = [&](float f) {
    std::uint32_t m = 0;
    int e = 0;
    const bool closer_below = parts(f, m, e);
    const int below = closer_below ? compare(d, {4 * m - 1, e - 2}) : compare(d, {2 * m - 1, e - 1});
    return below < 0 || (below == 0 && (m & 1) != 0);
  };
  if (beyond_above(c)) {
    do {
      c = std::nextafter(c, std::numeric_limits<float>::infinity());
      if (std::isinf(c)) return {0, SingleText::out_of_range};
    } while (beyond_above(c));
  } else {
    while (beyond_below(c)) {
      c = std::nextafter(c, 0.0f);
      if (c == 0) return {0, SingleText::out_of_range};
    }
  }
  return {d.negative ? -c : c, SingleText::number};
}

}  // namespace floodeval::analysis
