// The F-family report layout, the normal stop and the exit handlers.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "platform/console.h"
#include "platform/machine.h"
#include "runtime/runtime_error.h"
#include "runtime/termination.h"

namespace floodeval::runtime {
namespace {

TEST(RunTimeErrorDeathTest, ReportLayout) {
  EXPECT_EXIT(
      {
        set_statement_context(StatementContext::read);
        set_report_name("DECK.DAT");
        raise_run_time_error(RunTimeError::end_of_file);
      },
      ::testing::ExitedWithCode(1),
      "^\r\nrun-time error F6501: READ\\(DECK.DAT\\)\r\n- end of file encountered\r\n$");
  EXPECT_EXIT(
      {
        set_statement_context(StatementContext::open);
        set_report_name("");
        raise_run_time_error(RunTimeError::real_indefinite);
      },
      ::testing::ExitedWithCode(1),
      "^\r\nrun-time error F6102: OPEN\\(\\)\r\n- REAL indefinite \\( uninitialized or previous error \\)\r\n$");
}

// How an aborted process ends: by SIGABRT, or on Windows, which has no
// such signal, with status 3. Run under qemu-user (the ARM build's
// tests), a program's own last words are followed by one line of the
// emulator's about the signal; nothing else may follow.
#ifdef _WIN32
const auto aborted = ::testing::ExitedWithCode(3);
const std::string after_abort = "";
#else
const auto aborted = ::testing::KilledBySignal(SIGABRT);
const std::string after_abort = "(qemu: uncaught target signal 6 [^\n]*\n)?";
#endif

TEST(InternalErrorDeathTest, AbortsWithItsMessageAndNoRunEnd) {
  EXPECT_EXIT(
      {
        register_exit_handler([] { platform::write_text(platform::standard_error, "handler ran"); });
        internal_error("tab to the left on input");
      },
      aborted, "^\r\ninternal error: tab to the left on input\r\n" + after_abort + "$");
}

TEST(RunTimeError, MessageTexts) {
  set_statement_context(StatementContext::read);
  EXPECT_EQ(message_text(RunTimeError::real_descriptor_expected),
            "E, F, D, or G edit descriptor expected for REAL");
  set_statement_context(StatementContext::write);
  EXPECT_EQ(message_text(RunTimeError::real_descriptor_expected),
            "E, F, D or G edit descriptor expected for REAL");
  EXPECT_EQ(message_text(RunTimeError::share_not_installed), "SHARE not installed");
  EXPECT_EQ(message_text(RunTimeError::read_only_or_locked), "file read-only or locked against writing");
}

void say_first() { platform::write_text(platform::standard_error, "first;"); }
void say_second() { platform::write_text(platform::standard_error, "second;"); }

TEST(RunEndDeathTest, HandlersRunLastRegisteredFirst) {
  EXPECT_EXIT(
      {
        register_exit_handler(say_first);
        register_exit_handler(say_second);
        normal_stop();
      },
      ::testing::ExitedWithCode(0), "^second;first;$");
}

int failures_left = 0;
void fails_once() {
  if (failures_left-- > 0) {
    set_statement_context(StatementContext::close);
    set_report_name("R.TXT");
    raise_run_time_error(RunTimeError::no_space_left);
  }
  platform::write_text(platform::standard_error, "closed;");
}

TEST(RunEndDeathTest, AnErrorWhileClosingIsReportedOnceAndEndsWithStatusOne) {
  EXPECT_EXIT(
      {
        register_exit_handler(fails_once);
        failures_left = 1;
        normal_stop();
      },
      ::testing::ExitedWithCode(1),
      "^\r\nrun-time error F6422: CLOSE\\(R.TXT\\)\r\n- no space left on device\r\nclosed;$");
}

// The machine's own trap is what is tested, so the sanitizer's check of
// the division stays out of the way.
__attribute__((no_sanitize("undefined"))) int divide(int a, int b) { return a / b; }

TEST(StartUpDeathTest, IntegerDivisionIsTheR6003Report) {
  if (!platform::integer_division_traps()) GTEST_SKIP() << "integer division by zero does not trap here";
  EXPECT_EXIT(
      {
        start_up();
        volatile int zero = 0;
        volatile int r = divide(7, zero);
        (void)r;
      },
      ::testing::ExitedWithCode(255), "^\r\nrun-time error R6003\r\n- integer divide by 0\r\n$");
}

}  // namespace
}  // namespace floodeval::runtime
