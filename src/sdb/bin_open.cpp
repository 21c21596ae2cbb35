/*
 * Opens a static database file into the working store. load_as_new_layout reads the file and, when
 * asked, converts an old-layout file. read_new_layout then parses it, and only after a successful
 * parse are the store, the identity and any saved user settings replaced.
 */
#include <optional>

#include "base/file_io.h"
#include "base/progress.h"
#include "sdb/bin_file.h"
#include "sdb/layout_conversion.h"
#include "sdb/new_layout.h"

namespace ostra::sdb {

std::optional<Bytes> load_as_new_layout(const std::filesystem::path& path, bool convert_from_old,
                                        int product_type, Messenger& messages) {
  std::optional<Bytes> data = read_file(path);
  if (!data) {
    messages.error(kFileAccessError);
    return std::nullopt;
  }
  if (!convert_from_old) return data;
  Conversion converted = convert_old_to_new(*data, product_type, messages);
  if (converted.code != kConvertSuccess) {
    // The converter may already have shown its own message; only when it has not is the
    // damaged-file text for its problem shown.
    if (!converted.message_shown) messages.error(damaged_file_message(converted.problem));
    return std::nullopt;
  }
  return std::move(converted.output);
}

bool OpenBinFile(DatabaseContext& ctx, const std::filesystem::path& path,
                 const OpenOptions& options) {
  if (path.empty()) {
    ctx.messages.error("Invalid File to Open");
    return false;
  }
  std::optional<Bytes> data =
      load_as_new_layout(path, options.convert_from_old, ctx.product_type, ctx.messages);
  if (!data) return false;

  NewLayoutParseResult parsed = read_new_layout(*data, ctx.format_variant, ctx.product_type);
  if (!parsed.file) {
    // A parse failure returns before the store is touched, and the parser decides whether it shows
    // as a warning or an error.
    if (parsed.failure.warning)
      ctx.messages.warning(parsed.failure.message);
    else
      ctx.messages.error(parsed.failure.message);
    return false;
  }

  data.reset();  // the file's bytes are no longer needed: less memory held at once
  NewLayoutFile& file = *parsed.file;
  const Database& db = file.database;
  ctx.progress.begin("Please Wait... ( Opening BIN File )",
                     db.lnbs.size() + db.satellites.size() + db.carriers.size() + db.services.size());
  ctx.store.reset();
  if (!ctx.store.load(db)) {
    // A failed load leaves the store empty and still closes the progress.
    ctx.store.reset();
    ctx.progress.finish();
    return false;
  }
  ctx.sdb = file.identity;
  // A file without user settings leaves the context's current settings in place.
  if (file.user_settings) ctx.user_settings() = *file.user_settings;
  ctx.progress.set_position(db.lnbs.size() + db.satellites.size() + db.carriers.size() +
                            db.services.size());
  ctx.progress.finish();
  return true;
}

}  // namespace ostra::sdb
