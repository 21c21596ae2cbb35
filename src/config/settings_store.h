// The settings store: a small INI file with one section per key ("PortSettings",
// "Configuration", "Parser", "Recently", "Color") and string values, shared by the
// editor and the ostra tool and written atomically.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ostra {

using IniSections = std::map<std::string, std::map<std::string, std::string>>;

// The sections of INI text: "[section]" lines, "key=value" lines (trimmed), comments
// after ";" or "#"; lines outside a section and other lines are ignored.
IniSections parse_ini(std::string_view text);

class SettingsStore {
 public:
  // Reads the file when it exists; a missing or unreadable file starts empty.
  explicit SettingsStore(std::filesystem::path path);

  // $XDG_CONFIG_HOME (or ~/.config) /Zqv/OstraEditor/<project
  // ID>/Version<major>.<minor>.<build>.ini
  static std::filesystem::path default_path();

  const std::filesystem::path& path() const { return path_; }
  bool has_section(const std::string& section) const;
  // Creates the section when it does not exist yet; true when it was created.
  bool create_section(const std::string& section);
  std::optional<std::string> get(const std::string& section, const std::string& key) const;
  void set(const std::string& section, const std::string& key, const std::string& value);
  // Writes the file (and its folders) atomically; false when that fails.
  bool save() const;

 private:
  std::filesystem::path path_;
  IniSections sections_;
};

}  // namespace ostra
