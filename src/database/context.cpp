/*
 * Builds the session context, deriving both user-settings blocks and the record defaults from the
 * product type.
 */
#include "database/context.h"

namespace ostra {

// With product type 2 the block not in use starts from the type-1 defaults.
DatabaseContext::DatabaseContext(const std::filesystem::path& working_folder, Messenger& m,
                                 Progress& p, FormatVariant variant, bool skew, int type)
    : messages(m),
      progress(p),
      format_variant(variant),
      skew_setting(skew),
      product_type(type),
      user_settings_type2(default_user_settings(2)),
      user_settings_other(default_user_settings(type == 2 ? 1 : type)),
      store(working_folder, variant, m),
      defaults(factory_defaults(type)) {}

}  // namespace ostra
