/*
 * Turns a download's two dump files from the folder into a database file. It reads the E2P and ADB
 * dumps and parses them for the context's product type. The user settings go into the context, and
 * the database is written in the new layout as kDumpSdbName, which replaces the old file
 * atomically. Each failure shows one error and returns false. The user settings are stored before
 * the write, so they remain even if writing fails.
 */
#include "link/adb_parsing.h"

#include "base/clock.h"
#include "base/file_io.h"
#include "link/adb_image.h"
#include "link/download.h"
#include "link/file_reason.h"
#include "sdb/new_layout.h"

namespace ostra::link {

bool ADBParsing(DatabaseContext& context, const std::filesystem::path& folder) {
  std::optional<Bytes> e2p = read_file(folder / kE2pDumpName);
  std::optional<Bytes> adb = read_file(folder / kAdbDumpName);
  if (!e2p || !adb) {
    // Names the file that failed: the ADB dump if the E2P dump was read, otherwise the E2P dump,
    // including when both failed.
    context.messages.error("File access error\n" +
                           read_reason(folder / (e2p ? kAdbDumpName : kE2pDumpName)));
    return false;
  }
  std::string error;
  std::optional<ParsedImages> parsed = parse_adb_images(*adb, *e2p, context.product_type, error);
  if (!parsed) {
    context.messages.error(error);
    return false;
  }
  context.user_settings() = parsed->user_settings;
  sdb::NewLayoutWriteOptions options;
  options.variant = context.format_variant;
  options.skew_setting = context.skew_setting;
  options.product_type = context.product_type;
  options.identity = context.sdb;
  options.written_at = current_date_time();
  options.user_settings = parsed->user_settings;
  Bytes file = sdb::write_new_layout(parsed->database, options);
  std::string reason;
  if (!replace_file_atomically(folder / kDumpSdbName, file, &reason)) {
    context.messages.error("File write-access error\n" + reason);
    return false;
  }
  return true;
}

}  // namespace ostra::link
