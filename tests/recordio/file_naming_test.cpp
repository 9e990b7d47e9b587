// The reserved device names: which names are devices, the name a unit
// keeps, and what a device opened by name is reached through.
#include "recordio/file_naming.h"

#include <gtest/gtest.h>

#include <string>

namespace floodeval::recordio {
namespace {

struct Named {
  const char* given;
  DeviceTarget target;
  const char* kept;
};

TEST(DeviceNames, ClassifiedAndCut) {
  const Named cases[] = {
      {"CON", DeviceTarget::console, "CON"},
      // USER is the console under its one name, in any case and with any
      // extension.
      {"user", DeviceTarget::console, "CON"},
      {"User.dat", DeviceTarget::console, "CON"},
      {"nul.txt", DeviceTarget::null_device, "nul"},
      {"err", DeviceTarget::standard_error, "err"},
      {"Lpt1", DeviceTarget::printer, "Lpt1"},
      {"LPT3.OUT", DeviceTarget::printer_port, "LPT3"},
      {"aux", DeviceTarget::serial_port, "aux"},
      // The part before the last period only, and only of 3 or 4 letters.
      {"con.a.b", DeviceTarget::none, "con.a.b"},
      {"a/NUL", DeviceTarget::none, "a/NUL"},
      {"a\\NUL", DeviceTarget::none, "a\\NUL"},
      // A name with a folder in front is a file, whatever the folder is
      // called: its period is not the name's extension.
      {"nul.d/report", DeviceTarget::none, "nul.d/report"},
      {"CON.D/report", DeviceTarget::none, "CON.D/report"},
      {"err.x/nul", DeviceTarget::none, "err.x/nul"},
      {"./nul.txt", DeviceTarget::none, "./nul.txt"},
      {"/dev/nul", DeviceTarget::none, "/dev/nul"},
      {"USERS", DeviceTarget::none, "USERS"},
      {"LPT5", DeviceTarget::none, "LPT5"},
      {"report.txt", DeviceTarget::none, "report.txt"},
  };
  for (const Named& c : cases) {
    std::string name = c.given;
    EXPECT_EQ(classify_name(name), c.target) << c.given;
    EXPECT_EQ(name, c.kept) << c.given;
  }
}

#ifdef _WIN32
constexpr bool on_windows = true;
#else
constexpr bool on_windows = false;
#endif

// A backslash separates folders on Windows only; elsewhere it is a
// character of the name like any other, and the part before the last
// period decides.
TEST(DeviceNames, ABackslashIsAFolderOnWindowsOnly) {
  struct Split {
    const char* given;
    DeviceTarget on_linux;
    const char* kept_on_linux;
  };
  const Split cases[] = {
      {"nul.d\\report", DeviceTarget::null_device, "nul"},
      {"con.d\\x", DeviceTarget::console, "con"},
      {"c:nul", DeviceTarget::none, "c:nul"},
      {"lpt1.x\\y", DeviceTarget::printer, "lpt1"},
  };
  for (const Split& c : cases) {
    std::string name = c.given;
    EXPECT_EQ(classify_name(name), on_windows ? DeviceTarget::none : c.on_linux) << c.given;
    EXPECT_EQ(name, on_windows ? c.given : c.kept_on_linux) << c.given;
  }
}

TEST(DeviceNames, PrinterPortsAreReachedByTheirNumber) {
  struct Reached {
    DeviceTarget target;
    const char* name;
    const char* on_linux;
    const char* on_windows;  // the system's own devices, in its device namespace
  };
  const Reached cases[] = {
      {DeviceTarget::printer_port, "LPT2", "/dev/lp1", "\\\\.\\LPT2"},
      {DeviceTarget::printer_port, "lpt4", "/dev/lp3", "\\\\.\\LPT4"},
      {DeviceTarget::printer, "PRN", "/dev/lp0", "\\\\.\\PRN"},
      {DeviceTarget::serial_port, "aux", "/dev/ttyS0", "\\\\.\\COM1"},
      {DeviceTarget::null_device, "nul", "/dev/null", "\\\\.\\NUL"},
  };
  for (const Reached& c : cases) {
    EXPECT_EQ(device_path(c.target, c.name), on_windows ? c.on_windows : c.on_linux) << c.name;
  }
}

}  // namespace
}  // namespace floodeval::recordio
