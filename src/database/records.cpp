/*
 * Converts the four record types to and from their fixed-size working-store bytes, and turns coded
 * fields into display text. Each encoder writes its fields at fixed offsets into a span already
 * sized by the matching store size, and each decoder reads the same offsets back, so a record
 * round-trips unchanged. The 8-byte switch block is written only for the record type the format
 * variant chooses; decoding any other type yields default switches. Services ignore the variant
 * and always take kServiceStoreSize bytes.
 */
#include "database/records.h"

#include <algorithm>
#include <cstdio>

namespace ostra {

// Stops at the first NUL; a field with no NUL yields all 20 bytes as text.
std::string RecordName::text() const {
  auto end = std::find(bytes.begin(), bytes.end(), '\0');
  return std::string(bytes.begin(), end);
}

// Zero-fills first, so bytes that a load kept behind the terminator are cleared. At most 19
// characters are copied, so byte 19 always stays NUL; a 25-character text keeps its first 19.
void RecordName::assign(std::string_view text) {
  bytes.fill('\0');
  std::size_t n = std::min<std::size_t>(text.size(), kNameFieldSize - 1);
  std::copy_n(text.begin(), n, bytes.begin());
}

// Each size is the record's base size, plus 8 when the variant puts the switch block on that type:
// LNB 4 or 12, satellite 28 or 36, carrier 36 or 44.
std::size_t lnb_store_size(FormatVariant v) { return v == FormatVariant::SwitchOnLnb ? 12 : 4; }
std::size_t satellite_store_size(FormatVariant v) {
  return v == FormatVariant::SwitchOnSatellite ? 36 : 28;
}
std::size_t carrier_store_size(FormatVariant v) {
  return v == FormatVariant::SwitchOnCarrier ? 44 : 36;
}

namespace {

// Writes the eight switch bytes in field order starting at offset at. get_switches reads the same
// order back, so the two must change together.
void put_switches(MutableByteSpan out, std::size_t at, const SwitchSettings& s) {
  const std::uint8_t bytes[] = {s.reserved_code, s.diseqc10, s.diseqc11, s.tone_burst,
                                s.repeat,        s.tone_22k, s.filler1,  s.filler2};
  std::copy(std::begin(bytes), std::end(bytes), out.begin() + static_cast<std::ptrdiff_t>(at));
}

SwitchSettings get_switches(ByteSpan in, std::size_t at) {
  return SwitchSettings{in[at],     in[at + 1], in[at + 2], in[at + 3],
                        in[at + 4], in[at + 5], in[at + 6], in[at + 7]};
}

// Copies all 20 raw bytes, including any behind the terminator, which is what lets a loaded name
// survive a save.
void put_name(MutableByteSpan out, std::size_t at, const RecordName& name) {
  ByteSpan raw = name.raw();
  std::copy(raw.begin(), raw.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

RecordName get_name(ByteSpan in, std::size_t at) {
  RecordName name;
  for (int i = 0; i < kNameFieldSize; ++i) name.bytes[i] = static_cast<char>(in[at + i]);
  return name;
}

// Allocates exactly the store size and lets the matching encode_store_into overload fill it, so
// both encoders share one layout.
template <class Record>
Bytes encode_one(const Record& r, FormatVariant variant, std::size_t size) {
  Bytes out(size);
  encode_store_into(r, variant, out);
  return out;
}

}  // namespace

// Packs the LNB into one little-endian 32-bit word. Low frequency takes bits 0-13, high frequency
// 14-27, type 28-29, power bit 30 and present bit 31.
void encode_store_into(const LnbRecord& r, FormatVariant variant, MutableByteSpan out) {
  std::uint32_t word = 0;
  set_bits(word, 0, 13, r.low_frequency);
  set_bits(word, 14, 27, r.high_frequency);
  set_bits(word, 28, 29, r.lnb_type);
  set_bit(word, 30, r.power);
  set_bit(word, 31, r.present);
  store_u32_le(out, 0, word);
  if (variant == FormatVariant::SwitchOnLnb) put_switches(out, 4, r.switches);
}

Bytes encode_store(const LnbRecord& r, FormatVariant variant) {
  return encode_one(r, variant, lnb_store_size(variant));
}

void decode_store(ByteSpan in, FormatVariant variant, LnbRecord& r) {
  std::uint32_t word = load_u32_le(in, 0);
  r.low_frequency = static_cast<std::uint16_t>(get_bits(word, 0, 13));
  r.high_frequency = static_cast<std::uint16_t>(get_bits(word, 14, 27));
  r.lnb_type = static_cast<std::uint8_t>(get_bits(word, 28, 29));
  r.power = get_bit(word, 30);
  r.present = get_bit(word, 31);
  // Without the LNB variant, the switches fall back to their defaults: DiSEqC 1.0 and 1.1 None,
  // tone burst None, 22K set to 0/22K.
  r.switches = variant == FormatVariant::SwitchOnLnb ? get_switches(in, 4) : SwitchSettings{};
}

// Layout: LNB index at 0, name at 1-20, east/west at 21, angle at 22, position at 24, factory
// default at 25, carrier count at 26, and switches at 28 for the satellite variant.
void encode_store_into(const SatelliteRecord& r, FormatVariant variant, MutableByteSpan out) {
  out[0] = r.lnb_index;
  put_name(out, 1, r.name);
  out[21] = r.east_west;
  // The signed angle is stored as its 16-bit two's-complement pattern and cast back on decode, so
  // negative tenths survive the round trip.
  store_u16_le(out, 22, static_cast<std::uint16_t>(r.angle));
  out[24] = r.position;
  out[25] = r.factory_default;
  store_u16_le(out, 26, r.carrier_count);
  if (variant == FormatVariant::SwitchOnSatellite) put_switches(out, 28, r.switches);
}

Bytes encode_store(const SatelliteRecord& r, FormatVariant variant) {
  return encode_one(r, variant, satellite_store_size(variant));
}

void decode_store(ByteSpan in, FormatVariant variant, SatelliteRecord& r) {
  r.lnb_index = in[0];
  r.name = get_name(in, 1);
  r.east_west = in[21];
  r.angle = static_cast<std::int16_t>(load_u16_le(in, 22));
  r.position = in[24];
  r.factory_default = in[25];
  r.carrier_count = load_u16_le(in, 26);
  r.switches =
      variant == FormatVariant::SwitchOnSatellite ? get_switches(in, 28) : SwitchSettings{};
}

// Offsets: name 0-19, factory default, satellite index, skew and polarization at 20-23, symbol
// rate at 24, frequency at 28, FEC at 32, filler at 33, service count at 34, and switches at 36
// for the carrier variant.
void encode_store_into(const CarrierRecord& r, FormatVariant variant, MutableByteSpan out) {
  put_name(out, 0, r.name);
  out[20] = r.factory_default;
  out[21] = r.satellite_index;
  out[22] = r.skew_code;
  out[23] = r.polarization;
  store_u32_le(out, 24, r.symbol_rate);
  store_u32_le(out, 28, r.frequency);
  out[32] = r.fec;
  out[33] = r.filler;
  store_u16_le(out, 34, r.service_count);
  if (variant == FormatVariant::SwitchOnCarrier) put_switches(out, 36, r.switches);
}

Bytes encode_store(const CarrierRecord& r, FormatVariant variant) {
  return encode_one(r, variant, carrier_store_size(variant));
}

void decode_store(ByteSpan in, FormatVariant variant, CarrierRecord& r) {
  r.name = get_name(in, 0);
  r.factory_default = in[20];
  r.satellite_index = in[21];
  r.skew_code = in[22];
  r.polarization = in[23];
  r.symbol_rate = load_u32_le(in, 24);
  r.frequency = load_u32_le(in, 28);
  r.fec = in[32];
  r.filler = in[33];
  r.service_count = load_u16_le(in, 34);
  r.switches = variant == FormatVariant::SwitchOnCarrier ? get_switches(in, 36) : SwitchSettings{};
}

// The variant is unused: services carry no switch block and fill 48 bytes up to the filler at 46.
void encode_store_into(const ServiceRecord& r, FormatVariant, MutableByteSpan out) {
  put_name(out, 0, r.name);
  out[20] = r.service_type;
  out[21] = r.flag_a;
  out[22] = r.flag_b;
  out[23] = r.flag_c;
  store_u32_le(out, 24, r.video_pid);
  store_u32_le(out, 28, r.audio_pid);
  store_u32_le(out, 32, r.pcr_pid);
  out[36] = r.favourite_groups;
  out[37] = r.scrambled;
  out[38] = r.preference;
  out[39] = r.factory_default;
  store_u16_le(out, 40, r.program_number);
  out[42] = r.flag_e;
  out[43] = r.name_unchanged;
  out[44] = r.pids_unchanged;
  out[45] = r.flag_f;
  store_u16_le(out, 46, r.filler);
}

Bytes encode_store(const ServiceRecord& r, FormatVariant variant) {
  return encode_one(r, variant, kServiceStoreSize);
}

void decode_store(ByteSpan in, FormatVariant, ServiceRecord& r) {
  r.name = get_name(in, 0);
  r.service_type = in[20];
  r.flag_a = in[21];
  r.flag_b = in[22];
  r.flag_c = in[23];
  r.video_pid = load_u32_le(in, 24);
  r.audio_pid = load_u32_le(in, 28);
  r.pcr_pid = load_u32_le(in, 32);
  r.favourite_groups = in[36];
  r.scrambled = in[37];
  r.preference = in[38];
  r.factory_default = in[39];
  r.program_number = load_u16_le(in, 40);
  r.flag_e = in[42];
  r.name_unchanged = in[43];
  r.pids_unchanged = in[44];
  r.flag_f = in[45];
  r.filler = load_u16_le(in, 46);
}

std::string_view lnb_type_text(int product_type, unsigned lnb_type) {
  static constexpr std::string_view kTypes13[] = {"C Band", "Ext C Band", "KU Band",
                                                  "Universal Band"};
  static constexpr std::string_view kTypes2[] = {"Universal 1", "Universal 2", "Universal 3",
                                                 "Single"};
  // Codes above 3 give an empty text. Product type 2 has its own four names; every other product
  // type shares the first table.
  if (lnb_type > 3) return "";
  return product_type == 2 ? kTypes2[lnb_type] : kTypes13[lnb_type];
}

std::string_view polarization_text(unsigned polarization) {
  static constexpr std::string_view kTexts[] = {"Horizontal", "Vertical", "Left", "Right"};
  return polarization < 4 ? kTexts[polarization] : "";
}

std::string_view fec_text(unsigned fec) {
  static constexpr std::string_view kTexts[] = {"AUTO", "1/2", "2/3", "3/4", "5/6", "7/8"};
  return fec < 6 ? kTexts[fec] : "";
}

// Value 4 means None. Type 2 shows ports as letters A-D, other product types as digits 1-4, and
// values above 4 give an empty text.
std::string_view diseqc10_text(int product_type, unsigned value) {
  static constexpr std::string_view kLetters[] = {"A", "B", "C", "D", "None"};
  static constexpr std::string_view kDigits[] = {"1", "2", "3", "4", "None"};
  if (value > 4) return "";
  return product_type == 2 ? kLetters[value] : kDigits[value];
}

// Zero-padded to five characters with one decimal: 5 gives "000.5" and -5 gives "-00.5". The
// 32-byte buffer exceeds the widest int16 result, "-3276.8".
std::string angle_text(std::int16_t angle) {
  char text[32];
  std::snprintf(text, sizeof text, "%05.1f", angle * 0.1);
  return text;
}

}  // namespace ostra
