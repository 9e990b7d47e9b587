// The processor and process state that start-up changes and the run end
// puts back: the x87 control word, the integer-divide trap, the exit.
#pragma once

#include <cstdint>

namespace floodeval::platform {

// True when `long double` is the x87 double-extended format.
bool has_x87_extended();

std::uint16_t read_fpu_control_word();
void load_fpu_control_word(std::uint16_t word);

// Installs `handler` for a machine integer division by zero; the handler
// must not return. restore_integer_divide_trap puts the old action back.
void install_integer_divide_trap(void (*handler)());
void restore_integer_divide_trap();

[[noreturn]] void exit_process(int status);

}  // namespace floodeval::platform
