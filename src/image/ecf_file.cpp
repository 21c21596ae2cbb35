/*
 * Reads, checks and writes a line-based configuration text that starts with "eC", and turns one of
 * its images into upload settings. parse_ecf reads the text once, opening a configuration or image
 * section at each header and checking every "key = value" line against a table that gives each
 * key's value kind and the sections it may appear in. A second pass then requires names, distinct
 * names and the keys each image needs. upload_settings relies on that checking: it looks a key up
 * in the image first, then in its configuration, and otherwise uses a fixed default.
 */
#include "image/ecf_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "base/file_io.h"
#include "base/text_format.h"

namespace ostra::image {

namespace {

enum class Scope { Configuration, Image, Both };
enum class Kind {
  Text,
  Name,
  Hex8,
  Hex16,
  Hex32,
  Version,
  PartitionKb,
  BlockSize,
  Bool,
  ImageType,
  Partition
};

// One row of the key table: the lowercase key, how its value is checked, and the sections that may
// hold it.
struct KeyInfo {
  const char* key;
  Kind kind;
  Scope scope;
};

// "name" may appear only in a configuration, and "file" and "type" only in an image. Every other
// key may appear in either section, and the image's value wins in upload_settings.
constexpr KeyInfo kKeys[] = {
    {"name", Kind::Name, Scope::Configuration},   {"file", Kind::Name, Scope::Image},
    {"type", Kind::ImageType, Scope::Image},      {"header-table-id", Kind::Hex8, Scope::Both},
    {"block-table-id", Kind::Hex8, Scope::Both},  {"partition-kb", Kind::PartitionKb, Scope::Both},
    {"block-size", Kind::BlockSize, Scope::Both}, {"dest", Kind::Partition, Scope::Both},
    {"manufacture-id", Kind::Hex8, Scope::Both},  {"loader-text", Kind::Text, Scope::Both},
    {"hardware", Kind::Version, Scope::Both},     {"software", Kind::Version, Scope::Both},
    {"start", Kind::Hex32, Scope::Both},          {"end", Kind::Hex32, Scope::Both},
    {"compressed", Kind::Bool, Scope::Both},      {"decompress-address", Kind::Hex32, Scope::Both},
    {"resource-start", Kind::Hex32, Scope::Both}, {"resource-end", Kind::Hex32, Scope::Both},
    {"sdb-start", Kind::Hex32, Scope::Both},      {"sdb-end", Kind::Hex32, Scope::Both},
    {"adb-start", Kind::Hex32, Scope::Both},      {"adb-end", Kind::Hex32, Scope::Both},
};

// Exact linear match. parse_ecf lowercases keys before the lookup, which makes keys
// case-insensitive in the file.
const KeyInfo* key_info(std::string_view key) {
  for (const KeyInfo& k : kKeys)
    if (key == k.key) return &k;
  return nullptr;
}

// A trailing '\r' is dropped as well, so CRLF lines compare the same as LF lines.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out;
  for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Accepts only an unsigned decimal that fills the whole text: "32" gives 32, while "", "32k", "-1"
// and values too large for unsigned give nullopt.
std::optional<unsigned> parse_decimal(std::string_view text) {
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<bool> parse_bool(std::string_view text) {
  std::string t = lower(text);
  if (t == "yes" || t == "1" || t == "true" || t == "on") return true;
  if (t == "no" || t == "0" || t == "false" || t == "off") return false;
  return std::nullopt;
}

// Why a value is not valid for its key, or empty.
std::string check_value(const KeyInfo& k, std::string_view v) {
  // An empty result means the value is valid. Example: block-size = 4096 fails with "expected a
  // block size from 1 to 4095 (bytes, decimal)".
  switch (k.kind) {
    case Kind::Text:
      // Fifteen bytes pass and sixteen fail.
      return v.size() > 15 ? "a loader text has at most 15 characters" : "";
    case Kind::Name:
      return v.empty() ? "the value is empty" : "";
    case Kind::Hex8:
      return parse_hex(v, 0xFF) ? "" : "expected a hexadecimal number from 0 to FF";
    case Kind::Hex16:
      return parse_hex(v, 0xFFFF) ? "" : "expected a hexadecimal number from 0 to FFFF";
    case Kind::Hex32:
      return parse_hex(v) ? "" : "expected a hexadecimal address of up to 8 digits";
    case Kind::Version:
      return parse_version(v) ? "" : "expected MAJOR.MINOR in hexadecimal, for example 1.0";
    case Kind::PartitionKb: {
      auto n = parse_decimal(v);
      return n && *n >= 1 && *n <= 63 ? "" : "expected a partition size from 1 to 63 (KB, decimal)";
    }
    case Kind::BlockSize: {
      auto n = parse_decimal(v);
      return n && *n >= 1 && *n <= 4095 ? ""
                                        : "expected a block size from 1 to 4095 (bytes, decimal)";
    }
    case Kind::Bool:
      return parse_bool(v) ? "" : "expected yes or no";
    case Kind::ImageType:
      return image_type_from_text(v) ? ""
                                     : "expected an image type: Database, Resource, Application, "
                                       "EEPROM Data, FrontEnd SW or RCU Image";
    case Kind::Partition:
      return partition_from_text(v) ? "" : "expected a destination partition name or its number";
  }
  return "";
}

// Returns the first pair with this key. parse_ecf refuses duplicates within a section, so that
// pair is the only one there.
const std::string* find_value(const EcfValues& values, std::string_view key) {
  for (const auto& [k, v] : values)
    if (k == key) return &v;
  return nullptr;
}

// The destination an image type gets when neither its image nor its configuration names one.
std::uint16_t default_destination(std::uint16_t image_type) {
  switch (image_type) {
    case kImageTypeDatabase:
      return kPartitionDatabase;
    case kImageTypeResource:
      return kPartitionFont;
    case kImageTypeApplication:
      return kPartitionApplication;
    default:
      return 0;
  }
}

}  // namespace

// The text is trimmed and may start with 0x or 0X; at most eight hex digits may follow, so the
// value fits in 32 bits before max is applied. "0x1F" gives 31, "1FF" with max 0xFF gives nullopt,
// and "0x" alone leaves nothing and fails.
std::optional<std::uint32_t> parse_hex(std::string_view text, std::uint32_t max) {
  text = trim(text);
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> parse_version(std::string_view text) {
  text = trim(text);
  // The text is split at the first dot and each part must be hex from 0 to FF: "1.0A" gives 1 and
  // 10, and "1.2.3" fails because "2.3" is not a hex number.
  std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  auto major = parse_hex(text.substr(0, dot), 0xFF);
  auto minor = parse_hex(text.substr(dot + 1), 0xFF);
  if (!major || !minor) return std::nullopt;
  return std::pair<std::uint16_t, std::uint16_t>{static_cast<std::uint16_t>(*major),
                                                 static_cast<std::uint16_t>(*minor)};
}

bool is_configuration_file(std::string_view data) {
  return data.size() >= 2 && data[0] == 'e' && data[1] == 'C';
}

EcfParseResult parse_ecf(std::string_view text) {
  EcfParseResult result;
  // Each failure clears file, so a failed result holds only a line and a problem starting "line N:
  // ".
  auto fail = [&](int line, std::string problem) {
    result.line = line;
    result.problem = format_text("line %d: ", line) + problem;
    result.file.reset();
    return result;
  };
  if (!is_configuration_file(text))
    return fail(1, "a configuration file begins with the two characters \"eC\"");
  EcfFile file;
  EcfValues* section = nullptr;
  int line_number = 0;
  std::size_t pos = 0;
  // The <= lets the last line be read even without a final newline; a text ending in '\n' gives
  // one extra empty line, which is skipped.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_number;
    if (line_number == 1) {
      // The rest of the first line, trimmed, is the title; is_configuration_file has already
      // ensured it has the two leading characters.
      file.title = std::string(trim(raw.substr(2)));
      continue;
    }
    std::string_view line = trim(raw);
    // Comments are recognised only as whole lines that start with # or ; after leading blanks.
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[') {
      // Headers are compared in lower case after trimming, so "[Image]" is accepted but "[image]
      // x" is not.
      std::string header = lower(trim(line));
      if (header == "[configuration]") {
        file.configurations.push_back(EcfConfiguration{});
        file.configurations.back().line = line_number;
        // section is pointed again after every push_back, so it never refers to storage that a
        // reallocation has moved.
        section = &file.configurations.back().values;
      } else if (header == "[image]") {
        if (file.configurations.empty())
          return fail(line_number, "an [image] section comes after its [configuration]");
        file.configurations.back().images.push_back(EcfImage{{}, line_number});
        section = &file.configurations.back().images.back().values;
      } else {
        return fail(line_number, "unknown section " + std::string(line) +
                                     " (expected [configuration] or [image])");
      }
      continue;
    }
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return fail(line_number, "expected \"key = value\"");
    if (!section) return fail(line_number, "a value comes after a [configuration] line");
    std::string key = lower(trim(line.substr(0, equals)));
    std::string_view value = trim(line.substr(equals + 1));
    const KeyInfo* info = key_info(key);
    if (!info) return fail(line_number, "unknown key \"" + key + "\"");
    // The current section is an image exactly when section points at the last image of the last
    // configuration.
    bool in_image = !file.configurations.back().images.empty() &&
                    section == &file.configurations.back().images.back().values;
    if (info->scope == Scope::Configuration && in_image)
      return fail(line_number, "\"" + key + "\" belongs to a [configuration] section");
    if (info->scope == Scope::Image && !in_image)
      return fail(line_number, "\"" + key + "\" belongs to an [image] section");
    // Duplicates are refused only within one section; the same key may appear in a configuration
    // and in one of its images.
    if (find_value(*section, key)) return fail(line_number, "\"" + key + "\" is given twice");
    std::string problem = check_value(*info, value);
    if (!problem.empty()) return fail(line_number, key + ": " + problem);
    // The key is stored in lower case and the trimmed value as written, in file order.
    section->emplace_back(key, std::string(value));
  }
  for (EcfConfiguration& c : file.configurations) {
    const std::string* name = find_value(c.values, "name");
    if (!name) return fail(c.line, "a [configuration] needs a name");
    c.name = *name;
    for (const EcfConfiguration& other : file.configurations) {
      if (&other == &c) break;
      if (other.name == c.name)
        return fail(c.line, "the configuration name \"" + c.name + "\" is used twice");
    }
    for (const EcfImage& image : c.images) {
      if (!find_value(image.values, "file")) return fail(image.line, "an [image] needs a file");
      if (!find_value(image.values, "type")) return fail(image.line, "an [image] needs a type");
    }
  }
  result.file = std::move(file);
  return result;
}

EcfParseResult read_ecf_file(const std::filesystem::path& path) {
  std::optional<Bytes> data = read_file(path);
  if (!data) {
    EcfParseResult r;
    r.problem = "cannot read " + path.string();
    return r;
  }
  return parse_ecf(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
}

// Only the title, the section headers and the stored pairs are written; parse_ecf does not keep
// comments, blank lines or the case of keys.
std::string write_ecf(const EcfFile& file) {
  std::string out = "eC";
  if (!file.title.empty()) out += " " + file.title;
  out += "\n";
  auto write_values = [&](const EcfValues& values) {
    for (const auto& [k, v] : values) out += k + " = " + v + "\n";
  };
  for (const EcfConfiguration& c : file.configurations) {
    out += "\n[configuration]\n";
    EcfValues values = c.values;
    // A configuration that has no "name" pair gets one from c.name, written first, so the text can
    // be read back.
    if (!find_value(values, "name")) values.insert(values.begin(), {"name", c.name});
    write_values(values);
    for (const EcfImage& image : c.images) {
      out += "\n[image]\n";
      write_values(image.values);
    }
  }
  return out;
}

std::vector<std::string> configuration_names(const std::filesystem::path& path) {
  // Any parse problem gives an empty list, the same as a file with no configurations.
  std::vector<std::string> names;
  EcfParseResult r = read_ecf_file(path);
  if (!r.file) return names;
  for (const EcfConfiguration& c : r.file->configurations) names.push_back(c.name);
  return names;
}

std::optional<std::size_t> find_configuration(const EcfFile& file, std::string_view name) {
  // An exact match beats a case-insensitive one: with "Main" first and "main" later, searching for
  // "main" returns "main".
  for (std::size_t i = 0; i < file.configurations.size(); ++i)
    if (file.configurations[i].name == name) return i;
  for (std::size_t i = 0; i < file.configurations.size(); ++i)
    if (lower(file.configurations[i].name) == lower(name)) return i;
  return std::nullopt;
}

UploadSettings upload_settings(const EcfConfiguration& configuration, const EcfImage& image) {
  auto value = [&](const char* key) -> const std::string* {
    if (const std::string* v = find_value(image.values, key)) return v;
    return find_value(configuration.values, key);
  };
  auto hex = [&](const char* key, std::uint32_t fallback) {
    const std::string* v = value(key);
    return v ? parse_hex(*v).value_or(fallback) : fallback;
  };
  UploadSettings s;
  // file and type are dereferenced without a check because parse_ecf requires both in every image;
  // settings must therefore come from a parsed file.
  s.file = *value("file");
  s.image_type = image_type_from_text(*value("type")).value_or(0);
  s.header_table_id = static_cast<std::uint8_t>(hex("header-table-id", 0xF1));
  s.block_table_id = static_cast<std::uint8_t>(hex("block-table-id", 0xF2));
  // 32 and 2048 apply only when the key is present but its value fails to parse; when the key is
  // absent, the fields keep UploadSettings' own values.
  if (const std::string* v = value("partition-kb")) s.partition_kb = parse_decimal(*v).value_or(32);
  if (const std::string* v = value("block-size"))
    s.block_size = static_cast<std::uint16_t>(parse_decimal(*v).value_or(2048));
  ImageDescription& d = s.description;
  d.image_type = s.image_type;
  const std::string* dest = value("dest");
  // A dest that names no partition gives 0. With no dest at all the type decides, so a Resource
  // image goes to kPartitionFont.
  d.destination = dest ? partition_from_text(*dest).value_or(0) : default_destination(s.image_type);
  d.manufacture_id = static_cast<std::uint16_t>(hex("manufacture-id", 0));
  if (const std::string* v = value("loader-text")) d.loader_text = *v;
  if (const std::string* v = value("hardware")) {
    // This relies on check_value having accepted the same value during parsing.
    auto version = parse_version(*v);
    d.hardware_major = version->first;
    d.hardware_minor = version->second;
  }
  if (const std::string* v = value("software")) {
    auto version = parse_version(*v);
    d.software_major = version->first;
    d.software_minor = version->second;
  }
  d.start_address = hex("start", 0);
  d.end_address = hex("end", 0);
  if (const std::string* v = value("compressed"))
    d.compressed = parse_bool(*v).value_or(false) ? 1 : 0;
  d.decompress_address = hex("decompress-address", 0);
  d.resource_start = hex("resource-start", 0);
  d.resource_end = hex("resource-end", 0);
  d.sdb_start = hex("sdb-start", 0);
  d.sdb_end = hex("sdb-end", 0);
  d.adb_start = hex("adb-start", 0);
  d.adb_end = hex("adb-end", 0);
  return s;
}

std::optional<UploadSettings> ReadUploadSettingsFromCfgFile(const std::filesystem::path& path,
                                                            std::size_t configuration,
                                                            std::size_t image,
                                                            std::string* problem) {
  EcfParseResult r = read_ecf_file(path);
  auto fail = [&](std::string text) -> std::optional<UploadSettings> {
    if (problem) *problem = std::move(text);
    return std::nullopt;
  };
  if (!r.file) return fail(r.problem);
  // configuration and image count from zero, but the messages count from one: index 2 in a file
  // with two configurations reports "there is no configuration 3".
  if (configuration >= r.file->configurations.size())
    return fail(format_text("there is no configuration %zu", configuration + 1));
  const EcfConfiguration& c = r.file->configurations[configuration];
  if (image >= c.images.size())
    return fail(format_text("configuration \"%s\" has no image %zu", c.name.c_str(), image + 1));
  return upload_settings(c, c.images[image]);
}

std::filesystem::path resolve_image_file(const std::filesystem::path& ecf_path,
                                         const std::string& file) {
  std::filesystem::path p(file);
  // A relative name is taken from the configuration file's directory: "images/set.ecf" with file =
  // app.bin gives "images/app.bin".
  if (p.is_absolute()) return p;
  return ecf_path.parent_path() / p;
}

}  // namespace ostra::image
