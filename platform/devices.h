// The devices that the reserved device names reach, and what each is
// reached through on this operating system. Every operating system has
// its own source behind this header.
#pragma once

#include <string>

namespace floodeval::platform {

enum class DeviceTarget {
  none,            // an ordinary file
  console,         // CON, USER
  standard_error,  // ERR
  printer,         // PRN, LPT1
  printer_port,    // LPT2 to LPT4
  serial_port,     // COM1, AUX, LINE
  null_device,     // NUL
};

// The name under which a device that is opened by name is opened:
// `port` is the printer port's number (2 to 4) and is used by
// printer_port only. Empty for the targets that are not opened by name
// (the console and standard error) and for an ordinary file.
std::string device_path(DeviceTarget target, int port);

}  // namespace floodeval::platform
