// The economic section's values, computed in-process: each economic card
// is the whole deck on unit 1, and the report goes to memory on unit 2.
// Every value is compared by its stored bits.
#include "analysis/model/economics.h"

#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "analysis/model/card_layouts.h"
#include "runtime/termination.h"
#include "tests/memory_units.h"

namespace floodeval::analysis {
namespace {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

struct EconomicCase {
  const char* what;
  const char* card;
  // Year by year, for the years the card's N gives (up to 5 here).
  std::array<std::uint32_t, 5> GROW, DISC, RATIO;
  std::uint32_t CRF, SUMRATIO, ALPHA;
  std::array<std::uint32_t, 3> REDTV;
};

// The reductions of the worked example's three levels.
CaseData with_reductions() {
  CaseData c;
  c.NLEV = 3;
  c.REDPV(1) = 0.499999881f;
  c.REDPV(2) = 1.31499982f;
  c.REDPV(3) = 1.5550499f;
  return c;
}

// Runs the economic section on `card` alone, with the run's arithmetic:
// the card read as the run reads it, the section written to the report.
CaseData run_card(const char* card) {
  const runtime::ArithmeticScope arithmetic;
  testing_files::MemoryUnits memory(card);
  RunState run{*memory.units};
  run.c = with_reductions();
  recordio::read_statement<cards::economic_card>(run.units, input_unit, run.c.G, run.c.I, run.c.N);
  EconomicProgress at;
  compute_economics(run.c, EconomicReport{run}, at);
  memory.units->close_all_units();
  return run.c;
}

TEST(Economics, StoredValuesOfEachCard) {
  const EconomicCase cases[] = {
      // GROW 1.03 1.0609 1.092727 1.125509 1.159274; DISC 1.08 1.1664
      // 1.259712 1.360489 1.469328; RATIO .9537037 .9095507 .8674419
      // .8272825 .7889825; CRF .2504565, SUMRATIO 4.346961, ALPHA 1.088725,
      // REDTV .5443622 1.431673 1.693021: the worked example's figures.
      {"the worked example's five years", "      0.03      0.08    5\n",
       {0x3f83d70a, 0x3f87cb92, 0x3f8bde7a, 0x3f9010ac, 0x3f946318},
       {0x3f8a3d71, 0x3f954c98, 0x3fa13e3e, 0x3fae2480, 0x3fbc12f1},
       {0x3f7425ed, 0x3f68d851, 0x3f5e10ac, 0x3f53c8ca, 0x3f49fac1},
       0x3e803bd4, 0x408b1a4f, 0x3f8b5b54, {0x3f0b5b52, 0x3fb7410d, 0x3fd8b4ea}},
      // A negative life: CRF from the negative power (-1), no year, and
      // zeros that carry the sign of CRF.
      {"a negative life", "      0.03      0.08   -1\n", {}, {}, {},
       0xbf800000, 0x00000000, 0x80000000, {0x80000000, 0x80000000, 0x80000000}},
      // G = -1: every growth factor and ratio is 0; the discount goes on.
      {"a growth of -1", "      -1.0      0.08    3\n",
       {0, 0, 0}, {0x3f8a3d71, 0x3f954c98, 0x3fa13e3e}, {0, 0, 0},
       0x3ec6ac54, 0x00000000, 0x00000000, {0, 0, 0}},
      // N = 1 and G = 0: SUMRATIO is the one quotient (.952381); ALPHA is
      // one bit below 1, and so REDTV a few bits below REDPV.
      {"one year without growth", "       0.0      0.05    1\n",
       {0x3f800000}, {0x3f866666}, {0x3f73cf3d},
       0x3f866666, 0x3f73cf3d, 0x3f7fffff, {0x3efffffb, 0x3fa851e9, 0x3fc70bdf}},
  };
  for (const EconomicCase& e : cases) {
    SCOPED_TRACE(e.what);
    const CaseData c = run_card(e.card);
    for (int n = 1; n <= c.N; ++n) {
      EXPECT_EQ(bits(c.GROW(n)), e.GROW[n - 1]) << "GROW(" << n << ")";
      EXPECT_EQ(bits(c.DISC(n)), e.DISC[n - 1]) << "DISC(" << n << ")";
      EXPECT_EQ(bits(c.RATIO(n)), e.RATIO[n - 1]) << "RATIO(" << n << ")";
    }
    EXPECT_EQ(bits(c.CRF), e.CRF);
    EXPECT_EQ(bits(c.SUMRATIO), e.SUMRATIO);
    EXPECT_EQ(bits(c.ALPHA), e.ALPHA);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(bits(c.REDTV(k)), e.REDTV[k - 1]) << "REDTV(" << k << ")";
  }
}

}  // namespace
}  // namespace floodeval::analysis
