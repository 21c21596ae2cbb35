// SatcoDX lists: fixed text records of 128 characters (optionally followed by a
// separator byte, or longer in newer protocol versions), each beginning "SATCODX".
#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/text_format.h"
#include "exchange/import_builder.h"
#include "exchange/list_parsing.h"
#include "exchange/record_regrouping.h"

namespace ostra::exchange {

namespace {

constexpr std::size_t kRecordSize = 128;
constexpr std::string_view kSignature = "SATCODX";

bool has_signature(ByteSpan at) {
  if (at.size() < kSignature.size()) return false;
  for (std::size_t i = 0; i < kSignature.size(); ++i) {
    char c = static_cast<char>(at[i]);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kSignature[i]) return false;
  }
  return true;
}

// 128 when the second record follows directly, 129 when a separator byte follows each
// record; other protocol versions have longer (or shorter) records, whose length is the
// distance between the first two signatures.
std::size_t record_length(ByteSpan data) {
  for (std::size_t at = 1; at + kSignature.size() <= data.size(); ++at)
    if (data[at] == 'S' || data[at] == 's')
      if (has_signature(data.subspan(at))) return at;
  // A single record: whatever follows it cannot be another record.
  return kRecordSize;
}

// One record's fields as text; a record shorter than 128 bytes reads as underscores
// (absent values) past its end.
struct Record {
  std::array<char, kRecordSize> text;
  std::string_view field(std::size_t at, std::size_t n) const { return {text.data() + at, n}; }
  char at(std::size_t i) const { return text[i]; }
};

bool all_underscores(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == '_'; });
}

std::uint8_t polarization_code(char digit) {
  switch (digit) {
    case '0': return 1;
    case '1': return 0;
    case '2': return 2;
    case '3': return 3;
    default: return 0;
  }
}

// The receiver knows the codes 0 (AUTO) to 5 (7/8); a digit that maps beyond them is
// taken as AUTO.
std::uint8_t fec_code(char digit) {
  switch (digit) {
    case '1': return 1;
    case '2': return 2;
    case '3': return 3;
    case '5': return 4;
    case '7': return 5;
    case '0': return 0;
    case '4': return 4;
    default: return 0;
  }
}

std::uint16_t pid_field(std::string_view text) {
  if (all_underscores(text)) return kImportPidAbsent;
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(decimal_field(text), 0xFFFF));
}

// Text up to the first underscore of the 8-character name field.
std::string name_head(const Record& r) {
  std::string_view field = r.field(43, 8);
  return std::string(field.substr(0, std::min(field.find('_'), field.size())));
}

class SatcoDxParser {
 public:
  SatcoDxParser(bool select_all, bool extended) : builder_(select_all), extended_(extended) {}

  void parse(const std::vector<Record>& records, const std::vector<std::uint32_t>& order,
             const std::vector<std::uint32_t>& list_positions, ProgressSteps& steps) {
    for (std::size_t i = 0; i < order.size(); ++i) {
      steps.step();
      const Record& r = records[order[i]];
      record(r, i == 0 ? nullptr : &records[order[i - 1]], list_positions[order[i]]);
    }
    builder_.FinishCurrentCarrier();
  }

  bool starts_satellite(const Record& r, const Record* previous) const {
    if (!previous) return true;
    std::uint32_t position = decimal_field(r.field(51, 4));
    if (position != 0) return position != decimal_field(previous->field(51, 4));
    return satellite_field(r) != satellite_field(*previous);
  }

  std::string_view satellite_field(const Record& r) const {
    return extended_ ? r.field(10, 18) : r.field(115, 12);
  }

  ImportFiles take() { return builder_.take(); }

 private:
  std::string satellite_name(const Record& r) const {
    std::string_view field = satellite_field(r);
    if (all_underscores(field)) return format_text("Satellite%u", builder_.satellite_count());
    if (extended_) return std::string(field);
    std::size_t first = field.find_first_not_of('_');
    return std::string(field.substr(first));
  }

  void record(const Record& r, const Record* previous, std::uint32_t list_position) {
    if (starts_satellite(r, previous)) {
      std::string name = satellite_name(r);
      if (previous) builder_.MakeSatelliteNameUnique(name);
      builder_.FinishCurrentCarrier();
      builder_.AddImportSatellite(name, decimal_field(r.field(51, 4)), 0);
      // A new satellite never continues the previous satellite's transponder.
      has_last_carrier_ = false;
      last_rejected_ = false;
    }
    std::string_view symbol_rate = r.field(69, 5);
    if (symbol_rate == "_____" || symbol_rate == "00000") return;

    if (r.at(28) == '_') {
      try_carrier(r, false);
      return;
    }
    bool same_carrier = has_last_carrier_ && r.field(33, 6) == last_frequency_ &&
                        symbol_rate == last_symbol_rate_ && r.at(42) == last_polarization_;
    if (same_carrier) {
      if (last_rejected_) return;
    } else if (!try_carrier(r, true)) {
      return;
    }
    builder_.AddImportService(service_entry(r), list_position);
  }

