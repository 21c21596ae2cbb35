/*
 * Tests ReadWriteCOMPortValuesToReg against a file-backed SettingsStore. A first read into a file
 * that does not exist yet, in a folder that does not exist yet, writes the defaults. Later reads
 * take the stored indexes and skip values that are out of range, and write mode stores the fields
 * back. Also checks that the default path follows XDG_CONFIG_HOME.
 */
#include "config/port_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/working_folder.h"
#include "config/serial_devices.h"

namespace ostra {
namespace {

TEST(PortSettingsStore, FirstRunWritesTheDefaultsAndLaterRunsReadThem) {
  auto folder = WorkingFolder::create_temporary();
  ASSERT_TRUE(folder);
  auto path = folder->path() / "sub" / "Version1.0.0.ini";
  {
    SettingsStore store(path);
    PortSettings settings;
    // After the first run the store holds the default "12", but baud_index keeps the 3 given here.
    // The port name, by contrast, is set.
    settings.baud_index = 3;  // not what is stored on the first run
    ASSERT_TRUE(ReadWriteCOMPortValuesToReg(store, settings, RegistryMode::Read));
    EXPECT_EQ(settings.baud_index, 3);
    EXPECT_EQ(store.get("PortSettings", "BaudRate"), "12");
    // No Windows port name: the first serial device of this machine, or none.
    EXPECT_EQ(store.get("PortSettings", "Port"), DefaultSerialPort(ListSerialDevices()));
    EXPECT_EQ(settings.port_name, DefaultSerialPort(ListSerialDevices()));
  }
  {
    SettingsStore store(path);
    store.set("PortSettings", "BaudRate", "6");
    store.set("PortSettings", "Parity", "9");  // out of range: ignored
    store.set("PortSettings", "Port", "/dev/ttyUSB0");
    PortSettings settings;
    ASSERT_TRUE(ReadWriteCOMPortValuesToReg(store, settings, RegistryMode::Read));
    // Stored index 6 selects 9600 from kBaudRates.
    EXPECT_EQ(kBaudRates[settings.baud_index], 9600u);
    EXPECT_EQ(settings.parity_index, 0);
    EXPECT_EQ(settings.port_name, "/dev/ttyUSB0");
    settings.stop_bits_index = 2;
    // Only stop bits changed, so the reopened file still holds baud index "6".
    ASSERT_TRUE(ReadWriteCOMPortValuesToReg(store, settings, RegistryMode::Write));
  }
  SettingsStore again(path);
  EXPECT_EQ(again.get("PortSettings", "StopBits"), "2");
  EXPECT_EQ(again.get("PortSettings", "BaudRate"), "6");
}

TEST(SettingsStore, DefaultPathFollowsXdgConfigHome) {
  ::setenv("XDG_CONFIG_HOME", "/tmp/ostra-config", 1);
  std::string path = SettingsStore::default_path().string();
  ::unsetenv("XDG_CONFIG_HOME");
  // rfind from position 0 returning 0 is a prefix test.
  EXPECT_EQ(path.rfind("/tmp/ostra-config/Zqv/OstraEditor/", 0), 0u);
  EXPECT_NE(path.find("/Version1.0.0.ini"), std::string::npos);
}

}  // namespace
}  // namespace ostra
