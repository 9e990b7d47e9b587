// What the two arithmetic backends of `extended` share: the 80-bit layout
// of a value, and the outcome of one step together with the exception it
// raised.
#pragma once

#include <cstdint>
#include <iosfwd>

// The hardware backend exists where `long double` is the x87 format and the
// x87 instructions can be reached.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__LDBL_MANT_DIG__) && \
    __LDBL_MANT_DIG__ == 64 && __LDBL_MAX_EXP__ == 16384
#define FLOODEVAL_HAS_X87 1
#else
#define FLOODEVAL_HAS_X87 0
#endif

// Which one `extended` uses: the software one where there is no x87, or
// where the build asks for it.
#if defined(FLOODEVAL_SOFT_EXTENDED) || !FLOODEVAL_HAS_X87
#define FLOODEVAL_USES_SOFT_EXTENDED 1
#else
#define FLOODEVAL_USES_SOFT_EXTENDED 0
#endif

namespace floodeval::runtime {

// Sign bit and 15-bit biased exponent, then the 64-bit significand with its
// explicit leading bit: 1.0 is {0x3FFF, 0x8000000000000000}. A subnormal has
// exponent field 0 and leading bit 0; zero has both fields 0 (−0: 0x8000).
struct ExtendedBits {
  std::uint16_t sign_exponent = 0;
  std::uint64_t significand = 0;
  friend bool operator==(const ExtendedBits&, const ExtendedBits&) = default;
};
// As "3FFF:8000000000000000".
std::ostream& operator<<(std::ostream& os, const ExtendedBits& b);

// The three exceptions that end a run, in the order they are reported when
// several are raised together.
enum class Fault : std::uint8_t { none, invalid, divide_by_zero, overflow };

template <class T>
struct Checked {
  T value;
  Fault fault = Fault::none;
};

}  // namespace floodeval::runtime