  bool try_carrier(const Record& r, bool numbered) {
    builder_.FinishCurrentCarrier();
    ImportCarrierEntry e;
    e.name = numbered ? format_text("Carrier%u_S%u", builder_.current_carrier_count() + 1,
                                    builder_.satellite_count())
                      : name_head(r) + (extended_ ? std::string(r.field(115, 12)) : std::string());
    e.symbol_rate = decimal_field(r.field(69, 5));
    e.polarization = polarization_code(r.at(42));
    e.frequency = decimal_field(r.field(33, 6));
    e.fec = fec_code(r.at(74));
    e.free_to_air = r.field(111, 4) == "____" ? 1 : 0;
    bool added = builder_.AddImportCarrier(std::move(e));
    last_frequency_ = r.field(33, 6);
    last_symbol_rate_ = r.field(69, 5);
    last_polarization_ = r.at(42);
    has_last_carrier_ = true;
    last_rejected_ = !added;
    return added;
  }

  ImportServiceEntry service_entry(const Record& r) const {
    ImportServiceEntry e;
    std::string name = name_head(r) + (extended_ ? std::string(r.field(115, 12)) : std::string());
    std::size_t underscore = name.find('_');
    if (underscore != std::string::npos && all_underscores(std::string_view(name).substr(underscore)))
      name.resize(underscore);
    e.name = std::move(name);
    e.video_pid = pid_field(r.field(75, 4));
    e.audio_pid = pid_field(r.field(79, 4));
    e.pcr_pid = pid_field(r.field(83, 4));
    std::string_view id = r.field(87, 5);
    std::uint32_t value = decimal_field(id);
    // Five digits reach past the 16-bit program numbers; such an ID counts as absent.
    e.service_id = all_underscores(id) || value >= kServiceIdAbsent ? kServiceIdAbsent
                                                                    : static_cast<std::uint16_t>(value);
    e.scrambled = r.field(111, 4) == "____" ? 0 : 1;
    // Only TV and radio services exist in the receiver; other letters are taken as TV.
    e.service_type = r.at(28) == 'R' ? 2 : 1;
    return e;
  }

  ImportBuilder builder_;
  bool extended_;
  bool has_last_carrier_ = false;
  bool last_rejected_ = false;
  std::string_view last_frequency_, last_symbol_rate_;
  char last_polarization_ = 0;
};

}  // namespace

ParsedList parse_satcodx(ByteSpan data, bool select_all, Progress& progress) {
  ParsedList result;
  std::size_t length = record_length(data);
  std::size_t count = data.size() / length;

  std::vector<Record> records;
  std::vector<std::uint32_t> list_positions;
  records.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    ByteSpan raw = data.subspan(i * length, std::min(length, kRecordSize));
    if (!has_signature(raw)) continue;  // padding or a trailer, not a record
    Record r;
    r.text.fill('_');
    std::memcpy(r.text.data(), raw.data(), raw.size());
    records.push_back(r);
    list_positions.push_back(static_cast<std::uint32_t>(i));
  }
  std::string_view version = data.size() >= 10 ? std::string_view(reinterpret_cast<const char*>(data.data()) + 8, 2)
                                                : std::string_view();
  bool extended = version == "02" || version == "03" || version == "05";
  SatcoDxParser parser(select_all, extended);

  // Regroup each satellite's run by transponder (frequency, symbol rate, polarisation).
  std::vector<std::uint32_t> order;
  order.reserve(records.size());
  auto key_of = [&](std::uint32_t i) {
    const Record& r = records[i];
    return std::string(r.field(33, 6)) + std::string(r.field(69, 5)) + r.at(42);
  };
  std::vector<std::size_t> run_starts;
  for (std::size_t i = 0; i < records.size(); ++i)
    if (parser.starts_satellite(records[i], i == 0 ? nullptr : &records[i - 1])) run_starts.push_back(i);
  run_starts.push_back(records.size());
  for (std::size_t k = 0; k + 1 < run_starts.size(); ++k) {
    std::size_t begin = run_starts[k], end = run_starts[k + 1];
    std::vector<std::uint32_t> run;
    for (std::size_t i = begin; i < end; ++i) run.push_back(static_cast<std::uint32_t>(i));
    std::vector<std::uint32_t> grouped = group_run_by_key(run, key_of);
    // Keep the run as it was if the new order would change where satellites start.
    bool same_satellites = true;
    for (std::size_t i = 1; i < grouped.size() && same_satellites; ++i)
      same_satellites = !parser.starts_satellite(records[grouped[i]], &records[grouped[i - 1]]);
    if (same_satellites && end < records.size())
      same_satellites = parser.starts_satellite(records[end], &records[grouped.back()]);
    const std::vector<std::uint32_t>& chosen = same_satellites ? grouped : run;
    order.insert(order.end(), chosen.begin(), chosen.end());
  }

  if (count > 0) progress.begin(kParsingCaption, count);
  ProgressSteps steps(progress, count);
  try {
    parser.parse(records, order, list_positions, steps);
  } catch (const ImportLimitError& e) {
    if (count > 0) progress.finish();
    result.error = e.message;
    return result;
  }
  if (count > 0) progress.finish();
  result.files = parser.take();
  return result;
}

}  // namespace ostra::exchange
