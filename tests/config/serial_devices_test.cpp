/*
 * Tests how serial device names are found and checked. ListSerialDevices scans a device folder,
 * keeps only serial-looking names and orders them. DefaultSerialPort takes the first entry of that
 * list, or "" when it is empty. IsWindowsPortName and SerialPortProblem judge a chosen name before
 * a transfer.
 */
#include "config/serial_devices.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/working_folder.h"

namespace ostra {
namespace {

TEST(SerialDevices, UsbAdaptersFirstInNumericOrderThenStableNames) {
  auto folder = WorkingFolder::create_temporary();
  ASSERT_TRUE(folder);
  const auto dev = folder->path();
  std::filesystem::create_directories(dev / "serial" / "by-id");
  // USB adapters come first, then ACM, then ttyS, each group in numeric order (ttyS2 before
  // ttyS10, unlike text order), then the by-id names. tty0, ttySx and console are left out.
  for (const char* name : {"ttyS10", "ttyS2", "ttyACM0", "ttyUSB1", "ttyUSB0", "tty0", "ttySx",
                           "console", "serial/by-id/usb-FTDI_FT232R-if00-port0"})
    std::ofstream(dev / name).put('\n');
  const std::string d = dev.string();
  std::vector<std::string> expected = {
      d + "/ttyUSB0", d + "/ttyUSB1", d + "/ttyACM0",
      d + "/ttyS2",   d + "/ttyS10",  d + "/serial/by-id/usb-FTDI_FT232R-if00-port0"};
  EXPECT_EQ(ListSerialDevices(dev), expected);
  EXPECT_EQ(DefaultSerialPort(ListSerialDevices(dev)), d + "/ttyUSB0");
  // A folder that does not exist gives an empty list, and so no default port.
  EXPECT_EQ(DefaultSerialPort(ListSerialDevices(dev / "missing")), "");
}

TEST(SerialDevices, WindowsNamesAndMissingDevicesAreNamedBeforeATransfer) {
  // The COM prefix is matched in any case and needs digits after it, and COM123456 is too long.
  for (const char* name : {"COM1", "com4", "COM12"}) EXPECT_TRUE(IsWindowsPortName(name)) << name;
  for (const char* name : {"", "COM", "/dev/ttyS0", "COMX", "COM123456"})
    EXPECT_FALSE(IsWindowsPortName(name)) << name;
  EXPECT_NE(SerialPortProblem("").find("No serial port is chosen."), std::string::npos);
  // A Windows name counts as no port chosen here.
  EXPECT_NE(SerialPortProblem("COM1").find("No serial port is chosen."), std::string::npos);
  EXPECT_NE(SerialPortProblem("/nonexistent/ttyUSB9").find("/nonexistent/ttyUSB9 does not exist"),
            std::string::npos);
  auto folder = WorkingFolder::create_temporary();
  ASSERT_TRUE(folder);
  // Existence of the path is enough; even a plain file passes.
  std::ofstream(folder->path() / "ttyUSB0").put('\n');
  EXPECT_EQ(SerialPortProblem((folder->path() / "ttyUSB0").string()), "");
}

}  // namespace
}  // namespace ostra
