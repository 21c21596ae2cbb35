// The default values and the product type as the program reads them from
// "settings.ini" at start and writes them back at exit.
#pragma once

#include <filesystem>

#include "database/default_values.h"

namespace ostra {

struct StartupSettings {
  int product_type = 1;
  DefaultValues defaults;
};

// Reads "settings.ini" of the start folder. A missing or damaged file gives product
// type 1 and the factory defaults; the plain form never reaches the disk.
StartupSettings ReadStartupSettings(const std::filesystem::path& start_folder);

// Packs the values with the product type and replaces "settings.ini" atomically: a
// failure leaves the previous file.
bool WriteExitSettings(const std::filesystem::path& start_folder, const DefaultValues& defaults,
                       int product_type);

// A new product type from the settings dialog: the values of the block read at start
// again, or the factory values of the new type.
void ChangeProductType(DefaultValues& defaults, int& product_type, int new_product_type);

}  // namespace ostra
