/*
 * Renders a loaded Database two ways: as JSON with one object per record under lnbs, satellites,
 * carriers, services and osl, and as one text line per record followed by the channel order. Names
 * are held as Latin-1 bytes. JSON gets them converted to UTF-8, while the text lines pass them
 * through readable_text so control bytes and quotes stay visible. JSON keeps stored numbers and
 * indexes as they are, while the text lines count records and references from 1.
 */
#include "cli/database_report.h"

#include "base/latin1.h"
#include "base/text_format.h"

namespace ostra::cli {

namespace {

using nlohmann::json;

// Names are Latin-1 bytes: JSON gets them as Unicode text.
std::string json_name(const RecordName& name) { return latin1_to_utf8(name.text()); }

// Shared by LNBs, satellites and carriers; the two filler values become one two-element array.
json switches_json(const SwitchSettings& s) {
  return {{"reserved_code", s.reserved_code}, {"diseqc10", s.diseqc10},
          {"diseqc11", s.diseqc11},           {"tone_burst", s.tone_burst},
          {"repeat", s.repeat},               {"tone_22k", s.tone_22k},
          {"filler", {s.filler1, s.filler2}}};
}

// Gives both the stored type code and its text for the product type.
json lnb_json(const LnbRecord& r, int product_type) {
  return {{"low_frequency", r.low_frequency},
          {"high_frequency", r.high_frequency},
          {"lnb_type", r.lnb_type},
          {"lnb_type_text", std::string(lnb_type_text(product_type, r.lnb_type))},
          {"power", r.power},
          {"present", r.present},
          {"switches", switches_json(r.switches)}};
}

// A true east_west is written as "West" and false as "East"; the angle appears both raw and as
// angle_text renders it.
json satellite_json(const SatelliteRecord& r) {
  return {{"name", json_name(r.name)},
          {"lnb_index", r.lnb_index},
          {"east_west", r.east_west ? "West" : "East"},
          {"angle", r.angle},
          {"angle_text", angle_text(r.angle)},
          {"position", r.position},
          {"factory_default", r.factory_default},
          {"carrier_count", r.carrier_count},
          {"switches", switches_json(r.switches)}};
}

json carrier_json(const CarrierRecord& r) {
  return {{"name", json_name(r.name)},
          {"satellite_index", r.satellite_index},
          {"frequency", r.frequency},
          {"symbol_rate", r.symbol_rate},
          {"polarization", std::string(polarization_text(r.polarization))},
          {"fec", std::string(fec_text(r.fec))},
          {"skew_code", r.skew_code},
          {"factory_default", r.factory_default},
          {"service_count", r.service_count},
          {"switches", switches_json(r.switches)}};
}

json service_json(const ServiceRecord& r) {
  return {{"name", json_name(r.name)},
          {"service_type", r.service_type},
          {"program_number", r.program_number},
          {"video_pid", r.video_pid},
          {"audio_pid", r.audio_pid},
          {"pcr_pid", r.pcr_pid},
          {"scrambled", r.scrambled},
          {"favourite_groups", r.favourite_groups},
          {"preference", r.preference},
          {"factory_default", r.factory_default},
          {"flags",
           {{"a", r.flag_a}, {"b", r.flag_b}, {"c", r.flag_c}, {"e", r.flag_e}, {"f", r.flag_f}}},
          {"name_unchanged", r.name_unchanged},
          {"pids_unchanged", r.pids_unchanged}};
}

// kPidNone prints as "none"; any other PID prints as its decimal number.
std::string pid_text(std::uint32_t pid) { return pid == kPidNone ? "none" : std::to_string(pid); }

}  // namespace

// Escapes byte by byte. 0x00-0x1F, 0x7F and 0x80-0x9F become \xNN in upper-case hex, a backslash
// or double quote gets a backslash, and every other byte is converted to UTF-8 on its own. The
// bytes 'A', 0x0A, '"' give A\x0A\", so a name stays on one line inside its quotes.
std::string readable_text(std::string_view latin1) {
  std::string out;
  for (char ch : latin1) {
    auto b = static_cast<std::uint8_t>(ch);
    if (b < 0x20 || b == 0x7F || (b >= 0x80 && b < 0xA0))
      out += format_text("\\x%02X", b);
    else if (ch == '\\' || ch == '"')
      out += std::string{'\\', ch};
    else
      out += latin1_to_utf8(std::string_view(&ch, 1));
  }
  return out;
}

json database_to_json(const Database& db, int product_type) {
  json out;
  // Each array is created before its loop, so a kind with no records appears as [] rather than
  // null.
  out["lnbs"] = json::array();
  for (const auto& r : db.lnbs) out["lnbs"].push_back(lnb_json(r, product_type));
  out["satellites"] = json::array();
  for (const auto& r : db.satellites) out["satellites"].push_back(satellite_json(r));
  out["carriers"] = json::array();
  for (const auto& r : db.carriers) out["carriers"].push_back(carrier_json(r));
  out["services"] = json::array();
  for (const auto& r : db.services) out["services"].push_back(service_json(r));
  // The channel order is stored as held, zero-based, unlike print_database.
  out["osl"] = db.osl;
  return out;
}

void print_database(std::ostream& out, const Database& db, int product_type) {
  for (std::size_t i = 0; i < db.lnbs.size(); ++i) {
    const LnbRecord& r = db.lnbs[i];
    const SwitchSettings& s = r.switches;
    // The DiSEqC 1.0 text depends on the product type; the other switch values print as raw
    // numbers.
    out << format_text("LNB %zu: %s, low %u MHz, high %u MHz, power %s, DiSEqC 1.0 %s, "
                       "DiSEqC 1.1 %u, tone burst %u, repeat %u, 22 kHz %u, reserved %u\n",
                       i + 1, std::string(lnb_type_text(product_type, r.lnb_type)).c_str(),
                       r.low_frequency, r.high_frequency, r.power ? "ON" : "OFF",
                       std::string(diseqc10_text(product_type, s.diseqc10)).c_str(), s.diseqc11,
                       s.tone_burst, s.repeat, s.tone_22k, s.reserved_code);
  }
  for (std::size_t i = 0; i < db.satellites.size(); ++i) {
    const SatelliteRecord& r = db.satellites[i];
    out << format_text(
        "Satellite %zu: \"%s\", LNB %u, %s %s, position %u, factory default %u, "
        "%u carriers\n",
        i + 1, readable_text(r.name.text()).c_str(), r.lnb_index + 1u, angle_text(r.angle).c_str(),
        r.east_west ? "West" : "East", r.position, r.factory_default, r.carrier_count);
  }
  for (std::size_t i = 0; i < db.carriers.size(); ++i) {
    const CarrierRecord& r = db.carriers[i];
    out << format_text(
        "Carrier %zu: \"%s\", satellite %u, %u MHz %s, %u kSps, FEC %s, skew %u, "
        "factory default %u, %u services\n",
        i + 1, readable_text(r.name.text()).c_str(), r.satellite_index + 1u, r.frequency,
        std::string(polarization_text(r.polarization)).c_str(), r.symbol_rate,
        std::string(fec_text(r.fec)).c_str(), r.skew_code, r.factory_default, r.service_count);
  }
  for (std::size_t i = 0; i < db.services.size(); ++i) {
    const ServiceRecord& r = db.services[i];
    out << format_text(
        "Service %zu: \"%s\", %s, program %u, video %s, audio %s, PCR %s, %s, "
        "groups 0x%X, preference %u, factory default %u, flags %u/%u/%u/%u/%u, "
        "name unchanged %u, PIDs unchanged %u\n",
        i + 1, readable_text(r.name.text()).c_str(), r.service_type == 2 ? "Radio" : "TV",
        r.program_number, pid_text(r.video_pid).c_str(), pid_text(r.audio_pid).c_str(),
        pid_text(r.pcr_pid).c_str(), r.scrambled ? "scrambled" : "free to air", r.favourite_groups,
        r.preference, r.factory_default, r.flag_a, r.flag_b, r.flag_c, r.flag_e, r.flag_f,
        r.name_unchanged, r.pids_unchanged);
  }
  out << "Channel order:";
  // Each stored entry prints one higher, so an osl of {2, 0} prints "Channel order: 3 1".
  for (std::uint16_t s : db.osl) out << ' ' << s + 1;
  out << '\n';
}

}  // namespace ostra::cli
