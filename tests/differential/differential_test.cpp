// The software backend against the x87 on random operands with edge values
// mixed in: every operation, conversion and store agrees bit for bit, with
// the same exception; the power operation agrees in every stored single.
//
// FLOODEVAL_DIFFERENTIAL_COUNT sets the operands per operation (default
// 10,000,000); each test prints its counts.
#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/machine.h"
#include "runtime/extended_format.h"
#include "runtime/power_algorithm.h"
#include "runtime/soft_extended.h"
#include "runtime/termination.h"
#include "runtime/x87_extended.h"

namespace floodeval::runtime {

namespace {

using Soft = SoftExtended;
using Hard = X87Extended;
using Bits = ExtendedBits;

std::uint64_t operand_count() {
  const char* text = std::getenv("FLOODEVAL_DIFFERENTIAL_COUNT");
  return text != nullptr ? std::strtoull(text, nullptr, 10) : 10'000'000;
}

const char* fault_name(Fault f) {
  switch (f) {
    case Fault::none: return "none";
    case Fault::invalid: return "invalid";
    case Fault::divide_by_zero: return "divide by 0";
    case Fault::overflow: return "overflow";
  }
  return "?";
}

// Counts per outcome, printed at the end of each test.
struct Tally {
  std::uint64_t cases = 0;
  std::uint64_t faults[4] = {};
  std::uint64_t subnormal_or_zero = 0;
  void count(Fault f) {
    ++cases;
    ++faults[static_cast<int>(f)];
  }
  void print(const char* what) const {
    std::printf("%s: %" PRIu64 " cases; invalid %" PRIu64 ", divide by 0 %" PRIu64 ", overflow %" PRIu64
                ", subnormal or zero results %" PRIu64 "\n",
                what, cases, faults[1], faults[2], faults[3], subnormal_or_zero);
  }
};

class Operands {
 public:
  explicit Operands(std::uint64_t seed) : rng_(seed) {}

  std::uint64_t next() { return rng_(); }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  bool one_in(int n) { return below(n) == 0; }

  // Significands with the shapes that make ties and carries: runs of
  // zeros or ones at the bottom, or near the rounding point of a double
  // or a single.
  std::uint64_t significand() {
    std::uint64_t s = next();
    switch (below(8)) {
      case 0: s &= ~std::uint64_t{0} << below(64); break;
      case 1: s |= (std::uint64_t{1} << below(64)) - 1; break;
      case 2: s = (s & ~std::uint64_t{0x7FF}) | (0x400 + static_cast<std::uint64_t>(below(3)) - 1); break;
      case 3: s = (s & ~std::uint64_t{0xFFFFFFFFFF}) | (0x8000000000 + static_cast<std::uint64_t>(below(3)) - 1); break;
      default: break;
    }
    return s;
  }

  // A finite value with the given biased exponent (0: a subnormal or zero).
  Bits with_exponent(int biased) {
    const auto sign = static_cast<std::uint16_t>(one_in(2) ? 0x8000 : 0);
    biased = biased < 0 ? 0 : biased > 0x7FFE ? 0x7FFE : biased;
    std::uint64_t s = significand();
    if (biased == 0) {
      s = (s & 0x7FFFFFFFFFFFFFFF) >> below(64);
    } else {
      s |= 0x8000000000000000;
    }
    return {static_cast<std::uint16_t>(sign | biased), s};
  }

  Bits edge() {
    static constexpr Bits edges[] = {
        {0x0000, 0},                   {0x8000, 0},                   {0x0000, 1},
        {0x0000, 0x7FFFFFFFFFFFFFFF},  {0x0001, 0x8000000000000000}, {0x7FFE, 0xFFFFFFFFFFFFFFFF},
        {0x3FFF, 0x8000000000000000},  {0x3FFF, 0x8000000000000001}, {0x3FFE, 0xFFFFFFFFFFFFFFFF},
        {0x401D, 0x8000000000000000},  {0x403E, 0x8000000000000000}, {0x403D, 0xFFFFFFFFFFFFFFFF},
        {0x407E, 0xFFFFFF7FFFFFFFFF},  {0x407E, 0xFFFFFF8000000000}, {0x43FE, 0xFFFFFFFFFFFFFC00},
        {0x3C01, 0x8000000000000000},  {0x3BCC, 0x8000000000000000}, {0x3F81, 0x8000000000000000},
        {0x3F6A, 0xC000000000000000},
    };
    Bits b = edges[below(std::size(edges))];
    if (one_in(2)) b.sign_exponent ^= 0x8000;
    return b;
  }

