// ostra sort and ostra defaults: sorting a database file as the "Sorting Information"
// dialog's Save As does, and the default values of new records and the product type
// kept in "settings.ini", read and written as the editor does at start and exit.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>

#include "base/text_format.h"
#include "cli/cli_environment.h"
#include "database/field_checks.h"
#include "database/startup_settings.h"
#include "sdb/bin_file.h"
#include "sdb/sorted_save.h"

namespace ostra::cli {

namespace {

// ---- sort -----------------------------------------------------------------------------

struct SortCommandOptions {
  CommonOptions common;
  // Empty when the option is not given; level_sort then finds no entry for that level.
  std::string input, output, satellites, carriers, services;
};

// Turns an option text into one level's sort: "angle-desc" gives key Angle and direction 2. Text
// not in the table, including the empty text of an option not given, returns the
// default-constructed LevelSort untouched.
template <class Key>
LevelSort<Key> level_sort(const std::string& choice,
                          const std::map<std::string, std::pair<Key, int>>& choices) {
  LevelSort<Key> out;
  auto it = choices.find(choice);
  if (it == choices.end()) return out;
  out.enabled = true;
  out.key = it->second.first;
  out.direction = it->second.second;
  return out;
}

// In each table, direction 1 is the order named first and 2 is its reverse. Through keys_of and
// CLI::IsMember, the keys are also the only values the option parser accepts.
const std::map<std::string, std::pair<SatelliteSortKey, int>> kSatelliteSorts = {
    {"name-az", {SatelliteSortKey::Name, 1}},
    {"name-za", {SatelliteSortKey::Name, 2}},
    {"east-first", {SatelliteSortKey::EastWest, 1}},
    {"west-first", {SatelliteSortKey::EastWest, 2}},
    {"angle-asc", {SatelliteSortKey::Angle, 1}},
    {"angle-desc", {SatelliteSortKey::Angle, 2}}};
const std::map<std::string, std::pair<CarrierSortKey, int>> kCarrierSorts = {
    {"name-az", {CarrierSortKey::Name, 1}},
    {"name-za", {CarrierSortKey::Name, 2}},
    {"frequency-asc", {CarrierSortKey::Frequency, 1}},
    {"frequency-desc", {CarrierSortKey::Frequency, 2}},
    {"symbol-rate-asc", {CarrierSortKey::SymbolRate, 1}},
    {"symbol-rate-desc", {CarrierSortKey::SymbolRate, 2}}};
const std::map<std::string, std::pair<ServiceSortKey, int>> kServiceSorts = {
    {"name-az", {ServiceSortKey::Name, 1}},
    {"name-za", {ServiceSortKey::Name, 2}},
    {"fta-first", {ServiceSortKey::Scramble, 1}},
    {"scrambled-first", {ServiceSortKey::Scramble, 2}},
    {"tv-first", {ServiceSortKey::Type, 1}},
    {"radio-first", {ServiceSortKey::Type, 2}}};

// Returns the keys in the map's sorted order, e.g. "frequency-asc" first for kCarrierSorts.
template <class Map>
std::vector<std::string> keys_of(const Map& map) {
  std::vector<std::string> out;
  for (const auto& entry : map) out.push_back(entry.first);
  return out;
}

int run_sort(const SortCommandOptions& o) {
  // Both paths are checked before the Session exists, so a bad argument fails without creating a
  // working folder.
  if (!check_database_file(o.input) || !check_output_file(o.output)) return kExitFailure;
  Session session(o.common);
  if (!session.ok()) return kExitFailure;
  DatabaseContext& ctx = session.context();
  // The file is loaded into ctx first; SortDatabase works on what ctx holds and writes OUT.
  if (!sdb::OpenBinFile(ctx, o.input)) return kExitFailure;
  SortOptions options;
  options.satellites = level_sort(o.satellites, kSatelliteSorts);
  options.carriers = level_sort(o.carriers, kCarrierSorts);
  options.services = level_sort(o.services, kServiceSorts);
  return sdb::SortDatabase(ctx, options, o.output) ? kExitSuccess : kExitFailure;
}

// ---- defaults -------------------------------------------------------------------------

std::string lower(std::string text) {
  // Goes through unsigned char because std::tolower is undefined for negative values, which bytes
  // above 0x7F give where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Empty text is refused. Only ASCII digits count, so a sign, a space or "0x" fails.
bool all_digits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A list field takes one of its texts (any case) or, failing that, a list position.
std::optional<unsigned> list_choice(const std::string& value,
                                    const std::vector<std::string>& texts) {
  // A text match wins over a position. For diseqc11, whose texts are "1" to "16" then "None", "3"
  // picks the entry "3" at position 2, while "0" matches no text and falls back to position 0. For
  // power, "on" and "1" both give 1, and "2" is past the end and gives nullopt.
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (lower(texts[i]) == lower(value)) return static_cast<unsigned>(i);
  if (all_digits(value) && std::stoul(value) < texts.size())
    return static_cast<unsigned>(std::stoul(value));
  return std::nullopt;
}

std::optional<bool> flag_choice(const std::string& value) {
  std::string v = lower(value);
  // Compared after lower, so case does not matter; any other text, including empty, is not a flag.
  if (v == "1" || v == "yes" || v == "on" || v == "true") return true;
  if (v == "0" || v == "no" || v == "off" || v == "false") return false;
  return std::nullopt;
}

std::vector<std::string> numbered(unsigned first, unsigned last, const char* none) {
  std::vector<std::string> out;
  // numbered(1, 16, "None") gives 17 texts, with "None" at index 16; a null none adds no entry.
  for (unsigned i = first; i <= last; ++i) out.push_back(std::to_string(i));
  if (none) out.push_back(none);
  return out;
}

struct FieldLists {
  // Each list is indexed by the stored field value. The lists given here are the same for every
  // product type.
  std::vector<std::string> lnb_types, diseqc10,
      diseqc11 = numbered(1, 16, "None"), tone_burst = {"A", "B", "None"},
      repeat = {"None", "1", "2"}, tone_22k = {"0K", "22K", "0/22K"}, power = {"OFF", "ON"},
      east_west = {"East", "West"}, polarization, fec, service_type = {"TV", "Radio"};
  explicit FieldLists(int product_type) {
    // These texts depend on the product type, so a FieldLists is built per call for the current
    // type: 4 LNB types, 5 DiSEqC 1.0 entries, 4 polarizations and 6 FEC texts.
    for (unsigned i = 0; i < 4; ++i) lnb_types.emplace_back(lnb_type_text(product_type, i));
    for (unsigned i = 0; i < 5; ++i) diseqc10.emplace_back(diseqc10_text(product_type, i));
    for (unsigned i = 0; i < 4; ++i) polarization.emplace_back(polarization_text(i));
    for (unsigned i = 0; i < 6; ++i) fec.emplace_back(fec_text(i));
  }
};

std::string groups_text(unsigned groups) {
  std::string out;
  // Bit g stands for group g+1, so 0b0101 gives "1,3". Bits above the fourth are not shown, and no
  // bit set gives "none".
  for (unsigned g = 0; g < 4; ++g)
    if (groups & (1u << g)) out += (out.empty() ? "" : ",") + std::to_string(g + 1);
  return out.empty() ? "none" : out;
}

std::optional<std::uint8_t> groups_choice(const std::string& value) {
  // "none" in any case, or empty text, clears every group.
  if (lower(value) == "none" || value.empty()) return std::uint8_t{0};
  std::uint8_t groups = 0;
  std::size_t start = 0;
  // Each comma-separated part must be a single digit from 1 to 4. "1,3" gives 0b0101 and "2,2"
  // gives 0b0010, while "1," and "1,,2" fail on an empty part. start may equal value.size(), so a
  // trailing comma yields that empty part.
  while (start <= value.size()) {
    std::size_t comma = value.find(',', start);
    std::string part =
        value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (part.size() != 1 || part[0] < '1' || part[0] > '4') return std::nullopt;
    groups = static_cast<std::uint8_t>(groups | (1u << (part[0] - '1')));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return groups;
}

void print_defaults(std::ostream& out, const DefaultValues& d, int product_type) {
  FieldLists lists(product_type);
  // Field values come from the decimal view, and each line uses the name assign_field accepts, so
  // the output of show can be fed back to set.
  DefaultValueFields f = default_value_fields(d, NumberView::Decimal);
  out << "product-type=" << product_type << '\n';
  out << "lnb-type=" << lists.lnb_types[f.lnb_type] << '\n';
  out << "low-frequency=" << f.frequencies.low_frequency << '\n';
  out << "high-frequency=" << f.frequencies.high_frequency << '\n';
  out << "lnb-power=" << lists.power[f.lnb_power] << '\n';
  // std::min keeps the index inside its list: a stored DiSEqC 1.0 value of 7 prints the last
  // entry, at index 4.
  out << "diseqc10=" << lists.diseqc10[std::min(f.diseqc10, 4u)] << '\n';
  // These four switch lines are printed only for product type 2.
  if (product_type == 2) {
    out << "22khz=" << lists.tone_22k[std::min(f.tone_22k, 2u)] << '\n';
    out << "diseqc11=" << lists.diseqc11[std::min(f.diseqc11, 16u)] << '\n';
    out << "tone-burst=" << lists.tone_burst[std::min(f.tone_burst, 2u)] << '\n';
    out << "repeat=" << lists.repeat[std::min(f.repeat, 2u)] << '\n';
  }
  // Printed one-based with the "LNB " prefix that assign_field strips again, so index 0 prints
  // "LNB 1".
  out << "satellite-lnb=LNB " << f.lnb_index + 1 << '\n';
  out << "east-west=" << lists.east_west[f.east_west ? 1 : 0] << '\n';
  out << "position=" << f.position << '\n';
  out << "angle=" << f.angle << '\n';
  out << "satellite-factory-default=" << (f.satellite_factory_default ? "yes" : "no") << '\n';
  out << "frequency=" << f.frequency << '\n';
  out << "polarization=" << lists.polarization[std::min(f.polarization, 3u)] << '\n';
  out << "symbol-rate=" << f.symbol_rate << '\n';
  out << "fec=" << lists.fec[std::min(f.fec, 5u)] << '\n';
  // Sign 0 prints '-' and any other value '+', matching what assign_field stores for each.
  out << "skew=" << (f.skew_sign == 0 ? "-" : "+") << f.skew_magnitude << '\n';
  out << "carrier-factory-default=" << (f.carrier_factory_default ? "yes" : "no") << '\n';
  // Only type 2 prints Radio; every other stored value prints TV.
  out << "service-type=" << lists.service_type[f.service_type == 2 ? 1 : 0] << '\n';
  out << "video-pid=" << f.video_pid << '\n';
  out << "audio-pid=" << f.audio_pid << '\n';
  out << "pcr-pid=" << f.pcr_pid << '\n';
  out << "groups=" << groups_text(f.favourite_groups) << '\n';
  out << "scramble=" << (f.scramble ? "yes" : "no") << '\n';
  out << "service-factory-default=" << (f.service_factory_default ? "yes" : "no") << '\n';
}

// Applies one FIELD=VALUE to the dialog's fields; false for an unknown field or value.
bool assign_field(DefaultValueFields& f, const std::string& field, const std::string& value,
                  int product_type) {
  // The lambdas capture value. choose and flag leave the target unchanged when the value does not
  // parse. Text fields are stored as given here and are checked later by CheckDefaultValues.
  FieldLists lists(product_type);
  auto choose = [&](unsigned& target, const std::vector<std::string>& texts) {
    std::optional<unsigned> c = list_choice(value, texts);
    if (c) target = *c;
    return c.has_value();
  };
  auto flag = [&](bool& target) {
    std::optional<bool> b = flag_choice(value);
    if (b) target = *b;
    return b.has_value();
  };
  auto text = [&](std::string& target) {
    target = value;
    return true;
  };
  if (field == "lnb-type") {
    if (!choose(f.lnb_type, lists.lnb_types)) return false;
    // A new LNB type fills in its frequencies, as the dialog's list does.
    LnbPreset preset = ApplyLnbTypePreset(product_type, f.lnb_type);
    f.frequencies.low_frequency = std::to_string(preset.low_frequency);
    f.frequencies.high_frequency = std::to_string(preset.high_frequency);
    return true;
  }
  if (field == "low-frequency") return text(f.frequencies.low_frequency);
  if (field == "high-frequency") return text(f.frequencies.high_frequency);
  if (field == "lnb-power") {
    // Starts from the current value; index 1 of {"OFF", "ON"} stores true and index 0 stores
    // false.
    unsigned power = f.lnb_power;
    if (!choose(power, lists.power)) return false;
    f.lnb_power = power != 0;
    return true;
  }
  if (field == "diseqc10") return choose(f.diseqc10, lists.diseqc10);
  if (field == "diseqc11") return choose(f.diseqc11, lists.diseqc11);
  if (field == "tone-burst") return choose(f.tone_burst, lists.tone_burst);
  if (field == "repeat") return choose(f.repeat, lists.repeat);
  if (field == "22khz") return choose(f.tone_22k, lists.tone_22k);
  if (field == "satellite-lnb") {
    // The prefix test runs on the lowered text but the cut on the original, both four bytes long:
    // "LNB 3", "lnb 3" and "3" all store index 2.
    std::string number = lower(value).rfind("lnb ", 0) == 0 ? value.substr(4) : value;
    if (!all_digits(number)) return false;
    unsigned n = static_cast<unsigned>(std::stoul(number));
    // Numbers run from 1 up to lnb_limit for the product type; 0 is refused.
    if (n < 1 || n > lnb_limit(product_type)) return false;
    f.lnb_index = n - 1;
    return true;
  }
  if (field == "east-west") return choose(f.east_west, lists.east_west);
  if (field == "position") return text(f.position);
  if (field == "angle") return text(f.angle);
  if (field == "satellite-factory-default") return flag(f.satellite_factory_default);
  if (field == "frequency") return text(f.frequency);
  if (field == "polarization") return choose(f.polarization, lists.polarization);
  if (field == "symbol-rate") return text(f.symbol_rate);
  if (field == "fec") return choose(f.fec, lists.fec);
  if (field == "skew") {
    std::string magnitude = value;
    unsigned sign = 1;
    // An optional leading sign comes first, '+' if none, then one or two digits. "-5" stores sign
    // 0 and "5"; "+123", "-" and an empty value are refused.
    if (!magnitude.empty() && (magnitude[0] == '-' || magnitude[0] == '+')) {
      sign = magnitude[0] == '-' ? 0 : 1;
      magnitude.erase(0, 1);
    }
    if (!all_digits(magnitude) || magnitude.size() > 2) return false;
    f.skew_sign = sign;
    f.skew_magnitude = magnitude;
    return true;
  }
  if (field == "carrier-factory-default") return flag(f.carrier_factory_default);
  if (field == "service-type") {
    // Stored as 1 for TV and 2 for Radio, so the list index is shifted by one each way. Choosing
    // TV leaves video-pid as it was.
    unsigned type = f.service_type == 2 ? 1 : 0;
    if (!choose(type, lists.service_type)) return false;
    f.service_type = static_cast<std::uint8_t>(type + 1);
    if (f.service_type == 2) f.video_pid = "8192";  // radio has no video
    return true;
  }
  if (field == "video-pid") return text(f.video_pid);
  if (field == "audio-pid") return text(f.audio_pid);
  if (field == "pcr-pid") return text(f.pcr_pid);
  if (field == "groups") {
    std::optional<std::uint8_t> g = groups_choice(value);
    if (g) f.favourite_groups = *g;
    return g.has_value();
  }
  if (field == "scramble") return flag(f.scramble);
  if (field == "service-factory-default") return flag(f.service_factory_default);
  // Unknown field names end here; run_defaults_set then reports the whole assignment.
  return false;
}

struct DefaultsCommandOptions {
  // One object serves both set and product-type; each reads only its own member.
  std::vector<std::string> assignments;
  int product_type = 1;
};

int run_defaults_show() {
  // Reads settings from the current folder and writes nothing.
  StartupSettings settings = ReadStartupSettings(std::filesystem::current_path());
  print_defaults(std::cout, settings.defaults, settings.product_type);
  return kExitSuccess;
}

int run_defaults_set(const DefaultsCommandOptions& o) {
  std::filesystem::path start = std::filesystem::current_path();
  StartupSettings settings = ReadStartupSettings(start);
  // Starts from the stored defaults, so fields that are not named keep their values.
  DefaultValueFields fields = default_value_fields(settings.defaults, NumberView::Decimal);
  for (const std::string& assignment : o.assignments) {
    // The text before the first '=' is the field and the rest is the value, which may itself
    // contain '='. The first bad assignment stops with the usage code, before anything is checked
    // or written.
    std::size_t eq = assignment.find('=');
    if (eq == std::string::npos ||
        !assign_field(fields, assignment.substr(0, eq), assignment.substr(eq + 1),
                      settings.product_type)) {
      std::cerr << "Unknown field or value: " << assignment << '\n';
      return kExitUsage;
    }
  }
  // This sink answers the check's questions at a terminal and with No elsewhere.
  StderrMessageSink sink;
  Messenger messages(sink, "Ostra Editor");
  // settings.defaults is passed to the check and is what gets written and printed afterwards. A
  // refused check returns before WriteExitSettings, so settings.ini is left as it was.
  if (!CheckDefaultValues(fields, settings.product_type, NumberView::Decimal, messages,
                          settings.defaults))
    return kExitFailure;
  if (!WriteExitSettings(start, settings.defaults, settings.product_type)) {
    std::cerr << "Cannot write " << kSettingsFileName << '\n';
    return kExitFailure;
  }
  print_defaults(std::cout, settings.defaults, settings.product_type);
  return kExitSuccess;
}

int run_defaults_product_type(const DefaultsCommandOptions& o) {
  std::filesystem::path start = std::filesystem::current_path();
  StartupSettings settings = ReadStartupSettings(start);
  // The new type has already passed CLI::Range(1, 3). ChangeProductType gets the defaults with the
  // old and new type, and the result is written at once.
  ChangeProductType(settings.defaults, settings.product_type, o.product_type);
  if (!WriteExitSettings(start, settings.defaults, settings.product_type)) {
    std::cerr << "Cannot write " << kSettingsFileName << '\n';
    return kExitFailure;
  }
  print_defaults(std::cout, settings.defaults, settings.product_type);
  return kExitSuccess;
}

}  // namespace

void register_database_commands(CLI::App& app, int& exit_code) {
  // CLI11 binds options to these members by reference, so the options live in shared_ptrs held by
  // the callbacks. exit_code is captured by reference and must outlive the parse.
  auto sort_options = std::make_shared<SortCommandOptions>();
  CLI::App* sort = app.add_subcommand(
      "sort", "Sort a database file by one key per level and write it as Save As does");
  sort->add_option("IN", sort_options->input, "Database file to open")->required();
  sort->add_option("OUT", sort_options->output, "Sorted database file to write")->required();
  sort->add_option("--satellites", sort_options->satellites, "Satellite order")
      ->check(CLI::IsMember(keys_of(kSatelliteSorts)));
  sort->add_option("--carriers", sort_options->carriers, "Carrier order within each satellite")
      ->check(CLI::IsMember(keys_of(kCarrierSorts)));
  sort->add_option("--services", sort_options->services, "Channel order of the services")
      ->check(CLI::IsMember(keys_of(kServiceSorts)));
  add_common_options(*sort, sort_options->common);
  sort->callback([sort_options, &exit_code] { exit_code = run_sort(*sort_options); });

  auto defaults_options = std::make_shared<DefaultsCommandOptions>();
  CLI::App* defaults = app.add_subcommand(
      "defaults",
      "Default values of new records and the product type in settings.ini (current folder)");
  // defaults on its own is a usage error; exactly one of show, set or product-type must follow.
  defaults->require_subcommand(1);
  CLI::App* show =
      defaults->add_subcommand("show", "Print the default values and the product type");
  show->callback([&exit_code] { exit_code = run_defaults_show(); });
  CLI::App* set = defaults->add_subcommand(
      "set",
      "Change default values (FIELD=VALUE, field names as `defaults show` prints them), checked "
      "as the Default Values dialog checks them; its PID questions are asked at a terminal and "
      "answered No elsewhere (No stores 0)");
  set->add_option("ASSIGNMENTS", defaults_options->assignments, "FIELD=VALUE ...")->required();
  set->callback(
      [defaults_options, &exit_code] { exit_code = run_defaults_set(*defaults_options); });
  CLI::App* type = defaults->add_subcommand(
      "product-type",
      "Change the product type as the settings dialog does (the defaults are reloaded)");
  type->add_option("N", defaults_options->product_type, "Product type 1, 2 or 3")
      ->required()
      ->check(CLI::Range(1, 3));
  type->callback(
      [defaults_options, &exit_code] { exit_code = run_defaults_product_type(*defaults_options); });
}

}  // namespace ostra::cli
