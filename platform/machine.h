// The processor and process state a run changes and puts back: the
// calling thread's floating-point environment; and the end of the
// process, which only the program's `main` calls.
#pragma once

#include <cstdint>
#if !defined(__x86_64__) && !defined(__i386__) && !defined(__aarch64__) && !defined(__wasm__)
#include <cfenv>
#endif

namespace floodeval::platform {

// True when `long double` is the x87 double-extended format.
bool has_x87_extended();

#if defined(__x86_64__) || defined(__i386__)
#define FLOODEVAL_HAS_FPU_CONTROL_WORD 1
std::uint16_t read_fpu_control_word();
void load_fpu_control_word(std::uint16_t word);
#else
#define FLOODEVAL_HAS_FPU_CONTROL_WORD 0
#endif

// The calling thread's whole floating-point environment. On x86 the x87's
// environment (its control word with precision, rounding and exception
// masks, its status word with the exception flags, its tags) and, with
// SSE, the MXCSR (rounding, flush to zero, denormals are zero, exception
// masks and flags); on 64-bit ARM the FPCR (rounding, flush to zero,
// default NaN, trap enables) and the FPSR (the flags). WebAssembly has
// none: its arithmetic always rounds to nearest and keeps subnormals,
// and nothing in it can be set. Other processors keep the C library's.
struct FloatingPointEnvironment {
#if FLOODEVAL_HAS_FPU_CONTROL_WORD
  std::uint8_t x87[28];  // as FNSTENV stores it
#if defined(__SSE__)
  std::uint32_t mxcsr;
#endif
#elif defined(__aarch64__)
  std::uint64_t fpcr;
  std::uint64_t fpsr;
#elif !defined(__wasm__)
  std::fenv_t c_library;
#endif
};

// The calling thread's environment, left as it is.
FloatingPointEnvironment save_floating_point_environment();

// Gives back an environment saved on this thread, flags and all.
void restore_floating_point_environment(const FloatingPointEnvironment& saved);

// The modes a process starts with: round to nearest, subnormals kept (no
// flush to zero, no denormals are zero), every exception masked and no
// flag raised; the x87 in 64-bit precision.
void load_default_floating_point_modes();

// The processors this process may run on (its affinity mask), at least 1.
int usable_processors();

[[noreturn]] void exit_process(int status);

// Ends the process abnormally at once, as a fault would: with SIGABRT, or
// on Windows, which has no such signal, with status 3 and no message of
// the C runtime's own.
[[noreturn]] void abort_process();

}  // namespace floodeval::platform
