// What the processor itself offers, whatever the operating system: the
// x87 format, its control word, and the floating-point environment.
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
void load_fpu_control_word(std::uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word) : "memory"); }
#endif

// Each step is a barrier: no arithmetic is moved across the change of
// modes.
#if FLOODEVAL_HAS_FPU_CONTROL_WORD

FloatingPointEnvironment save_floating_point_environment() {
  FloatingPointEnvironment saved;
  // Subtle: FNSTENV masks every x87 exception once it has stored; the
  // caller's control word is loaded again at once.
  __asm__ volatile("fnstenv %0\n\tfldcw %0" : "=m"(saved.x87) : : "memory");
#if defined(__SSE__)
  __asm__ volatile("stmxcsr %0" : "=m"(saved.mxcsr) : : "memory");
#endif
  return saved;
}

void restore_floating_point_environment(const FloatingPointEnvironment& saved) {
  __asm__ volatile("fldenv %0" : : "m"(saved.x87) : "memory");
#if defined(__SSE__)
  __asm__ volatile("ldmxcsr %0" : : "m"(saved.mxcsr) : "memory");
#endif
}

void load_default_floating_point_modes() {
  constexpr std::uint16_t x87_default = 0x037F;  // 64-bit precision, to nearest, all masked
  __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(x87_default) : "memory");
#if defined(__SSE__)
  constexpr std::uint32_t mxcsr_default = 0x1F80;  // to nearest, all masked, no FTZ or DAZ
  __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr_default) : "memory");
#endif
}

#elif defined(__aarch64__)

FloatingPointEnvironment save_floating_point_environment() {
  FloatingPointEnvironment saved;
  __asm__ volatile("mrs %0, fpcr" : "=r"(saved.fpcr) : : "memory");
  __asm__ volatile("mrs %0, fpsr" : "=r"(saved.fpsr) : : "memory");
  return saved;
}

void restore_floating_point_environment(const FloatingPointEnvironment& saved) {
  __asm__ volatile("msr fpcr, %0" : : "r"(saved.fpcr) : "memory");
  __asm__ volatile("msr fpsr, %0" : : "r"(saved.fpsr) : "memory");
}

// An FPCR of 0: to nearest, no flush to zero, NaNs propagated, no traps.
void load_default_floating_point_modes() {
  __asm__ volatile("msr fpcr, xzr\n\tmsr fpsr, xzr" : : : "memory");
}

#elif defined(__wasm__)

FloatingPointEnvironment save_floating_point_environment() { return {}; }
void restore_floating_point_environment(const FloatingPointEnvironment&) {}
void load_default_floating_point_modes() {}

#else

FloatingPointEnvironment save_floating_point_environment() {
  FloatingPointEnvironment saved;
  std::fegetenv(&saved.c_library);
  return saved;
}

void restore_floating_point_environment(const FloatingPointEnvironment& saved) { std::fesetenv(&saved.c_library); }

void load_default_floating_point_modes() { std::fesetenv(FE_DFL_ENV); }

#endif

}  // namespace floodeval::platform
