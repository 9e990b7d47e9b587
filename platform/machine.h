// The processor and process state that start-up changes and the run end
// puts back: the x87 control word (on x86 only), the integer-divide trap,
// the exit.
#pragma once

#include <cstdint>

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

// True where a machine integer division by zero traps (x86). Elsewhere
// (64-bit ARM among them) the division gives a value and no signal, so the
// trap has nothing to catch. The program itself divides integers only by
// the constants 8 and 10, so on no machine does it reach the trap through
// its own arithmetic; the trap stays for the report a faulting division
// would get on x86.
bool integer_division_traps();

// Installs `handler` for a machine integer division by zero; the handler
// must not return. restore_integer_divide_trap puts the old action back.
// Where integer division does not trap, both do nothing.
void install_integer_divide_trap(void (*handler)());
void restore_integer_divide_trap();

[[noreturn]] void exit_process(int status);

// Ends the process abnormally at once, as a fault would: with SIGABRT, or
// on Windows, which has no such signal, with status 3 and no message of
// the C runtime's own.
[[noreturn]] void abort_process();

}  // namespace floodeval::platform
