// The import working files: the entries a list importer produces and the import
// filter reads, their fixed little-endian layouts, and reading and writing them as a
// whole. An import keeps them in memory and writes each file in one go.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "database/records.h"

namespace ostra::exchange {

inline constexpr const char* kImportLnbFile = "TempLNB.tmp";
inline constexpr const char* kImportSatelliteFile = "TempSat.tmp";
inline constexpr const char* kImportCarrierFile = "TempCar.tmp";
inline constexpr const char* kImportServiceFile = "TempSer.tmp";
inline constexpr const char* kCarrierCountFile = "CarCount.tmp";
inline constexpr const char* kServiceCountFile = "SvcCount.tmp";
inline constexpr const char* kSatelliteFlagFile = "SatFlag.tmp";
inline constexpr const char* kCarrierFlagFile = "CarFlag.tmp";
// Position of each service entry in the list file, so the channel order of the
// built database follows the list even when the importer regrouped its records.
inline constexpr const char* kServiceOrderFile = "SvcOrder.tmp";

inline constexpr std::size_t kImportLnbEntrySize = 16;
inline constexpr std::size_t kImportSatelliteEntrySize = 40;
inline constexpr std::size_t kImportCarrierEntrySize = 48;
inline constexpr std::size_t kImportServiceEntrySize = 40;
inline constexpr std::size_t kCountSlotSize = 4;
inline constexpr std::size_t kFilterSlotSize = 3;
inline constexpr std::size_t kImportNameField = 24;   // NUL-terminated
inline constexpr std::size_t kSatelliteNameLength = 18;
// The count slots hold four decimal digits.
inline constexpr std::uint32_t kMaxSlotCount = 9999;
// A bound on the entries of one import, far above what a database holds (the user
// may choose fewer in filter mode), so that a damaged list cannot exhaust memory.
inline constexpr std::uint32_t kMaxRecordsPerImport = 1u << 24;

inline constexpr std::uint16_t kImportPidAbsent = 8192;
inline constexpr std::uint16_t kServiceIdAbsent = 65535;

// Presence and LNB type are kept apart (type 0 is a real type), and an LNB copied
// from the open database keeps its power and switch settings.
struct ImportLnbEntry {
  std::uint16_t power = 1;  // the power bit; 1 for the LNB-count dialog, 0 after an edit
  std::uint16_t high_frequency = 0;
  std::uint16_t low_frequency = 0;
  std::uint8_t mark = 1;      // 0 deleted, 1 present
  std::uint8_t lnb_type = 1;  // 0-3; 1 for entries made in the wizard
  bool copied = false;        // from the open database: `switches` hold its settings
  SwitchSettings switches{};
  bool operator==(const ImportLnbEntry&) const = default;
};

struct ImportSatelliteEntry {
  std::uint16_t lnb_number = 1;  // 1-based among the present LNB entries
  std::string name;              // at most 18 characters
  std::uint8_t west = 0;
  std::uint8_t selected = 0;
  double orbital_position = 0;
  bool operator==(const ImportSatelliteEntry&) const = default;
};

struct ImportCarrierEntry {
  std::uint32_t number = 0;
  std::uint32_t symbol_rate = 0;
  std::uint32_t satellite_number = 0;  // 1-based
  std::uint32_t frequency = 0;
  std::uint32_t polarization = 0;
  std::string name;
  std::uint8_t fec = 0;
  std::uint8_t free_to_air = 0;  // the record's scrambling field was empty
  std::uint8_t selected = 0;
  bool operator==(const ImportCarrierEntry&) const = default;
};

struct ImportServiceEntry {
  std::uint32_t carrier_number = 0;  // 1-based
  std::string name;
  std::uint8_t selected = 0;
  std::uint16_t video_pid = kImportPidAbsent;
  std::uint16_t audio_pid = kImportPidAbsent;
  std::uint16_t pcr_pid = kImportPidAbsent;
  std::uint16_t service_id = kServiceIdAbsent;
  std::uint8_t scrambled = 0;
  std::uint8_t service_type = 0;  // 1 TV, 2 Radio
  bool operator==(const ImportServiceEntry&) const = default;
};

// One row's filter boxes. Carrier filter: bits0 polarisation (2 H, 1 V), bits1 band
// (2 KU, 1 C). Service filter: bits0 scrambling (2 Scrambled, 1 FTA), bits1 type
// (2 Radio, 1 TV). select_all 1 = "Select All" ticked.
struct FilterSlot {
  std::uint8_t bits0 = 0;
  std::uint8_t bits1 = 0;
  std::uint8_t select_all = 0;
  bool any() const { return bits0 != 0 || bits1 != 0 || select_all != 0; }
  bool operator==(const FilterSlot&) const = default;
};

// Everything the import working files hold.
struct ImportFiles {
  std::vector<ImportLnbEntry> lnbs;
  std::vector<ImportSatelliteEntry> satellites;
  std::vector<ImportCarrierEntry> carriers;
  std::vector<ImportServiceEntry> services;
  std::vector<std::uint32_t> carrier_counts;  // CarCount slot per satellite
  std::vector<std::uint32_t> service_counts;  // SvcCount slot per carrier
  std::vector<FilterSlot> satellite_slots;    // per satellite plus "All Satellites"; empty: no file
  std::vector<FilterSlot> carrier_slots;      // per carrier plus "All Carriers"; empty: no file
  std::vector<std::uint32_t> list_order;      // list position per service; empty: file order
  bool operator==(const ImportFiles&) const = default;
};

// Entry encodings (exactly one entry in the span when decoding).
Bytes encode_entry(const ImportLnbEntry& e);
Bytes encode_entry(const ImportSatelliteEntry& e);
Bytes encode_entry(const ImportCarrierEntry& e);
Bytes encode_entry(const ImportServiceEntry& e);
ImportLnbEntry decode_lnb_entry(ByteSpan in);
ImportSatelliteEntry decode_satellite_entry(ByteSpan in);
ImportCarrierEntry decode_carrier_entry(ByteSpan in);
ImportServiceEntry decode_service_entry(ByteSpan in);

// A count slot: the decimal text, NUL-padded to four bytes (the count is at most 9999).
void store_count_slot(MutableByteSpan slot, std::uint32_t count);
std::uint32_t load_count_slot(ByteSpan slot);

// The text of a name field cut to what the 24-byte field keeps.
std::string fit_entry_name(std::string_view name);

// Writes every file of the import (the LNB and filter files only when files holds
// them; the service order file only when it is not the file order). False when a
// file cannot be written.
bool write_import_files(const std::filesystem::path& folder, const ImportFiles& files);
// The same for the files the wizard changes: LNB list, entries and filter slots.
bool write_import_lnbs(const std::filesystem::path& folder, const ImportFiles& files);
bool write_import_selection(const std::filesystem::path& folder, const ImportFiles& files);

// Reads the import files back. nullopt when one of the entry or count files cannot be
// read or they do not fit together (sizes, counts that do not add up, numbers out of
// range); problem then says what.
std::optional<ImportFiles> read_import_files(const std::filesystem::path& folder,
                                             std::string* problem = nullptr);

// Deletes every import working file.
void DeleteImportFiles(const std::filesystem::path& folder);
// Creates the files an import starts with, empty.
bool CreateImportFiles(const std::filesystem::path& folder);

}  // namespace ostra::exchange
