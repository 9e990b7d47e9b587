// The devices that a unit opens by name, and the name each has on this
// operating system. Every operating system has its own source behind
// this header.
#pragma once

#include <string>
#include <string_view>

namespace floodeval::platform {

enum class NamedDevice {
  printer,       // the standard printer
  printer_port,  // a further printer port, by its number
  serial_port,   // the first serial port
  null_device,
};

// The name to open the device under; `port` is the printer port's number
// (2 to 4) and is used by printer_port only.
std::string device_path(NamedDevice device, int port);

// True when the name has a folder in front of its last component: it
// holds a separator of this system's ("/"; on Windows "\\" and a drive's
// ":" too). "a/nul" -> true, "nul.d" -> false.
bool has_folder_part(std::string_view name);

}  // namespace floodeval::platform
