// A process started without its standard output gets the null device in
// its place: the stop message and the reports go nowhere, and no file
// opened afterwards can take the place of standard output and receive
// them.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/file_system.h"

namespace floodeval::platform {
namespace {

#ifdef _WIN32
void start_without_standard_output() { ::SetStdHandle(STD_OUTPUT_HANDLE, nullptr); }

bool standard_output_is_null_device() {
  HANDLE h = ::GetStdHandle(STD_OUTPUT_HANDLE);
  return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetFileType(h) == FILE_TYPE_CHAR;
}
#else
void start_without_standard_output() { ::close(1); }

bool standard_output_is_null_device() {
  struct stat out;
  struct stat null_device;
  return ::fstat(1, &out) == 0 && ::stat("/dev/null", &null_device) == 0 && S_ISCHR(out.st_mode) &&
         out.st_rdev == null_device.st_rdev;
}
#endif

TEST(StandardHandlesDeathTest, AMissingOutputBecomesTheNullDevice) {
  const std::string name = ::testing::TempDir() + "floodeval-standard-handles.txt";
  EXPECT_EXIT(
      {
        start_without_standard_output();
        open_missing_standard_handles();
        const OpenResult file = create_file(name);
        const bool written = write_all(standard_output, "Stop", 4) == WriteFailure::none;
        const bool apart = file.handle >= 0 && file.handle != standard_output;
        std::exit(written && apart && standard_output_is_null_device() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  std::remove(name.c_str());
}

}  // namespace
}  // namespace floodeval::platform
