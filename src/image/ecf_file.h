// The configuration file (*.ECF) of the BIN2URT dialog and the settings:
// our own text format after the two bytes "eC". docs/ecf-format.md describes it; in
// short, "[configuration]" sections with a name and defaults, each followed by "[image]"
// sections with a file name, an image type and the image's upload settings, as
// "key = value" lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image/urt_file.h"

namespace ostra::image {

// Keys and values of one section in file order (keys in lower case).
using EcfValues = std::vector<std::pair<std::string, std::string>>;

struct EcfImage {
  EcfValues values;  // "file", "type" and any upload settings of this image
  int line = 0;      // where its "[image]" line is
};

struct EcfConfiguration {
  std::string name;
  EcfValues values;  // "name" and the defaults for its images
  std::vector<EcfImage> images;
  int line = 0;
};

struct EcfFile {
  std::string title;  // the rest of the first line after "eC"
  std::vector<EcfConfiguration> configurations;
};

struct EcfParseResult {
  std::optional<EcfFile> file;
  std::string problem;  // "line N: ..." when the text is not a valid configuration file
  int line = 0;
};

// What ReadUploadSettingsFromCfgFile gives for one image: the URT parameters that the
// settings would otherwise supply and the image description of a URT generation.
struct UploadSettings {
  std::string file;  // as written in the configuration file
  std::uint16_t image_type = 0;
  std::uint8_t header_table_id = 0xF1;
  std::uint8_t block_table_id = 0xF2;
  unsigned partition_kb = 32;
  std::uint16_t block_size = 2048;
  ImageDescription description;
};

// True when the data begins with the two bytes "eC".
bool is_configuration_file(std::string_view data);

// Parses a configuration file's text, checking every key and value.
EcfParseResult parse_ecf(std::string_view text);
EcfParseResult read_ecf_file(const std::filesystem::path& path);

// The text of a configuration file: parse_ecf(write_ecf(f)) gives f back.
std::string write_ecf(const EcfFile& file);

// The configuration names of a file, in order; empty when the file cannot be read, does
// not begin with "eC" or is not valid.
std::vector<std::string> configuration_names(const std::filesystem::path& path);

// The index of a configuration by name (exact, then case-insensitive).
std::optional<std::size_t> find_configuration(const EcfFile& file, std::string_view name);

// An image's settings: its own values over its configuration's over the defaults.
UploadSettings upload_settings(const EcfConfiguration& configuration, const EcfImage& image);

// ReadUploadSettingsFromCfgFile: the upload settings of image `image` (from 0) of
// configuration `configuration` (from 0). nullopt with a problem text when the file
// cannot be read or parsed or the indexes are out of range; the dialog then shows
// "File access error - ReadUploadSettingsFromCfgFile".
std::optional<UploadSettings> ReadUploadSettingsFromCfgFile(const std::filesystem::path& path,
                                                            std::size_t configuration,
                                                            std::size_t image,
                                                            std::string* problem = nullptr);

// An image's file name resolved against the configuration file's folder when relative.
std::filesystem::path resolve_image_file(const std::filesystem::path& ecf_path,
                                         const std::string& file);

// Number parsing shared with the command line: hexadecimal with an optional "0x"
// (addresses, IDs, versions), a MAJOR.MINOR pair of hexadecimal numbers.
std::optional<std::uint32_t> parse_hex(std::string_view text, std::uint32_t max = 0xFFFFFFFFu);
std::optional<std::pair<std::uint16_t, std::uint16_t>> parse_version(std::string_view text);

}  // namespace ostra::image
