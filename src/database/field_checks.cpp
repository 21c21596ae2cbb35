/*
 * Checks the texts of the LNB, satellite, carrier, service and Default Values dialogs and turns
 * them into stored values. Numbers are read with strtol or strtod, so trailing junk is ignored.
 * Every failure goes through fail, which shows one message box and returns a not-ok CheckResult
 * naming the focus field; only the first problem found is reported. The PID entry filter keeps
 * per-field state in PidEntryState across keystrokes and focus changes. CheckDefaultValues chains
 * the LNB, satellite, carrier and PID checks, then builds the new defaults in a copy and assigns
 * them only at its end.
 */
#include "database/field_checks.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/text_format.h"

namespace ostra {

namespace {

// The returned result leaves select_field false; only the angle-format warning in
// CheckSatelliteFields asks for the text to be selected.
CheckResult fail(Messenger& messages, const char* text, DialogField focus,
                 MessageIcon icon = MessageIcon::Error) {
  messages.show(text, icon, MessageButtons::Ok);
  return CheckResult{false, focus, false};
}

// Only the exact text "0" counts as zero here; "00" is judged by its value instead.
bool empty_or_zero(std::string_view text) { return text.empty() || text == "0"; }

// The cast to unsigned char keeps negative char values out of isxdigit, where they are undefined.
bool is_hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
// Compares ASCII codes directly, so the result does not depend on the locale.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// PIDs above the "none" value would not survive the receiver's 14-bit fields.
bool pid_in_range(long value) { return value >= 0 && value <= static_cast<long>(kPidNone); }

// Three independent tests: the decimal reading is 0, the text is a single character (so "5" is
// rejected), or the value in the current view is outside 0 .. kPidNone.
bool video_pid_invalid(std::string_view text, NumberView view) {
  return decimal_value(text) == 0 || text.size() == 1 || !pid_in_range(pid_value(text, view));
}

bool audio_pid_invalid(std::string_view text, NumberView view) {
  return empty_or_zero(text) || !pid_in_range(pid_value(text, view));
}

// Unlike the video and audio PIDs, an empty, "0" or out-of-range PCR text silently becomes
// kPidNone without asking.
std::uint32_t pcr_pid_of(std::string_view text, NumberView view) {
  if (empty_or_zero(text)) return kPidNone;
  long value = pid_value(text, view);
  return pid_in_range(value) ? static_cast<std::uint32_t>(value) : kPidNone;
}

// %X gives upper-case digits with no prefix, the form pid_value reads back after adding "0x".
std::string pid_text(std::uint32_t pid, NumberView view) {
  return view == NumberView::Hexadecimal ? format_text("%X", pid) : format_text("%u", pid);
}

}  // namespace

long decimal_value(std::string_view text) {
  std::string s(text);
  // Base 10, with no end pointer checked: "12ab" reads 12, and a value past the range of long is
  // clamped by strtol.
  long v = std::strtol(s.c_str(), nullptr, 10);
  return v;
}

long pid_value(std::string_view text, NumberView view) {
  if (view == NumberView::Decimal) return decimal_value(text);
  // With the prefix, strtol in base 16 reads "1FF" as 511. A text that already starts with "0x"
  // reads as 0, because parsing stops at the second x.
  std::string s = "0x" + std::string(text);
  return std::strtol(s.c_str(), nullptr, 16);
}

// ---- LNB ------------------------------------------------------------------------------

CheckResult CheckLnbFields(const LnbFields& f, int product_type, Messenger& messages,
                           LnbCheckSource source) {
  // Product type 2 allows up to 16383; other types allow up to 12750. So "13000" fails as a low
  // frequency on type 1 but passes on type 2. The order of checks is low range, high range, then
  // low not above high.
  const long ceiling = product_type == 2 ? 16383 : 12750;
  long low = decimal_value(f.low_frequency), high = decimal_value(f.high_frequency);
  if (low < 3500 || low > ceiling)
    return fail(messages, "Invalid Frequency", DialogField::LowFrequency);
  if (high < 3500 || high > ceiling)
    return fail(messages, "Invalid Frequency", DialogField::HighFrequency);
  if (low > high)
    return fail(messages,
                source == LnbCheckSource::LnbDialog
                    ? "Invalid Frequency.\nLow frequency greater than High frequency."
                    : "Low frequency greater than high frequency.",
                DialogField::LowFrequency);
  // A default CheckResult is ok with no focus field.
  return {};
}

LnbPreset ApplyLnbTypePreset(int product_type, unsigned position) {
  static constexpr LnbPreset kTypes13[4] = {
      {5150, 5150, true}, {5750, 5750, true}, {9750, 10700, true}, {9750, 10600, true}};
  static constexpr LnbPreset kType2[4] = {
      {9750, 10600, true}, {9750, 10700, true}, {9750, 10750, true}, {5150, 5150, false}};
  // Positions past the list are treated as the last entry, so position 7 gives the same preset as
  // 3; for type 2 that is 5150/5150 with 22 kHz disabled.
  position = std::min(position, 3u);
  return product_type == 2 ? kType2[position] : kTypes13[position];
}

void complete_lnb_switches(LnbRecord& record, int product_type) {
  if (product_type == 2) return;
  SwitchSettings& s = record.switches;
  s.diseqc11 = 16;
  // The tone burst follows the parity of the DiSEqC 1.0 choice: diseqc10 3 gives tone_burst 1, and
  // 2 gives 0.
  s.tone_burst = static_cast<std::uint8_t>(s.diseqc10 % 2);
  s.repeat = 0;
  s.tone_22k = 2;
  s.reserved_code = 0;
}

// ---- Satellite ------------------------------------------------------------------------

CheckResult CheckSatelliteFields(const SatelliteFields& f, Messenger& messages) {
  if (f.name.empty())
    return fail(messages, "Satellite Name should be entered", DialogField::SatelliteName);
  long position = decimal_value(f.position);
  if (position > kSatellitePositionBound || position < 0)
    return fail(messages, "Satellite Position should be less then 64.",
                DialogField::SatellitePosition);
  // Two or more dots give a warning rather than an error box. The whole angle text is selected so
  // the next keystroke replaces it.
  if (std::count(f.angle.begin(), f.angle.end(), '.') > 1) {
    messages.warning("Invalid format of satellite angle");
    return CheckResult{false, DialogField::SatelliteAngle, true};
  }
  // Only the integer part is tested, so "360.5" reads 360 and passes while "-1" fails.
  long degrees = decimal_value(f.angle);
  if (degrees < 0 || degrees > 360)
    return fail(messages, "Satellite angle should be 0 - 360.", DialogField::SatelliteAngle);
  return {};
}

std::int16_t StoreSatelliteAngle(std::string_view angle_text, Messenger& messages) {
  double degrees = std::strtod(std::string(angle_text).c_str(), nullptr);
  // Tenths are truncated toward zero: "12.35" becomes 123. "400" gives 4000, which the clamp
  // lowers to 3609, and a text with no number gives 0 and the warning.
  long tenths = static_cast<long>(degrees * 10.0);
  tenths = std::clamp(tenths, 0L, 3609L);
  if (tenths == 0) messages.warning("Invalid satellite angle.");
  return static_cast<std::int16_t>(tenths);
}

std::string FilterAngleEntry(std::string_view text) {
  std::string out(text);
  // One call removes a single character, so a pasted "1a2b" becomes "12b".
  auto bad = std::find_if(out.begin(), out.end(), [](char c) { return !is_digit(c) && c != '.'; });
  if (bad != out.end()) out.erase(bad);
  return out;
}

// ---- Carrier --------------------------------------------------------------------------

CheckResult CheckCarrierFields(const CarrierFields& f, Messenger& messages) {
  if (f.name.empty()) return fail(messages, "Carrier should be entered", DialogField::CarrierName);
  long frequency = decimal_value(f.frequency);
  // Both bounds are inclusive, here and for the symbol rate below.
  if (frequency < 1000 || frequency > 15000)
    return fail(messages, "Carrier frequency should be in the range of 1000-15000.",
                DialogField::CarrierFrequency);
  long symbol_rate = decimal_value(f.symbol_rate);
  if (symbol_rate < 1000 || symbol_rate > 45000)
    return fail(messages, "Carrier symbol rate should be in the range of 1000-45000.",
                DialogField::SymbolRate);
  return {};
}

// ---- Service --------------------------------------------------------------------------

CheckResult CheckServiceFields(const ServiceFields& f, const WorkingStore& store,
                               std::uint32_t carrier, std::optional<std::uint32_t> edited,
                               Messenger& messages) {
  if (f.name.empty())
    return fail(messages, "ServiceName should be entered", DialogField::ServiceName);
  // The duplicate test runs only for a carrier index that exists. It walks that carrier's
  // contiguous service block, capped at the service count, and skips the record being edited so
  // that saving it unchanged does not collide with itself.
  if (carrier < store.carrier_count()) {
    long number = decimal_value(f.program_number);
    std::uint32_t first = store.first_service_index(carrier);
    std::uint32_t count = store.get<CarrierRecord>(carrier).service_count;
    for (std::uint32_t s = first; s < first + count && s < store.service_count(); ++s) {
      if (edited && *edited == s) continue;
      if (store.get<ServiceRecord>(s).program_number == number)
        return fail(messages, "Service Program No already exist.", DialogField::ProgramNumber);
    }
  }
  return {};
}

std::optional<ServicePids> ReadServicePids(const ServiceFields& f, NumberView view,
                                           Messenger& messages) {
  // Each PID starts as kPidNone. A Yes answer leaves that PID at kPidNone, and a No abandons the
  // whole read.
  ServicePids pids;
  // Only a TV service (type 1) reads a video PID; a radio service keeps kPidNone.
  if (f.service_type == 1) {
    if (video_pid_invalid(f.video_pid, view)) {
      if (!messages.ask("Invalid Video PID.\nDo you want to update default value ?",
                        MessageButtons::YesNo, MessageIcon::Warning))
        return std::nullopt;
    } else {
      pids.video = static_cast<std::uint32_t>(pid_value(f.video_pid, view));
    }
  }
  if (audio_pid_invalid(f.audio_pid, view)) {
    if (!messages.ask("Invalid Audio PID.\nDo you want to update default PID ?",
                      MessageButtons::YesNo, MessageIcon::Warning))
      return std::nullopt;
  } else {
    pids.audio = static_cast<std::uint32_t>(pid_value(f.audio_pid, view));
  }
  pids.pcr = pcr_pid_of(f.pcr_pid, view);
  return pids;
}

// ---- PID entry filter -----------------------------------------------------------------

std::string FilterPidEntry(std::string_view text, PidEntryState& state, PidEntryMode mode) {
  std::string candidate(text);
  bool good = true;
  // Every character of the whole text is tested on each change. In the hexadecimal defaults mode,
  // letters are upper-cased even when the text is then rejected. An empty text passes and becomes
  // the last good text.
  for (char& c : candidate) {
    switch (mode) {
      case PidEntryMode::RecordDialog:
        good = good && is_hex_digit(c);
        break;
      case PidEntryMode::DefaultsDecimal:
        good = good && is_digit(c);
        break;
      case PidEntryMode::DefaultsHexadecimal:
        good = good && is_hex_digit(c);
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        break;
    }
  }
  // With last_good "1F", typing "1FG" returns "1F" and leaves the state unchanged.
  if (!good) return state.last_good;
  state.last_good = candidate;
  return candidate;
}

// Must run before filtering starts, so that a first bad keystroke has a text to fall back to.
void PidFocusGained(std::string_view text, PidEntryState& state) {
  state.focus_text = std::string(text);
  state.last_good = std::string(text);
}

std::string PidFocusLost(std::string_view text, const PidEntryState& state) {
  // A field cleared from "100" shows "100" again on leaving.
  return text.empty() ? state.focus_text : std::string(text);
}

// ---- Default Values dialog ------------------------------------------------------------

std::uint8_t skew_code_of(unsigned sign, unsigned magnitude) {
  magnitude = std::min(magnitude, 90u);
  // Sign 0 subtracts from 90 and sign 1 adds to it: (0, 30) gives 60, (1, 30) gives 120, and
  // magnitude 0 gives 90 for either sign. Magnitudes above 90 are treated as 90.
  return static_cast<std::uint8_t>(sign == 0 ? 90 - magnitude : 90 + magnitude);
}

DefaultValueFields default_value_fields(const DefaultValues& d, NumberView view) {
  DefaultValueFields f;
  f.lnb_type = d.lnb.lnb_type;
  f.frequencies = {format_text("%u", d.lnb.low_frequency), format_text("%u", d.lnb.high_frequency)};
  f.lnb_power = d.lnb.power;
  f.tone_22k = d.lnb.switches.tone_22k;
  f.diseqc10 = d.lnb.switches.diseqc10;
  f.diseqc11 = d.lnb.switches.diseqc11;
  f.tone_burst = d.lnb.switches.tone_burst;
  f.repeat = d.lnb.switches.repeat;
  f.lnb_index = d.satellite.lnb_index;
  f.east_west = d.satellite.east_west;
  // Position 0 opens as an empty field.
  f.position = d.satellite.position == 0 ? "" : format_text("%u", d.satellite.position);
  f.angle = angle_text(d.satellite.angle);
  f.satellite_factory_default = d.satellite.factory_default != 0;
  f.frequency = format_text("%u", d.carrier.frequency);
  f.polarization = d.carrier.polarization;
  f.symbol_rate = format_text("%u", d.carrier.symbol_rate);
  f.fec = d.carrier.fec;
  // The inverse of skew_code_of: code 60 opens as sign 0 with "30", and code 90 as sign 1 with
  // "0".
  f.skew_sign = d.carrier.skew_code < 90 ? 0 : 1;
  f.skew_magnitude = format_text(
      "%d", d.carrier.skew_code < 90 ? 90 - d.carrier.skew_code : d.carrier.skew_code - 90);
  f.carrier_factory_default = d.carrier.factory_default != 0;
  f.service_type = d.service.service_type;
  f.video_pid = pid_text(d.service.video_pid, view);
  f.audio_pid = pid_text(d.service.audio_pid, view);
  f.pcr_pid = pid_text(d.service.pcr_pid, view);
  f.favourite_groups = d.service.favourite_groups;
  f.scramble = d.service.scrambled != 0;
  f.service_factory_default = d.service.factory_default != 0;
  return f;
}

CheckResult CheckDefaultValues(const DefaultValueFields& f, int product_type, NumberView view,
                               Messenger& messages, DefaultValues& defaults) {
  if (CheckResult lnb = CheckLnbFields(f.frequencies, product_type, messages,
                                       LnbCheckSource::DefaultValuesDialog);
      !lnb)
    return lnb;
  long position = decimal_value(f.position);
  if (position < 0 || position > kSatellitePositionBound)
    return fail(messages, "Satellite Position should be less then 64.",
                DialogField::SatellitePosition);
  // Unlike CheckSatelliteFields, the angle is read with its fraction, so "360.5" fails here. The
  // negated test also rejects a NaN that strtod can return.
  double angle = std::strtod(f.angle.c_str(), nullptr);
  if (!(angle >= 0.0 && angle <= 360.0))
    return fail(messages, "Satellite angle should be 0 - 360.", DialogField::SatelliteAngle);
  long frequency = decimal_value(f.frequency);
  if (frequency < 1000 || frequency > 15000)
    return fail(messages, "Carrier frequency should be in the range of 1000-15000.",
                DialogField::CarrierFrequency);
  long symbol_rate = decimal_value(f.symbol_rate);
  if (symbol_rate < 1000 || symbol_rate > 45000)
    return fail(messages, "Carrier symbol rate should be in the range of 2000-45000.",
                DialogField::SymbolRate);
  long skew = decimal_value(f.skew_magnitude);
  if (skew < 0 || skew > 90)
    return fail(messages, "Skew value in the range of -90 to +90.", DialogField::SkewMagnitude);

  ServicePids pids;
  // Here the answer never abandons the dialog: Yes stores kPidNone, and No stores 0.
  if (f.service_type == 1) {
    if (video_pid_invalid(f.video_pid, view))
      pids.video = messages.ask("Invalid Video PID.\nDo you want to update default value?",
                                MessageButtons::YesNo, MessageIcon::Warning)
                       ? kPidNone
                       : 0;
    else
      pids.video = static_cast<std::uint32_t>(pid_value(f.video_pid, view));
  }
  if (audio_pid_invalid(f.audio_pid, view))
    pids.audio = messages.ask("Invalid Audio PID.\nDo you want to update?", MessageButtons::YesNo,
                              MessageIcon::Warning)
                     ? kPidNone
                     : 0;
  else
    pids.audio = static_cast<std::uint32_t>(pid_value(f.audio_pid, view));
  pids.pcr = pcr_pid_of(f.pcr_pid, view);

  // Every check has passed by this point; the copy is still filled first and assigned to defaults
  // in one step at the end.
  DefaultValues d = defaults;
  // List selections are capped at their highest entry instead of being rejected, for example a
  // DiSEqC 1.1 choice above 16 becomes 16.
  d.lnb.lnb_type = static_cast<std::uint8_t>(std::min(f.lnb_type, 3u));
  d.lnb.low_frequency = static_cast<std::uint16_t>(decimal_value(f.frequencies.low_frequency));
  d.lnb.high_frequency = static_cast<std::uint16_t>(decimal_value(f.frequencies.high_frequency));
  d.lnb.power = f.lnb_power;
  SwitchSettings& sw = d.lnb.switches;
  sw.diseqc10 = static_cast<std::uint8_t>(std::min(f.diseqc10, 4u));
  sw.diseqc11 = static_cast<std::uint8_t>(std::min(f.diseqc11, 16u));
  sw.tone_burst = static_cast<std::uint8_t>(std::min(f.tone_burst, 2u));
  sw.repeat = static_cast<std::uint8_t>(std::min(f.repeat, 2u));
  sw.tone_22k = static_cast<std::uint8_t>(std::min(f.tone_22k, 2u));
  d.satellite.lnb_index = static_cast<std::uint8_t>(std::min(f.lnb_index, 15u));
  d.satellite.east_west = static_cast<std::uint8_t>(f.east_west ? 1 : 0);
  d.satellite.position = static_cast<std::uint8_t>(position);
  // Truncated tenths of a degree, as in StoreSatelliteAngle but without its clamp or warning.
  d.satellite.angle = static_cast<std::int16_t>(angle * 10.0);
  d.satellite.factory_default = f.satellite_factory_default ? 1 : 0;
  // The satellite and carrier defaults take the same switch settings as the LNB page.
  d.satellite.switches = sw;
  d.carrier.frequency = static_cast<std::uint32_t>(frequency);
  d.carrier.polarization = static_cast<std::uint8_t>(std::min(f.polarization, 3u));
  d.carrier.symbol_rate = static_cast<std::uint32_t>(symbol_rate);
  d.carrier.fec = static_cast<std::uint8_t>(std::min(f.fec, 5u));
  d.carrier.skew_code = skew_code_of(f.skew_sign, static_cast<unsigned>(skew));
  d.carrier.factory_default = f.carrier_factory_default ? 1 : 0;
  d.carrier.switches = sw;
  // Any service type other than 2 is stored as 1.
  d.service.service_type = f.service_type == 2 ? 2 : 1;
  d.service.video_pid = pids.video;
  d.service.audio_pid = pids.audio;
  d.service.pcr_pid = pids.pcr;
  // Only the low four bits of the favourite groups are kept.
  d.service.favourite_groups = static_cast<std::uint8_t>(f.favourite_groups & 0x0F);
  d.service.scrambled = f.scramble ? 1 : 0;
  d.service.factory_default = f.service_factory_default ? 1 : 0;
  d.service.flag_e = d.service.name_unchanged = d.service.pids_unchanged = d.service.flag_f = 0;
  defaults = d;
  return {};
}

}  // namespace ostra
