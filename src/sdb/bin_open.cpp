#include <optional>

#include "base/file_io.h"
#include "base/progress.h"
#include "sdb/bin_file.h"
#include "sdb/layout_conversion.h"
#include "sdb/new_layout.h"

namespace ostra::sdb {

bool OpenBinFile(DatabaseContext& ctx, const std::filesystem::path& path,
                 const OpenOptions& options) {
  if (path.empty()) {
    ctx.messages.error("Invalid File to Open");
    return false;
  }
  std::optional<Bytes> data = read_file(path);
  if (!data) {
    ctx.messages.error(kFileAccessError);
    return false;
  }
  if (options.convert_from_old) {
    Conversion converted = convert_old_to_new(*data, ctx.product_type, ctx.messages);
    if (converted.code != kConvertSuccess) {
      // An unknown signature has had its message box already.
      if (!converted.problem.empty() && converted.problem != "the file is not a static database")
        ctx.messages.error("StaticDB file is damaged: " + converted.problem + ".");
      return false;
    }
    data = std::move(converted.output);
  }

  NewLayoutParseResult parsed = read_new_layout(*data, ctx.format_variant, ctx.product_type);
  if (!parsed.file) {
    if (parsed.failure.warning)
      ctx.messages.warning(parsed.failure.message);
    else
      ctx.messages.error(parsed.failure.message);
    return false;
  }

  NewLayoutFile& file = *parsed.file;
  const Database& db = file.database;
  ctx.progress.begin("Please Wait... ( Opening BIN File )",
                     db.lnbs.size() + db.satellites.size() + db.carriers.size() + db.services.size());
  ctx.store.reset();
  if (!ctx.store.load(db)) {
    ctx.store.reset();
    ctx.progress.finish();
    return false;
  }
  ctx.sdb = file.identity;
  if (file.user_settings) ctx.user_settings() = *file.user_settings;
  ctx.progress.set_position(db.lnbs.size() + db.satellites.size() + db.carriers.size() +
                            db.services.size());
  ctx.progress.finish();
  return true;
}

}  // namespace ostra::sdb
