// What the processor itself offers, whatever the operating system: the
// x87 format and control word.
#include <limits>

#include "platform/machine.h"

namespace floodeval::platform {

bool has_x87_extended() {
  return std::numeric_limits<long double>::digits == 64 &&
         std::numeric_limits<long double>::max_exponent == 16384;
}

#if FLOODEVAL_HAS_FPU_CONTROL_WORD
std::uint16_t read_fpu_control_word() {
  std::uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}
void load_fpu_control_word(std::uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }
#endif

}  // namespace floodeval::platform
