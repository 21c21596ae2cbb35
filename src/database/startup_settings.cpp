/*
 * Links the settings file to the in-memory defaults. The stored block read at start is kept in the
 * defaults, and LoadDefaults expands it for the current product type; ChangeProductType repeats
 * that step for a new type.
 */
#include "database/startup_settings.h"

#include "config/settings_file.h"

namespace ostra {

StartupSettings ReadStartupSettings(const std::filesystem::path& start_folder) {
  StoredSettings stored = read_settings_file(start_folder);
  StartupSettings out;
  out.product_type = stored.product_type;
  out.defaults.stored_block = stored.defaults;
  LoadDefaults(out.defaults, out.product_type);
  return out;
}

bool WriteExitSettings(const std::filesystem::path& start_folder, const DefaultValues& defaults,
                       int product_type) {
  return write_settings_file(start_folder, PackDefaults(defaults, product_type), product_type);
}

void ChangeProductType(DefaultValues& defaults, int& product_type, int new_product_type) {
  product_type = new_product_type;
  LoadDefaults(defaults, product_type);
}

}  // namespace ostra
