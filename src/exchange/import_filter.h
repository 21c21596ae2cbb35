// The import filter: the LNB list of an import, the satellite, carrier and service
// selection with its filter boxes, the counts the wizard shows, and building the
// static database file from what is selected. The wizard's windows and the ostra
// tool both drive it; it works on the import files held in memory (read_import_files,
// then write_import_selection / write_import_lnbs to keep the changes).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "database/context.h"
#include "database/database.h"
#include "exchange/import_files.h"

namespace ostra::exchange {

inline constexpr const char* kBinCreationAccessError = "BIN Creation File Access Error!!!";
inline constexpr const char* kImportBinAccessError = "Import BIN Creation File Access Error!!!";
inline constexpr const char* kImportBinCreateError = "Error No: -3 \n Import BIN Creation File Access Error!!!";
inline constexpr const char* kTempImportBin = "TempSDXBIN.bin";
inline constexpr const char* kTempImportBinEditorOpen = "TempSDXBIN.mbf";

// --- LNB list -------------------------------------------------------------------

// Non-filter mode, and filter mode with an editor open: the open database's LNBs, or
// one default LNB (9750/10600, type 3; type 0 for product type 2) when it has none.
void PrepareImportLnbs(ImportFiles& files, const std::vector<LnbRecord>& open_lnbs, int product_type);
// The LNB-count dialog: count present entries of 5150/5150. Below 1 is ignored (false,
// no message); 256 or more gives "Value should be less than 256".
bool SetImportLnbCount(ImportFiles& files, int count, Messenger& messages);
// The LNB details dialog's range check of one frequency, with its message.
bool CheckLnbFrequency(long value, bool high, int product_type, Messenger& messages);
bool AddImportLnb(ImportFiles& files, long low, long high, int product_type, Messenger& messages);
// present_index: 0-based among the present entries; -1 means nothing selected.
bool EditImportLnb(ImportFiles& files, int present_index, long low, long high, int product_type,
                   Messenger& messages);
bool DeleteImportLnb(ImportFiles& files, int present_index, Messenger& messages);
std::uint32_t present_lnb_count(const ImportFiles& files);
// Step 1's Next: at least one present LNB.
bool CheckLnbStep(const ImportFiles& files, Messenger& messages);

// --- Satellites -------------------------------------------------------------------

// Gives one satellite (0-based) an LNB number; 0 or above the present LNBs is refused.
bool SetSatelliteLnb(ImportFiles& files, std::size_t satellite, std::uint32_t lnb_number);
// "Set to All": every satellite gets the LNB number when it is valid.
bool SetAllSatellitesLnb(ImportFiles& files, std::uint32_t lnb_number);
void SelectAllSatellites(ImportFiles& files, bool selected);

// --- Filter slots and filters ------------------------------------------------------

// All satellite and carrier slots (and the two "All" rows) zero.
void ResetFilterSlots(ImportFiles& files);
// Applies a carrier filter slot to carriers [first, first + count); a carrier left
// unselected has its service filter slot cleared and its services unselected.
void ApplyCarrierFilter(ImportFiles& files, const FilterSlot& slot, std::size_t first, std::size_t count);
// Applies a service filter slot to services [first, first + count); returns how many
// of them are selected afterwards.
std::uint32_t ApplyServiceFilter(ImportFiles& files, const FilterSlot& slot, std::size_t first,
                                 std::size_t count);
// Step 2's Next: refuses with "Please Select any Satellite from the List." when none
// is selected; else applies the carrier filter of every selected satellite (its own
// slot when set, else the "All Satellites" slot when that is set).
bool ApplySatelliteStep(ImportFiles& files, Messenger& messages);
// Step 3's Next: the service filter of every selected carrier of a selected satellite
// (its own slot when set, else the "All Carriers" slot when that is set).
void ApplyCarrierStep(ImportFiles& files);

// --- Counting ------------------------------------------------------------------------

std::uint32_t selected_satellite_count(const ImportFiles& files);
// Selected satellites among the first n entries.
std::uint32_t selected_satellites_before(const ImportFiles& files, std::size_t n);
std::uint32_t satellite_carrier_count(const ImportFiles& files, std::size_t satellite);
std::size_t first_carrier_of_satellite(const ImportFiles& files, std::size_t satellite);
std::uint32_t carrier_service_count(const ImportFiles& files, std::size_t carrier);
std::size_t first_service_of_carrier(const ImportFiles& files, std::size_t carrier);
std::uint32_t selected_carriers_in(const ImportFiles& files, std::size_t first, std::size_t count);
std::uint32_t selected_services_in(const ImportFiles& files, std::size_t first, std::size_t count);

// Reads the import files for the wizard; "BIN Creation File Access Error!!!" when
// they cannot be read.
std::optional<ImportFiles> LoadImportFiles(const std::filesystem::path& folder, Messenger& messages);

// --- BIN creation ----------------------------------------------------------------------

// The database the selected entries make, with the channel order of the list. Carriers
// of unselected satellites and services of unselected carriers are left out, so every
// count and index of the result is consistent. nullopt (with problem set) when the
// selection does not fit a database: more than 65535 records of a type, more than 256
// satellites, or more carriers on one satellite than its record holds.
std::optional<Database> build_import_database(const ImportFiles& files,
                                              std::string* problem);

// Writes the selected entries of the import files in folder as a new-layout static
// database file in folder ("TempSDXBIN.mbf" when an editor is open, else
// "TempSDXBIN.bin") and returns its path; nullopt after the message.
std::optional<std::filesystem::path> BuildImportBin(DatabaseContext& context, const std::filesystem::path& folder,
                                                    bool editor_open = false);

// Non-filter mode after the parse: the LNB list from the open database's LNBs (none:
// the default LNB), the BIN file built at once, the import files deleted. Returns the
// temporary BIN file, or nullopt after the message.
std::optional<std::filesystem::path> FinishImport(DatabaseContext& context, const std::filesystem::path& folder,
                                                  const std::vector<LnbRecord>& open_lnbs, bool editor_open = false);

}  // namespace ostra::exchange
