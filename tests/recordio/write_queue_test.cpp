// Write statements formed on the forming thread: the records reach the
// file in statement order, and an error in a queued statement is reported
// where the run next shows anything, with what came before it kept.
#include "recordio/write_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/command_line.h"
#include "runtime/termination.h"

namespace floodeval::recordio {
namespace {

// Queued statements keep a pointer to their layout: it must be static.
constexpr FormatProgram integer_row = format("(I5)");
constexpr FormatProgram three_reals = format("(3F8.2)");

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The report file as the first argument, so that the first unit
// connected, unit 2 here, is connected to it.
void connect_report_to(std::string& path) {
  static char program[] = "floodeval";
  static char* argv[] = {program, nullptr, nullptr};
  argv[1] = path.data();
  platform::set_arguments(2, argv);
  set_up_units();
}

// More than a block of records, and more statements than wake the
// forming thread.
[[noreturn]] void write_many_rows(std::string& path) {
  connect_report_to(path);
  for (std::int32_t i = 0; i < 3000; ++i) {
    write_statement(2, integer_row, {value(i)});
    const float reals[] = {static_cast<float>(i), 0.5f, -1.25f};
    write_statement(2, three_reals, {values(reals, 3)});
  }
  runtime::normal_stop();
}

[[noreturn]] void write_a_refused_row(std::string& path) {
  connect_report_to(path);
  const std::int32_t one = 1;
  const float real = 2;
  write_statement(2, integer_row, {value(one)});
  // A real for I5: queued, and refused on the forming thread.
  write_statement(2, integer_row, {value(real)});
  // Behind the refused statement: never formed.
  write_statement(2, integer_row, {value(one)});
  runtime::normal_stop();
}

TEST(WriteQueueDeathTest, RecordsLeaveInOrderAtTheStop) {
  std::string path = ::testing::TempDir() + "write_queue_order.txt";
  std::remove(path.c_str());
  EXPECT_EXIT(write_many_rows(path), ::testing::ExitedWithCode(0), "");
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    // F8.2 shows no leading zero: 0 is "     .00".
    char line[64];
    std::snprintf(line, sizeof line, "%5d\r\n%5s.00     .50   -1.25\r\n", i, i == 0 ? "" : std::to_string(i).c_str());
    expected += line;
  }
  EXPECT_EQ(contents(path), expected);
  std::remove(path.c_str());
}

TEST(WriteQueueDeathTest, AnErrorInAQueuedStatementComesAtTheNextReport) {
  std::string path = ::testing::TempDir() + "write_queue_mismatch.txt";
  std::remove(path.c_str());
  EXPECT_EXIT(write_a_refused_row(path), ::testing::ExitedWithCode(1),
      "^\r\nrun-time error F6206: WRITE\\(.*write_queue_mismatch.txt\\)\r\n"
      "- E, F, D or G edit descriptor expected for REAL\r\n$");
  EXPECT_EQ(contents(path), "    1\r\n");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace floodeval::recordio
