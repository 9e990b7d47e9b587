#include "runtime/extended.h"

namespace floodeval::runtime {

std::int32_t truncating_conversion(extended x) {
  long double v = x.native();
  // 2^63 is exact in extended; everything strictly inside fits an int64.
  if (!(v > -0x1p63L && v < 0x1p63L)) {
    // -2^63 itself is representable as an int64 and converts.
    if (v != -0x1p63L) floating_point_error(FloatingPointException::invalid);
  }
  // The conversion itself truncates toward zero, whatever the run's
  // rounding setting, so no control-word change is needed here.
  auto wide = static_cast<std::int64_t>(v);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

}  // namespace floodeval::runtime
