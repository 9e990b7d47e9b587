// How a run ends: the exit statuses, the endings that every raise throws
// to the run's entry, the texts of the reports, and the arithmetic set-up
// that a run holds while it lasts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "runtime/runtime_error.h"

namespace floodeval::runtime {

// The exit statuses of a run.
namespace exit_status {
inline constexpr int success = 0;            // the normal stop
inline constexpr int error = 1;              // the F family and the power operation's M620t
inline constexpr int usage = 2;              // the command line's own refusals
inline constexpr int findings = 1;           // --check: findings that a run would trip on
inline constexpr int math_error_base = 128;  // plus the exception number of an M61nn report
inline constexpr int startup_failure = 255;  // the R family
}  // namespace exit_status

// What ends a run early. Every raise throws one; nothing below the run's
// entry catches it, so the statement in progress is abandoned there and
// then, as the old process exit abandoned it. The entry writes its report
// and carries out the run end.
struct Ending {
  enum class Kind { run_time_error, floating_point, math_function, startup, internal };
  Kind kind;
  int code;                    // F number, M61 nn, M620 t, R number
  const char* what = nullptr;  // internal: what check failed
};

[[noreturn]] void raise_ending(Ending ending);

// The exit status an ending gives.
int ending_status(const Ending& ending);

// The text an ending writes on standard error: a carriage return, a line
// feed, "run-time error " and the family's number and the rest, with its
// line ends. `context` and `name` are the statement's at the raise (the
// F family shows them). An internal error has a text of its own.
std::string report_text(const Ending& ending, StatementContext context, std::string_view name);

inline constexpr std::string_view stop_message = "Stop - Program terminated.\r\n";

// The texts told to the exports: the stop message and every report, their
// lines without line ends, joined by line feeds, empty lines left out.
void append_ending_text(std::string& joined, std::string_view text);

// The x87 control word of the run: 64-bit precision, round to nearest,
// affine infinity; invalid, division by zero and overflow unmasked.
inline constexpr unsigned short arithmetic_control_word = 0x1332;

// Held for the whole of a run, of the deck check and of the reading and
// writing of a study: the calling thread's whole floating-point
// environment is saved, the modes the computations need are loaded (to
// nearest, subnormals kept, on the x87 the run's control word), and the
// caller's is given back when it goes, however the run ends. No result
// depends on the caller's modes. `ready()` is false when the machine
// lacks the extended arithmetic the build was made for (R6002).
class ArithmeticScope {
 public:
  ArithmeticScope();
  ~ArithmeticScope();
  ArithmeticScope(const ArithmeticScope&) = delete;
  ArithmeticScope& operator=(const ArithmeticScope&) = delete;
  bool ready() const { return ready_; }

 private:
  platform::FloatingPointEnvironment callers_;
  bool ready_ = true;
};

}  // namespace floodeval::runtime
