// The software extended backend on values built from bit patterns: the
// rounding of each operation and conversion at ties, at the ends of the
// range and below it, and the exceptions. These run on every machine; the
// differential test compares the same backend with the x87 where there is
// one.
#include "runtime/soft_extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/soft_rounding.h"

namespace floodeval::runtime {

namespace {

using S = SoftExtended;
using Bits = ExtendedBits;

// Each pair is the sign and exponent word followed by the 64-bit significand with its integer bit
// written out. For a normal number the magnitude is significand × 2^(exponent − 16383 − 63), so
// one is 2^63 × 2^-63.
constexpr Bits zero{0x0000, 0};
constexpr Bits minus_zero{0x8000, 0};
constexpr Bits one{0x3FFF, 0x8000000000000000};
// An exponent field of 0 keeps the scale of field 1, so the lowest significand bit is worth 2^(1 −
// 16383 − 63) = 2^-16445. That is the unit in which results below the normal range are rounded.
constexpr Bits smallest_subnormal{0x0000, 1};
constexpr Bits largest_subnormal{0x0000, 0x7FFFFFFFFFFFFFFF};
// One unit above largest_subnormal: adding 1 to 0x7FFFFFFFFFFFFFFF sets the integer bit, and the
// exponent field goes from 0 to 1 without a change of scale.
constexpr Bits smallest_normal{0x0001, 0x8000000000000000};
// This is (2^64 − 1) × 2^16320. The significand is odd, so a result exactly half a unit (2^16319)
// above it goes up to the even neighbour and leaves the range.
constexpr Bits largest{0x7FFE, 0xFFFFFFFFFFFFFFFF};
constexpr Bits infinity{0x7FFF, 0x8000000000000000};

// 2^e for a normal 2^e.
constexpr Bits power_of_two(int e) { return {static_cast<std::uint16_t>(e + 16383), 0x8000000000000000}; }

enum class Op { add, sub, mul, div };

struct ArithmeticCase {
  const char* what;
  Op op;
  Bits a;
  Bits b;
  // Compared bit for bit, except in rows that expect invalid or divide_by_zero, where the fault
  // alone decides.
  Bits expected;
  Fault fault;
};

TEST(SoftExtended, ArithmeticRoundsOnceToNearestEven) {
  // Two rows traced. The carry that leaves a tie: (2 − 2^-63) + 2^-62 = 2 + 2^-63, and from 2
  // upward the unit is 2^-62, so this is half a unit and goes to the even 2. The subnormal
  // product: 2^-8200 squared is 2^-16400, which is 2^45 units of 2^-16445, hence the significand
  // 0x0000200000000000.
  const ArithmeticCase cases[] = {
      {"1 + 2^-64 is a tie, to even", Op::add, one, power_of_two(-64), one, Fault::none},
      {"1 + 1.5·2^-64 is above the tie", Op::add, one, {0x3FBF, 0xC000000000000000}, {0x3FFF, 0x8000000000000001},
       Fault::none},
      {"a tie from an odd significand goes up", Op::add, {0x3FFF, 0x8000000000000001}, power_of_two(-64),
       {0x3FFF, 0x8000000000000002}, Fault::none},
      {"1 − 2^-65 is a tie, to even", Op::sub, one, power_of_two(-65), one, Fault::none},
      {"bits far below the tie still count", Op::sub, one, {0x3FBE, 0x8000000000000001},
       {0x3FFE, 0xFFFFFFFFFFFFFFFF}, Fault::none},
      {"x − x is +0", Op::sub, one, one, zero, Fault::none},
      {"−0 + −0 is −0", Op::add, minus_zero, minus_zero, minus_zero, Fault::none},
      {"+0 + −0 is +0", Op::add, zero, minus_zero, zero, Fault::none},
      {"subnormals add exactly", Op::add, smallest_subnormal, smallest_subnormal, {0x0000, 2}, Fault::none},
      {"into the normal range", Op::add, largest_subnormal, smallest_subnormal, smallest_normal, Fault::none},
      {"out of it", Op::sub, smallest_normal, smallest_subnormal, largest_subnormal, Fault::none},
      {"a carry that leaves a tie, to even", Op::add, {0x3FFF, 0xFFFFFFFFFFFFFFFF}, power_of_two(-62),
       power_of_two(1), Fault::none},
      {"a carry with bits below the tie, up", Op::add, {0x3FFF, 0xFFFFFFFFFFFFFFFF}, {0x3FC1, 0x8000000000000001},
       {0x4000, 0x8000000000000001}, Fault::none},
      {"two normals whose difference is subnormal", Op::sub, {0x0001, 0x8000000000000001}, smallest_normal,
       smallest_subnormal, Fault::none},
      {"half an ulp past the largest overflows", Op::add, largest, power_of_two(16319), infinity, Fault::overflow},
      {"a quarter ulp does not", Op::add, largest, power_of_two(16318), largest, Fault::none},
      {"(1 + 2^-63)^2", Op::mul, {0x3FFF, 0x8000000000000001}, {0x3FFF, 0x8000000000000001},
       {0x3FFF, 0x8000000000000002}, Fault::none},
      {"a subnormal product", Op::mul, power_of_two(-8200), power_of_two(-8200), {0x0000, 0x0000200000000000},
       Fault::none},
      {"half the smallest subnormal is a tie, to zero", Op::mul, smallest_subnormal, power_of_two(-1), zero,
       Fault::none},
      {"three quarters of it rounds up", Op::mul, smallest_subnormal, {0x3FFE, 0xC000000000000000},
       smallest_subnormal, Fault::none},
      {"a product a tie below the smallest normal, to it", Op::mul, {0x3FFE, 0xFFFFFFFFFFFFFFFF}, smallest_normal,
       smallest_normal, Fault::none},
      {"a product just below that tie", Op::mul, {0x3FFE, 0xFFFFFFFFFFFFFFFE}, smallest_normal, largest_subnormal,
       Fault::none},
      {"a product below the range keeps its sign", Op::mul, {0x8000 | (16383 - 10000), 0x8000000000000000},
       power_of_two(-10000), minus_zero, Fault::none},
      {"a product beyond it", Op::mul, largest, power_of_two(1), infinity, Fault::overflow},
      {"1/3", Op::div, one, {0x4000, 0xC000000000000000}, {0x3FFD, 0xAAAAAAAAAAAAAAAB}, Fault::none},
      {"a subnormal quotient", Op::div, smallest_normal, power_of_two(1), {0x0000, 0x4000000000000000},
       Fault::none},
      {"a quotient just inside the normal range", Op::div, {0x0001, 0x8000000000000002}, {0x3FFF, 0x8000000000000001},
       {0x0001, 0x8000000000000001}, Fault::none},
      {"one just below it", Op::div, smallest_normal, {0x3FFF, 0x8000000000000001}, largest_subnormal, Fault::none},
      {"−0/5", Op::div, minus_zero, {0x4001, 0xA000000000000000}, minus_zero, Fault::none},
      {"1/0", Op::div, one, zero, {0x7FFF, 0x8000000000000000}, Fault::divide_by_zero},
      {"0/0", Op::div, zero, minus_zero, {0xFFFF, 0x8000000000000000}, Fault::invalid},
      {"a quotient beyond the range", Op::div, largest, power_of_two(-1), infinity, Fault::overflow},
      {"by a power of two, exactly", Op::div, {0x8000 | 0x4005, 0xB504F333F9DE6485}, power_of_two(3),
       {0x8000 | 0x4002, 0xB504F333F9DE6485}, Fault::none},
      {"the smallest normal by 2^-1", Op::div, smallest_normal, power_of_two(-1), {0x0002, 0x8000000000000000},
       Fault::none},
  };
  for (const ArithmeticCase& c : cases) {
    Checked<Bits> r{};
    switch (c.op) {
      case Op::add: r = S::add(c.a, c.b); break;
      case Op::sub: r = S::sub(c.a, c.b); break;
      case Op::mul: r = S::mul(c.a, c.b); break;
      case Op::div: r = S::div(c.a, c.b); break;
    }
    EXPECT_EQ(r.fault, c.fault) << c.what;
    // An overflow still has a value to check, the infinity of the row.
    if (c.fault != Fault::invalid && c.fault != Fault::divide_by_zero) {
      EXPECT_EQ(r.value, c.expected) << c.what;
    }
  }
}

// The rounding of a normalized significand, which takes a short way for
// normal results, against the general rounding at the result's own
// precision: across the edge of the subnormals and the end of the range,
// for the significands and rests where ties and carries are.
TEST(SoftExtended, NormalRoundingAgreesWithTheGeneralOneAtTheEdges) {
  using soft_detail::extended_bias;
  // Kept significands have their top bit set, as a normalized input must. Even and odd ones send a
  // tie opposite ways, and all ones carries into the next exponent when rounded up.
  const std::uint64_t keeps[] = {0x8000000000000000, 0x8000000000000001, 0x8000000000000002,
                                 0xC000000000000000, 0xFFFFFFFFFFFFFFFE, 0xFFFFFFFFFFFFFFFF};
  // The 64 bits below the kept ones: nothing, exactly half (0x8000000000000000), its neighbours on
  // both sides, and the two extremes.
  const std::uint64_t rests[] = {0, 1, 0x7FFFFFFFFFFFFFFF, 0x8000000000000000, 0x8000000000000001, 0xFFFFFFFFFFFFFFFF};
  // An exponent below 1 shifts the significand right by 1 − biased before it is rounded. At −63
  // the shift is 64, so a keep of 2^63 with no rest is exactly half a unit and goes to zero; at
  // −64 even all ones stays under half. At the top, 0x7FFE reaches infinity only through a carry,
  // and 0x7FFF is already past the range.
  for (int biased : {-64, -63, -2, -1, 0, 1, 2, 0x7FFD, 0x7FFE, 0x7FFF}) {
    for (std::uint64_t keep : keeps) {
      for (std::uint64_t rest : rests) {
        for (bool negative : {false, true}) {
          const Checked<Bits> r = soft_detail::round_normalized(negative, keep, rest, biased);
          const soft_detail::u128 m = soft_detail::join(keep, rest);
          // Makes m × 2^e the same number as the inputs: the leading bit of m is bit 127, and 127
          // + e is the unbiased exponent.
          const int e = biased - extended_bias - 127;
          const Checked<Bits> general = soft_detail::round_below_normal(negative, m, e);
          const std::string what = ::testing::PrintToString(keep) + "." + ::testing::PrintToString(rest) +
                                   " at " + std::to_string(biased);
          EXPECT_EQ(r.value, general.value) << what;
          // Overflow must be reported exactly when the result is infinite; going below the normal
          // range raises no fault.
          EXPECT_EQ(r.fault, S::is_infinite(r.value) ? Fault::overflow : Fault::none) << what;
          // The same value once more with its leading bit at 126. The bit shifted out is ORed back
          // into the lowest place, or a rest of 0x8000000000000001 over an even keep would turn
          // from just above a tie into a tie and round down instead of up.
          EXPECT_EQ(soft_detail::round_to_extended(negative, (m >> 1) | (m & 1), e + 1).value, r.value) << what;
        }
      }
    }
  }
}

TEST(SoftExtended, Comparisons) {
  EXPECT_EQ(S::compare(zero, minus_zero), 0);
  // Neighbours whose exponent words differ, 0 against 1.
  EXPECT_EQ(S::compare(largest_subnormal, smallest_normal), -1);
  EXPECT_EQ(S::compare(S::negate(one), minus_zero), -1);
  // With both signs negative the order of the magnitudes is reversed.
  EXPECT_EQ(S::compare(S::negate(smallest_subnormal), S::negate(largest)), 1);
  EXPECT_EQ(S::compare(largest, largest), 0);
}

TEST(SoftExtended, ExactLoads) {
  // Written as a subtraction because 2147483648 does not fit an int. The magnitude 2^31 gives the
  // exponent 16383 + 31 = 0x401E, with the sign bit on top.
  EXPECT_EQ(S::from_int32(-2147483647 - 1), (Bits{0xC01E, 0x8000000000000000}));
  EXPECT_EQ(S::from_int32(0), zero);
  EXPECT_EQ(S::from_float(-0.0f), minus_zero);
  EXPECT_EQ(S::from_float(0.1f), (Bits{0x3FFB, 0xCCCCCD0000000000}));
  // The smallest float subnormal is well inside the extended normal range, so the load has to
  // normalize it: one set bit becomes a significand of 2^63 with exponent −149.
  EXPECT_EQ(S::from_float(std::bit_cast<float>(0x00000001u)), power_of_two(-149));
  EXPECT_EQ(S::from_double(std::bit_cast<double>(std::uint64_t{1})), power_of_two(-1074));
  // The 53 significant bits sit at the top and leave the low 11 clear, hence the ending F800.
  EXPECT_EQ(S::from_double(DBL_MAX), (Bits{0x43FE, 0xFFFFFFFFFFFFF800}));
  // significand × 2^exponent, rounded only below the normal range.
  EXPECT_EQ(S::from_parts(1, -16445), smallest_subnormal);
  EXPECT_EQ(S::from_parts(3, -16446), (Bits{0x0000, 2}));  // 1.5 units: a tie, to even
  EXPECT_EQ(S::from_parts(5, -16447), (Bits{0x0000, 1}));  // 1.25 units
  // One power past the largest exponent, 16383, gives infinity.
  EXPECT_EQ(S::from_parts(1, 16384), infinity);
  EXPECT_EQ(S::from_parts(0xFFFFFFFFFFFFFFFF, 16320), largest);
}

TEST(SoftExtended, StoresRoundOnceFromExtended) {
  // A double drops the low 11 bits, so its unit here is 0x800 and 0x400 is half of it.
  EXPECT_EQ(S::to_double({0x3FFF, 0x8000000000000400}), 1.0);  // a tie, to even
  EXPECT_EQ(S::to_double({0x3FFF, 0x8000000000000C00}), 1.0 + 0x1p-51);  // a tie, up to even
  EXPECT_EQ(S::to_double(power_of_two(-1074)), std::bit_cast<double>(std::uint64_t{1}));
  EXPECT_EQ(S::to_double(power_of_two(-1075)), 0.0);  // half the smallest subnormal
  // 0x3BCC is the exponent −1075, so this is just over half the smallest subnormal double; its
  // last bit alone turns the result from zero to that subnormal.
  EXPECT_EQ(S::to_double({0x3BCC, 0x8000000000000001}), std::bit_cast<double>(std::uint64_t{1}));
  // Compared as bits, since 0.0 == −0.0 would hide a lost sign.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(S::to_double(S::negate(power_of_two(-2000)))), 0x8000000000000000u);
  EXPECT_EQ(S::to_double(largest), HUGE_VAL);

  EXPECT_EQ(S::to_single(power_of_two(-150)).value, 0.0f);
  EXPECT_EQ(S::to_single({0x3F69, 0xC000000000000000}).value, std::bit_cast<float>(0x00000001u));  // 0.75 units
  // 1 + 2^-24 + 2^-59 rounds up; through double it would be a tie and stay 1.
  EXPECT_EQ(S::to_single({0x3FFF, 0x8000008000000010}).value, 1.0f + 0x1p-23f);
  // The last extended value below the midpoint between FLT_MAX and 2^128.
  EXPECT_EQ(S::to_single({0x407E, 0xFFFFFF7FFFFFFFFF}).value, FLT_MAX);
  const Checked<float> past = S::to_single({0x407E, 0xFFFFFF8000000000});  // half a unit past: to even, 2^128
  EXPECT_EQ(past.fault, Fault::overflow);
  EXPECT_EQ(past.value, HUGE_VALF);
}

TEST(SoftExtended, PowerSteps) {
  const struct {
    Bits y;
    Bits expected;
  } rounds[] = {
      {power_of_two(-1), zero},
      {S::negate(power_of_two(-1)), minus_zero},
      {{0x3FFF, 0xC000000000000000}, power_of_two(1)},   // 1.5 → 2
      {{0x4000, 0xA000000000000000}, power_of_two(1)},   // 2.5 → 2
      {{0xC000, 0xA000000000000000}, {0xC000, 0x8000000000000000}},  // −2.5 → −2
      {{0x3FFE, 0x8000000000000001}, one},               // just above 1/2
      {power_of_two(70), power_of_two(70)},
  };
  // Ties go to the even integer, and a result of zero keeps the sign of its operand.
  for (const auto& c : rounds) EXPECT_EQ(S::round_to_integer(c.y), c.expected) << ::testing::PrintToString(c.y);

  EXPECT_EQ(S::scale(one, S::from_int32(-16383)).value, (Bits{0x0000, 0x4000000000000000}));
  EXPECT_EQ(S::scale({0x3FFF, 0xC000000000000000}, S::from_int32(-16445)).value, (Bits{0x0000, 2}));
  EXPECT_EQ(S::scale(one, S::from_int32(16384)).fault, Fault::overflow);
  // In the normal range only the exponent moves: 0x3FFE + 300 = 0x412A.
  EXPECT_EQ(S::scale({0x3FFE, 0xB504F333F9DE6484}, S::from_int32(300)).value, (Bits{0x412A, 0xB504F333F9DE6484}));

  // Exact where the logarithm is: powers of two, and log2 1 = +0 with the
  // sign of n.
  EXPECT_EQ(S::log2_times(power_of_two(3), 5), (Bits{0x4002, 0xF000000000000000}));
  EXPECT_EQ(S::log2_times(one, -3), minus_zero);
  EXPECT_EQ(S::exp2_minus_one(zero), zero);
  // The correctly rounded values, from a 400-bit evaluation: near 1 on
  // either side the logarithm keeps its relative accuracy.
  EXPECT_EQ(S::log2_times({0x4000, 0xC000000000000000}, 1), (Bits{0x3FFF, 0xCAE00D1CFDEB43D0}));  // log2 3
  EXPECT_EQ(S::log2_times({0x3FFF, 0x8000000000000001}, 7), (Bits{0x3FC3, 0xA194F3C43094F2A4}));
  EXPECT_EQ(S::log2_times({0x3FFE, 0xFFFFFFFFFFFFFFFF}, -1), (Bits{0x3FBF, 0xB8AA3B295C17F0BC}));
  EXPECT_EQ(S::log2_times(S::from_double(0.9), 100), (Bits{0xC002, 0xF33477923BB6E382}));
  EXPECT_EQ(S::exp2_minus_one(power_of_two(-1)), (Bits{0x3FFD, 0xD413CCCFE7799211}));  // √2 − 1
  // For so small an f the result is close to f × ln 2, about 1.39 × 2^-71. Forming 2^f in 64 bits
  // and then taking 1 away would give 0, because 1 + 2^-71 rounds to 1.
  EXPECT_EQ(S::exp2_minus_one(power_of_two(-70)), (Bits{0x3FB8, 0xB17217F7D1CF79AC}));
}

TEST(SoftExtended, TruncationTowardZero) {
  // The range is not symmetric: −2^63 fits and +2^63 does not. At this exponent the unit is 1, so
  // the significand one higher, two lines down, is −2^63 − 1 and invalid.
  EXPECT_EQ(S::to_int64_toward_zero({0xC03E, 0x8000000000000000}).value, INT64_MIN);
  EXPECT_EQ(S::to_int64_toward_zero({0x403E, 0x8000000000000000}).fault, Fault::invalid);  // 2^63
  EXPECT_EQ(S::to_int64_toward_zero({0xC03E, 0x8000000000000001}).fault, Fault::invalid);
  EXPECT_EQ(S::to_int64_toward_zero({0xBFFF, 0xFFFFFFFFFFFFFFFF}).value, -1);  // −1.99…
  EXPECT_EQ(S::to_int64_toward_zero(largest_subnormal).value, 0);
}

}  // namespace
}  // namespace floodeval::runtime
