// The endings of a run, their report texts and the arithmetic set-up.
#include "runtime/termination.h"

#include "runtime/extended_format.h"
#include "runtime/math_errors.h"

namespace floodeval::runtime {
namespace {

#if !FLOODEVAL_USES_SOFT_EXTENDED && FLOODEVAL_HAS_FPU_CONTROL_WORD
// Subtle: the hardware runs with every exception masked. The three that
// the run's control word leaves unmasked are caught by `extended` testing
// each result, which never lets a faulting value through; a hardware trap
// would fire one instruction late, inside whatever came next.
constexpr std::uint16_t hardware_control_word = arithmetic_control_word | 0x000D;
#endif

}  // namespace

[[noreturn]] void raise_ending(Ending ending) { throw ending; }

int ending_status(const Ending& ending) {
  switch (ending.kind) {
    case Ending::Kind::run_time_error: return exit_status::error;
    case Ending::Kind::floating_point: return exit_status::math_error_base + ending.code;
    case Ending::Kind::math_function: return exit_status::error;
    case Ending::Kind::startup: return exit_status::startup_failure;
    case Ending::Kind::internal: return exit_status::error;
  }
  return exit_status::error;
}

std::string report_text(const Ending& ending, StatementContext context, std::string_view name) {
  if (ending.kind == Ending::Kind::internal) {
    std::string text = "\r\ninternal error: ";
    text += ending.what;
    text += "\r\n";
    return text;
  }
  std::string text = "\r\nrun-time error ";
  switch (ending.kind) {
    case Ending::Kind::run_time_error:
      text += run_time_error_body(static_cast<RunTimeError>(ending.code), context, name);
      break;
    case Ending::Kind::floating_point:
      text += floating_point_body(static_cast<FloatingPointException>(ending.code));
      break;
    case Ending::Kind::math_function: text += math_function_body(static_cast<MathErrorKind>(ending.code)); break;
    case Ending::Kind::startup: text += startup_error_body(static_cast<StartupError>(ending.code)); break;
    case Ending::Kind::internal: break;
  }
  return text;
}

void append_ending_text(std::string& joined, std::string_view text) {
  // Line by line: empty lines (the one every report begins with) are left
  // out, and a line end of CR LF becomes one line feed.
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) {
      if (!joined.empty()) joined += '\n';
      joined += line;
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

ArithmeticScope::ArithmeticScope() : callers_(platform::save_floating_point_environment()) {
  // The software backend computes in integers, but the conversions and
  // the library's number reading and writing round by the modes too.
  platform::load_default_floating_point_modes();
  // The old platform's version check and its memory checks for the data
  // area, the stack and the environment (R6000, R6009) have no counterpart
  // here: the operating system sets up the process before we run, and a
  // process it cannot set up never starts. The software backend is the
  // extended arithmetic itself, present on every machine: there is nothing
  // to check and no control word of its own to load.
#if !FLOODEVAL_USES_SOFT_EXTENDED
  if (!platform::has_x87_extended()) {
    ready_ = false;
    return;
  }
#if FLOODEVAL_HAS_FPU_CONTROL_WORD
  platform::load_fpu_control_word(hardware_control_word);
#endif
#endif
}

ArithmeticScope::~ArithmeticScope() { platform::restore_floating_point_environment(callers_); }

}  // namespace floodeval::runtime
