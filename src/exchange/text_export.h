// The text report of a database: totals, then every satellite with its LNB, its
// carriers and their services, in fixed columns separated by TABs, CR LF line ends.
#pragma once

#include <filesystem>
#include <string>

#include "database/context.h"
#include "database/database.h"

namespace ostra::exchange {

inline constexpr const char* kNothingToExport = "There is no information to export";
inline constexpr const char* kExportFailed = "Export process failed";

// The report of a database as text.
std::string text_report(const Database& database);

// Writes the report of the open database to path (replaced atomically). Returns
// true on success; false without a message (the caller shows "Export process failed").
bool ExportText(DatabaseContext& context, const std::filesystem::path& path);

}  // namespace ostra::exchange
