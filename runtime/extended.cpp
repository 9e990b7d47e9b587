/*
 * Prints an extended value's bits as zero-padded hexadecimal, sign and exponent first.
 */
#include "runtime/extended.h"

#include <cinttypes>
#include <cstdio>
#include <ostream>

namespace floodeval::runtime {

std::ostream& operator<<(std::ostream& os, const ExtendedBits& b) {
  // Holds 4 + 1 + 16 characters and the terminator: 22 bytes.
  char text[24];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64, b.sign_exponent, b.significand);
  return os << text;
}

}  // namespace floodeval::runtime
