// The program-wide values of an open database session, passed by reference instead
// of living in globals: build settings, product type, the static database identity,
// the receiver's user settings, and the working store.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/messages.h"
#include "base/progress.h"
#include "config/user_settings.h"
#include "database/default_values.h"
#include "database/records.h"
#include "database/working_store.h"

namespace ostra {

// User initial and SDB version: edited in the "StaticDatabase Version" dialog and
// taken over from every file opened.
struct SdbIdentity {
  std::string user_initial = "ZQV";  // three characters
  std::uint8_t major = 1;
  std::uint8_t minor = 0;
};

struct DatabaseContext {
  DatabaseContext(const std::filesystem::path& working_folder, Messenger& messages,
                  Progress& progress, FormatVariant variant, bool skew_setting, int product_type);

  Messenger& messages;
  Progress& progress;
  FormatVariant format_variant;
  bool skew_setting;
  int product_type;
  SdbIdentity sdb;
  UserSettingsBlock user_settings_type2;   // used with product type 2
  UserSettingsBlock user_settings_other;   // used with product types 1 and 3
  WorkingStore store;
  DefaultValues defaults;  // the values new records start from
  std::size_t last_saved_size = 0;   // size of the last saved new-layout file
  bool calculate_size_flag = false;  // set by Upload as SDB

  UserSettingsBlock& user_settings() {
    return product_type == 2 ? user_settings_type2 : user_settings_other;
  }
  unsigned lnb_limit() const { return ostra::lnb_limit(product_type); }
};

}  // namespace ostra
