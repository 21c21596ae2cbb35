// Sorting the open database into a file, as the "Sorting Information" dialog does,
// and bringing the unsorted database back.
#pragma once

#include <filesystem>

#include "database/context.h"
#include "database/sorting.h"

namespace ostra::sdb {

inline constexpr const char* kUndoSortingFileName = "UndoSorting.bin";

// Saves the unsorted database as "UndoSorting.bin" in the working folder (old layout,
// no full tables), sorts it, writes the sorted database to target and opens target as
// the new database. Returns false after the message of the failing step; when the
// sorted file cannot be written the open database stays as it was.
bool SortDatabase(DatabaseContext& context, const SortOptions& options,
                  const std::filesystem::path& target);

// Opens "UndoSorting.bin" from the working folder as the database.
bool UndoSorting(DatabaseContext& context);

}  // namespace ostra::sdb
