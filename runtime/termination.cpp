// Start-up of the run-time services, the normal stop, the run end.
#include "runtime/termination.h"

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/machine.h"
#include "runtime/extended_format.h"
#include "runtime/runtime_error.h"

namespace floodeval::runtime {
namespace {

constexpr int max_exit_handlers = 32;
ExitHandler exit_handlers[max_exit_handlers];
int exit_handler_count = 0;
int running_handler = -1;

void (*console_line_ender)() = nullptr;
void (*output_settler)() = nullptr;
RunEndHook run_end_hook = nullptr;
EndingObserver ending_observer = nullptr;
std::string ending_text;

#if !FLOODEVAL_USES_SOFT_EXTENDED
std::uint16_t saved_control_word = 0;
bool control_word_loaded = false;

// Subtle: the hardware runs with every exception masked. The three that
// the run's control word leaves unmasked are caught by `extended` testing
// each result, which never lets a faulting value through; a hardware trap
// would fire one instruction late, inside whatever came next.
constexpr std::uint16_t hardware_control_word = arithmetic_control_word | 0x000D;
#endif

[[noreturn]] void on_integer_divide() {
  report_startup_error(StartupError::integer_divide_by_zero);
  run_end(exit_status::startup_failure);
}

}  // namespace

void register_exit_handler(ExitHandler handler) {
  if (exit_handler_count < max_exit_handlers) exit_handlers[exit_handler_count++] = handler;
}

void set_console_line_ender(void (*ender)()) { console_line_ender = ender; }

void set_run_end_hook(RunEndHook hook) { run_end_hook = hook; }

void set_output_settler(void (*settler)()) { output_settler = settler; }

void set_ending_observer(EndingObserver observer) { ending_observer = observer; }

void note_ending_text(std::string_view text) {
  if (ending_observer == nullptr) return;
  // Line by line: empty lines (the one every report begins with) are left
  // out, and a line end of CR LF becomes one line feed.
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) {
      if (!ending_text.empty()) ending_text += '\n';
      ending_text += line;
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

void settle_output() {
  if (output_settler != nullptr) output_settler();
}

void write_report(std::string_view body) {
  settle_output();
  std::string report = "\r\nrun-time error ";
  report += body;
  note_ending_text(report);
  platform::write_text(platform::standard_error, report);
}

void start_up() {
  // The old platform's version check and its memory checks for the data
  // area, the stack and the environment (R6000, R6009) have no counterpart
  // here: the operating system sets up the process before we run, and a
  // process it cannot set up never starts.
  platform::install_integer_divide_trap(on_integer_divide);
#if !FLOODEVAL_USES_SOFT_EXTENDED
  if (!platform::has_x87_extended()) {
    report_startup_error(StartupError::floating_point_not_loaded);
    platform::restore_integer_divide_trap();
    platform::exit_process(exit_status::startup_failure);
  }
  saved_control_word = platform::read_fpu_control_word();
  platform::load_fpu_control_word(hardware_control_word);
  control_word_loaded = true;
#endif
  // The software backend is the extended arithmetic itself, present on
  // every machine: there is nothing to check and no control word to load.
}

[[noreturn]] void normal_stop() {
  settle_output();
  if (console_line_ender != nullptr) console_line_ender();
  constexpr std::string_view stop_message = "Stop - Program terminated.\r\n";
  note_ending_text(stop_message);
  platform::write_text(platform::standard_output, stop_message);
  run_end(exit_status::success);
}

[[noreturn]] void run_end(int status) {
  if (ending_observer != nullptr) ending_observer(status, ending_text);
  // An error raised by a handler lands here again: the handler that was
  // running is called once more and carries on where it failed.
  int first = running_handler >= 0 ? running_handler : exit_handler_count - 1;
  for (int i = first; i >= 0; --i) {
    running_handler = i;
    exit_handlers[i]();
  }
  running_handler = -1;
  exit_handler_count = 0;
#if !FLOODEVAL_USES_SOFT_EXTENDED
  if (control_word_loaded) {
    platform::load_fpu_control_word(saved_control_word);
    control_word_loaded = false;
  }
#endif
  platform::restore_integer_divide_trap();
  if (run_end_hook != nullptr) run_end_hook(status);
  platform::exit_process(status);
}

}  // namespace floodeval::runtime
