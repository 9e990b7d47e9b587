// x**n for an extended base and an integer exponent, as exponential of
// logarithm: y = n·log2|x|, split into integer and fraction, 2^f from the
// fraction, scaled by 2^i.
#pragma once

#include <cstdint>

#include "runtime/extended.h"

namespace floodeval::runtime {

// Examples: power_operation(0, 0) = 1; (−2)**3 = −8; 1**n = 1 exactly;
// 0**−1 is the SING error; a result beyond the extended range is the
// OVERFLOW error. The result is not rounded to single.
extended power_operation(extended x, std::int32_t n);

}  // namespace floodeval::runtime
