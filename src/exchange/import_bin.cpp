// Building the static database file of an import from the selected entries, through
// the same section writer as every save.
#include <algorithm>
#include <cmath>

#include "base/clock.h"
#include "base/file_io.h"
#include "base/text_format.h"
#include "exchange/import_filter.h"
#include "sdb/new_layout.h"

namespace ostra::exchange {

namespace {

// The satellite index of a carrier record is one byte wide.
constexpr std::size_t kMaxImportSatellites = 256;
// The carrier count of a satellite record is 13 bits wide.
constexpr std::uint32_t kMaxCarriersPerSatellite = 8191;

// Rounds to the nearest whole number and caps it at 4095. Non-finite or non-positive positions
// give 0: 19.6 gives 20, 5000 gives 4095 and -5 gives 0.
std::int16_t whole_angle(double position) {
  if (!std::isfinite(position) || position <= 0) return 0;
  return static_cast<std::int16_t>(std::min<long>(std::lround(position), 4095));
}

// Always returns false; problem may be null, and then the text is dropped.
bool refuse(std::string* problem, std::string text) {
  if (problem) *problem = std::move(text);
  return false;
}

}  // namespace

std::optional<Database> build_import_database(const ImportFiles& files,
                                              std::string* problem) {

  Database db;
  // The count of present LNBs is used below to clamp each satellite's LNB index.
  std::uint32_t present = present_lnb_count(files);
  for (const ImportLnbEntry& e : files.lnbs) {
    // Entries with mark 0 are skipped. Frequencies are capped at 16383, the type is kept to 2 bits
    // and power to 1 bit.
    if (e.mark == 0) continue;
    LnbRecord r;
    r.low_frequency = static_cast<std::uint16_t>(std::min<unsigned>(e.low_frequency, 16383));
    r.high_frequency = static_cast<std::uint16_t>(std::min<unsigned>(e.high_frequency, 16383));
    r.lnb_type = e.lnb_type & 3;
    r.power = (e.power & 1) != 0;
    r.present = true;
    // A copied LNB keeps its settings; others get DiSEqC 1.0, 1.1, tone burst and repeat None.
    r.switches = e.copied ? e.switches : SwitchSettings{};
    db.lnbs.push_back(r);
  }

  // The satellite limit is checked before any carrier is built, so a refused import writes no
  // records.
  std::size_t selected_satellites = selected_satellite_count(files);
  if (selected_satellites > kMaxImportSatellites) {
    refuse(problem, format_text("The import gives %zu satellites, but a database holds at most %zu.",
                                selected_satellites, kMaxImportSatellites));
    return std::nullopt;
  }

  std::vector<std::uint32_t> osl_positions;  // list position of each service written
  std::size_t carrier = 0, service = 0;
  for (std::size_t s = 0; s < files.satellites.size(); ++s) {
    const ImportSatelliteEntry& sat = files.satellites[s];
    // The carrier and service cursors move through every entry, selected or not, so each
    // satellite's and carrier's counts keep pointing at their own entries. The counts are clamped
    // to what remains, so a count that is too large stops at the end of the list.
    std::size_t carriers = std::min<std::size_t>(satellite_carrier_count(files, s), files.carriers.size() - carrier);
    std::size_t satellite_index = db.satellites.size();
    std::uint32_t written_carriers = 0;
    for (std::size_t k = 0; k < carriers; ++k, ++carrier) {
      const ImportCarrierEntry& car = files.carriers[carrier];
      std::size_t services = std::min<std::size_t>(carrier_service_count(files, carrier), files.services.size() - service);
      std::size_t first_service = service;
      // service advances before the selection check, so a skipped carrier still uses up its
      // services.
      service += services;
      // A carrier of a satellite that is not kept would name a satellite it is not on.
      if (!sat.selected || !car.selected) continue;
      CarrierRecord r;
      r.name.assign(car.name);
      r.satellite_index = static_cast<std::uint8_t>(satellite_index);
      r.skew_code = 90;
      r.polarization = static_cast<std::uint8_t>(std::min<std::uint32_t>(car.polarization, 0xFF));
      r.symbol_rate = std::min<std::uint32_t>(car.symbol_rate, 0xFFFFFF);
      r.frequency = car.frequency;
      r.fec = car.fec;
      std::uint32_t written_services = 0;
      for (std::size_t v = first_service; v < first_service + services; ++v) {
        const ImportServiceEntry& svc = files.services[v];
        if (!svc.selected) continue;
        ServiceRecord sr;
        sr.name.assign(svc.name);
        sr.service_type = svc.service_type;
        sr.flag_a = sr.flag_b = sr.flag_c = 1;
        sr.preference = 0;
        sr.flag_e = sr.flag_f = 1;
        sr.video_pid = svc.video_pid;
        sr.audio_pid = svc.audio_pid;
        sr.pcr_pid = svc.pcr_pid;
        sr.scrambled = svc.scrambled != 0 ? 1 : 0;
        sr.program_number = svc.service_id;
        sr.name_unchanged = 1;
        sr.pids_unchanged = 1;
        db.services.push_back(sr);
        // Records each written service's position in the list file, or its own index when
        // list_order is shorter.
        osl_positions.push_back(v < files.list_order.size() ? files.list_order[v] : static_cast<std::uint32_t>(v));
        ++written_services;
      }
      // Checked only after the services are written; the partly built database is discarded when
      // the count is too large.
      if (written_services > 0xFFFF) {
        refuse(problem, format_text("Carrier \"%s\" would get %u services, but a carrier holds at most 65535.",
                                    car.name.c_str(), written_services));
        return std::nullopt;
      }
      r.service_count = static_cast<std::uint16_t>(written_services);
      db.carriers.push_back(r);
      ++written_carriers;
    }
    if (!sat.selected) continue;
    if (written_carriers > kMaxCarriersPerSatellite) {
      refuse(problem, format_text("Satellite \"%s\" would get %u carriers, but a satellite holds at most %u.",
                                  sat.name.c_str(), written_carriers, kMaxCarriersPerSatellite));
      return std::nullopt;
    }
    SatelliteRecord r;
    r.name.assign(sat.name);
    // lnb_number counts from 1, so 0 and 1 both give index 0, and the index is clamped below
    // present. For example, LNB 5 with 3 present gives 2.
    std::uint32_t lnb = sat.lnb_number == 0 ? 0 : sat.lnb_number - 1u;
    r.lnb_index = static_cast<std::uint8_t>(present == 0 ? 0 : std::min(lnb, present - 1));
    r.east_west = sat.west != 0 ? 1 : 0;
    r.angle = whole_angle(sat.orbital_position);
    r.position = 0;
    r.factory_default = 0;
    // Only written carriers count, so unselected carriers of a kept satellite are left out of
    // carrier_count.
    r.carrier_count = static_cast<std::uint16_t>(written_carriers);
    db.satellites.push_back(r);
  }

  if (db.carriers.size() > kMaxRecordsPerType || db.services.size() > kMaxRecordsPerType) {
    bool carriers = db.carriers.size() > kMaxRecordsPerType;
    refuse(problem, format_text("The import gives %zu %s, but a database holds at most %u.",
                                carriers ? db.carriers.size() : db.services.size(), carriers ? "carriers" : "services",
                                kMaxRecordsPerType));
    return std::nullopt;
  }

  // The channel order follows the services' order in the list file.
  std::vector<std::uint16_t> order(db.services.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint16_t>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint16_t a, std::uint16_t b) { return osl_positions[a] < osl_positions[b]; });
  db.osl = std::move(order);
  return db;
}

