// The economic section with certified powers against the same section with
// every power and step exact: each stored single bit for bit, the fault
// and the step and year it came at, over the rates decks give (every rate
// of four decimals from -0.4999 to 1 as G and as I, with every life from 1
// to 80), bases on and beside midpoints between two singles, random rates
// of up to seven decimals, and bases and lives outside the proven range.
// Each set prints the share of powers the power operation gave.
#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "analysis/model/economics.h"
#include "runtime/certified_powers.h"
#include "runtime/termination.h"

namespace floodeval::analysis {
namespace {

using runtime::PowerCounts;

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

class NoSteps final : public EconomicSteps {
 public:
  void stored(const CaseData&, Stored, std::int32_t) override {}
};

struct Outcome {
  CaseData c;
  bool faulted = false;
  runtime::Ending fault{};
  EconomicProgress at;
};

Outcome economics(float G, float I, std::int32_t N, PowerRoute route, PowerCounts* counts) {
  Outcome o;
  o.c.NLEV = 3;
  o.c.REDPV(1) = 0.499999881f;
  o.c.REDPV(2) = 1.31499982f;
  o.c.REDPV(3) = 1.5550499f;
  o.c.G = G;
  o.c.I = I;
  o.c.N = N;
  NoSteps steps;
  try {
    compute_economics(o.c, steps, o.at, route, counts);
  } catch (const runtime::Ending& e) {
    o.faulted = true;
    o.fault = e;
  }
  return o;
}

// The first difference between the two routes' outcomes, or "".
std::string difference(const Outcome& a, const Outcome& b) {
  if (a.faulted != b.faulted || (a.faulted && (a.fault.kind != b.fault.kind || a.fault.code != b.fault.code))) {
    return "the fault";
  }
  if (a.at.step != b.at.step || a.at.year != b.at.year || a.at.level != b.at.level) return "the step reached";
  const auto differs = [](float x, float y) { return bits(x) != bits(y); };
  for (int n = 1; n <= max_years; ++n) {
    if (differs(a.c.GROW(n), b.c.GROW(n))) return "GROW(" + std::to_string(n) + ")";
    if (differs(a.c.DISC(n), b.c.DISC(n))) return "DISC(" + std::to_string(n) + ")";
    if (differs(a.c.RATIO(n), b.c.RATIO(n))) return "RATIO(" + std::to_string(n) + ")";
  }
  if (differs(a.c.CRF, b.c.CRF)) return "CRF";
  if (differs(a.c.SUMRATIO, b.c.SUMRATIO)) return "SUMRATIO";
  if (differs(a.c.ALPHA, b.c.ALPHA)) return "ALPHA";
  for (int k = 1; k <= 3; ++k) {
    if (differs(a.c.REDTV(k), b.c.REDTV(k))) return "REDTV(" + std::to_string(k) + ")";
  }
  return "";
}

class CertifiedPowers : public ::testing::Test {
 protected:
  // Both routes on one card; a difference fails the test, naming the card.
  void compare(float G, float I, std::int32_t N) {
    ++cases_;
    const Outcome certified = economics(G, I, N, PowerRoute::certified, &counts_);
    const Outcome exact = economics(G, I, N, PowerRoute::exact, nullptr);
    const std::string d = difference(certified, exact);
    if (!d.empty() && failures_++ < 10) {
      ADD_FAILURE() << d << " differs for G = " << std::hexfloat << G << ", I = " << I << std::defaultfloat
                    << ", N = " << N;
    }
  }

  void report(const char* what) {
    EXPECT_EQ(failures_, 0);
    std::printf("%s: %" PRIu64 " cards, %" PRIu64 " powers, %" PRIu64 " by the power operation (%.4f%%)\n", what,
                cases_, counts_.asked, counts_.exact,
                100.0 * static_cast<double>(counts_.exact) / static_cast<double>(counts_.asked));
  }

  double fell_back() const { return static_cast<double>(counts_.exact) / static_cast<double>(counts_.asked); }

  const runtime::ArithmeticScope arithmetic_;
  std::uint64_t cases_ = 0;
  int failures_ = 0;
  PowerCounts counts_;
};

// The nearest single to k/10^4.
float four_decimals(int k) { return static_cast<float>(k / 10000.0); }

// Every rate of four decimals as G and as I, beside itself and beside
// another (a fixed shuffle of the grid) over 80 years, and as I for every
// life from 1 to 80.
TEST_F(CertifiedPowers, EveryRateOfFourDecimalsAndEveryLife) {
  constexpr int first = -4999;
  constexpr int count = 10000 - first + 1;
  const auto other = [&](int k, int step) { return four_decimals(first + (k - first + step) * 7919 % count); };
  for (int k = first; k <= 10000; ++k) {
    compare(four_decimals(k), four_decimals(k), 80);
    compare(four_decimals(k), other(k, 0), 80);
    compare(other(k, 1), four_decimals(k), 80);
    for (std::int32_t N = 1; N < 80; ++N) compare(other(k, N + 1), four_decimals(k), N);
  }
  report("rates of four decimals");
  EXPECT_LT(fell_back(), 0.02);
}

// G and I on a midpoint between two singles (1 + G one bit longer than a
// single), and the singles on either side of it, with rates of every kind
// beside them.
TEST_F(CertifiedPowers, BasesOnAndBesideMidpoints) {
  std::mt19937_64 rng(34);
  for (int k = 0; k < 4000; ++k) {
    const std::uint64_t j = rng() % (std::uint64_t{1} << 23);
    // 1 + (2j + 1)·2^-24 in (1, 2), or 1 − (2j + 1)·2^-25 in (1/2, 1).
    const float on = (k % 2 == 0) ? std::ldexp(static_cast<float>(2 * j + 1), -24)
                                  : -std::ldexp(static_cast<float>(2 * j + 1), -25);
    const float other = static_cast<float>(static_cast<double>(rng() % 15000) / 10000.0 - 0.4999);
    const auto N = static_cast<std::int32_t>(1 + rng() % 80);
    for (const float r : {std::nextafter(on, -1.0f), on, std::nextafter(on, 2.0f)}) {
      compare(r, other, 80);
      compare(other, r, N);
      compare(r, r, N);
    }
  }
  report("bases on and beside midpoints");
}

// Rates of up to seven decimals, with any life.
TEST_F(CertifiedPowers, RandomRatesOfSevenDecimals) {
  std::mt19937_64 rng(7);
  const auto rate = [&] { return static_cast<float>(static_cast<double>(rng() % 14999999) / 1e7 - 0.4999999); };
  for (int k = 0; k < 200000; ++k) {
    const float G = rate();
    const float I = rate();
    compare(G, I, static_cast<std::int32_t>(1 + rng() % 80));
  }
  report("rates of seven decimals");
  EXPECT_LT(fell_back(), 0.02);
}

// Bases and lives the bounds do not cover, faults, zeros and exact powers:
// the exact steps decide, with the same fault at the same step.
TEST_F(CertifiedPowers, OutsideTheProvenRange) {
  const float rates[] = {0.0f, -0.5f, 1.0f, -1.0f, -2.0f, -3.0f, 1.5f, 3.0f, 1e-10f, -1e-10f, 0x1p-30f,
                         1e10f, -0.75f, 0.0625f, 0.5f, 1e38f, -0.4999f, 0.08f};
  for (const float G : rates) {
    for (const float I : rates) {
      for (const std::int32_t N : {-3, -1, 0, 1, 2, 6, 30, 80}) compare(G, I, N);
    }
  }
  report("outside the range");
}

}  // namespace
}  // namespace floodeval::analysis
