// Which layout a file has, which layout to save in, and what the old layout would do
// to the program numbers.
#include "base/clock.h"
#include "base/file_io.h"
#include "sdb/bin_file.h"
#include "sdb/layout_conversion.h"
#include "sdb/new_layout.h"

namespace ostra::sdb {

// The first two bytes decide the layout; a file shorter than two bytes, or with any other
// signature, gives no layout.
std::optional<SdbLayout> layout_of(ByteSpan file) {
  if (file.size() < 2) return std::nullopt;
  if (file[0] == 'S' && file[1] == 'B') return SdbLayout::Old;
  if (file[0] == 'e' && file[1] == 'E') return SdbLayout::New;
  return std::nullopt;
}

std::optional<SdbLayout> DetectBinLayout(const std::filesystem::path& path) {
  // Only the first two bytes are read; if the read fails, there is no layout.
  FileRead head = read_file_head(path, 2);
  if (!head) return std::nullopt;
  return layout_of(*head.data);
}

// Of the format variants, only SwitchOnLnb can be saved in the old layout.
bool has_old_layout(FormatVariant variant) { return variant == FormatVariant::SwitchOnLnb; }

SaveOptions save_options_for(SdbLayout layout, bool full_tables) {
  SaveOptions o;
  // The New layout keeps the written bytes as they are; the Old layout makes write_database
  // convert them.
  o.keep_new_layout = layout == SdbLayout::New;
  o.full_tables = full_tables;
  return o;
}

// Sends db through new, old and new layout again without showing any messages, and returns each
// service's program number as it reads back. An empty result means there is no old layout for this
// variant or a step failed. Because old-to-new conversion numbers the services down from the
// count, this shows what an old-layout save would do to the numbers.
std::vector<std::uint16_t> program_numbers_after_old_layout(const DatabaseContext& ctx,
                                                            const Database& db) {
  if (!has_old_layout(ctx.format_variant)) return {};
  NewLayoutWriteOptions w;
  w.variant = ctx.format_variant;
  w.skew_setting = ctx.skew_setting;
  w.product_type = ctx.product_type;
  w.identity = ctx.sdb;
  SilentMessageSink sink;
  Messenger quiet(sink);
  Conversion old = convert_new_to_old(write_new_layout(db, w), ctx.product_type, quiet);
  if (old.code != kConvertSuccess) return {};
  Conversion back = convert_old_to_new(old.output, ctx.product_type, quiet);
  if (back.code != kConvertSuccess) return {};
  NewLayoutParseResult parsed =
      read_new_layout(back.output, ctx.format_variant, ctx.product_type, false);
  if (!parsed.file) return {};
  const Database& reopened = parsed.file->database;
  if (reopened.services.size() != db.services.size()) return {};
  // The old layout may list the services in another order (grouped by satellite);
  // the channel order names the same service at each position on both sides.
  std::vector<std::uint16_t> numbers(db.services.size());
  // When both channel orders have the same length, the same position in each names the same
  // service. Otherwise the services are matched by index.
  if (reopened.osl.size() == db.osl.size()) {
    for (std::size_t p = 0; p < db.osl.size(); ++p)
      if (db.osl[p] < numbers.size() && reopened.osl[p] < reopened.services.size())
        numbers[db.osl[p]] = reopened.services[reopened.osl[p]].program_number;
  } else {
    for (std::size_t s = 0; s < numbers.size(); ++s)
      numbers[s] = reopened.services[s].program_number;
  }
  return numbers;
}

// If no comparison can be made, every service counts as changed. For example, services numbered
// 10, 11 and 12 read back as 3, 2 and 1, so 3 have changed.
std::size_t ProgramNumbersChangedByOldLayout(const DatabaseContext& ctx) {
  Database db = ctx.store.snapshot();
  std::vector<std::uint16_t> after = program_numbers_after_old_layout(ctx, db);
  if (after.size() != db.services.size()) return db.services.size();
  std::size_t changed = 0;
  for (std::size_t s = 0; s < after.size(); ++s)
    changed += after[s] != db.services[s].program_number;
  return changed;
}

}  // namespace ostra::sdb
