// ostra compress, decompress, urt and urt-info: the firmware image tools
// from the command line.
#include <iostream>
#include <memory>

#include "base/file_io.h"
#include "base/text_format.h"
#include "base/working_folder.h"
#include "cli/cli_environment.h"
#include "image/compressed_image.h"
#include "image/ecf_file.h"
#include "image/image_layout.h"
#include "image/urt_file.h"
#include "image/urt_reader.h"

namespace ostra::cli {

namespace {

using namespace ostra::image;

// Messages of these commands: stderr, titled like the dialogs they stand for.
struct ImageSession {
  // Every message of these commands goes to stderr, under "Ostra Editor" unless error() sets
  // another caption.
  StderrMessageSink sink;
  Messenger messages{sink, "Ostra Editor"};
  // The caption is swapped only for this one message and then restored, so later messages keep the
  // default title.
  void error(const std::string& caption, const std::string& text) {
    std::string saved = messages.caption();
    messages.set_caption(caption);
    messages.error(text);
    messages.set_caption(saved);
  }
};

// Usage problems are printed with the "ostra: " prefix and end with kExitUsage, kept apart from
// kExitFailure for file and generation errors.
int usage_error(const std::string& text) {
  std::cerr << "ostra: " << text << '\n';
  return kExitUsage;
}

// ---- compress / decompress ----------------------------------------------------------

struct CompressOptions {
  // The option checks limit type to zlib or bin2cod and level to 1 to 9.
  std::string input, output, type = "zlib";
  int level = kDefaultZlibLevel;
};

int run_compress(const CompressOptions& o) {
  // The output is checked before the input is read, so a bad output path fails without reading
  // anything.
  if (!check_output_file(o.output)) return kExitFailure;
  ImageSession s;
  FileRead data = read_file_checked(o.input);
  if (!data) {
    s.error(kCompressionCaption, kInputMissingMessage);
    std::cerr << file_problem_text(o.input, data.problem) << '\n';
    return kExitFailure;
  }
  if (data.data->empty()) {
    s.error(kCompressionCaption, kInputEmptyMessage);
    return kExitFailure;
  }
  // The dereference relies on the option check, which admits only the two coder names. The level
  // reaches only the Zlib coder, and Bin2Cod ignores it.
  CompressionType type = *compression_type_from_name(o.type);
  bool ok = type == CompressionType::Zlib ? CompressZlib(s.messages, o.input, o.output, o.level)
                                          : CompressBin2Cod(s.messages, o.input, o.output);
  if (!ok) return kExitFailure;
  std::cout << o.input << "\nis compressed as\n" << o.output << '\n';
  return kExitSuccess;
}

struct DecompressOptions {
  std::string input, output;
};

// No ImageSession is used here: every problem goes straight to stderr with the file's name.
int run_decompress(const DecompressOptions& o) {
  if (!check_output_file(o.output)) return kExitFailure;
  FileRead data = read_file_checked(o.input);
  if (!data) {
    std::cerr << file_problem_text(o.input, data.problem) << '\n';
    return kExitFailure;
  }
  // The result holds both the decoded bytes and the coder, coded length and decompressed length
  // printed on success.
  DecompressResult r = decompress_image(*data.data);
  if (!r.ok()) {
    std::cerr << o.input << ": " << r.problem << '\n';
    return kExitFailure;
  }
  std::string reason;
  // The output is replaced only after decoding succeeded in full, so a bad input never leaves a
  // partial output.
  if (!replace_file_atomically(o.output, r.data, &reason)) {
    std::cerr << o.output << ": cannot be written (" << reason << ")\n";
    return kExitFailure;
  }
  std::cout << format_text("%s: %s, %u coded bytes, %u bytes decompressed into %s\n",
                           o.input.c_str(), compression_type_name(r.info.type), r.info.coded_length,
                           r.info.uncompressed_length, o.output.c_str());
  return kExitSuccess;
}

// ---- urt ----------------------------------------------------------------------------

struct MultiGroupOptions {
  // Addresses are kept as text and parsed in run_urt_multi, so a bad value is reported under its
  // own option name, for example "--app-start".
  std::string file, start, end, decompress;
  bool compressed = false;
};

// One struct serves all three urt paths. The optional fields tell an option that was not given
// apart from one given as zero. The option pointer lists record which path each option belongs to,
// so run_urt can refuse one that does not apply.
struct UrtOptions {
  std::string image, output;
  // image description
  std::string image_type = "Database", dest = "EEPROM_RESERVED_PARTITION", loader_text;
  std::optional<std::string> manufacture_id, start, end, decompress_address;
  std::string hw = "0.0", sw = "0.0";
  bool compressed = false;
  bool info_block = true;
  std::vector<std::string> address_groups;
  // URT parameters
  std::string header_table_id = "F1", block_table_id = "F2", header_flag = "0";
  unsigned partition_kb = 32;
  unsigned block_size = 2048;
  // BIN2URT
  std::string config, configuration;
  unsigned image_number = 1;
  // multiple images
  bool multi = false;
  MultiGroupOptions app, res, sdb;
  // which options were given, for the mode checks
  std::vector<CLI::Option*> single_only, multi_only, config_only, description_options;
};

// A hexadecimal option's value; a usage problem in `problem` when it is not one.
std::optional<std::uint32_t> hex_option(const std::string& name, const std::string& text,
                                        std::uint32_t max, std::string& problem) {
  // Only the first problem is kept: a later bad value does not overwrite it. Callers therefore
  // parse everything and test problem once, and the message names the earliest bad option.
  std::optional<std::uint32_t> v = parse_hex(text, max);
  if (!v && problem.empty())
    problem = format_text("%s: \"%s\" is not a hexadecimal number up to %X", name.c_str(),
                          text.c_str(), max);
  return v;
}

// A version is parsed as a pair of major and minor numbers. The problem is recorded in the same
// first-one-wins way as hex_option.
std::optional<std::pair<std::uint16_t, std::uint16_t>> version_option(const std::string& name,
                                                                      const std::string& text,
                                                                      std::string& problem) {
  auto v = parse_version(text);
  if (!v && problem.empty())
    problem = format_text("%s: \"%s\" is not MAJOR.MINOR in hexadecimal (for example 1.0)",
                          name.c_str(), text.c_str());
  return v;
}

// The URT parameters' sizes: the partition size fits 16 bits, the block fields 12 bits,
// and a partition holds at most 255 blocks (its count is one byte).
std::string check_sizes(unsigned partition_kb, unsigned block_size) {
  // The block count is rounded up. For example, 32 KB with 2048-byte blocks gives 32768 / 2048 =
  // 16 blocks. 63 KB with 200-byte blocks gives (64512 + 199) / 200 = 323, which is more than 255
  // and refused.
  if (partition_kb < 1 || partition_kb > 63)
    return "--partition-kb: a partition is 1 to 63 KB (its size is kept in 16 bits)";
  if (block_size < 1 || block_size > 4095)
    return "--block-size: a block is 1 to 4095 bytes (a 12-bit field)";
  if ((partition_kb * 1024 + block_size - 1) / block_size > 255)
    return format_text(
        "--block-size: %u-byte blocks give more than 255 blocks in a %u KB partition", block_size,
        partition_kb);
  return {};
}

struct CommonUrt {
  std::uint8_t header_table_id = 0, block_table_id = 0, header_flag = 0;
};

// All three IDs are parsed even after one fails, and the sizes are checked only when they all
// parsed. The casts cannot lose bits because each value was limited to 0xFF.
std::optional<CommonUrt> common_parameters(const UrtOptions& o, std::string& problem) {
  auto h = hex_option("--header-table-id", o.header_table_id, 0xFF, problem);
  auto b = hex_option("--block-table-id", o.block_table_id, 0xFF, problem);
  auto f = hex_option("--header-flag", o.header_flag, 0xFF, problem);
  if (problem.empty()) problem = check_sizes(o.partition_kb, o.block_size);
  if (!problem.empty()) return std::nullopt;
  return CommonUrt{static_cast<std::uint8_t>(*h), static_cast<std::uint8_t>(*b),
                   static_cast<std::uint8_t>(*f)};
}

// The description fields shared by the single and multiple paths.
bool fill_common_description(const UrtOptions& o, ImageDescription& d, std::string& problem) {
  // Only the loader-text check returns at once. The later fields keep going and share problem, so
  // the first bad one is reported.
  if (o.loader_text.size() > 15) {
    problem = "--loader-text: at most 15 characters";
    return false;
  }
  d.loader_text = o.loader_text;
  if (o.manufacture_id) {
    auto m = hex_option("--manufacture-id", *o.manufacture_id, 0xFF, problem);
    // The manufacture ID is limited to 0xFF even though the field is 16 bits wide.
    if (m) d.manufacture_id = static_cast<std::uint16_t>(*m);
  }
  if (auto hw = version_option("--hw", o.hw, problem)) {
    d.hardware_major = hw->first;
    d.hardware_minor = hw->second;
  }
  if (auto sw = version_option("--sw", o.sw, problem)) {
    d.software_major = sw->first;
    d.software_minor = sw->second;
  }
  if (!o.address_groups.empty()) {
    // --address-groups takes exactly six values, so indexes 0 to 5 exist. A bad value leaves 0
    // here while problem records it.
    std::uint32_t v[6] = {};
    for (int i = 0; i < 6; ++i)
      v[i] = hex_option("--address-groups", o.address_groups[i], 0xFFFFFFFFu, problem).value_or(0);
    d.resource_start = v[0];
    d.resource_end = v[1];
    d.sdb_start = v[2];
    d.sdb_end = v[3];
    d.adb_start = v[4];
    d.adb_end = v[5];
  }
  return problem.empty();
}

// An option that was not given yields nullopt with no problem. One that was given but is not
// hexadecimal yields nullopt and sets problem.
std::optional<std::uint32_t> optional_hex(const std::string& name,
                                          const std::optional<std::string>& text,
                                          std::string& problem) {
  if (!text) return std::nullopt;
  return hex_option(name, *text, 0xFFFFFFFFu, problem);
}

// Result codes 1 to 4 pick a reason from the table, and anything else reads "unknown". For
// example, result 3 prints "reading failed".
int report_generation(ImageSession& s, int result, const std::string& output,
                      const char* success_format, const char* failure) {
  if (result == kUrtSuccess) {
    std::cout << format_text(success_format, output.c_str()) << '\n';
    return kExitSuccess;
  }
  static const char* reasons[] = {"", "the image or a temporary file cannot be opened or created",
                                  "a temporary file cannot be opened", "reading failed",
                                  "writing failed or the URT file cannot be assembled"};
  s.error("Ostra Editor", format_text("%s (result %d: %s)", failure, result,
                                      result >= 1 && result <= 4 ? reasons[result] : "unknown"));
  return kExitFailure;
}

// Problems are gathered in a fixed order: table IDs and sizes, image type, destination, the 4-bit
// limits, description fields, addresses, then the address-group conflict. Only the first one is
// reported.
int run_urt_single(const UrtOptions& o) {
  ImageSession s;
  std::string problem;
  ImageDescription d;
  std::optional<CommonUrt> common = common_parameters(o, problem);
  auto type = image_type_from_text(o.image_type);
  auto dest = partition_from_text(o.dest);
  if (problem.empty() && !type)
    problem = "--image-type: \"" + o.image_type + "\" is not an image type";
  if (problem.empty() && !dest)
    problem = "--dest: \"" + o.dest + "\" is not a destination partition";
  // The header keeps both in four bits: a larger number would turn into another one.
  if (problem.empty() && *type > 15)
    problem = "--image-type: " + o.image_type + " does not fit the header's 4 bits (0 to 15)";
  if (problem.empty() && *dest > 15)
    problem = "--dest: " + o.dest + " does not fit the header's 4 bits (0 to 15)";
  // The boolean result is not needed: any problem lands in the same string, which is tested below.
  fill_common_description(o, d, problem);
  std::optional<std::uint32_t> start = optional_hex("--start", o.start, problem);
  std::optional<std::uint32_t> end = optional_hex("--end", o.end, problem);
  std::optional<std::uint32_t> decompress =
      optional_hex("--decompress-address", o.decompress_address, problem);
  // Address groups need the information block, so --no-info-block together with --address-groups
  // is a usage error.
  if (!o.address_groups.empty() && !o.info_block && problem.empty())
    problem = "--address-groups: the address groups are part of the information block";
  // Every usage problem is reported before any file work starts.
  if (!problem.empty()) return usage_error(problem);

  SingleImageFields fields;
  fields.loader_text = o.loader_text;
  if (o.manufacture_id) fields.manufacture_id = d.manufacture_id;
  fields.start_address = start;
  fields.end_address = end;
  fields.image_file = o.image;
  fields.image_type = *type;
  fields.compressed = o.compressed;
  fields.decompress_address = decompress;
  LayoutCheck check = validate_single_image(fields);
  if (!check.ok()) {
    s.messages.error(check.message);
    return kExitFailure;
  }
  // Addresses that were not given are stored as 0 in the description.
  d.image_type = *type;
  d.destination = *dest;
  d.start_address = start.value_or(0);
  d.end_address = end.value_or(0);
  d.compressed = o.compressed ? 1 : 0;
  d.decompress_address = decompress.value_or(0);

  std::optional<WorkingFolder> folder = WorkingFolder::create_temporary();
  if (!folder) {
    s.messages.error("Couldn't create new directory.");
    return kExitFailure;
  }
  // The information block and the address-group flag are each 0 or 1, from --info-block and from
  // whether --address-groups was given.
  UrtParameters p =
      SetUrtParameters(common->header_table_id, common->block_table_id, o.partition_kb,
                       static_cast<std::uint16_t>(o.block_size), common->header_flag,
                       o.info_block ? 1 : 0, o.address_groups.empty() ? 0 : 1, folder->path());
  return report_generation(s, GenerateUrtFile(p, o.image, o.output, d), o.output,
                           "%s \nfile is generated successfully.", "URT file generation failed");
}

// Every setting comes from the configuration file except the software version. --sw is registered
// in no mode list, so it is the one description value this path takes from the command line.
int run_urt_config(const UrtOptions& o) {
  ImageSession s;
  std::string problem;
  auto sw = version_option("--sw", o.sw, problem);
  if (!problem.empty()) return usage_error(problem);
  EcfParseResult file = read_ecf_file(o.config);
  if (!file.file) {
    s.messages.error("File access error - ReadUploadSettingsFromCfgFile");
    std::cerr << o.config << ": " << file.problem << '\n';
    return kExitFailure;
  }
  // Without --configuration the file's first configuration, index 0, is used.
  std::size_t configuration = 0;
  if (!o.configuration.empty()) {
    std::optional<std::size_t> found = find_configuration(*file.file, o.configuration);
    if (!found) {
      std::string names;
      for (const EcfConfiguration& c : file.file->configurations) names += "\n  " + c.name;
      s.messages.error("Bin2urt Configuration setting problem");
      std::cerr << o.config << ": no configuration named \"" << o.configuration
                << "\"; the file has:" << (names.empty() ? std::string(" none") : names) << '\n';
      return kExitFailure;
    }
    configuration = *found;
  }
  // --image counts from 1 and is passed on counting from 0. --image 0 yields no settings and, with
  // no other problem, prints "images are counted from 1".
  std::optional<UploadSettings> settings =
      o.image_number >= 1
          ? ReadUploadSettingsFromCfgFile(o.config, configuration, o.image_number - 1, &problem)
          : std::nullopt;
  if (!settings) {
    s.messages.error("File access error - ReadUploadSettingsFromCfgFile");
    std::cerr << o.config << ": " << (problem.empty() ? "images are counted from 1" : problem)
              << '\n';
    return kExitFailure;
  }
  // The file's sizes get the same limits as the options. substr(2) drops the leading "--", so the
  // message reads as a file setting, for example "partition-kb: a partition is 1 to 63 KB ...".
  problem = check_sizes(settings->partition_kb, settings->block_size);
  if (!problem.empty()) {
    std::cerr << o.config << ": " << problem.substr(2) << '\n';
    return kExitFailure;
  }
  settings->description.software_major = static_cast<std::uint8_t>(sw->first);
  settings->description.software_minor = static_cast<std::uint8_t>(sw->second);
  std::optional<WorkingFolder> folder = WorkingFolder::create_temporary();
  if (!folder) {
    s.messages.error("Couldn't create new directory.");
    return kExitFailure;
  }
  // In this path the header flag and address groups are fixed at 0 and the information block at 1.
  UrtParameters p =
      SetUrtParameters(settings->header_table_id, settings->block_table_id, settings->partition_kb,
                       settings->block_size, 0, 1, 0, folder->path());
  // The image named in the configuration is resolved against the configuration file. It is checked
  // here because check_urt_inputs saw only the configuration itself.
  std::filesystem::path image = resolve_image_file(o.config, settings->file);
  if (!check_input_file(image.string(), kNoSizeLimit,
                        "URT File generation process failed - bin2urt") ||
      !check_output_is_not_an_input(o.output, {image.string()}))
    return kExitFailure;
  return report_generation(s, GenerateUrtFile(p, image, o.output, settings->description), o.output,
                           "%s file generated successfully.",
                           "URT File generation process failed - bin2urt");
}

// Common parameters and shared description fields are parsed first, then each group's options.
// Problems again keep the first one.
int run_urt_multi(const UrtOptions& o) {
  ImageSession s;
  std::string problem;
  std::optional<CommonUrt> common = common_parameters(o, problem);
  ImageDescription shared;
  fill_common_description(o, shared, problem);
  struct Group {
    const MultiGroupOptions& options;
    const char* name;
    std::uint16_t type, dest;
    MultiImageGroup fields;
  };
  // The order app, res, sdb must match the order MultiImageFields and GenerateMultiImageUrtFile
  // take. Each group fixes its own image type and destination.
  Group groups[] = {{o.app, "--app", kImageTypeApplication, kPartitionApplication, {}},
                    {o.res, "--res", kImageTypeResource, kPartitionFont, {}},
                    {o.sdb, "--sdb", kImageTypeDatabase, kPartitionDatabase, {}}};
  bool any = false;
  for (Group& g : groups) {
    const MultiGroupOptions& m = g.options;
    // A group counts as chosen as soon as any of its five options was given, even without an image
    // file. validate_multiple_images judges what is missing.
    bool given = !m.file.empty() || !m.start.empty() || !m.end.empty() || m.compressed ||
                 !m.decompress.empty();
    g.fields.chosen = given;
    any = any || given;
    g.fields.file = m.file;
    std::string n = g.name;
    if (!m.start.empty())
      g.fields.start_address = hex_option(n + "-start", m.start, 0xFFFFFFFFu, problem);
    if (!m.end.empty()) g.fields.end_address = hex_option(n + "-end", m.end, 0xFFFFFFFFu, problem);
    g.fields.compressed = m.compressed;
    if (!m.decompress.empty())
      g.fields.decompress_address =
          hex_option(n + "-decompress-address", m.decompress, 0xFFFFFFFFu, problem);
  }
  if (problem.empty() && !any) problem = "--multi: choose at least one of --app, --res and --sdb";
  if (!problem.empty()) return usage_error(problem);
  MultiImageFields fields{groups[0].fields, groups[1].fields, groups[2].fields};
  LayoutCheck check = validate_multiple_images(fields);
  if (!check.ok()) {
    s.messages.error(check.message);
    return kExitFailure;
  }
  MultiImageEntry entries[3];
  for (int i = 0; i < 3; ++i) {
    const MultiImageGroup& f = groups[i].fields;
    entries[i].chosen = f.chosen;
    entries[i].file = f.file;
    ImageDescription& d = entries[i].description;
    // Each entry starts from the shared description. Type, destination and addresses are then
    // replaced per group, with absent values stored as 0.
    d = shared;
    d.image_type = groups[i].type;
    d.destination = groups[i].dest;
    d.start_address = f.start_address.value_or(0);
    d.end_address = f.end_address.value_or(0);
    d.compressed = f.compressed ? 1 : 0;
    d.decompress_address = f.decompress_address.value_or(0);
  }
  std::optional<WorkingFolder> folder = WorkingFolder::create_temporary();
  if (!folder) {
    s.messages.error("Couldn't create new directory.");
    return kExitFailure;
  }
  // Multiple images get neither an information block nor address groups.
  UrtParameters p = SetUrtParameters(common->header_table_id, common->block_table_id,
                                     o.partition_kb, static_cast<std::uint16_t>(o.block_size),
                                     common->header_flag, 0, 0, folder->path());
  int result =
      GenerateMultiImageUrtFile(p, s.messages, o.output, entries[0], entries[1], entries[2]);
  return report_generation(s, result, o.output, "%s \nfile is generated successfully.",
                           "URT file generation failed");
}

// Returns the first option of the list that appeared on the command line, with its name in `name`
// for the message.
bool any_given(const std::vector<CLI::Option*>& options, std::string& name) {
  for (CLI::Option* option : options)
    if (option->count() > 0) {
      name = option->get_name();
      return true;
    }
  return false;
}

// The files a URT command reads: the image, the configuration file or the multiple
// images. Each must be a readable file, and none may be the output.
bool check_urt_inputs(const UrtOptions& o) {
  // The dialogs' own texts come first, then the file and the system's reason.
  std::vector<std::string> inputs;
  // Empty paths are skipped. The configuration file is told apart by address and gets its own
  // dialog text. Every checked path is collected so the output cannot overwrite any of them.
  for (const std::string* f : {&o.image, &o.config, &o.app.file, &o.res.file, &o.sdb.file}) {
    if (f->empty()) continue;
    const char* own =
        f == &o.config ? "File access error - ReadUploadSettingsFromCfgFile" : "File Open Error ";
    if (!check_input_file(*f, kNoSizeLimit, own)) return false;
    inputs.push_back(*f);
  }
  return check_output_is_not_an_input(o.output, inputs);
}

int run_urt(const UrtOptions& o) {
  std::string name;
  // Exactly one of --multi, --config or IMAGE must be given. For example, IMAGE together with
  // --config counts 2 and is a usage error.
  int modes = (o.multi ? 1 : 0) + (!o.config.empty() ? 1 : 0) + (!o.image.empty() ? 1 : 0);
  if (modes != 1)
    return usage_error("urt: give an IMAGE, or --config FILE.ECF, or --multi with the images");
  // Input files are checked before options are matched to the mode.
  if (!check_urt_inputs(o)) return kExitFailure;
  if (o.multi) {
    if (any_given(o.single_only, name) || any_given(o.config_only, name))
      return usage_error("urt --multi: " + name + " does not apply to the multiple-image path");
    return run_urt_multi(o);
  }
  if (!o.config.empty()) {
    // The configuration path also refuses the description options, because those values come from
    // the file.
    if (any_given(o.single_only, name) || any_given(o.multi_only, name) ||
        any_given(o.description_options, name))
      return usage_error("urt --config: " + name + " comes from the configuration file");
    return run_urt_config(o);
  }
  if (any_given(o.multi_only, name) || any_given(o.config_only, name))
    return usage_error("urt IMAGE: " + name + " does not apply to a single image");
  return run_urt_single(o);
}

// ---- urt-info -------------------------------------------------------------------------

struct UrtInfoOptions {
  std::string input, extract;
  bool verify = false;
};

// Everything the reader parsed is printed, even for a file with problems. run_urt_info reports
// those problems after the listing.
void print_urt(std::ostream& out, const std::string& path, const UrtFile& f) {
  const UrtHeader& h = f.header;
  out << "File: " << path << '\n';
  out << format_text("Packets: %u (header and %zu blocks in the file)\n", f.packet_count,
                     f.blocks.size());
  out << format_text("Header table ID: 0x%02X\n", h.table_id);
  out << format_text("Image type: %u (%s)\n", h.image_type, image_type_text(h.image_type).c_str());
  out << format_text("Destination: %u (%s)\n", h.destination,
                     partition_text(h.destination).c_str());
  out << format_text("Manufacture ID: 0x%02X\n", h.manufacture_id);
  out << format_text("Hardware: %X.%X\n", h.hardware_major, h.hardware_minor);
  out << format_text("Software: %X.%X\n", h.software_major, h.software_minor);
  out << "Loader text: \"" << h.loader_text << "\"\n";
  out << format_text("Image size: %u bytes\n", h.image_size);
  out << format_text("Generated: %04u-%02u-%02u %02u:%02u:%02u\n", h.year, h.month, h.day, h.hour,
                     h.minute, h.second);
  out << format_text("Header flag: 0x%02X\n", h.flag);
  out << format_text("Start address: 0x%08X\n", h.start_address);
  out << format_text("End address: 0x%08X\n", h.end_address);
  out << format_text("Image CRC: 0x%08X\n", h.image_crc);
  out << format_text("Partitions: %u\n", h.partition_count);
  if (!h.partitions.empty()) out << "  #    offset      blocks  length  block size  CRC\n";
  for (std::size_t i = 0; i < h.partitions.size(); ++i) {
    const UrtPartition& p = h.partitions[i];
    out << format_text("  %-4zu 0x%08X  %-6u  %-6u  %-10u  0x%08X\n", i, p.offset, p.block_count,
                       p.length, p.block_size, p.crc);
  }
  out << format_text("Blocks: %zu\n", f.blocks.size());
  if (!f.blocks.empty()) out << "  packet  table  partition  block  offset  length  sum\n";
  for (const UrtBlock& b : f.blocks)
    out << format_text("  %-6u  0x%02X   %-9u  %-5u  %-6u  %-6u  0x%08X\n", b.packet, b.table_id,
                       b.partition, b.number, b.offset, b.data_length, b.checksum);
}

int run_urt_info(const UrtInfoOptions& o) {
  if (!o.extract.empty() && !check_output_file(o.extract)) return kExitFailure;
  FileRead data = read_file_checked(o.input);
  if (!data) {
    std::cerr << file_problem_text(o.input, data.problem) << '\n';
    return kExitFailure;
  }
  UrtFile f = read_urt(*data.data);
  // Without a readable header there is nothing to list, and the first problem is the only output.
  if (!f.header_read) {
    std::cerr << o.input << ": " << f.problems.front() << '\n';
    return kExitFailure;
  }
  print_urt(std::cout, o.input, f);
  // A damaged file still exits with success when only listed. --verify or --extract turns the same
  // problems into a failing exit naming the first one.
  if (!f.ok()) {
    if (o.verify || !o.extract.empty()) {
      std::cerr << o.input << ": " << f.problems.front() << '\n';
      if (f.problems.size() > 1)
        std::cerr << format_text("(%zu problems in all)\n", f.problems.size());
      return kExitFailure;
    }
    std::cout << format_text("Problems: %zu (the first: %s); --verify checks the file\n",
                             f.problems.size(), f.problems.front().c_str());
    return kExitSuccess;
  }
  if (o.verify)
    std::cout << format_text("Verified: %u packets, every packet sum, length and CRC matches\n",
                             f.packet_count);
  // The reassembled image is written only for a file without problems, by an atomic replace.
  if (!o.extract.empty()) {
    std::string reason;
    if (!replace_file_atomically(o.extract, f.image, &reason)) {
      std::cerr << o.extract << ": cannot be written (" << reason << ")\n";
      return kExitFailure;
    }
    std::cout << format_text("Extracted: %zu bytes into %s\n", f.image.size(), o.extract.c_str());
  }
  return kExitSuccess;
}

}  // namespace

void register_image_commands(CLI::App& app, int& exit_code) {
  auto co = std::make_shared<CompressOptions>();
  CLI::App* compress =
      app.add_subcommand("compress", "Compress an image into a \"HWC$\" file (Zlib or Bin2Cod)");
  compress->add_option("IN", co->input, "Image to compress")->required();
  compress->add_option("-o,--output", co->output, "Compressed file to write")->required();
  compress->add_option("--type", co->type, "Coder: zlib (default) or bin2cod")
      ->check(CLI::IsMember({"zlib", "bin2cod"}, CLI::ignore_case));
  compress->add_option("--level", co->level, "Zlib level 1-9 (default 6; Bin2Cod has none)")
      ->check(CLI::Range(1, 9));
  compress->callback([co, &exit_code] { exit_code = run_compress(*co); });

  auto dop = std::make_shared<DecompressOptions>();
  CLI::App* decompress = app.add_subcommand(
      "decompress", "Decompress a \"HWC$\" file of either form, checking every length and CRC");
  decompress->add_option("IN", dop->input, "Compressed file")->required();
  decompress->add_option("-o,--output", dop->output, "Image to write")->required();
  decompress->callback([dop, &exit_code] { exit_code = run_decompress(*dop); });

  auto u = std::make_shared<UrtOptions>();
  CLI::App* urt = app.add_subcommand("urt",
                                     "Make a URT loader file from an image (single image, BIN2URT "
                                     "configuration or multiple images)");
  urt->add_option("IMAGE", u->image, "Image file (single-image path)");
  urt->add_option("-o,--output", u->output, "URT file to write")->required();
  // These helpers record each option in its mode list as it is added. IMAGE, --output, --sw,
  // --config and --multi go in no list, and all paths accept them.
  auto single = [&](CLI::Option* option) { u->single_only.push_back(option); };
  auto described = [&](CLI::Option* option) { u->description_options.push_back(option); };
  single(urt->add_option(
      "--image-type", u->image_type,
      "Database (default), Resource, Application, \"EEPROM Data\", \"FrontEnd SW\", "
      "\"RCU Image\" or the index 0-5"));
  single(urt->add_option(
      "--dest", u->dest,
      "Destination partition: a name such as FLASHROM_APPLICATION_PARTITION, or its index "
      "0-5 (default 0)"));
  described(urt->add_option("--loader-text", u->loader_text, "Loader text, up to 15 characters"));
  described(urt->add_option("--manufacture-id", u->manufacture_id, "Manufacture ID (hexadecimal)"));
  single(urt->add_option("--start", u->start, "Start address (hexadecimal)"));
  single(urt->add_option("--end", u->end, "End address (hexadecimal)"));
  described(
      urt->add_option("--hw", u->hw, "Hardware version MAJOR.MINOR (hexadecimal, default 0.0)"));
  urt->add_option("--sw", u->sw, "Software version MAJOR.MINOR (hexadecimal, default 0.0)");
  single(urt->add_flag("--compressed", u->compressed, "The image is compressed (signature 0xAC)"));
  single(urt->add_option("--decompress-address", u->decompress_address,
                         "Decompress start address (hexadecimal) of a compressed image"));
  // One flag with a negated form: --no-info-block clears info_block, which defaults to true.
  single(urt->add_flag("--info-block,!--no-info-block", u->info_block,
                       "Append the information block (default, as the Single Image dialog does)"));
  described(urt->add_option(
                   "--address-groups", u->address_groups,
                   "Add the address groups: RES_START RES_END SDB_START SDB_END ADB_START ADB_END "
                   "(hexadecimal)")
                ->expected(6));
  described(urt->add_option("--header-table-id", u->header_table_id,
                            "Header table ID (hexadecimal, default F1)"));
  described(urt->add_option("--block-table-id", u->block_table_id,
                            "Block table ID (hexadecimal, default F2)"));
  described(urt->add_option("--header-flag", u->header_flag,
                            "Header flag byte (hexadecimal, default 0)"));
  described(urt->add_option("--partition-kb", u->partition_kb,
                            "Partition size in KB, 1-63 (default 32)"));
  described(
      urt->add_option("--block-size", u->block_size, "Block size in bytes, 1-4095 (default 2048)"));
  auto config = [&](CLI::Option* option) { u->config_only.push_back(option); };
  urt->add_option("--config", u->config, "BIN2URT: configuration file (*.ECF)");
  config(urt->add_option("--configuration", u->configuration,
                         "BIN2URT: configuration name (default: the file's first)"));
  // --image is the image number in the configuration, unrelated to the IMAGE file argument.
  config(urt->add_option("--image", u->image_number,
                         "BIN2URT: image number in the configuration, from 1 "
                         "(default 1)"));
  urt->add_flag("--multi", u->multi, "Multiple images: --app, --res and/or --sdb with their areas");
  auto multi = [&](CLI::Option* option) { u->multi_only.push_back(option); };
  // Each group gets five options named from its prefix, for example --res, --res-start, --res-end,
  // --res-compressed and --res-decompress-address.
  for (auto [prefix, group, what] :
       {std::tuple{"--app", &u->app, "application"}, std::tuple{"--res", &u->res, "resource"},
        std::tuple{"--sdb", &u->sdb, "static database"}}) {
    std::string p = prefix;
    multi(urt->add_option(p, group->file,
                          std::string("Multiple images: the ") + what + " image file"));
    multi(urt->add_option(p + "-start", group->start,
                          std::string("Multiple images: ") + what + " start address"));
    multi(urt->add_option(p + "-end", group->end,
                          std::string("Multiple images: ") + what + " end address"));
    multi(urt->add_flag(p + "-compressed", group->compressed,
                        std::string("Multiple images: the ") + what + " image is compressed"));
    multi(urt->add_option(p + "-decompress-address", group->decompress,
                          std::string("Multiple images: ") + what + " decompress start address"));
  }
  urt->callback([u, &exit_code] { exit_code = run_urt(*u); });

  auto io = std::make_shared<UrtInfoOptions>();
  CLI::App* info =
      app.add_subcommand("urt-info", "Show a URT file's header, partitions and blocks");
  info->add_option("FILE", io->input, "URT file")->required();
  // --verify only changes how problems end the command, since read_urt runs the same checks either
  // way.
  info->add_flag("--verify", io->verify,
                 "Check every packet sum, length and CRC; exit 1 naming the first bad one");
  info->add_option("--extract", io->extract, "Write the reassembled (prepared) image to this file");
  info->callback([io, &exit_code] { exit_code = run_urt_info(*io); });
}

}  // namespace ostra::cli
