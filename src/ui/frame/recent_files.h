// The recently used database files of the File menu: up to four full paths, most
// recent first, kept in the settings store as "FileName1" to "FileName4" of "Recently".
#pragma once

#include <string>
#include <vector>

#include "config/settings_store.h"

namespace ostra::ui {

inline constexpr std::size_t kRecentFileLimit = 4;
inline constexpr std::size_t kRecentPathLimit = 259;

struct RecentFiles {
  std::vector<std::string> paths;  // most recent first
  // The path goes to the top; an equal entry (exact comparison) leaves its old place
  // and the oldest falls off beyond four.
  void add(const std::string& path);
  // "&%d  %s" menu texts, numbered from 1.
  std::vector<std::string> menu_texts() const;
};

// Reads "FileName1" onward up to the first missing value; a created section is empty.
void ReadRecentFiles(SettingsStore& store, RecentFiles& recent);
// Writes every entry, only when the section exists.
void WriteRecentFiles(SettingsStore& store, const RecentFiles& recent);

}  // namespace ostra::ui
