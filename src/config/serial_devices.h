// The serial devices of this machine that can reach the receiver, and the port the
// settings start with. Windows port names ("COM1") mean nothing here: a port is a
// device path.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ostra {

// Device paths under dev_root: USB adapters (ttyUSB*, ttyACM*) first, then the
// on-board ports (ttyS*), each in numeric order, then the stable names under
// serial/by-id. Empty when there is none.
std::vector<std::string> ListSerialDevices(const std::filesystem::path& dev_root = "/dev");

// The port a first run starts with: the first device found, or empty.
std::string DefaultSerialPort(const std::vector<std::string>& devices);

// "COM1".."COM99": names earlier versions stored as their default; no device here.
bool IsWindowsPortName(const std::string& name);

// What stops a transfer from opening the port, as the message to show; empty when the
// port names an existing device.
std::string SerialPortProblem(const std::string& port_name);

}  // namespace ostra
