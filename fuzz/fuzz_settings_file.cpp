// Any bytes as "settings.ini": the reader never crashes, the product type it gives is
// one of 1, 2 and 3, and the defaults it loads, written back and read again, give the
// same packed block and product type.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "config/settings_file.h"
#include "database/default_values.h"
#include "database/field_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ostra::StoredSettings stored = ostra::parse_settings_file({data, size});
  if (stored.product_type < 1 || stored.product_type > 3) std::abort();
  ostra::DefaultValues defaults;
  defaults.stored_block = stored.defaults;
  ostra::LoadDefaults(defaults, stored.product_type);
  ostra::PackedDefaults packed = ostra::PackDefaults(defaults, stored.product_type);
  ostra::default_value_fields(defaults, ostra::NumberView::Decimal);

  ostra::StoredSettings again =
      ostra::parse_settings_file(ostra::settings_file_bytes(packed, stored.product_type));
  if (!again.defaults || again.product_type != stored.product_type) std::abort();
  ostra::DefaultValues reloaded;
  reloaded.stored_block = again.defaults;
  ostra::LoadDefaults(reloaded, again.product_type);
  if (ostra::PackDefaults(reloaded, again.product_type) != packed) std::abort();
  return 0;
}