  // Mostly values of moderate size, some anywhere in the range, some edges.
  Bits any() {
    switch (below(8)) {
      case 0: return edge();
      case 1: return with_exponent(below(0x7FFF));
      case 2: return with_exponent(below(80));
      case 3: return with_exponent(0x7FFE - below(80));
      default: return with_exponent(0x3FFF - 100 + below(200));
    }
  }

  // A second operand whose exponent is near the first one's (sums with
  // cancellation and ties), or chosen so that the product (or quotient)
  // lands near either end of the range.
  Bits partner(Bits a, bool quotient) {
    const int ea = a.sign_exponent & 0x7FFF;
    int target;
    switch (below(6)) {
      case 0: return any();
      case 1: return edge();
      case 2: return with_exponent(ea - 70 + below(141));
      case 3: return with_exponent(ea + below(3) - 1);
      case 4: target = below(141) - 70; break;
      default: target = 0x7FFE + below(141) - 70; break;
    }
    return with_exponent(quotient ? ea - target + 16383 : target - ea + 16383);
  }

 private:
  std::mt19937_64 rng_;
};

class Differential : public ::testing::Test {
 protected:
  // The run's control word: 64-bit precision, round to nearest.
  void SetUp() override {
    saved_ = platform::read_fpu_control_word();
    platform::load_fpu_control_word(arithmetic_control_word | 0x000D);
  }
  void TearDown() override { platform::load_fpu_control_word(saved_); }

