/*
 * Keeps the recent-file list to kRecentFileLimit entries of at most kRecentPathLimit characters
 * each. It reads and writes the list as numbered values of one settings section.
 */
#include "ui/frame/recent_files.h"

#include <algorithm>

#include "base/text_format.h"

namespace ostra::ui {

namespace {
constexpr const char* kSection = "Recently";
std::string value_name(std::size_t number) { return "FileName" + std::to_string(number); }
}  // namespace

void RecentFiles::add(const std::string& path_text) {
  std::string path = path_text.substr(0, kRecentPathLimit);
  // Removing before inserting keeps the list free of duplicates, so re-adding the second of four
  // entries moves it to the top and the count stays four.
  paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
  paths.insert(paths.begin(), path);
  if (paths.size() > kRecentFileLimit) paths.resize(kRecentFileLimit);
}

std::vector<std::string> RecentFiles::menu_texts() const {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < paths.size(); ++i)
    texts.push_back(format_text("&%d  %s", static_cast<int>(i + 1), paths[i].c_str()));
  return texts;
}

void ReadRecentFiles(SettingsStore& store, RecentFiles& recent) {
  recent.paths.clear();
  if (store.create_section(kSection)) return;
  for (std::size_t n = 1; n <= kRecentFileLimit; ++n) {
    auto path = store.get(kSection, value_name(n));
    // A missing value ends the list; an empty one is skipped, so later entries still load.
    if (!path) break;
    if (!path->empty()) recent.paths.push_back(path->substr(0, kRecentPathLimit));
  }
}

void WriteRecentFiles(SettingsStore& store, const RecentFiles& recent) {
  if (!store.has_section(kSection)) return;
  for (std::size_t i = 0; i < recent.paths.size(); ++i)
    if (!recent.paths[i].empty()) store.set(kSection, value_name(i + 1), recent.paths[i]);
}

}  // namespace ostra::ui
