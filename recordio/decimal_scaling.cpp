// The scaling of a decimal integer by a power of ten in extended
// precision, for the real conversion on input: one rounded product per
// non-zero octal digit of the exponent.
#include <cstdint>

#include "recordio/decimal_conversion.h"
#include "runtime/runtime_error.h"

namespace floodeval::recordio {

namespace {

using runtime::extended;

// significand × 2^exponent, the significand with its leading bit set.
struct ExtendedPattern {
  std::uint64_t significand;
  int exponent;
};

// The extended values nearest to 10^(k·8^n) and 10^-(k·8^n), rows n = 0,
// 1, 2, columns k = 1 to 7, computed in exact integer arithmetic. Up to
// 10^27 the power is exact; the others are rounded to nearest once. The
// last row reaches past what a clamped exponent needs (10^256, 10^-320)
// so that every three-digit octal exponent has its factors.
constexpr ExtendedPattern positive_powers[3][7] = {
    {{0xA000000000000000, -60}, {0xC800000000000000, -57}, {0xFA00000000000000, -54}, {0x9C40000000000000, -50},
     {0xC350000000000000, -47}, {0xF424000000000000, -44}, {0x9896800000000000, -40}},
    {{0xBEBC200000000000, -37}, {0x8E1BC9BF04000000, -10}, {0xD3C21BCECCEDA100, 16}, {0x9DC5ADA82B70B59E, 43},
     {0xEB194F8E1AE525FD, 69}, {0xAF298D050E4395D7, 96}, {0x82818F1281ED44A0, 123}},
    {{0xC2781F49FFCFA6D5, 149}, {0x93BA47C980E98CE0, 362}, {0xE070F78D3927556B, 574}, {0xAA7EEBFB9DF9DE8E, 787},
     {0x81842F29F2CCE376, 1000}, {0xC4C5E310AEF8AA17, 1212}, {0x957A4AE1EBF7F3D4, 1425}},
};
constexpr ExtendedPattern negative_powers[3][7] = {
    {{0xCCCCCCCCCCCCCCCD, -67}, {0xA3D70A3D70A3D70A, -70}, {0x83126E978D4FDF3B, -73}, {0xD1B71758E219652C, -77},
     {0xA7C5AC471B478423, -80}, {0x8637BD05AF6C69B6, -83}, {0xD6BF94D5E57A42BC, -87}},
    {{0xABCC77118461CEFD, -90}, {0xE69594BEC44DE15B, -117}, {0x9ABE14CD44753B53, -143}, {0xCFB11EAD453994BA, -170},
     {0x8B61313BBABCE2C6, -196}, {0xBB127C53B17EC159, -223}, {0xFB158592BE068D2F, -250}},
    {{0xA87FEA27A539E9A5, -276}, {0xDDD0467C64BCE4A1, -489}, {0x91FF83775423CC06, -701}, {0xC0314325637A193A, -914},
     {0xFD00B897478238D1, -1127}, {0xA686E3E8B11B0858, -1339}, {0xDB377599B6074245, -1552}},
};

constexpr int octal_positions = 3;

}  // namespace

extended scale_by_power_of_ten(std::uint64_t m, int t) {
  // Three octal digits are all the table covers.
  if (t <= -512 || t >= 512) runtime::internal_error("a power of ten beyond the table");
  const auto& powers = t < 0 ? negative_powers : positive_powers;
  int rest = t < 0 ? -t : t;

  // Every 64-bit M is exact in extended.
  extended v = extended::from_parts(m, 0);
  // The positions above the highest non-zero digit add nothing.
  for (int n = 0; n < octal_positions && rest != 0; ++n, rest /= 8) {
    const int k = rest % 8;
    if (k == 0) continue;
    const ExtendedPattern& p = powers[n][k - 1];
    // Rounded to the 64-bit significand after each product.
    v = v * extended::from_parts(p.significand, p.exponent);
  }
  return v;
}

}  // namespace floodeval::recordio
