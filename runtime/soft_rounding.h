// Inside the software backend: values taken apart into sign, integer
// significand and exponent, and the one rounding every result goes through.
#pragma once

#include <bit>
#include <cstdint>

#include "runtime/soft_extended.h"

namespace floodeval::runtime::soft_detail {

using Value = SoftExtended::Value;

#if !defined(__SIZEOF_INT128__)
#error "the software extended backend needs a 128-bit integer type"
#endif
__extension__ typedef unsigned __int128 u128;

constexpr int clz128(u128 m) {
  const auto high = static_cast<std::uint64_t>(m >> 64);
  return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(m));
}

// significand × 2^exponent; a subnormal has a significand below 2^63.
struct Unpacked {
  bool negative;
  std::uint64_t significand;
  int exponent;
};

constexpr int extended_bias = 16383;

inline Unpacked unpack(Value a) {
  const int biased = a.sign_exponent & 0x7FFF;
  return {SoftExtended::is_negative(a), a.significand, (biased == 0 ? 1 : biased) - extended_bias - 63};
}

inline Value signed_zero(bool negative) { return {static_cast<std::uint16_t>(negative ? 0x8000 : 0), 0}; }
inline Value infinity(bool negative) {
  return {static_cast<std::uint16_t>(negative ? 0xFFFF : 0x7FFF), 0x8000000000000000u};
}

// m × 2^e rounded once to extended, to nearest, ties to even. m ≠ 0; when
// the exact value has nonzero bits below m's lowest bit, that bit is set
// (m must then carry at least two bits below the rounding position, which
// every caller's 128-bit m does). Beyond the range: an infinity and the
// overflow fault; below it: a subnormal or a zero of the same sign.
Checked<Value> round_to_extended(bool negative, u128 m, int e);

}  // namespace floodeval::runtime::soft_detail
