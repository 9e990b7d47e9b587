// The reports of the endings, their statuses, the texts told to the
// exports, and the arithmetic set-up a run holds.
#include <gtest/gtest.h>

#include "platform/machine.h"
#include "runtime/extended_format.h"
#include "runtime/math_errors.h"
#include "runtime/runtime_error.h"
#include "runtime/termination.h"
#include "tests/floating_point_modes.h"

namespace floodeval::runtime {
namespace {

using Kind = Ending::Kind;

// Only a run_time_error shows the statement and the name, with the parentheses kept when the name
// is empty. The two arithmetic kinds print MATH whatever the context, and turn the code 3 into
// M6103 or M6203. A startup error gives its number alone, and an internal one the text it carries.
TEST(EndingReport, Layouts) {
  struct Case {
    Ending ending;
    StatementContext context;
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {{Kind::run_time_error, 6501}, StatementContext::read, "DECK.DAT",
       "\r\nrun-time error F6501: READ(DECK.DAT)\r\n- end of file encountered\r\n"},
      {{Kind::run_time_error, 6102}, StatementContext::open, "",
       "\r\nrun-time error F6102: OPEN()\r\n- REAL indefinite ( uninitialized or previous error )\r\n"},
      {{Kind::run_time_error, 6422}, StatementContext::close, "R.TXT",
       "\r\nrun-time error F6422: CLOSE(R.TXT)\r\n- no space left on device\r\n"},
      {{Kind::floating_point, 3}, StatementContext::write, "R.TXT",
       "\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by 0\r\n"},
      {{Kind::math_function, 3}, StatementContext::write, "R.TXT", "\r\nrun-time error M6203: MATH\r\n- ** : OVERFLOW error\r\n"},
      {{Kind::startup, 6002}, StatementContext::read, "",
       "\r\nrun-time error R6002\r\n- floating-point support not loaded\r\n"},
      {{Kind::internal, 0, "tab to the left on input"}, StatementContext::read, "X",
       "\r\ninternal error: tab to the left on input\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(report_text(c.ending, c.context, c.name), c.text);
}

TEST(Ending, EachRaiseThrowsItsEndingWithItsStatus) {
  struct Case {
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*raise)();
    int status;
  };
  const Case cases[] = {
      {[] { raise_run_time_error(RunTimeError::end_of_file); }, 1},
      {[] { floating_point_error(FloatingPointException::overflow); }, 132},
      {[] { math_function_error(MathErrorKind::domain); }, 1},
      {[] { internal_error("x"); }, 1},
  };
  for (const Case& c : cases) {
    try {
      c.raise();
      // Reached only when the raise returns; without it a raise that threw nothing would pass
      // unnoticed.
      ADD_FAILURE() << "no ending raised";
    } catch (const Ending& e) {
      // The status comes from the ending itself: the floating-point overflow gives 132, the other
      // three kinds give 1.
      EXPECT_EQ(ending_status(e), c.status);
    }
  }
}

TEST(RunTimeError, MessageTexts) {
  // The same error has two texts, chosen by the statement: the one for READ has a comma before
  // "or", the one for WRITE has none.
  EXPECT_EQ(message_text(RunTimeError::real_descriptor_expected, StatementContext::read),
            "E, F, D, or G edit descriptor expected for REAL");
  EXPECT_EQ(message_text(RunTimeError::real_descriptor_expected, StatementContext::write),
            "E, F, D or G edit descriptor expected for REAL");
  EXPECT_EQ(message_text(RunTimeError::share_not_installed, StatementContext::read), "SHARE not installed");
  EXPECT_EQ(message_text(RunTimeError::read_only_or_locked, StatementContext::write),
            "file read-only or locked against writing");
}

// The report begins with an empty line and ends each line with \r\n. Joined, the empty line is
// gone, a single \n stands between lines, also between the two appended texts, and none follows
// the last.
TEST(EndingText, LinesJoinedWithoutTheirEndsOrEmptyLines) {
  std::string joined;
  append_ending_text(joined, stop_message);
  append_ending_text(joined, "\r\nrun-time error F6422: CLOSE(R.TXT)\r\n- no space left on device\r\n");
  EXPECT_EQ(joined, "Stop - Program terminated.\nrun-time error F6422: CLOSE(R.TXT)\n- no space left on device");
}

#if FLOODEVAL_HAS_FPU_CONTROL_WORD && !FLOODEVAL_USES_SOFT_EXTENDED
TEST(ArithmeticScope, LoadsTheRunsControlWordAndPutsTheCallersBack) {
  // Bit 6 is reserved and reads as 1.
  constexpr std::uint16_t reserved = 0x0040;
  // Kept so that the last step can undo this test's own change and later tests in the process
  // start from the word they would have had.
  const std::uint16_t before = platform::read_fpu_control_word();
  // A caller that computes in double precision.
  const std::uint16_t callers = 0x027F;
  platform::load_fpu_control_word(callers);
  {
    const ArithmeticScope scope;
    ASSERT_TRUE(scope.ready());
    // The run's word with the three exceptions it tests for itself masked.
    EXPECT_EQ(platform::read_fpu_control_word() | reserved, arithmetic_control_word | 0x000D | reserved);
  }
  EXPECT_EQ(platform::read_fpu_control_word(), callers);
  platform::load_fpu_control_word(before);
}
#endif

TEST(ArithmeticScope, HoldsTheRunsModesWhateverTheCallersAndGivesTheCallersBack) {
  // To nearest, subnormals kept, every exception masked, no flag raised.
  testing_modes::ModesSeen runs;
  runs.rounding = FE_TONEAREST;
#if defined(__SSE__)
  // The SSE control register at its power-on value: all six exceptions masked, rounding to
  // nearest, no flag raised, and neither flush-to-zero nor denormals-are-zero set.
  runs.unit = 0x1F80;
#endif
#if FLOODEVAL_HAS_FPU_CONTROL_WORD
  // Bit 6 is reserved and reads as 1.
  runs.x87 = (FLOODEVAL_USES_SOFT_EXTENDED ? 0x037F : arithmetic_control_word | 0x000D) | 0x0040;
#endif
  const int tried = testing_modes::under_each_callers_modes([&](const testing_modes::CallerModes& modes) {
    // The caller's modes must differ from the run's, or the comparison below would hold even if
    // the scope changed nothing.
    ASSERT_NE(testing_modes::modes_seen(), runs) << modes.name;
    // Declared outside the block so that the modes are read while the scope is alive but compared
    // after it has ended.
    testing_modes::ModesSeen inside;
    {
      const ArithmeticScope scope;
      inside = testing_modes::modes_seen();
    }
    EXPECT_EQ(inside, runs) << modes.name;
  });
  // Guards against a helper that tried few or no modes, in which case the checks in the lambda
  // would hardly have run.
  EXPECT_GE(tried, 4);
}

}  // namespace
}  // namespace floodeval::runtime
