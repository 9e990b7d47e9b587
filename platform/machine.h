// The processor and process state a run changes and puts back: the x87
// control word (on x86 only); and the end of the process, which only the
// program's `main` calls.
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


// The processors this process may run on (its affinity mask), at least 1.
int usable_processors();

[[noreturn]] void exit_process(int status);

// Ends the process abnormally at once, as a fault would: with SIGABRT, or
// on Windows, which has no such signal, with status 3 and no message of
// the C runtime's own.
[[noreturn]] void abort_process();

}  // namespace floodeval::platform
