// Lyngsat DAT lists: text lines; ":SAT" starts a satellite, ":TRP" a transponder,
// ":CHN" is a channel of the last transponder. Every other line is ignored.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/text_format.h"
#include "exchange/import_builder.h"
#include "exchange/list_parsing.h"

namespace ostra::exchange {

namespace {

// Lines are read in pieces of at most 255 characters, as they always have been.
constexpr std::size_t kLinePiece = 255;

std::vector<std::string_view> split_spaces(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    std::size_t space = line.find(' ', start);
    fields.push_back(line.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  return fields;
}

// The quoted name from column 6, and what follows the closing quote and one space.
struct QuotedLine {
  std::string name;
  std::string_view rest;
};

QuotedLine quoted(std::string_view line) {
  QuotedLine q;
  if (line.size() <= 6) return q;
  std::string_view tail = line.substr(6);
  std::size_t quote = tail.find('"');
  q.name = std::string(tail.substr(0, quote));
  if (quote != std::string_view::npos && quote + 2 <= tail.size()) q.rest = tail.substr(quote + 2);
  return q;
}

// The number up to the next space, and the first character after that space.
std::pair<std::string_view, char> number_and_letter(std::string_view rest) {
  std::size_t space = rest.find(' ');
  std::string_view number = rest.substr(0, space);
  char letter = space != std::string_view::npos && space + 1 < rest.size() ? rest[space + 1] : '\0';
  return {number, letter};
}

// A frequency or symbol-rate field: without its last character, or its last two when
// the value is still above the limit.
std::uint32_t scaled_field(std::string_view field, std::uint32_t limit) {
  if (field.empty()) return 0;
  std::uint32_t value = decimal_field(field.substr(0, field.size() - 1));
  if (value > limit && field.size() >= 2) value = decimal_field(field.substr(0, field.size() - 2));
  return value;
}

std::uint8_t fec_code(std::string_view text) {
  static constexpr std::string_view kFec[] = {"AUTO", "1/2", "2/3", "3/4", "5/6", "7/8"};
  for (std::uint8_t i = 0; i < 6; ++i)
    if (text == kFec[i]) return i;
  return 0;
}

class LyngsatParser {
 public:
  explicit LyngsatParser(bool select_all) : builder_(select_all) {}

  void line(std::string_view text, std::uint32_t line_number) {
    if (text.starts_with(":SAT")) satellite(text);
    else if (text.starts_with(":TRP")) transponder(text);
    else if (text.starts_with(":CHN")) channel(text, line_number);
  }

  ImportFiles finish() {
    builder_.FinishCurrentCarrier();
    return builder_.take();
  }

 private:
  void satellite(std::string_view text) {
    builder_.FinishCurrentCarrier();
    QuotedLine q = quoted(text);
    auto [number, hemisphere] = number_and_letter(q.rest);
    double position = std::strtod(std::string(number).c_str(), nullptr) * 10.0;
    if (!std::isfinite(position)) position = 0;
    builder_.AddImportSatellite(q.name, position, hemisphere == 'W' ? 1 : 0);
  }

  void transponder(std::string_view text) {
    if (builder_.satellite_count() == 0) return;  // no satellite to put it on
    builder_.FinishCurrentCarrier();
    std::vector<std::string_view> f = split_spaces(text);
    auto field = [&](std::size_t i) { return i < f.size() ? f[i] : std::string_view(); };
    ImportCarrierEntry e;
    e.number = 0;
    e.frequency = scaled_field(field(2), 15000);
    e.symbol_rate = scaled_field(field(3), 45000);
    char polarization = field(5).empty() ? '\0' : field(5)[0];
    e.polarization = polarization == 'H' ? 0 : polarization == 'V' ? 1 : polarization == 'L' ? 2 : 3;
    // The FEC is the last field: some lists carry one more field before it.
    e.fec = f.size() >= 7 ? fec_code(f.back()) : 0;
    e.free_to_air = 0;
    e.name = format_text("Carrier%u_S%u", builder_.current_carrier_count() + 1, builder_.satellite_count());
    builder_.AddImportCarrier(std::move(e), false);
    last_ = {};
  }

  void channel(std::string_view text, std::uint32_t line_number) {
    // A channel before its satellite's first transponder has no carrier to belong to.
    if (builder_.carrier_count() == 0 || builder_.current_carrier_count() == 0) return;
    QuotedLine q = quoted(text);
    auto [number, type] = number_and_letter(q.rest);
    std::uint32_t id = decimal_field(number);
    LastChannel current{std::min<std::uint32_t>(id, kServiceIdAbsent), type, q.name, true};
    if (current == last_) return;
    last_ = current;
    ImportServiceEntry e;
    e.name = q.name;
    e.service_id = static_cast<std::uint16_t>(current.id);
    e.service_type = type == 'T' ? 1 : 2;
    e.scrambled = 0;
    builder_.AddImportServiceRenumbering(std::move(e), line_number);
  }

  struct LastChannel {
    std::uint32_t id = 0;
    char type = 0;
    std::string name;
    bool valid = false;
    bool operator==(const LastChannel&) const = default;
  };

  ImportBuilder builder_;
  LastChannel last_;
};

}  // namespace

ParsedList parse_lyngsat(ByteSpan data, bool select_all, Progress& progress) {
  ParsedList result;
  std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  std::uint64_t colons = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), ':'));
  if (colons > 0) progress.begin(kParsingCaption, colons);
  ProgressSteps steps(progress, colons);
  LyngsatParser parser(select_all);
  try {
    std::uint32_t line_number = 0;
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find('\n', start);
      std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
      std::string_view line = text.substr(start, (end == std::string_view::npos ? text.size() : end) - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      do {
        std::string_view piece = line.substr(0, std::min(line.size(), kLinePiece));
        line.remove_prefix(piece.size());
        steps.step();
        parser.line(piece, line_number++);
      } while (!line.empty());
      start = next;
    }
    result.files = parser.finish();
  } catch (const ImportLimitError& e) {
    result.error = e.message;
  }
  if (colons > 0) progress.finish();
  return result;
}

}  // namespace ostra::exchange
