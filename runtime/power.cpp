// The power operation on the selected backend: FYL2X, FRNDINT, F2XM1 and
// FSCALE on the x87, or the software backend's steps of the same names.
#include "runtime/power.h"

#include "runtime/power_algorithm.h"

namespace floodeval::runtime {

extended power_operation(extended base, std::int32_t n) {
  const auto r = power_algorithm<extended::Backend>(base.backend_value(), n);
  switch (r.error) {
    case PowerError::none: break;
    case PowerError::sing: math_function_error(MathErrorKind::sing);
    case PowerError::overflow: math_function_error(MathErrorKind::overflow);
  }
  return extended::from_backend(r.value);
}

}  // namespace floodeval::runtime
