// The serial port settings of the receiver link and their place in the settings store.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/settings_store.h"

namespace ostra {

inline constexpr std::array<unsigned, 15> kBaudRates = {110,   300,   600,    1200,   2400,
                                                        4800,  9600,  14400,  19200,  38400,
                                                        56000, 57600, 115200, 128000, 256000};

struct PortSettings {
  std::string port_name;             // a device path, e.g. /dev/ttyUSB0; empty while none is chosen
  std::uint8_t baud_index = 12;      // 115200
  std::uint8_t parity_index = 0;     // 0 None, 1 Even, 2 Odd, 3 Mark, 4 Space
  std::uint8_t data_bits_index = 4;  // 0..4 for 4..8 data bits
  std::uint8_t stop_bits_index = 0;  // 0 one, 1 one and a half, 2 two
  bool operator==(const PortSettings&) const = default;
};

enum class RegistryMode { Read = 1, Write = 2 };

// Mode Read loads the "PortSettings" key into settings, Write stores them. On the first
// run (no key yet) the key is created with the defaults and settings keep theirs; the
// default port is the first serial device found (none: empty). A stored Windows name
// ("COM1", the default of earlier versions) reads as that default too.
// Returns false when the store cannot be written.
bool ReadWriteCOMPortValuesToReg(SettingsStore& store, PortSettings& settings, RegistryMode mode);

// Index a baud rate by its value (for typed options); -1 when the table lacks it.
int baud_index_of(unsigned baud);

}  // namespace ostra
