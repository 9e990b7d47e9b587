// A report unit whose cut, last write or close fails: the run ends with the
// failure's report and status 1, never with the stop message's status 0,
// and the old report is never left behind the new one.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/command_line.h"
#include "platform/file_system.h"
#include "recordio/unit_table.h"
#include "runtime/termination.h"

namespace floodeval::recordio {
namespace {

using platform::Fault;

std::string read_all(const std::string& name) {
  std::string text(256, '\0');
  const int fd = ::open(name.c_str(), O_RDONLY);
  const ssize_t n = ::read(fd, text.data(), static_cast<unsigned>(text.size()));
  ::close(fd);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

// One record to unit 2, whose file is the first argument, then the
// normal stop (its message to the null device) and the run end.
[[noreturn]] void write_one_record_and_stop(std::string report, Fault kind, int error) {
#ifdef _WIN32
  const int null_device = ::open("NUL", O_WRONLY);
#else
  const int null_device = ::open("/dev/null", O_WRONLY);
#endif
  ::dup2(null_device, 1);
  char program[] = "floodeval";
  char* argv[] = {program, report.data(), nullptr};
  platform::set_arguments(2, argv);
  set_up_units();
  platform::inject_fault(kind, error);
  UnitRecord& unit = begin_statement(2, Direction::write);
  put_output_record(unit, "1", 1);
  runtime::normal_stop();
}

TEST(UnitFaultsDeathTest, AFailedCutWriteOrCloseIsReported) {
  struct Case {
    Fault kind;
    int error;
    const char* report;  // after the name
    const char* file;    // what the report file holds afterwards
  };
  const Case cases[] = {
      // The old report is kept whole: no record is put before its tail.
      {Fault::cut, EIO, "\\)\r\n- no space left on device\r\n$", "an older, longer report"},
      {Fault::cut, EPERM, "\\)\r\n- file read-only or locked against writing\r\n$", "an older, longer report"},
      // The records are out, but the file system lost them at the close.
      {Fault::close, EIO, "\\)\r\n- no space left on device\r\n$", "1\r\n"},
#ifdef EDQUOT  // not an error number of Windows' C library
      {Fault::close, EDQUOT, "\\)\r\n- no space left on device\r\n$", "1\r\n"},
      {Fault::write, EDQUOT, "\\)\r\n- no space left on device\r\n$", ""},
#else
      {Fault::write, ENOSPC, "\\)\r\n- no space left on device\r\n$", ""},
#endif
  };
  int number = 0;
  for (const Case& c : cases) {
    // The same name in a death test's child, which may run this test
    // afresh: in the test's own working folder, one per build.
    const std::string name = "unit-fault-" + std::to_string(++number) + ".txt";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string old = "an older, longer report";
    ASSERT_EQ(::write(fd, old.data(), static_cast<unsigned>(old.size())), static_cast<ssize_t>(old.size()));
    ::close(fd);
    const std::string context = c.kind == Fault::cut ? "WRITE" : "CLOSE";
    EXPECT_EXIT(write_one_record_and_stop(name, c.kind, c.error), ::testing::ExitedWithCode(1),
                "^\r\nrun-time error F64..: " + context + "\\(" + name + c.report)
        << static_cast<int>(c.kind) << " " << c.error;
    EXPECT_EQ(read_all(name), c.file) << static_cast<int>(c.kind) << " " << c.error;
    ::unlink(name.c_str());
  }
}

}  // namespace
}  // namespace floodeval::recordio