 private:
  std::uint16_t saved_ = 0;
};

bool is_tiny(Bits b) { return (b.sign_exponent & 0x7FFF) == 0; }

template <class SoftOp, class HardOp>
void compare_binary(const char* name, std::uint64_t seed, bool quotient, SoftOp soft_op, HardOp hard_op) {
  Operands gen(seed);
  Tally tally;
  int failures = 0;
  const std::uint64_t count = operand_count();
  for (std::uint64_t k = 0; k < count; ++k) {
    const Bits a = gen.any();
    const Bits b = gen.partner(a, quotient);
    const Checked<Bits> s = soft_op(a, b);
    const Checked<long double> h = hard_op(Hard::from_bits(a), Hard::from_bits(b));
    tally.count(h.fault);
    const Bits hb = Hard::bits_of(h.value);
    if (h.fault == Fault::none && is_tiny(hb)) ++tally.subnormal_or_zero;
    const bool same = s.fault == h.fault &&
                      (h.fault == Fault::invalid || h.fault == Fault::divide_by_zero || s.value == hb);
    if (!same && failures++ < 10) {
      ADD_FAILURE() << name << " " << ::testing::PrintToString(a) << ", " << ::testing::PrintToString(b)
                    << ": soft " << ::testing::PrintToString(s.value) << " " << fault_name(s.fault) << ", x87 "
                    << ::testing::PrintToString(hb) << " " << fault_name(h.fault);
    }
  }
  EXPECT_EQ(failures, 0) << name;
  tally.print(name);
}

TEST_F(Differential, Addition) { compare_binary("add", 1, false, Soft::add, Hard::add); }
TEST_F(Differential, Subtraction) { compare_binary("sub", 2, false, Soft::sub, Hard::sub); }
TEST_F(Differential, Multiplication) { compare_binary("mul", 3, false, Soft::mul, Hard::mul); }
TEST_F(Differential, Division) { compare_binary("div", 4, true, Soft::div, Hard::div); }

TEST_F(Differential, Comparison) {
  Operands gen(5);
  int failures = 0;
  const std::uint64_t count = operand_count();
  for (std::uint64_t k = 0; k < count; ++k) {
    const Bits a = gen.any();
    const Bits b = gen.one_in(4) ? a : gen.partner(a, false);
    const int s = Soft::compare(a, b);
    const int h = Hard::compare(Hard::from_bits(a), Hard::from_bits(b));
    if (s != h && failures++ < 10) {
      ADD_FAILURE() << ::testing::PrintToString(a) << " vs " << ::testing::PrintToString(b) << ": soft " << s
                    << ", x87 " << h;
    }
  }
  EXPECT_EQ(failures, 0);
  std::printf("compare: %" PRIu64 " cases\n", count);
}

TEST_F(Differential, ExactLoads) {
  Operands gen(6);
  int failures = 0;
  const std::uint64_t count = operand_count();
  auto expect_same = [&](const char* what, std::uint64_t input, Bits s, long double h) {
    if (s != Hard::bits_of(h) && failures++ < 10) {
      ADD_FAILURE() << what << " " << input << ": soft " << ::testing::PrintToString(s) << ", x87 "
                    << ::testing::PrintToString(Hard::bits_of(h));
    }
  };
  for (std::uint64_t k = 0; k < count; ++k) {
    const std::uint64_t r = gen.next();
    auto i = static_cast<std::int32_t>(static_cast<std::uint32_t>(r));
    if (gen.one_in(16)) i = std::int32_t{-2147483647 - 1} + gen.below(3) - 1 + (gen.one_in(2) ? 0 : 1);
    expect_same("int32", static_cast<std::uint32_t>(i), Soft::from_int32(i), Hard::from_int32(i));

    auto fb = static_cast<std::uint32_t>(r >> 32);
    if (gen.one_in(8)) fb &= 0x807FFFFF;  // subnormals and zeros
    if ((fb & 0x7F800000) == 0x7F800000) fb &= 0xBFFFFFFF;  // finite values only
    const float f = std::bit_cast<float>(fb);
    expect_same("single", fb, Soft::from_float(f), Hard::from_float(f));

    std::uint64_t db = gen.next();
    if (gen.one_in(8)) db &= 0x800FFFFFFFFFFFFF;
    if ((db & 0x7FF0000000000000) == 0x7FF0000000000000) db &= 0xBFFFFFFFFFFFFFFF;
    const double d = std::bit_cast<double>(db);
    expect_same("double", db, Soft::from_double(d), Hard::from_double(d));

    // significand × 2^exponent across the whole range and past both ends.
    const std::uint64_t sig = gen.significand() >> gen.below(64);
    const int exponent = gen.below(2 * 16600) - 16600 - 63;
    expect_same("parts", sig, Soft::from_parts(sig, exponent), Hard::from_parts(sig, exponent));
  }
  EXPECT_EQ(failures, 0);
  std::printf("loads: %" PRIu64 " each of int32, single, double, parts\n", count);
}

TEST_F(Differential, StoresToSingleAndDouble) {
  Operands gen(7);
  Tally single_tally;
  int failures = 0;
  const std::uint64_t count = operand_count();
  for (std::uint64_t k = 0; k < count; ++k) {
    // Exponents from below the single subnormals to past the single range.
    const Bits a = gen.one_in(8) ? gen.any() : gen.with_exponent(16383 - 175 + gen.below(310));
    const Checked<float> s = Soft::to_single(a);
    const Checked<float> h = Hard::to_single(Hard::from_bits(a));
    single_tally.count(h.fault);
    if (h.value == 0.0f || std::fpclassify(h.value) == FP_SUBNORMAL) ++single_tally.subnormal_or_zero;
    if ((s.fault != h.fault || std::bit_cast<std::uint32_t>(s.value) != std::bit_cast<std::uint32_t>(h.value)) &&
        failures++ < 10) {
      ADD_FAILURE() << "single " << ::testing::PrintToString(a) << ": soft " << s.value << ", x87 " << h.value;
    }
    const Bits b = gen.one_in(8) ? gen.any() : gen.with_exponent(16383 - 1100 + gen.below(2150));
    const double sd = Soft::to_double(b);
    const double hd = Hard::to_double(Hard::from_bits(b));
    if (std::bit_cast<std::uint64_t>(sd) != std::bit_cast<std::uint64_t>(hd) && failures++ < 10) {
      ADD_FAILURE() << "double " << ::testing::PrintToString(b) << ": soft " << sd << ", x87 " << hd;
    }
  }
  EXPECT_EQ(failures, 0);
  single_tally.print("store to single");
  std::printf("store to double: %" PRIu64 " cases\n", count);
}

TEST_F(Differential, TruncatingConversion) {
  Operands gen(8);
  Tally tally;
  int failures = 0;
  const std::uint64_t count = operand_count();
  for (std::uint64_t k = 0; k < count; ++k) {
    const Bits a = gen.one_in(8) ? gen.any() : gen.with_exponent(16383 - 3 + gen.below(70));
    const Checked<std::int64_t> s = Soft::to_int64_toward_zero(a);
    const Checked<std::int64_t> h = Hard::to_int64_toward_zero(Hard::from_bits(a));
    tally.count(h.fault);
    if ((s.fault != h.fault || (h.fault == Fault::none && s.value != h.value)) && failures++ < 10) {
      ADD_FAILURE() << ::testing::PrintToString(a) << ": soft " << s.value << ", x87 " << h.value;
    }
  }
  EXPECT_EQ(failures, 0);
  tally.print("truncating conversion");
}

// The exact steps of the power operation: FRNDINT and FSCALE.
TEST_F(Differential, RoundToIntegerAndScale) {
  Operands gen(9);
  Tally tally;
  int failures = 0;
  const std::uint64_t count = operand_count();
  for (std::uint64_t k = 0; k < count; ++k) {
    const Bits y = gen.one_in(8) ? gen.any() : gen.with_exponent(16383 - 4 + gen.below(72));
    const Bits sr = Soft::round_to_integer(y);
    const Bits hr = Hard::bits_of(Hard::round_to_integer(Hard::from_bits(y)));
    if (sr != hr && failures++ < 10) {
      ADD_FAILURE() << "round " << ::testing::PrintToString(y) << ": soft " << ::testing::PrintToString(sr)
                    << ", x87 " << ::testing::PrintToString(hr);
    }
    // u in [1/√2, √2] as in the power operation, or anything.
    Bits u = gen.with_exponent(16382 + gen.below(2));
    if (gen.one_in(4)) u = gen.any();
    const Bits i = Soft::from_int32(gen.below(2 * 16500) - 16500);
    const Checked<Bits> ss = Soft::scale(u, i);
    const Checked<long double> hs = Hard::scale(Hard::from_bits(u), Hard::from_bits(i));
    tally.count(hs.fault);
    if (hs.fault == Fault::none && is_tiny(Hard::bits_of(hs.value))) ++tally.subnormal_or_zero;
    if ((ss.fault != hs.fault || ss.value != Hard::bits_of(hs.value)) && failures++ < 10) {
      ADD_FAILURE() << "scale " << ::testing::PrintToString(u) << " by " << ::testing::PrintToString(i)
                    << ": soft " << ::testing::PrintToString(ss.value) << ", x87 "
                    << ::testing::PrintToString(Hard::bits_of(hs.value));
    }
  }
  EXPECT_EQ(failures, 0);
  tally.print("scale");
}

// How many extended values apart two values of the same sign are: the
// layout read as one integer is monotonic across the exponents.
std::int64_t ulps_apart(Bits a, Bits b) {
  auto key = [](Bits v) {
    const int e = v.sign_exponent & 0x7FFF;
    const __int128 k = static_cast<__int128>(e) * (__int128{1} << 63) + (v.significand & 0x7FFFFFFFFFFFFFFF);
    return (v.sign_exponent & 0x8000) != 0 ? -k : k;
  };
  const __int128 d = key(a) - key(b);
  return d > INT64_MAX ? INT64_MAX : d < -INT64_MAX ? -INT64_MAX : static_cast<std::int64_t>(d);
}

// The approximate steps: the logarithm and the exponential may differ
// from the x87's in the last bit.
TEST_F(Differential, LogarithmAndExponential) {
  Operands gen(10);
  std::uint64_t log_differ = 0;
  std::uint64_t exp_differ = 0;
  std::int64_t log_worst = 0;
  std::int64_t exp_worst = 0;
  const std::uint64_t count = operand_count();
  for (std::uint64_t k = 0; k < count; ++k) {
    Bits x = gen.one_in(2) ? gen.with_exponent(16382 + gen.below(2)) : gen.with_exponent(1 + gen.below(0x7FFE));
    x.sign_exponent &= 0x7FFF;
    const std::int32_t n =
        gen.one_in(2) ? gen.below(201) - 100 : static_cast<std::int32_t>(static_cast<std::uint32_t>(gen.next()));
    if (n == 0) continue;
    const Bits sl = Soft::log2_times(x, n);
    const Bits hl = Hard::bits_of(Hard::log2_times(Hard::from_bits(x), n));
    if (sl != hl) {
      ++log_differ;
      const std::int64_t d = std::llabs(ulps_apart(sl, hl));
      log_worst = d > log_worst ? d : log_worst;
    }
    // f in [0, 1/2], with very small ones too.
    Bits f = gen.with_exponent(16382 - (gen.one_in(4) ? gen.below(200) : gen.below(3)) - 1);
    f.sign_exponent &= 0x7FFF;
    if (gen.one_in(16)) f = {0x3FFE, 0x8000000000000000};
    const Bits se = Soft::exp2_minus_one(f);
    const Bits he = Hard::bits_of(Hard::exp2_minus_one(Hard::from_bits(f)));
    if (se != he) {
      ++exp_differ;
      const std::int64_t d = std::llabs(ulps_apart(se, he));
      exp_worst = d > exp_worst ? d : exp_worst;
    }
  }
  EXPECT_LE(log_worst, 1);
  EXPECT_LE(exp_worst, 1);
  std::printf("n·log2 x: %" PRIu64 " cases, %" PRIu64 " differ from the x87 (at most %" PRId64
              " ulp)\n2^f - 1: %" PRIu64 " cases, %" PRIu64 " differ (at most %" PRId64 " ulp)\n",
              count, log_differ, log_worst, count, exp_differ, exp_worst);
}

// The power operation over the bases of decks: 1 + r for every rate of up
// to four decimals (the nearest single to k/10000) and for a sample of all
// singles r in [−1, 1], with every exponent from −100 to 100. The extended
// powers may differ in their last bits where a step of the x87 is not
// correctly rounded (its logarithm and exponential are good to about one
// unit, and the software backend's are correctly rounded); a stored single
// may then differ only where the exact power is a tie between two singles
// (1 + r itself for n = 1, when r has one bit more than 1 + r can keep).
// The capital recovery factor i/(p − 1) + i differs only where p does.
TEST_F(Differential, PowerOperation) {
  Operands gen(11);
  const std::uint64_t sampled = operand_count() / 333;
  std::uint64_t cases = 0;
  std::uint64_t errors = 0;
  std::uint64_t differ = 0;
  std::uint64_t differ_last_bit = 0;
  std::int64_t worst = 0;
  std::uint64_t tie_decided = 0;
  int failures = 0;
  const Bits one = Soft::from_int32(1);
  for (std::uint64_t k = 0; k < 20001 + sampled; ++k) {
    float r;
    if (k < 20001) {
      r = static_cast<float>((static_cast<double>(k) - 10000.0) / 10000.0);
    } else if (gen.one_in(2)) {
      r = static_cast<float>(static_cast<double>(gen.next() >> 11) * 0x1p-52 - 1.0);  // uniform in [−1, 1)
    } else {
      r = std::bit_cast<float>(static_cast<std::uint32_t>(gen.next() % 0x3F800001) |
                               (gen.one_in(2) ? 0x80000000u : 0u));
    }
    const Bits i = Soft::from_float(r);
    const Bits base = Soft::add(one, i).value;
    ASSERT_EQ(base, Hard::bits_of(Hard::add(1.0L, Hard::from_float(r)).value));
    for (std::int32_t n = -100; n <= 100; ++n) {
      ++cases;
      const PowerOutcome<Bits> s = power_algorithm<Soft>(base, n);
      const PowerOutcome<long double> h = power_algorithm<Hard>(Hard::from_bits(base), n);
      if (s.error != h.error) {
        if (failures++ < 10) ADD_FAILURE() << "power error differs: r = " << r << ", n = " << n;
        continue;
      }
      if (h.error != PowerError::none) {
        ++errors;
        continue;
      }
      const Bits hp = Hard::bits_of(h.value);
      if (s.value != hp) {
        ++differ;
        const std::int64_t d = std::llabs(ulps_apart(s.value, hp));
        if (d == 1) ++differ_last_bit;
        worst = d > worst ? d : worst;
      }
      const Checked<float> ss = Soft::to_single(s.value);
      const Checked<float> hs = Hard::to_single(h.value);
      const bool stores_agree =
          ss.fault == hs.fault && std::bit_cast<std::uint32_t>(ss.value) == std::bit_cast<std::uint32_t>(hs.value);
      if (!stores_agree) {
        // Allowed only where the two powers are neighbours on either side
        // of (or on) the midpoint of two adjacent singles: an exact power
        // on a tie, whose rounding the last bit of the x87's logarithm or
        // exponential decides.
        const Bits midpoint = Soft::div(Soft::add(Soft::from_float(ss.value), Soft::from_float(hs.value)).value,
                                        Soft::from_int32(2))
                                  .value;
        const bool straddle = Soft::compare(s.value, midpoint) * Soft::compare(hp, midpoint) <= 0;
        const bool adjacent = std::nextafter(ss.value, hs.value) == hs.value;
        if (straddle && adjacent && std::llabs(ulps_apart(s.value, hp)) <= 2) {
          ++tie_decided;
          if (tie_decided <= 3) {
            std::printf("  a tie decided by the last bit: r = %.9g, n = %d: stored %.9g here, %.9g on the x87\n",
                        static_cast<double>(r), n, static_cast<double>(ss.value), static_cast<double>(hs.value));
          }
        } else if (failures++ < 10) {
          ADD_FAILURE() << "stored power differs: r = " << r << ", n = " << n << ": soft " << ss.value << ", x87 "
                        << hs.value;
        }
      }
      // CRF = i/(p − 1) + i, stored.
      const Checked<Bits> sq = Soft::div(i, Soft::sub(s.value, one).value);
      const Checked<long double> hq = Hard::div(Hard::from_bits(i), Hard::sub(h.value, 1.0L).value);
      if (sq.fault != hq.fault) {
        if (failures++ < 10) ADD_FAILURE() << "factor fault differs: r = " << r << ", n = " << n;
      } else if (hq.fault == Fault::none) {
        const Checked<Bits> sc = Soft::add(sq.value, i);
        const Checked<long double> hc = Hard::add(hq.value, Hard::from_bits(i));
        const Checked<float> scs = Soft::to_single(sc.value);
        const Checked<float> hcs = Hard::to_single(hc.value);
        // Different only where the powers are.
        if ((scs.fault != hcs.fault ||
             std::bit_cast<std::uint32_t>(scs.value) != std::bit_cast<std::uint32_t>(hcs.value)) &&
            s.value == hp && failures++ < 10) {
          ADD_FAILURE() << "stored factor differs: r = " << r << ", n = " << n;
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
  std::printf("power: %" PRIu64 " cases (%" PRIu64 " math errors, the same on both); extended results differ in %" PRIu64
              " (%" PRIu64 " in the last bit only, at most %" PRId64 " ulp); stored singles differ in %" PRIu64
              ", each an exact tie\n",
              cases, errors, differ, differ_last_bit, worst, tie_decided);
}

}  // namespace
}  // namespace floodeval::runtime
