// Opening a static database file into the working store and saving the store into one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "database/context.h"

namespace ostra::sdb {

struct OpenOptions {
  // Set by the file menu's open commands: the file may be in the old layout and is
  // converted first.
  bool convert_from_old = true;
};

// Reads a database file into memory, converting an old-layout file to the new layout
// when asked; nullopt after the file-access or damaged-file message.
std::optional<Bytes> load_as_new_layout(const std::filesystem::path& path, bool convert_from_old,
                                        int product_type, Messenger& messages);

// Fills the working store from a static database file. Everything is read and checked
// before the store is touched: a refused file leaves the store as it was. Returns
// true on success; on failure the message has been shown.
bool OpenBinFile(DatabaseContext& context, const std::filesystem::path& path,
                 const OpenOptions& options = {});

struct SaveOptions {
  bool keep_new_layout = false;  // internal temporaries stay in the new layout
  bool full_tables = false;      // Save and Upload as SDB write full LNB/satellite tables
};

// The general save: writes the store as a new-layout file, converts it to the old
// layout unless asked to keep the new one, and replaces path atomically.
bool SaveBinFile(DatabaseContext& context, const std::filesystem::path& path,
                 const SaveOptions& options);

// The order a sort produced: satellites and carriers by record index, the channel
// order to write (empty: the store's own).
struct SortedOrder {
  std::vector<std::uint16_t> satellites;  // empty: storage order
  std::vector<std::uint16_t> carriers;    // empty: storage order
  std::vector<std::uint16_t> osl;         // empty: the store's OSL
};
bool SaveSortedBin(DatabaseContext& context, const std::filesystem::path& path,
                   const SortedOrder& order);

// Saves only the satellites whose 0-based indexes are listed, their carriers and the
// services of those carriers; indexes and the channel order are renumbered to match.
bool SaveSelectedSatellites(DatabaseContext& context, const std::filesystem::path& path,
                            const std::vector<std::uint16_t>& satellites);

// The parts of a database whose records are listed, with every index renumbered.
Database select_satellites(const Database& database, const std::vector<std::uint16_t>& satellites);

// --- Layouts -------------------------------------------------------------------------

// The two layouts of a static database file: old ("SB", what the receiver loads and
// Save writes by default) and new ("eE", which alone keeps program numbers).
enum class SdbLayout { Old, New };

// The layout a file's signature gives; nullopt for neither signature.
std::optional<SdbLayout> layout_of(ByteSpan file);
// The layout of the file at path; nullopt when it cannot be read or has neither signature.
std::optional<SdbLayout> DetectBinLayout(const std::filesystem::path& path);
// Only the build variant that keeps the switch settings on the LNBs has an old layout.
bool has_old_layout(FormatVariant variant);
// The save options that write `layout`.
SaveOptions save_options_for(SdbLayout layout, bool full_tables = false);

// The program numbers of db's services (by service index) after a save in the old
// layout and an open: the old layout keeps none, so they come back counted down.
// Empty when db cannot be written in the old layout.
std::vector<std::uint16_t> program_numbers_after_old_layout(const DatabaseContext& context,
                                                            const Database& db);
// How many services of the open database a save in the old layout would give another
// program number (0: the old layout loses nothing of them).
std::size_t ProgramNumbersChangedByOldLayout(const DatabaseContext& context);

// Size estimate of the "SDB Information" summary.
std::uint64_t estimated_bin_size(std::uint64_t lnbs, std::uint64_t satellites,
                                 std::uint64_t carriers, std::uint64_t services);

}  // namespace ostra::sdb
