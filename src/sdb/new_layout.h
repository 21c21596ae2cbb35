// The new ("eE") static database layout: writing a database into it and reading one
// back with every count, length and index checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/clock.h"
#include "config/user_settings.h"
#include "database/context.h"
#include "database/database.h"

namespace ostra::sdb {

struct NewLayoutWriteOptions {
  FormatVariant variant = FormatVariant::SwitchOnLnb;
  bool skew_setting = true;
  int product_type = 1;
  bool full_tables = false;
  SdbIdentity identity;
  DateTime written_at;
  UserSettingsBlock user_settings{};
};

// The file bytes for db, whose records are written in the order they stand.
Bytes write_new_layout(const Database& db, const NewLayoutWriteOptions& options);
// The same for the database in the working store, read record by record.
Bytes write_new_layout(const WorkingStore& store, const NewLayoutWriteOptions& options);

struct NewLayoutFile {
  Database database;
  SdbIdentity identity;
  std::optional<UserSettingsBlock> user_settings;  // present when the file has a UserBox record
  // The links the records state but the reader does not follow (a carrier's services
  // and a service's carrier follow from the order), kept so that a check can compare.
  std::vector<std::uint16_t> carrier_first_services;  // first-service index of each carrier
  std::vector<std::uint16_t> service_carriers;        // carrier index of each service
  // The services lay where their carriers' first-service indexes said, not in carrier
  // order, and were put back in carrier order (the two arrays above stay as read).
  bool regrouped = false;
};

// Why a file was refused: the message to show and the icon it goes with.
struct ParseFailure {
  std::string message;
  bool warning = false;  // the LNB limits are warnings, everything else errors
};

struct NewLayoutParseResult {
  std::optional<NewLayoutFile> file;
  ParseFailure failure;
};

// Reads a new-layout file. The header checks come first, with the receiver program's
// own texts; a file that is too short for its counts, has its sections out of order,
// counts that do not add up or a broken channel order is refused with a message that
// names the problem.
// check_invariants false: only the structure is checked (for listing every problem).
NewLayoutParseResult read_new_layout(ByteSpan file, FormatVariant variant, int product_type,
                                     bool check_invariants = true);

}  // namespace ostra::sdb
