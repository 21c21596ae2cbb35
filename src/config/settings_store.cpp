/*
 * Keeps INI settings in memory as a map from sections to key/value maps. The constructor fills it
 * once through parse_ini, get and set work only on the map, and nothing reaches disk until save
 * rewrites the whole file. Because std::map orders its keys, save writes sections and keys sorted
 * by name. Comments and the layout of the file that was read are not kept.
 */
#include "config/settings_store.h"

#include <cstdlib>
#include <sstream>

#include "base/file_io.h"
#include "ostra/build_config.h"

namespace ostra {

namespace {

std::string trim(const std::string& s) {
  // Spaces, tabs and carriage returns count as blanks, so CRLF files parse like LF files.
  std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

IniSections parse_ini(std::string_view text) {
  IniSections sections;
  std::string section;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line = trim(std::string(text.substr(start, end - start)));
    start = end + 1;
    // Only whole lines are comments; a ';' after a value stays part of the value.
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      section = line.substr(1, line.size() - 2);
      // Registers the section even when no key follows, so has_section finds empty sections. A
      // repeated header adds to the same section.
      sections[section];
      continue;
    }
    std::size_t eq = line.find('=');
    if (eq == std::string::npos || section.empty()) continue;
    // Splits at the first '=', so "url=a=b" gives key "url" and value "a=b". A later duplicate key
    // overwrites the earlier one.
    sections[section][trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
  }
  return sections;
}

SettingsStore::SettingsStore(std::filesystem::path path) : path_(std::move(path)) {
  // A missing file, a folder or anything that is not a plain file starts empty.
  FileRead data = read_file_checked(path_, 16u << 20);
  if (data)
    sections_ = parse_ini(
        std::string_view(reinterpret_cast<const char*>(data.data->data()), data.data->size()));
}

std::filesystem::path SettingsStore::default_path() {
  std::filesystem::path base;
  // An empty variable counts as unset. With neither variable set, the path is relative to the
  // current folder.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::filesystem::path(home) / ".config";
  else
    base = ".";
  return base / "Zqv" / "OstraEditor" / build::kProjectId /
         ("Version" + std::to_string(build::kVersionMajor) + "." +
          std::to_string(build::kVersionMinor) + "." + std::to_string(build::kVersionBuild) +
          ".ini");
}

bool SettingsStore::has_section(const std::string& section) const {
  return sections_.count(section) != 0;
}

bool SettingsStore::create_section(const std::string& section) {
  // An existing section keeps its keys, and false is returned.
  return sections_.try_emplace(section).second;
}

std::optional<std::string> SettingsStore::get(const std::string& section,
                                              const std::string& key) const {
  auto s = sections_.find(section);
  if (s == sections_.end()) return std::nullopt;
  auto v = s->second.find(key);
  if (v == s->second.end()) return std::nullopt;
  return v->second;
}

void SettingsStore::set(const std::string& section, const std::string& key,
                        const std::string& value) {
  // Values are single lines; a line break would split the entry when read back.
  std::string clean;
  for (char c : value) clean += (c == '\n' || c == '\r') ? ' ' : c;
  // operator[] creates the section and key when they are missing; for example "a\r\nb" is stored
  // as "a  b".
  sections_[section][key] = clean;
}

bool SettingsStore::save() const {
  std::ostringstream out;
  for (const auto& [section, values] : sections_) {
    out << '[' << section << "]\n";
    for (const auto& [key, value] : values) out << key << '=' << value << '\n';
    out << '\n';
  }
  std::string text = out.str();
  std::error_code ignored;
  // Errors from creating folders are ignored; the result comes from replace_file_atomically alone.
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ignored);
  return replace_file_atomically(
      path_, ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace ostra
