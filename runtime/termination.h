// Start-up, the normal stop and the run end with its exit handlers.
#pragma once

#include <string_view>

namespace floodeval::runtime {

// The exit statuses of a run.
namespace exit_status {
inline constexpr int success = 0;            // the normal stop
inline constexpr int error = 1;              // the F family and the power operation's M620t
inline constexpr int math_error_base = 128;  // plus the exception number of an M61nn report
inline constexpr int startup_failure = 255;  // the R family
}  // namespace exit_status

using ExitHandler = void (*)();

// Room for 32 handlers; they run last registered first.
void register_exit_handler(ExitHandler handler);

// The record layer's way to end an open console output line before the
// stop message.
void set_console_line_ender(void (*ender)());

// The record layer's way to write out the blocks it has gathered: called
// before every report, before the stop message and before an internal
// error's message, so that they come in the order the writes would have
// given. It may raise a run-time error of its own.
void set_output_settler(void (*settler)());
void settle_output();

// The one writer of run-time error reports, of every family: the output
// gathered is written out first, then a carriage return, a line feed,
// "run-time error " and `body` (the family's number and the rest, with
// its line ends) go to standard error in one write. Ending the run is the
// caller's.
void write_report(std::string_view body);

// Start-up steps of the numeric and run-time services, in order: the
// integer-divide trap, then the floating-point set-up with its check.
void start_up();

// "Stop - Program terminated." on standard output, then the run end
// with status 0.
[[noreturn]] void normal_stop();

// Runs the exit handlers, restores what start-up changed and ends the
// process. An error raised inside a handler runs them again from the one
// that was running, which must therefore make progress on each call.
[[noreturn]] void run_end(int status);

// Told how the run ends, as each run end begins: the exit status and the
// text written so far by the stop message and the reports, their lines
// without line ends, joined by line feeds. An error raised by an exit
// handler is a second ending, told in its turn with both texts. Nothing
// is kept while no observer is set.
using EndingObserver = void (*)(int status, std::string_view text);
void set_ending_observer(EndingObserver observer);

// The stop message and every report hand their text here as they write it.
void note_ending_text(std::string_view text);

// A seam for harnesses that run the program many times in one process:
// when set, the run end calls it in place of ending the process, after the
// exit handlers have run. It must not return (a harness throws out of it).
using RunEndHook = void (*)(int status);
void set_run_end_hook(RunEndHook hook);

// The x87 control word of the run: 64-bit precision, round to nearest,
// affine infinity; invalid, division by zero and overflow unmasked.
inline constexpr unsigned short arithmetic_control_word = 0x1332;

}  // namespace floodeval::runtime
