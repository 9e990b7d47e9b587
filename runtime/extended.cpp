#include "runtime/extended.h"

namespace floodeval::runtime {

std::int32_t truncating_conversion(extended x) {
  const Checked<std::int64_t> wide = extended::Backend::to_int64_toward_zero(x.backend_value());
  check_fault(wide.fault);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide.value)));
}

}  // namespace floodeval::runtime
