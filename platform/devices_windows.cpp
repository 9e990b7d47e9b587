// Device names of Windows: the system's own devices, through the device
// namespace ("\\.\"), where no folder or extension changes their meaning.
#include "platform/devices.h"

namespace floodeval::platform {

std::string device_path(NamedDevice device, int port) {
  switch (device) {
    case NamedDevice::printer: return "\\\\.\\PRN";
    case NamedDevice::printer_port: return "\\\\.\\LPT" + std::to_string(port);
    case NamedDevice::serial_port: return "\\\\.\\COM1";
    case NamedDevice::null_device: return "\\\\.\\NUL";
  }
  return {};
}

bool has_folder_part(std::string_view name) { return name.find_first_of("/\\:") != std::string_view::npos; }

}  // namespace floodeval::platform
