/*
 * Lists serial devices by scanning a device directory for ttyUSB, ttyACM and ttyS names followed
 * by digits. These are sorted by family, then by number, then by path. The entries of serial/by-id
 * follow them in name order. The first device of that list is the default port. The same
 * numbered-name test recognises Windows COM names, which SerialPortProblem treats as no port
 * chosen.
 */
#include "config/serial_devices.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace ostra {

namespace {

// The device name's prefix rank and number, so that ttyS2 comes before ttyS10.
struct DeviceKey {
  // Index into kFamilies, so ttyUSB sorts before ttyACM and ttyACM before ttyS.
  int family;
  unsigned long number;
  std::string name;
  bool operator<(const DeviceKey& o) const {
    if (family != o.family) return family < o.family;
    if (number != o.number) return number < o.number;
    return name < o.name;
  }
};

constexpr const char* kFamilies[] = {"ttyUSB", "ttyACM", "ttyS"};

// True only for the prefix followed by one to nine digits: "ttyS10" with "ttyS" gives 10, while
// "ttyS" alone or "ttyS1a" give false. Nine digits at most keep the number within even a 32-bit
// unsigned long.
bool numbered_name(const std::string& name, const std::string& prefix, unsigned long& number) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  number = 0;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i])) || name.size() - prefix.size() > 9)
      return false;
    number = number * 10 + static_cast<unsigned long>(name[i] - '0');
  }
  return true;
}

}  // namespace

std::vector<std::string> ListSerialDevices(const std::filesystem::path& dev_root) {
  std::vector<DeviceKey> found;
  std::error_code error;
  // An iteration error ends the scan quietly with what was found so far; a missing directory gives
  // no devices.
  for (std::filesystem::directory_iterator it(dev_root, error), end; !error && it != end;
       it.increment(error)) {
    std::string name = it->path().filename().string();
    for (int f = 0; f < 3; ++f) {
      unsigned long number = 0;
      if (numbered_name(name, kFamilies[f], number))
        found.push_back({f, number, it->path().string()});
    }
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> by_id;
  for (std::filesystem::directory_iterator it(dev_root / "serial" / "by-id", error), end;
       !error && it != end; it.increment(error))
    by_id.push_back(it->path().string());
  std::sort(by_id.begin(), by_id.end());
  std::vector<std::string> devices;
  for (const DeviceKey& k : found) devices.push_back(k.name);
  devices.insert(devices.end(), by_id.begin(), by_id.end());
  return devices;
}

std::string DefaultSerialPort(const std::vector<std::string>& devices) {
  return devices.empty() ? std::string() : devices.front();
}

bool IsWindowsPortName(const std::string& name) {
  unsigned long number = 0;
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The test runs on an upper-cased copy, so "com3" counts. The length limit allows two digits at
  // most: "COM12" matches, "COM123" does not.
  return numbered_name(upper, "COM", number) && name.size() <= 5;
}

std::string SerialPortProblem(const std::string& port_name) {
  if (port_name.empty() || IsWindowsPortName(port_name))
    return "No serial port is chosen.\nChoose the receiver's serial device (for example "
           "/dev/ttyUSB0) in "
           "Options > Settings.";
  std::error_code error;
  if (!std::filesystem::exists(port_name, error))
    return "The serial port " + port_name +
           " does not exist.\nConnect the receiver's cable or choose another device in Options > "
           "Settings.";
  return {};
}

}  // namespace ostra
