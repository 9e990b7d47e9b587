// The economic section's values, computed in-process: the economic cards
// come from a small deck on unit 1, and the report goes to the null
// device on unit 2.
#include "analysis/economics.h"

#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "analysis/damage.h"
#include "platform/command_line.h"
#include "recordio/unit_table.h"

namespace floodeval::analysis {
namespace {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

class Economics : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char name[] = "/tmp/floodeval-economics-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    deck_ = name;
    // One card per economic section that the tests below run, in order.
    std::ofstream(deck_, std::ios::binary) << "      0.03      0.08    5\n"
                                              "      0.03      0.08   -1\n"
                                              "      -1.0      0.08    3\n"
                                              "       0.0      0.05    1\n";
    static std::string arg0 = "floodeval", arg1 = deck_, arg2 = "NUL";
    static char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
    platform::set_arguments(3, argv);
    recordio::set_up_units();
  }
  static void TearDownTestSuite() { std::remove(deck_.c_str()); }

  static CaseData with_reductions() {
    CaseData c;
    c.NLEV = 3;
    c.REDPV(1) = 0.499999881f;
    c.REDPV(2) = 1.31499982f;
    c.REDPV(3) = 1.5550499f;
    return c;
  }

  static std::string deck_;
};
std::string Economics::deck_;

// Seven significant digits, as the worked example prints them.
std::string seven(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(v));
  return text;
}

TEST_F(Economics, CasesInDeckOrder) {
  {
    CaseData c = with_reductions();
    economic_section(c);
    const char* grow[] = {"1.03", "1.0609", "1.092727", "1.125509", "1.159274"};
    const char* disc[] = {"1.08", "1.1664", "1.259712", "1.360489", "1.469328"};
    const char* ratio[] = {"0.9537037", "0.9095507", "0.8674419", "0.8272825", "0.7889825"};
    for (int n = 1; n <= 5; ++n) {
      EXPECT_EQ(seven(c.GROW(n)), grow[n - 1]) << n;
      EXPECT_EQ(seven(c.DISC(n)), disc[n - 1]) << n;
      EXPECT_EQ(seven(c.RATIO(n)), ratio[n - 1]) << n;
    }
    EXPECT_EQ(seven(c.CRF), "0.2504565");
    EXPECT_EQ(seven(c.SUMRATIO), "4.346961");
    EXPECT_EQ(seven(c.ALPHA), "1.088725");
    EXPECT_EQ(seven(c.REDTV(1)), "0.5443622");
    EXPECT_EQ(seven(c.REDTV(2)), "1.431673");
    EXPECT_EQ(seven(c.REDTV(3)), "1.693021");
  }
  {
    // A negative life: CRF from the negative power, no year, and zeros
    // carrying the sign of CRF.
    CaseData c = with_reductions();
    economic_section(c);
    EXPECT_NEAR(c.CRF, -1.0f, 1e-6f);
    EXPECT_EQ(c.SUMRATIO, 0.0f);
    EXPECT_EQ(bits(c.ALPHA), bits(-0.0f));
    EXPECT_EQ(bits(c.REDTV(1)), bits(-0.0f));
  }
  {
    // G = -1: every growth factor and ratio is 0.
    CaseData c = with_reductions();
    economic_section(c);
    for (int n = 1; n <= 3; ++n) {
      EXPECT_EQ(c.GROW(n), 0.0f);
      EXPECT_EQ(c.RATIO(n), 0.0f);
    }
    EXPECT_EQ(c.SUMRATIO, 0.0f);
    EXPECT_EQ(c.ALPHA, 0.0f);
  }
  {
    // N = 1: SUMRATIO is the one quotient as computed, stored; with G = 0
    // ALPHA is 1 up to the last bits.
    CaseData c = with_reductions();
    economic_section(c);
    EXPECT_EQ(bits(c.SUMRATIO), bits(c.RATIO(1)));
    EXPECT_NEAR(c.ALPHA, 1.0f, 2e-7f);
  }
}

}  // namespace
}  // namespace floodeval::analysis