// Reads the import files, builds the database and writes it with the context's options. Each
// failure goes to ctx.messages.error and returns nullopt, and a failed write removes the file it
// left.
std::optional<std::filesystem::path> BuildImportBin(DatabaseContext& ctx, const std::filesystem::path& folder,
                                                    bool editor_open) {
  std::optional<ImportFiles> files = read_import_files(folder);
  if (!files) {
    ctx.messages.error(kImportBinAccessError);
    return std::nullopt;
  }
  std::string problem;
  std::optional<Database> db = build_import_database(*files, &problem);
  if (!db) {
    ctx.messages.error(problem);
    return std::nullopt;
  }
  sdb::NewLayoutWriteOptions options;
  options.variant = ctx.format_variant;
  options.skew_setting = ctx.skew_setting;
  options.product_type = ctx.product_type;
  options.identity = ctx.sdb;
  options.written_at = current_date_time();
  options.user_settings = ctx.user_settings();
  Bytes bytes = sdb::write_new_layout(*db, options);
  std::filesystem::path path = folder / (editor_open ? kTempImportBinEditorOpen : kTempImportBin);
  if (!write_file(path, bytes)) {
    remove_file_quietly(path);
    ctx.messages.error(kImportBinCreateError);
    return std::nullopt;
  }
  return path;
}

// The LNB entries are prepared and written back before BuildImportBin reads the import files
// again, so the bin sees the prepared LNBs. The import files are deleted on every path, after the
// bin is built.
std::optional<std::filesystem::path> FinishImport(DatabaseContext& ctx, const std::filesystem::path& folder,
                                                  const std::vector<LnbRecord>& open_lnbs, bool editor_open) {
  std::optional<ImportFiles> files = read_import_files(folder);
  std::optional<std::filesystem::path> bin;
  if (!files) {
    ctx.messages.error(kImportBinAccessError);
  } else {
    PrepareImportLnbs(*files, open_lnbs, ctx.product_type);
    if (write_import_lnbs(folder, *files))
      bin = BuildImportBin(ctx, folder, editor_open);
    else
      ctx.messages.error(kImportBinAccessError);
  }
  DeleteImportFiles(folder);
  return bin;
}

}  // namespace ostra::exchange
