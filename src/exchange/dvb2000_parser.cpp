// DVB2000 lists: 64-byte binary records, big-endian. A record whose frequency,
// symbol rate and PID words are all zero names a satellite; every other record is a
// channel of the satellite before it.
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/text_format.h"
#include "exchange/import_builder.h"
#include "exchange/list_parsing.h"
#include "exchange/record_regrouping.h"

namespace ostra::exchange {

namespace {

// count is the data size divided by 64, so bytes after the last whole record are ignored.
constexpr std::size_t kRecordSize = 64;

// Checks the words at 8 and 10 and the PID words at 16, 18 and 20; a record is a satellite only
// when all five are zero.
bool is_satellite_record(ByteSpan r) {
  for (std::size_t at : {8, 10, 16, 18, 20})
    if (load_u16_be(r, at) != 0) return false;
  return true;
}

std::string text_at_32(ByteSpan r, std::size_t length) { return text_of_field(r.subspan(32, length)); }

// Takes the text after the first dash, drops its last three characters and parses the rest. For
// example, "Name-13.0xyz" gives 13.0. No dash, three or fewer characters after it, or unparsable
// text all give 0.
double satellite_position(const std::string& text) {
  std::size_t dash = text.find('-');
  if (dash == std::string::npos) return 0;
  std::string after = text.substr(dash + 1);
  if (after.size() <= 3) return 0;
  double value = std::strtod(after.substr(0, after.size() - 3).c_str(), nullptr);
  return std::isfinite(value) ? value : 0;
}

// Maps the byte values 2, 3, 4, 6 and 7 to 1 through 5; every other value gives 0.
std::uint8_t fec_code(std::uint8_t value) {
  switch (value) {
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 6: return 4;
    case 7: return 5;
    default: return 0;
  }
}

// 0 and the null PID 0x1FFF mean "no PID"; values past 13 bits are not PIDs either.
std::uint16_t pid(ByteSpan r, std::size_t at) {
  std::uint16_t value = load_u16_be(r, at);
  return value == 0 || value >= 0x1FFF ? kImportPidAbsent : value;
}

class Dvb2000Parser {
 public:
  explicit Dvb2000Parser(bool select_all) : builder_(select_all) {}

  void record(ByteSpan r, std::uint32_t list_position) {
    if (is_satellite_record(r)) satellite(r);
    else channel(r, list_position);
  }

  ImportFiles finish() {
    builder_.FinishCurrentCarrier();
    return builder_.take();
  }

  // Whether a satellite record starts a new satellite after the satellite records seen.
  static bool starts_satellite(ByteSpan r, const std::optional<double>& previous) {
    return !previous || satellite_position(text_at_32(r, 32)) != *previous;
  }

 private:
  void satellite(ByteSpan r) {
    // The open carrier is closed before the repeat check, so even a satellite record that starts
    // nothing ends the current transponder, which the regrouping in parse_dvb2000 relies on.
    builder_.FinishCurrentCarrier();
    std::string text = text_at_32(r, 32);
    double position = satellite_position(text);
    bool first = !previous_position_;
    if (!starts_satellite(r, previous_position_)) return;
    previous_position_ = position;
    // The name is the text up to the first dash, or "Satellite" plus the current satellite count
    // when the text is empty. Only names after the first satellite are made unique.
    std::string name = text.empty() ? format_text("Satellite%u", builder_.satellite_count())
                                    : text.substr(0, text.find('-'));
    if (!first) builder_.MakeSatelliteNameUnique(name);
    std::size_t last_dash = text.rfind('-');
    // west is 0 only when the character just before the last dash is 'W'; in every other case it
    // is 1.
    std::uint8_t west = last_dash != std::string::npos && last_dash > 0 && text[last_dash - 1] == 'W' ? 0 : 1;
    builder_.AddImportSatellite(name, position, west);
    // A new satellite never continues the previous satellite's transponder.
    has_last_carrier_ = false;
  }

