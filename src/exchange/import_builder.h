// What the three list importers share: the entries being built, the satellite, carrier
// and service counts, the duplicate tests and the service-ID rules. Entries are kept
// in memory and the working files written once at the end; the duplicate tests use
// hash tables instead of rereading the files, with the same outcome.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "exchange/import_files.h"

namespace ostra::exchange {

// Why an import could not go on (beyond the limits the working files can hold).
struct ImportLimitError {
  std::string message;
};

class ImportBuilder {
 public:
  explicit ImportBuilder(bool select_all) : select_all_(select_all) {}

  bool select_all() const { return select_all_; }
  std::uint32_t satellite_count() const { return static_cast<std::uint32_t>(files_.satellites.size()); }
  std::uint32_t carrier_count() const { return static_cast<std::uint32_t>(files_.carriers.size()); }
  std::uint32_t service_count() const { return static_cast<std::uint32_t>(files_.services.size()); }
  // Carriers of the current satellite, services of the current carrier.
  std::uint32_t current_carrier_count() const { return satellite_carriers_; }
  std::uint32_t current_service_count() const { return carrier_services_; }

  // Appends a satellite entry and makes it the current satellite (carrier count 0).
  // The name is cut to 18 characters after its trailing spaces are removed.
  void AddImportSatellite(std::string name, double orbital_position, std::uint8_t west);
  // Changes name so that no satellite entry has it (first 18 characters, case
  // ignored): base name, then base name with 1, 2, ... shortened to fit.
  void MakeSatelliteNameUnique(std::string& name) const;
  bool satellite_name_taken(const std::string& name) const;

  // Appends a carrier entry to the current satellite unless one of the same
  // satellite, symbol rate and polarisation lies within 1 of its frequency (then
  // false, nothing written). check_duplicate false appends always. The entry's
  // number and satellite are filled in here.
  bool AddImportCarrier(ImportCarrierEntry entry, bool check_duplicate = true);

  // Service duplicate test of the SatcoDX and DVB2000 lists: false when the service
  // is a duplicate of one already on the current carrier; its service ID may turn
  // into 65535 (to be given a new one later).
  bool AddImportService(ImportServiceEntry entry, std::uint32_t list_position);
  // Lyngsat rule: an ID already on the carrier becomes 65535; never refused.
  void AddImportServiceRenumbering(ImportServiceEntry entry, std::uint32_t list_position);

  // Gives every service of the current carrier without an ID the next free one above
  // the highest ID the carrier's services had when they were added.
  void AssignMissingServiceIds();
  // AssignMissingServiceIds when the current carrier has services counted.
  void FinishCurrentCarrier() {
    if (carrier_services_ > 0) AssignMissingServiceIds();
  }

  ImportFiles& files() { return files_; }
  // The finished files: counts in their slots, list order kept only when it differs
  // from the file order.
  ImportFiles take();

 private:
  struct TableEntry {
    std::uint16_t service_id;
    std::uint16_t audio_pid;
    std::uint16_t video_pid;
  };
  struct CarrierKey {
    std::uint32_t satellite, symbol_rate, polarization, frequency;
    bool operator==(const CarrierKey&) const = default;
  };
  struct CarrierKeyHash {
    std::size_t operator()(const CarrierKey& k) const;
  };
  void start_carrier_table();
  bool duplicate_among_absent_ids(const ImportServiceEntry& e, std::size_t before) const;
  void append_service(ImportServiceEntry entry, std::uint32_t list_position);
  void index_table_entry(std::size_t index);

  bool select_all_;
  ImportFiles files_;
  std::uint32_t satellite_carriers_ = 0;
  std::uint32_t carrier_services_ = 0;
  std::unordered_set<CarrierKey, CarrierKeyHash> carrier_keys_;
  std::unordered_set<std::string> satellite_names_;  // first 18 characters, upper case

  // The current carrier's services as added, and indexes into it for the duplicate
  // test: positions per service ID, and for the services whose ID is 65535 the
  // earliest position per video PID and the earliest two per audio PID that differ in
  // their video PID.
  std::vector<TableEntry> table_;
  std::unordered_map<std::uint16_t, std::vector<std::uint32_t>> positions_by_id_;
  std::unordered_map<std::uint16_t, std::uint32_t> absent_first_by_video_;
  struct AudioFirsts {
    std::uint32_t first;
    std::uint16_t first_video;
    std::uint32_t other = UINT32_MAX;  // earliest with a video PID other than first_video
  };
  std::unordered_map<std::uint16_t, AudioFirsts> absent_firsts_by_audio_;
  std::size_t first_service_of_carrier_ = 0;
};

// Case-insensitive key of a satellite name: the first 18 characters in upper case.
std::string satellite_name_key(const std::string& name);

// Trailing spaces removed.
std::string trim_trailing_spaces(std::string text);

}  // namespace ostra::exchange
