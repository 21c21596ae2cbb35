// The application settings of the "Settings" dialog: port, product type, PID display,
// the compression options of the uploads, the software version written into active
// database files, and the paths of a configuration file and a parser. The port settings
// live in the settings store's "PortSettings" key, the paths under "Configuration" and
// "Parser" ("FileName"); the product type is kept in "settings.ini".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "config/port_settings.h"
#include "config/settings_store.h"

namespace ostra {

struct ApplicationSettings {
  PortSettings port;
  int product_type = 1;               // 1, 2, 3: "Type 1" ...
  std::uint8_t pid_display_base = 0;  // 0 "Decimal", 1 "Hex"
  bool compressed_image = false;
  std::uint8_t compression_type = 0;   // 0 "Zlib", 1 "Bin2Cod"
  std::uint8_t compression_level = 0;  // 0..8 for levels "1".."9"
  std::uint8_t configuration_selection = 0;
  std::uint8_t software_major = 0;
  std::uint8_t software_minor = 0;
  std::string configuration_path;  // a "*.ECF" file
  std::string parser_path;         // a "*.exe" file
  bool operator==(const ApplicationSettings&) const = default;
};

// At start: the port settings (creating the key with the defaults on the first run) and
// the two paths (each key is created when it is first read).
void read_application_settings(SettingsStore& store, ApplicationSettings& settings);
// At exit: each path is written only when it is not empty and its key already existed.
void write_paths_at_exit(SettingsStore& store, const ApplicationSettings& settings);

// A configuration or parser path containing a space is refused with this message
// (empty when the path is acceptable).
std::string check_settings_path(const std::string& path);

// The dialog's OK for the product type: a different type deletes the receiver dumps of
// the working folder (they belong to the old type). Returns true when the type changed.
bool change_product_type(ApplicationSettings& settings, int product_type,
                         const std::filesystem::path& working_folder);

// "Type 1", "Type 2" or "Type 3".
std::string product_type_text(int product_type);

}  // namespace ostra