  void channel(ByteSpan r, std::uint32_t list_position) {
    if (builder_.satellite_count() == 0) return;  // no satellite to put it on
    // key is the u32 at 8, covering both the frequency and symbol rate words. A new carrier starts
    // when key or the polarization byte changes, or after a satellite record.
    std::uint32_t key = load_u32_be(r, 8);
    std::uint8_t polarization = r[14];
    if (!has_last_carrier_ || key != last_key_ || polarization != last_polarization_) {
      builder_.FinishCurrentCarrier();
      ImportCarrierEntry e;
      e.name = format_text("Carrier%u_S%u", builder_.current_carrier_count() + 1, builder_.satellite_count());
      e.frequency = load_u16_be(r, 8);
      e.symbol_rate = load_u16_be(r, 10);
      e.polarization = polarization;
      e.fec = fec_code(r[12]);
      e.free_to_air = 0;
      // While the builder rejects the current carrier, every following channel of it is dropped
      // until the key or the polarization changes.
      last_rejected_ = !builder_.AddImportCarrier(std::move(e));
      has_last_carrier_ = true;
      last_key_ = key;
      last_polarization_ = polarization;
    }
    if (last_rejected_) return;
    ImportServiceEntry e;
    e.name = text_at_32(r, 18);
    e.video_pid = pid(r, 16);
    e.audio_pid = pid(r, 18);
    e.pcr_pid = pid(r, 20);
    e.service_id = load_u16_be(r, 4);
    e.scrambled = 0;
    e.service_type = r[27];
    builder_.AddImportService(std::move(e), list_position);
  }

  ImportBuilder builder_;
  std::optional<double> previous_position_;
  bool has_last_carrier_ = false;
  bool last_rejected_ = false;
  std::uint32_t last_key_ = 0;
  std::uint8_t last_polarization_ = 0;
};

}  // namespace

// Works in two passes. The first builds order, which groups each satellite run's channels by
// transponder. The second feeds the records in that order to Dvb2000Parser.
ParsedList parse_dvb2000(ByteSpan data, bool select_all, Progress& progress) {
  ParsedList result;
  std::size_t count = data.size() / kRecordSize;
  auto record = [&](std::uint32_t i) { return data.subspan(std::size_t{i} * kRecordSize, kRecordSize); };

  // Regroup the channels of each satellite's run by transponder. Satellite records
  // inside a run (same position) only close the current carrier; they move to the
  // run's start when its channels are regrouped.
  std::vector<std::uint32_t> order;
  order.reserve(count);
  std::optional<double> previous;
  std::vector<std::uint32_t> run_satellites, run_channels;
  auto key_of = [&](std::uint32_t i) {
    ByteSpan r = record(i);
    return std::string(reinterpret_cast<const char*>(r.data()) + 8, 4) + static_cast<char>(r[14]);
  };
  auto flush = [&](std::size_t begin, std::size_t end) {
    std::vector<std::uint32_t> grouped = group_run_by_key(run_channels, key_of);
    // The file order is kept when grouping changes nothing, or when the run has no satellite
    // record, as with channels before the first satellite, which channel() then drops.
    if (grouped == run_channels || run_satellites.empty()) {
      for (std::size_t i = begin; i < end; ++i) order.push_back(static_cast<std::uint32_t>(i));
    } else {
      // Otherwise the run's satellite records come first, then its grouped channels. For a run S0
      // C1 S2 C3, the new order begins S0 S2.
      order.insert(order.end(), run_satellites.begin(), run_satellites.end());
      order.insert(order.end(), grouped.begin(), grouped.end());
    }
    run_satellites.clear();
    run_channels.clear();
  };
  std::size_t run_begin = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    ByteSpan r = record(i);
    if (is_satellite_record(r)) {
      if (Dvb2000Parser::starts_satellite(r, previous)) {
        flush(run_begin, i);
        run_begin = i;
        previous = satellite_position(text_at_32(r, 32));
      }
      run_satellites.push_back(i);
    } else {
      run_channels.push_back(i);
    }
  }
  // This last flush covers the final run; the flush at the first satellite record covers any
  // channels before it.
  flush(run_begin, count);

  if (count > 0) progress.begin(kParsingCaption, count);
  ProgressSteps steps(progress, count);
  Dvb2000Parser parser(select_all);
  try {
    for (std::uint32_t i : order) {
      steps.step();
      // The list position passed is the record's file index i, not its place in order, so
      // regrouping never changes the services' list positions.
      parser.record(record(i), i);
    }
    result.files = parser.finish();
  } catch (const ImportLimitError& e) {
    result.error = e.message;
  }
  if (count > 0) progress.finish();
  return result;
}

}  // namespace ostra::exchange
