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
