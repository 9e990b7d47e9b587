// File names for units: the reserved device names and the same-file
// check.
#pragma once

#include <string>
#include <string_view>

namespace floodeval::recordio {

enum class DeviceTarget {
  none,            // an ordinary file
  console,         // CON, USER
  standard_error,  // ERR
  printer,         // PRN, LPT1
  printer_port,    // LPT2 to LPT4
  serial_port,     // COM1, AUX, LINE
  null_device,     // NUL
};

// The two names are the same, ASCII letter case ignored.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// Removes the blanks around a name, as a connection takes it.
void trim_blanks(std::string& name);

// The reserved device name a name stands for: the part before its last
// period, 3 or 4 characters, letter case ignored, of a name without a
// folder in front (a name with one is always a file). On a match `name` is
// cut to that part, and the alias USER becomes CON. "nul.txt" ->
// null_device, name "nul"; "user" -> console, name "CON"; "a/NUL" -> none;
// "nul.d/report" -> none.
DeviceTarget classify_name(std::string& name);

// The name a device reached by name (a printer, a serial port, the null
// device) is opened under on this system; a printer port goes by its
// number, the last character of its name.
std::string device_path(DeviceTarget target, std::string_view name);

// Two names designate the same file when their last components and their
// full paths agree, letter case ignored, or when both exist and are one
// file (links included).
bool designates_same_file(const std::string& a, const std::string& b);

}  // namespace floodeval::recordio
