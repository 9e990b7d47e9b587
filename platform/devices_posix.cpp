// Device paths of a POSIX system: the printers are the line-printer
// devices (the first for the standard printer), the serial port the first
// serial line.
#include "platform/devices.h"

namespace floodeval::platform {

std::string device_path(DeviceTarget target, int port) {
  switch (target) {
    case DeviceTarget::printer: return "/dev/lp0";
    case DeviceTarget::printer_port: return "/dev/lp" + std::to_string(port - 1);
    case DeviceTarget::serial_port: return "/dev/ttyS0";
    case DeviceTarget::null_device: return "/dev/null";
    default: return {};
  }
}

}  // namespace floodeval::platform
