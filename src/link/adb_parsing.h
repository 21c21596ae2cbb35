// ADBParsing: the two dump files of a download turned into the static database file
// "ZqvDumpSDB.sdb" (new layout), and the user settings record taken into memory.
#pragma once

#include <filesystem>

#include "database/context.h"

namespace ostra::link {

inline constexpr const char* kDumpSdbName = "ZqvDumpSDB.sdb";

bool ADBParsing(DatabaseContext& context, const std::filesystem::path& folder);

}  // namespace ostra::link
