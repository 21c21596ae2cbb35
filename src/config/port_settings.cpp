/*
 * Loads and stores PortSettings in the "PortSettings" section as text: the port name plus four
 * indexes written in decimal. A section missing on the first run is created with the defaults,
 * whatever mode was asked for.
 */
#include "config/port_settings.h"

#include <charconv>

#include "config/serial_devices.h"

namespace ostra {

namespace {

constexpr const char* kSection = "PortSettings";

// The field changes only when the whole text is a decimal number below limit. With limit 15, "12"
// gives 12, while "12x" or "15" leave the field as it was.
void read_index(const SettingsStore& store, const char* key, std::uint8_t& field, unsigned limit) {
  std::optional<std::string> text = store.get(kSection, key);
  if (!text) return;
  unsigned value = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error == std::errc() && end == text->data() + text->size() && value < limit)
    field = static_cast<std::uint8_t>(value);
}

void write_all(SettingsStore& store, const PortSettings& s) {
  store.set(kSection, "Port", s.port_name);
  store.set(kSection, "BaudRate", std::to_string(s.baud_index));
  store.set(kSection, "DataBits", std::to_string(s.data_bits_index));
  store.set(kSection, "Parity", std::to_string(s.parity_index));
  store.set(kSection, "StopBits", std::to_string(s.stop_bits_index));
}

}  // namespace

bool ReadWriteCOMPortValuesToReg(SettingsStore& store, PortSettings& settings, RegistryMode mode) {
  // A new section gets the defaults and the function returns without reading. The settings keep
  // their values, except that an empty port name takes the default one.
  if (store.create_section(kSection)) {
    PortSettings defaults;
    defaults.port_name = DefaultSerialPort(ListSerialDevices());
    write_all(store, defaults);
    if (settings.port_name.empty()) settings.port_name = defaults.port_name;
    return store.save();
  }
  if (mode == RegistryMode::Write) {
    write_all(store, settings);
    return store.save();
  }
  if (auto port = store.get(kSection, "Port"))
    settings.port_name = IsWindowsPortName(*port) ? DefaultSerialPort(ListSerialDevices()) : *port;
  read_index(store, "BaudRate", settings.baud_index, kBaudRates.size());
  read_index(store, "DataBits", settings.data_bits_index, 5);
  read_index(store, "Parity", settings.parity_index, 5);
  read_index(store, "StopBits", settings.stop_bits_index, 3);
  return true;
}

int baud_index_of(unsigned baud) {
  for (std::size_t i = 0; i < kBaudRates.size(); ++i)
    if (kBaudRates[i] == baud) return static_cast<int>(i);
  return -1;
}

}  // namespace ostra
