// Calls the standard library of some targets lacks: `std::bit_cast` and
// the floating-point `std::to_chars` and `std::from_chars` of a double. Where the library has them, the
// names below are the library's own; the fallbacks are built everywhere,
// so that they are tested against the library where it has the calls.
// The build tries each call and defines FLOODEVAL_LACKS_BIT_CAST or
// FLOODEVAL_LACKS_FLOAT_TO_CHARS or FLOODEVAL_LACKS_FLOAT_FROM_CHARS where it
// fails.
#pragma once

#include <charconv>
#include <cstring>
#include <type_traits>

#ifndef FLOODEVAL_LACKS_BIT_CAST
#include <bit>
#endif

namespace floodeval::compat {

#ifdef FLOODEVAL_LACKS_BIT_CAST
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
           std::is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
#else
using std::bit_cast;
#endif

// The library's results for the shortest form (the fewest digits that
// read back as the same value, the nearer one where two are as short;
// fixed notation unless scientific is shorter), and for a precision in
// scientific, fixed or general notation (rounded to nearest, ties to
// even; hexadecimal is not offered). Short of room they give
// errc::value_too_large.
namespace fallback {
std::to_chars_result to_chars(char* first, char* last, float value);
std::to_chars_result to_chars(char* first, char* last, double value);
std::to_chars_result to_chars(char* first, char* last, double value, std::chars_format format,
                              int precision);
// A double read from its decimal text (digits, a point, an exponent; a
// leading '-'; no '+', blank or hexadecimal) to the nearest, as the
// library's general format reads it: the value unchanged and
// errc::invalid_argument where no number begins, errc::result_out_of_range
// where it lies beyond a double's range.
std::from_chars_result from_chars(const char* first, const char* last, double& value);
}  // namespace fallback

#ifdef FLOODEVAL_LACKS_FLOAT_TO_CHARS
using fallback::to_chars;
#else
inline std::to_chars_result to_chars(char* first, char* last, float value) {
  return std::to_chars(first, last, value);
}
inline std::to_chars_result to_chars(char* first, char* last, double value) {
  return std::to_chars(first, last, value);
}
inline std::to_chars_result to_chars(char* first, char* last, double value, std::chars_format format,
                                     int precision) {
  return std::to_chars(first, last, value, format, precision);
}
#endif

#ifdef FLOODEVAL_LACKS_FLOAT_FROM_CHARS
using fallback::from_chars;
#else
inline std::from_chars_result from_chars(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value);
}
#endif

}  // namespace floodeval::compat
