// The power operation on the x87: FYL2X, FRNDINT, F2XM1 and FSCALE give
// the logarithm, the split, the fractional power and the exact scaling,
// each rounded to the 64-bit significand.
#include "runtime/power.h"

#include <cmath>

namespace floodeval::runtime {
namespace {

#if defined(__x86_64__) || defined(__i386__)
// n · log2(x), one rounding.
long double fyl2x(long double x, long double n) {
  long double r;
  __asm__("fyl2x" : "=t"(r) : "0"(x), "u"(n) : "st(1)");
  return r;
}
// Nearest integer, ties to even (the run's rounding).
long double frndint(long double y) {
  long double r;
  __asm__("frndint" : "=t"(r) : "0"(y));
  return r;
}
// 2^f − 1 for |f| ≤ 1.
long double f2xm1(long double f) {
  long double r;
  __asm__("f2xm1" : "=t"(r) : "0"(f));
  return r;
}
// u · 2^i for an integral i; exact unless the range is left.
long double fscale(long double u, long double i) {
  long double r;
  __asm__("fscale" : "=t"(r) : "0"(u), "u"(i));
  return r;
}
#else
#error "the power operation needs the x87 or a software extended backend"
#endif

}  // namespace

extended power_operation(extended base, std::int32_t n) {
  if (n == 0) return extended::from_integer(1);
  long double x = base.native();
  if (x == 0.0L || std::fpclassify(x) == FP_SUBNORMAL) {
    if (n > 0) return extended::from_integer(0);
    math_function_error(MathErrorKind::sing);
  }
  bool negate = x < 0.0L && (n % 2 != 0);
  x = std::fabs(x);

  long double y = fyl2x(x, static_cast<long double>(n));
  if (std::fabs(y) >= 16384.0L) {
    if (y < 0.0L) return extended::from_integer(0);
    math_function_error(MathErrorKind::overflow);
  }
  long double i = frndint(y);
  long double f = y - i;  // exact: |f| ≤ 0.5 and f shares y's exponent range
  long double u = f2xm1(std::fabs(f)) + 1.0L;
  if (f < 0.0L) u = 1.0L / u;
  if (i != 0.0L) u = fscale(u, i);
  if (negate) u = -u;
  if (std::isinf(u)) math_function_error(MathErrorKind::overflow);
  return extended::from_native(u);
}

}  // namespace floodeval::runtime
