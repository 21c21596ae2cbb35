/*
 * Saves the in-memory static database to a BIN file in one of three ways: the whole working store,
 * a copy with satellites and carriers reordered, or a subset limited to chosen satellites. Every
 * path ends in the write_database template. It serializes the records in the new layout, converts
 * them to the old layout unless the options keep the new one, and then writes the target file.
 * Progress spans the total record count and is finished on each return after it begins.
 * select_satellites renumbers carrier and service indexes so the subset refers only to its own
 * records.
 */
#include <string>

#include "base/clock.h"
#include "base/file_io.h"
#include "base/text_format.h"
#include "sdb/bin_file.h"
#include "sdb/layout_conversion.h"
#include "sdb/new_layout.h"

namespace ostra::sdb {

namespace {

// Writes records (a Database or the working store) to path: new layout, then the old
// one unless kept new; the target is replaced only once the whole file is ready, so a
// failure leaves the old file.
template <class Records>
bool write_database(DatabaseContext& ctx, const Records& records, std::uint64_t range,
                    const std::filesystem::path& path, const SaveOptions& options,
                    const char* caption) {
  // An empty path is refused before the progress display begins, so nothing has to be finished on
  // this return.
  if (path.empty()) {
    ctx.messages.error(kFileAccessError);
    return false;
  }
  // Apart from full_tables, which comes from the caller's SaveOptions, every write option is
  // copied from the context.
  NewLayoutWriteOptions w;
  w.variant = ctx.format_variant;
  w.skew_setting = ctx.skew_setting;
  w.product_type = ctx.product_type;
  w.full_tables = options.full_tables;
  w.identity = ctx.sdb;
  w.written_at = current_date_time();
  w.user_settings = ctx.user_settings();

  ctx.progress.begin(caption, range);
  Bytes bytes = write_new_layout(records, w);
  // The size is taken before any conversion, so it is the new-layout size even when the old layout
  // is what gets written.
  ctx.last_saved_size = bytes.size();
  // Progress jumps to the full range once serialization is done; the conversion and the file write
  // are not reported as steps of their own.
  ctx.progress.set_position(range);

  if (!options.keep_new_layout) {
    Conversion old = convert_new_to_old(bytes, ctx.product_type, ctx.messages);
    if (old.code != kConvertSuccess) {
      // A failed conversion finishes the progress and reports an error, and nothing is written to
      // path.
      ctx.progress.finish();
      ctx.messages.error("Error - SDB convertion new to old");
      return false;
    }
    bytes = std::move(old.output);
  }
  std::string reason;
  bool ok = replace_file_atomically(path, bytes, &reason);
  // Progress is finished before any error is reported, whether or not the write succeeded.
  ctx.progress.finish();
  if (!ok) ctx.messages.error(kFileAccessError);
  return ok;
}

// The progress range is the sum of the four record kinds, and the channel order is not counted.
// For example, 2 LNBs, 3 satellites, 40 carriers and 500 services give a range of 545.
bool write_database(DatabaseContext& ctx, const Database& db, const std::filesystem::path& path,
                    const SaveOptions& options, const char* caption) {
  return write_database(
      ctx, db, db.lnbs.size() + db.satellites.size() + db.carriers.size() + db.services.size(),
      path, options, caption);
}

// Builds the indexes 0 to n-1; for example, n = 3 gives {0, 1, 2}. SaveSortedBin uses it when an
// order list is empty, which means keep the stored order.
std::vector<std::uint16_t> identity(std::size_t n) {
  std::vector<std::uint16_t> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint16_t>(i);
  return out;
}

}  // namespace

bool SaveBinFile(DatabaseContext& ctx, const std::filesystem::path& path,
                 const SaveOptions& options) {
  // The caption depends on calculate_size_flag, and the flag is cleared here so it applies to this
  // one save only.
  const char* caption = ctx.calculate_size_flag ? "Please Wait... ( Calculating BIN File Size )"
                                                : "Please Wait... ( Saving BIN File )";
  ctx.calculate_size_flag = false;
  // Straight from the store: no second copy of the database in memory.
  const WorkingStore& store = ctx.store;
  // The first count is widened to 64 bits, so the whole sum is computed in 64 bits.
  return write_database(ctx, store,
                        std::uint64_t{store.lnb_count()} + store.satellite_count() +
                            store.carrier_count() + store.service_count(),
                        path, options, caption);
}

// Satellites and carriers are written in the order the index lists give. Indexes past the stored
// records are dropped, and a repeated index writes that record again. LNBs and services are moved
// over unchanged. The channel order comes from the SortedOrder unless it is empty.
bool SaveSortedBin(DatabaseContext& ctx, const std::filesystem::path& path,
                   const SortedOrder& order) {
  Database stored = ctx.store.snapshot();
  Database db;
  db.lnbs = std::move(stored.lnbs);
  std::vector<std::uint16_t> sats =
      order.satellites.empty() ? identity(stored.satellites.size()) : order.satellites;
  std::vector<std::uint16_t> cars =
      order.carriers.empty() ? identity(stored.carriers.size()) : order.carriers;
  for (std::uint16_t s : sats)
    if (s < stored.satellites.size()) db.satellites.push_back(stored.satellites[s]);
  for (std::uint16_t c : cars)
    if (c < stored.carriers.size()) db.carriers.push_back(stored.carriers[c]);
  db.services = std::move(stored.services);
  db.osl = order.osl.empty() ? std::move(stored.osl) : order.osl;
  // Always saved with default SaveOptions; the caller cannot pass options here.
  return write_database(ctx, db, path, SaveOptions{}, "Please Wait... ( Saving BIN File )");
}

// Keeps the chosen satellites in the order given and skips repeats and out-of-range indexes. It
// keeps each carrier whose satellite was kept, together with that carrier's run of services, and
// renumbers the channel order. For example, with satellites A, B, C and chosen {2, 0}, C becomes
// satellite 0 and A becomes satellite 1, so a carrier of C gets satellite_index 0.
Database select_satellites(const Database& all, const std::vector<std::uint16_t>& chosen) {
  Database db;
  db.lnbs = all.lnbs;
  // A value of -1 means the satellite was not chosen; any other value is its position in the
  // output.
  std::vector<int> new_satellite(all.satellites.size(), -1);
  for (std::uint16_t s : chosen) {
    if (s >= all.satellites.size() || new_satellite[s] >= 0) continue;
    new_satellite[s] = static_cast<int>(db.satellites.size());
    db.satellites.push_back(all.satellites[s]);
  }
  std::vector<int> new_service(all.services.size(), -1);
  std::size_t first_service = 0;
  for (const CarrierRecord& c : all.carriers) {
    // A carrier's run is clamped to the services that exist, so a service_count that runs past the
    // end stops at the last service.
    std::size_t end = std::min(first_service + c.service_count, all.services.size());
    if (c.satellite_index < new_satellite.size() && new_satellite[c.satellite_index] >= 0) {
      CarrierRecord kept = c;
      kept.satellite_index = static_cast<std::uint8_t>(new_satellite[c.satellite_index]);
      db.carriers.push_back(kept);
      for (std::size_t s = first_service; s < end; ++s) {
        new_service[s] = static_cast<int>(db.services.size());
        db.services.push_back(all.services[s]);
      }
    }
    // first_service also moves past the runs of dropped carriers, because the services lie in
    // carrier order whether or not their carrier is kept.
    first_service = end;
  }
  // Channel-order entries that point at dropped services are left out, and the rest are renumbered
  // to the services' new positions.
  for (std::uint16_t s : all.osl)
    if (s < new_service.size() && new_service[s] >= 0)
      db.osl.push_back(static_cast<std::uint16_t>(new_service[s]));
  return db;
}

bool SaveSelectedSatellites(DatabaseContext& ctx, const std::filesystem::path& path,
                            const std::vector<std::uint16_t>& satellites) {
  Database db = select_satellites(ctx.store.snapshot(), satellites);
  return write_database(ctx, db, path, SaveOptions{}, "Please Wait... ( Saving BIN File )");
}

std::uint64_t estimated_bin_size(std::uint64_t lnbs, std::uint64_t satellites,
                                 std::uint64_t carriers, std::uint64_t services) {
  // For example, 1 LNB, 2 satellites, 10 carriers and 100 services give 28*13 + 12*31 + 34*100 =
  // 364 + 372 + 3400 = 4136.
  return 28 * (satellites + 11) + 12 * (lnbs + 3 * carriers) + 34 * services;
}

}  // namespace ostra::sdb
