#include "recordio/file_naming.h"

#include <string>

#include "platform/devices.h"
#include "platform/file_system.h"

namespace floodeval::recordio {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view last_component(std::string_view name) {
  std::size_t cut = name.find_last_of(":\\/");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// The reserved names. An alias replaces the name it matched; the others
// keep the letters as written.
struct DeviceName {
  std::string_view name;
  DeviceTarget target;
  std::string_view alias = {};
};
constexpr DeviceName device_table[] = {
    {"CON", DeviceTarget::console},        {"USER", DeviceTarget::console, "CON"},
    {"ERR", DeviceTarget::standard_error}, {"PRN", DeviceTarget::printer},
    {"LPT1", DeviceTarget::printer},       {"LPT2", DeviceTarget::printer_port},
    {"LPT3", DeviceTarget::printer_port},  {"LPT4", DeviceTarget::printer_port},
    {"COM1", DeviceTarget::serial_port},   {"AUX", DeviceTarget::serial_port},
    {"LINE", DeviceTarget::serial_port},   {"NUL", DeviceTarget::null_device},
};

}  // namespace

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

void trim_blanks(std::string& name) {
  std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) {
    name.clear();
    return;
  }
  std::size_t last = name.find_last_not_of(' ');
  name = name.substr(first, last - first + 1);
}

DeviceTarget classify_name(std::string& name) {
  // Only a name without a folder in front can be a device: a period in a
  // folder's name ("nul.d/report") does not make the rest an extension.
  if (platform::has_folder_part(name)) return DeviceTarget::none;
  std::string_view stem = name;
  std::size_t period = stem.find_last_of('.');
  if (period != std::string_view::npos) stem = stem.substr(0, period);
  if (stem.size() != 3 && stem.size() != 4) return DeviceTarget::none;
  for (const DeviceName& device : device_table) {
    if (equal_ignoring_case(stem, device.name)) {
      if (device.alias.empty()) {
        name.resize(stem.size());
      } else {
        name = device.alias;
      }
      return device.target;
    }
  }
  return DeviceTarget::none;
}

std::string device_path(DeviceTarget target, std::string_view name) {
  switch (target) {
    case DeviceTarget::printer: return platform::device_path(platform::NamedDevice::printer, 0);
    case DeviceTarget::printer_port:
      return platform::device_path(platform::NamedDevice::printer_port, name[3] - '0');
    case DeviceTarget::serial_port: return platform::device_path(platform::NamedDevice::serial_port, 0);
    case DeviceTarget::null_device: return platform::device_path(platform::NamedDevice::null_device, 0);
    default: return std::string(name);
  }
}

bool designates_same_file(const std::string& a, const std::string& b) {
  // Links are resolved and one file under two names is caught, so a report
  // name can never reach the deck and cut it.
  if (platform::same_existing_file(a, b)) return true;
  std::optional<std::string> full_a = platform::full_path(a);
  std::optional<std::string> full_b = platform::full_path(b);
  if (!full_a || !full_b) return equal_ignoring_case(a, b);
  return equal_ignoring_case(last_component(a), last_component(b)) &&
         equal_ignoring_case(*full_a, *full_b);
}

}  // namespace floodeval::recordio
