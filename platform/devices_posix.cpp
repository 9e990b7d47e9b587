// Device names of a POSIX system: the printers are the line-printer
// devices (the first for the standard printer), the serial port the first
// serial line.
#include "platform/devices.h"

namespace floodeval::platform {

std::string device_path(NamedDevice device, int port) {
  switch (device) {
    case NamedDevice::printer: return "/dev/lp0";
    case NamedDevice::printer_port: return "/dev/lp" + std::to_string(port - 1);
    case NamedDevice::serial_port: return "/dev/ttyS0";
    case NamedDevice::null_device: return "/dev/null";
  }
  return {};
}

bool has_folder_part(std::string_view name) { return name.find('/') != std::string_view::npos; }

}  // namespace floodeval::platform
