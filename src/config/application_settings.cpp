/*
 * Moves the application settings between the settings store and ApplicationSettings. At start it
 * reads the port settings and the configuration and parser paths; at exit it writes the paths
 * back. The store is saved only when a section was created or a value set. It also rejects paths
 * containing spaces and switches the product type, deleting two dump files of the working folder
 * on a change.
 */
#include "config/application_settings.h"

#include <system_error>

namespace ostra {

namespace {

constexpr const char* kConfigurationKey = "Configuration";
constexpr const char* kParserKey = "Parser";
constexpr const char* kFileNameValue = "FileName";

void read_path(SettingsStore& store, const char* key, std::string& path) {
  if (store.create_section(key)) return;  // created now: nothing stored yet
  if (auto value = store.get(key, kFileNameValue)) path = *value;
}

}  // namespace

void read_application_settings(SettingsStore& store, ApplicationSettings& settings) {
  ReadWriteCOMPortValuesToReg(store, settings.port, RegistryMode::Read);
  // Whether each section existed is recorded before read_path, which creates missing ones. A save
  // is needed only then, to keep the newly created sections.
  bool had_configuration = store.has_section(kConfigurationKey);
  bool had_parser = store.has_section(kParserKey);
  read_path(store, kConfigurationKey, settings.configuration_path);
  read_path(store, kParserKey, settings.parser_path);
  if (!had_configuration || !had_parser) store.save();  // registry failures are silent
}

void write_paths_at_exit(SettingsStore& store, const ApplicationSettings& settings) {
  bool changed = false;
  if (!settings.parser_path.empty() && store.has_section(kParserKey)) {
    store.set(kParserKey, kFileNameValue, settings.parser_path);
    changed = true;
  }
  if (!settings.configuration_path.empty() && store.has_section(kConfigurationKey)) {
    store.set(kConfigurationKey, kFileNameValue, settings.configuration_path);
    changed = true;
  }
  if (changed) store.save();
}

std::string check_settings_path(const std::string& path) {
  if (path.find(' ') == std::string::npos) return {};
  return path + "\nFolder or Filename is having SPACE. Rename it and try";
}

bool change_product_type(ApplicationSettings& settings, int product_type,
                         const std::filesystem::path& working_folder) {
  if (product_type == settings.product_type) return false;
  std::error_code ec;
  // Removal errors land in ec and are ignored, so a dump that does not exist never blocks the
  // change.
  std::filesystem::remove(working_folder / "ZqvADBDump.dbi", ec);
  std::filesystem::remove(working_folder / "ZqvE2PDump.dbi", ec);
  settings.product_type = product_type;
  return true;
}

std::string product_type_text(int product_type) { return "Type " + std::to_string(product_type); }

}  // namespace ostra
