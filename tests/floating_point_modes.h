// The floating-point modes a caller may have set on its thread when it
// calls a run: set here through the C library and the processor's own
// registers, and read back whole, to show that the run neither depends on
// them nor leaves them changed.
#pragma once

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <ostream>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "platform/machine.h"

namespace floodeval::testing_modes {

struct CallerModes {
  const char* name;
  int rounding = FE_TONEAREST;  // by the C library: the x87 and SSE together, or the FPCR
  std::uint32_t unit_bits = 0;  // set in the MXCSR, or the FPCR, after that
  std::uint16_t x87_control_word = 0;  // loaded when not 0
  int raised = 0;   // exception flags the caller has raised
  int trapped = 0;  // exceptions the caller has unmasked (where the C library can)
};

#if defined(__SSE__)
inline constexpr std::uint32_t flush_to_zero = 0x8000;
inline constexpr std::uint32_t denormals_are_zero = 0x0040;
inline constexpr std::uint32_t sse_toward_zero = 0x6000;
#elif defined(__aarch64__)
inline constexpr std::uint32_t flush_to_zero = 1u << 24;  // FPCR.FZ: inputs and results alike
#endif

inline std::vector<CallerModes> caller_modes() {
  return {
      {"rounding upward", FE_UPWARD},
      {"rounding downward, inexact raised", FE_DOWNWARD, 0, 0, FE_INEXACT},
      {"rounding toward zero, overflow and underflow raised", FE_TOWARDZERO, 0, 0, FE_OVERFLOW | FE_UNDERFLOW},
#if defined(__SSE__)
      {"SSE alone rounding toward zero", FE_TONEAREST, sse_toward_zero},
      {"SSE flushing to zero", FE_TONEAREST, flush_to_zero},
      {"SSE taking denormals as zero", FE_TONEAREST, denormals_are_zero},
      {"both flushes, rounding upward", FE_UPWARD, flush_to_zero | denormals_are_zero},
#elif defined(__aarch64__)
      {"flushing to zero", FE_TONEAREST, flush_to_zero},
      {"flushing to zero, rounding upward", FE_UPWARD, flush_to_zero},
#endif
#if FLOODEVAL_HAS_FPU_CONTROL_WORD
      // 53-bit precision, rounding upward, every exception masked.
      {"the x87 alone in double precision rounding upward", FE_TONEAREST, 0, 0x0A7F},
#endif
      {"invalid, division by zero and overflow unmasked", FE_TONEAREST, 0, 0, 0,
       FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW},
  };
}

// A deck whose damages and their sums are subnormal singles: a run that
// flushed them to zero, or took them as zero, would show it in its JSON
// export, though not in its report.
inline constexpr const char* subnormal_deck =
    "    0\nTINY DAMAGES\n    3    1\n      50.0   1.0E-40\n      10.0   3.0E-39\n       1.0   2.0E-38\n   10\nEND\n";

// Sets the modes on this thread; false when the machine cannot take them
// (unmasked exceptions, on many).
inline bool set_caller_modes(const CallerModes& modes) {
  if (std::fesetround(modes.rounding) != 0) return false;
  std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__SSE__)
  _mm_setcsr(_mm_getcsr() | modes.unit_bits);
#elif defined(__aarch64__)
  __builtin_aarch64_set_fpcr(__builtin_aarch64_get_fpcr() | modes.unit_bits);
#endif
#if FLOODEVAL_HAS_FPU_CONTROL_WORD
  if (modes.x87_control_word != 0) platform::load_fpu_control_word(modes.x87_control_word);
#endif
  if (modes.raised != 0 && std::feraiseexcept(modes.raised) != 0) return false;
  if (modes.trapped != 0) {
#ifdef __GLIBC__
    return feenableexcept(modes.trapped) != -1 && fegetexcept() == modes.trapped;
#else
    return false;
#endif
  }
  return true;
}

// Everything of this thread's modes and flags.
struct ModesSeen {
  int rounding = 0;
  int flags = 0;
  int unmasked = 0;                 // where the C library tells
  unsigned long long unit = 0;      // the MXCSR or the FPCR
  unsigned long long flag_register = 0;  // the FPSR
  unsigned x87 = 0;                 // the x87's control word
  friend bool operator==(const ModesSeen&, const ModesSeen&) = default;
  friend std::ostream& operator<<(std::ostream& out, const ModesSeen& m) {
    return out << std::hex << "rounding " << m.rounding << ", flags " << m.flags << ", unmasked " << m.unmasked
               << ", MXCSR or FPCR " << m.unit << ", FPSR " << m.flag_register << ", x87 " << m.x87 << std::dec;
  }
};

inline ModesSeen modes_seen() {
  ModesSeen seen;
  seen.rounding = std::fegetround();
  seen.flags = std::fetestexcept(FE_ALL_EXCEPT);
#ifdef __GLIBC__
  seen.unmasked = fegetexcept();
#endif
#if defined(__SSE__)
  seen.unit = _mm_getcsr();
#elif defined(__aarch64__)
  seen.unit = __builtin_aarch64_get_fpcr();
  seen.flag_register = __builtin_aarch64_get_fpsr();
#endif
#if FLOODEVAL_HAS_FPU_CONTROL_WORD
  seen.x87 = platform::read_fpu_control_word();
#endif
  return seen;
}

// Puts back the modes the test program had, whatever a case left.
class ModesKept {
 public:
  ModesKept() {
    std::fegetenv(&kept_);
#if defined(__SSE__)
    mxcsr_ = _mm_getcsr();
#endif
  }
  ~ModesKept() {
    std::fesetenv(&kept_);
#if defined(__SSE__)
    _mm_setcsr(mxcsr_);
#endif
  }
  ModesKept(const ModesKept&) = delete;
  ModesKept& operator=(const ModesKept&) = delete;

 private:
  std::fenv_t kept_;
#if defined(__SSE__)
  unsigned mxcsr_ = 0;
#endif
};

// Makes `call` under each of the caller's modes this machine can take, and
// checks that the modes and flags are as they were when it returns.
// Gives the number of modes tried.
template <class Call>
int under_each_callers_modes(Call call) {
  int tried = 0;
  for (const CallerModes& modes : caller_modes()) {
    const ModesKept kept;
    if (!set_caller_modes(modes)) continue;
    ++tried;
    const ModesSeen callers = modes_seen();
    call(modes);
    const ModesSeen after = modes_seen();
    EXPECT_EQ(after, callers) << modes.name;
  }
  return tried;
}

}  // namespace floodeval::testing_modes
