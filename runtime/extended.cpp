/*
 * Prints an extended value's bit layout in hexadecimal and narrows extended values to 32-bit
 * integers.
 */
#include "runtime/extended.h"

#include <cinttypes>
#include <cstdio>
#include <ostream>

namespace floodeval::runtime {

std::ostream& operator<<(std::ostream& os, const ExtendedBits& b) {
  char text[24];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64, b.sign_exponent, b.significand);
  return os << text;
}

std::int32_t truncating_conversion(extended x) {
  const Checked<std::int64_t> wide = extended::Backend::to_int64_toward_zero(x.backend_value());
  check_fault(wide.fault);
  // The unsigned step drops the high half: 2^32 + 5 gives 5, 2^31 gives −2^31.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide.value)));
}

}  // namespace floodeval::runtime
