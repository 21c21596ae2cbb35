// Checks of the record dialogs' field texts, the PID and angle entry filters and the
// LNB type presets. A check takes the texts a dialog holds, shows the first problem
// through the message layer and names the field that gets the focus; the dialog stays
// open and nothing is written while a check fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/messages.h"
#include "database/default_values.h"
#include "database/working_store.h"

namespace ostra {

// How PID fields are shown and read ("&Hex" in the editor's view menu).
enum class NumberView { Decimal, Hexadecimal };

enum class DialogField {
  None,
  LowFrequency,
  HighFrequency,
  SatelliteName,
  SatellitePosition,
  SatelliteAngle,
  CarrierName,
  CarrierFrequency,
  SymbolRate,
  SkewMagnitude,
  ServiceName,
  ProgramNumber,
  VideoPid,
  AudioPid,
  PcrPid,
};

struct CheckResult {
  bool ok = true;
  DialogField focus = DialogField::None;  // where the focus goes after a failure
  bool select_field = false;              // the whole text of the focus field is selected
  explicit operator bool() const { return ok; }
};

// The number a text holds as the dialogs read it: leading blanks and a sign, then
// digits up to the first other character; no digits read as 0.
long decimal_value(std::string_view text);
// A PID field in the given view; the hexadecimal view reads the text as "0x" + text.
long pid_value(std::string_view text, NumberView view);

// ---- LNB ----------------------------------------------------------------------------
enum class LnbCheckSource { LnbDialog, DefaultValuesDialog };
struct LnbFields {
  std::string low_frequency;
  std::string high_frequency;
};
CheckResult CheckLnbFields(const LnbFields& fields, int product_type, Messenger& messages,
                           LnbCheckSource source = LnbCheckSource::LnbDialog);

// The frequencies a new selection in the LNB type list fills in.
struct LnbPreset {
  std::uint16_t low_frequency;
  std::uint16_t high_frequency;
  bool tone_22k_enabled;  // product type 2 disables 22 kHz for "Single"
};
LnbPreset ApplyLnbTypePreset(int product_type, unsigned position);

// Product types 1 and 3 edit only DiSEqC 1.0; the other switch fields follow from it.
void complete_lnb_switches(LnbRecord& record, int product_type);

// ---- Satellite ----------------------------------------------------------------------
inline constexpr int kSatellitePositionBound = 64;  // the receiver's table has 64 slots

struct SatelliteFields {
  std::string name;
  std::string position;
  std::string angle;
};
CheckResult CheckSatelliteFields(const SatelliteFields& fields, Messenger& messages);
// The stored angle (truncated tenths of a degree); a stored 0 gives the warning
// "Invalid satellite angle." and is written all the same.
std::int16_t StoreSatelliteAngle(std::string_view angle_text, Messenger& messages);
// While typing in the angle field: the first character that is neither a digit nor
// '.' is removed.
std::string FilterAngleEntry(std::string_view text);

// ---- Carrier ------------------------------------------------------------------------
struct CarrierFields {
  std::string name;
  std::string frequency;
  std::string symbol_rate;
};
CheckResult CheckCarrierFields(const CarrierFields& fields, Messenger& messages);

// ---- Service ------------------------------------------------------------------------
struct ServiceFields {
  std::string name;
  std::string program_number;
  std::uint8_t service_type = 1;  // 1 TV, 2 radio
  std::string video_pid;
  std::string audio_pid;
  std::string pcr_pid;
};
// Name and program number. carrier: the carrier the service belongs to; edited: the
// service index being edited (absent for a service that is not stored yet).
CheckResult CheckServiceFields(const ServiceFields& fields, const WorkingStore& store,
                               std::uint32_t carrier, std::optional<std::uint32_t> edited,
                               Messenger& messages);

struct ServicePids {
  std::uint32_t video = kPidNone;
  std::uint32_t audio = kPidNone;
  std::uint32_t pcr = kPidNone;
  bool operator==(const ServicePids&) const = default;
};
// Reads the PIDs as the record is written, asking about invalid video and audio PIDs.
// Absent when a question was answered No: the update is abandoned.
std::optional<ServicePids> ReadServicePids(const ServiceFields& fields, NumberView view,
                                           Messenger& messages);

// ---- PID entry filter ---------------------------------------------------------------
enum class PidEntryMode {
  RecordDialog,         // hexadecimal digits of either case
  DefaultsDecimal,      // Default Values dialog, decimal view: digits only
  DefaultsHexadecimal,  // Default Values dialog, hexadecimal view: letters upper-cased
};
struct PidEntryState {
  std::string last_good;   // the last text the filter accepted
  std::string focus_text;  // the text when the field gained the focus
};
// Called on every change of a PID field: the text to show (the last good text when
// the new one holds a character the field does not take).
std::string FilterPidEntry(std::string_view text, PidEntryState& state,
                           PidEntryMode mode = PidEntryMode::RecordDialog);
void PidFocusGained(std::string_view text, PidEntryState& state);
// Leaving the field empty undoes the edit: the text to show.
std::string PidFocusLost(std::string_view text, const PidEntryState& state);

// ---- Default Values dialog ----------------------------------------------------------
struct DefaultValueFields {
  // LNB page
  unsigned lnb_type = 0;
  LnbFields frequencies;
  bool lnb_power = true;
  unsigned tone_22k = 2, diseqc10 = 4, diseqc11 = 16, tone_burst = 2, repeat = 0;
  // Satellite page
  unsigned lnb_index = 0;
  unsigned east_west = 0;
  std::string position;
  std::string angle;
  bool satellite_factory_default = false;
  // Carrier page
  std::string frequency;
  unsigned polarization = 0;
  std::string symbol_rate;
  unsigned fec = 0;
  unsigned skew_sign = 1;  // 0 "-", 1 "+"
  std::string skew_magnitude;
  bool carrier_factory_default = false;
  // Service page
  std::uint8_t service_type = 1;
  std::string video_pid, audio_pid, pcr_pid;
  std::uint8_t favourite_groups = 0;
  bool scramble = false;
  bool service_factory_default = false;
};

// The texts and selections the dialog opens with.
DefaultValueFields default_value_fields(const DefaultValues& defaults, NumberView view);

// Text limits of the dialog's fields.
inline constexpr int kDefaultsFrequencyLength = 5;
inline constexpr int kDefaultsPositionLength = 2;
inline constexpr int kDefaultsAngleLength = 5;
inline constexpr int kDefaultsSkewLength = 2;

// Checks every page in order; only when all pass are the four groups copied into
// defaults at once (and the four service flag bytes cleared).
CheckResult CheckDefaultValues(const DefaultValueFields& fields, int product_type, NumberView view,
                               Messenger& messages, DefaultValues& defaults);

// Skew byte (90 = no skew) and its sign/magnitude form.
std::uint8_t skew_code_of(unsigned sign, unsigned magnitude);

}  // namespace ostra
