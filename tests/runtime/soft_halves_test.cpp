// The software backend's 128-bit steps in 64-bit halves, which only a
// 32-bit target uses, against the compiler's own 128-bit arithmetic on
// this machine: random operands and the edges where a carry crosses a
// half or a quotient digit needs its correction.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "runtime/soft_rounding.h"

namespace floodeval::runtime::soft_detail {

namespace {

constexpr std::uint64_t all_ones = ~std::uint64_t{0};

::testing::AssertionResult same(u128 expected, u128 actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::hex << "expected " << high_of(expected) << ":" << low_of(expected)
                                       << ", got " << high_of(actual) << ":" << low_of(actual);
}

// Words with long runs of ones or zeros, where carries travel.
std::uint64_t word(std::mt19937_64& rng) {
  std::uint64_t w = rng();
  switch (rng() % 4) {
    case 0: return w | (all_ones << (rng() % 64));
    case 1: return w & (all_ones >> (rng() % 64));
    default: return w;
  }
}

TEST(SoftHalves, ProductOfTwoWords) {
  const std::uint64_t edges[] = {0, 1, 0xFFFFFFFFu, 0x100000000u, 0x8000000000000000u, all_ones, all_ones - 1};
  for (std::uint64_t a : edges) {
    for (std::uint64_t b : edges) EXPECT_TRUE(same(u128{a} * b, halves::mul_64x64(a, b))) << a << " × " << b;
  }
  std::mt19937_64 rng(1);
  for (int k = 0; k < 1'000'000; ++k) {
    const std::uint64_t a = word(rng);
    const std::uint64_t b = word(rng);
    ASSERT_TRUE(same(u128{a} * b, halves::mul_64x64(a, b))) << a << " × " << b;
  }
}

TEST(SoftHalves, ShiftsByEveryCount) {
  std::mt19937_64 rng(2);
  for (int k = 0; k < 1000; ++k) {
    const u128 m = join(word(rng), word(rng));
    for (int s = 0; s < 128; ++s) {
      ASSERT_TRUE(same(m << s, halves::shift_left(m, s))) << "<< " << s;
      ASSERT_TRUE(same(m >> s, halves::shift_right(m, s))) << ">> " << s;
    }
  }
}

TEST(SoftHalves, DivisionOf128By64) {
  auto check = [](std::uint64_t high, std::uint64_t low, std::uint64_t d) {
    const u128 n = join(high, low);
    std::uint64_t rest = 0;
    const std::uint64_t q = halves::divide_128_by_64(high, low, d, &rest);
    return q == static_cast<std::uint64_t>(n / d) && rest == static_cast<std::uint64_t>(n % d);
  };
  // Divisors at both ends and with a top half that makes the first
  // estimate of each digit too large.
  const std::uint64_t divisors[] = {0x8000000000000000u, 0x8000000000000001u, 0x80000000FFFFFFFFu,
                                    0xFFFFFFFF00000000u, all_ones, 0xC000000000000000u};
  for (std::uint64_t d : divisors) {
    const std::uint64_t highs[] = {0, 1, d >> 1, d - 1};
    const std::uint64_t lows[] = {0, 1, 0xFFFFFFFFu, all_ones, 0x8000000000000000u};
    for (std::uint64_t high : highs) {
      for (std::uint64_t low : lows) EXPECT_TRUE(check(high, low, d)) << high << ":" << low << " / " << d;
    }
  }
  std::mt19937_64 rng(3);
  for (int k = 0; k < 1'000'000; ++k) {
    const std::uint64_t d = word(rng) | 0x8000000000000000u;
    std::uint64_t high = word(rng);
    if (high >= d) high = rng() % 2 ? d - 1 : high - d;
    const std::uint64_t low = word(rng);
    ASSERT_TRUE(check(high, low, d)) << high << ":" << low << " / " << d;
  }
}

}  // namespace
}  // namespace floodeval::runtime::soft_detail
