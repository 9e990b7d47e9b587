// A decimal number's text as the single nearest to it (ties to even), as
// any language's float() reads the exports' reals. Exact on every target,
// also where the standard library has no floating-point from_chars: the
// estimate of strtod is corrected by comparing the decimal with the
// midpoints between singles in integers.
#pragma once

#include <optional>
#include <string_view>

namespace floodeval::analysis {

enum class SingleText { number, not_a_number, out_of_range };

struct NearestSingle {
  float value = 0;
  SingleText kind = SingleText::not_a_number;
};

// [+-]digits[.digits][(e|E)[+-]digits], or with the digits only after the
// point (".5"); nothing else. "0.1" -> 0x3DCCCCCD, "16777217" -> 16777216,
// "-0" -> -0.0; "1e39" and "1e-46" (which would be 0) are out of range.
NearestSingle nearest_single(std::string_view text);

}  // namespace floodeval::analysis
