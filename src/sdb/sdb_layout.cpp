/*
 * Works out the new layout's record sizes for each format variant, writes and reads the 16-byte
 * section header, and packs switch settings into a 32-bit word and back. A section header is an
 * 8-byte tag, then four little-endian 16-bit fields: record size, 0xFFFF, count, 0xFFFF. Reading
 * skips the two 0xFFFF fields without checking them.
 */
#include "sdb/sdb_layout.h"

namespace ostra::sdb {

// A record grows by 4 bytes only under the variant named for that record kind. For example,
// SwitchOnLnb gives an LNB 8 bytes and every other variant gives 4.
std::uint16_t new_lnb_size(FormatVariant v) { return v == FormatVariant::SwitchOnLnb ? 8 : 4; }
std::uint16_t new_satellite_size(FormatVariant v) {
  return v == FormatVariant::SwitchOnSatellite ? 32 : 28;
}
std::uint16_t new_carrier_size(FormatVariant v) {
  return v == FormatVariant::SwitchOnCarrier ? 40 : 36;
}

void write_section_header(ByteWriter& out, std::string_view tag, std::uint16_t record_size,
                          std::uint16_t count) {
  out.fixed_text(tag, 8);
  out.u16_le(record_size);
  out.u16_le(0xFFFF);
  out.u16_le(count);
  out.u16_le(0xFFFF);
}

SectionHeader read_section_header(ByteReader& in) {
  SectionHeader h;
  h.tag = text_of_field(in.bytes(8));
  h.record_size = in.u16_le();
  in.skip(2);
  h.count = in.u16_le();
  in.skip(2);
  return h;
}

std::uint32_t pack_switch_word(const SwitchSettings& s) {
  // The fields fill bit ranges 0 to 16 one after another, so the bits above them keep the 1s of
  // this starting value. Both pack and unpack must use the same ranges.
  std::uint32_t w = 0xFFFFFFFF;
  set_bits(w, 0, 1, s.reserved_code);
  set_bits(w, 2, 4, s.diseqc10);
  set_bits(w, 5, 9, s.diseqc11);
  set_bits(w, 10, 11, s.tone_burst);
  set_bits(w, 12, 14, s.repeat);
  set_bits(w, 15, 16, s.tone_22k);
  return w;
}

SwitchSettings unpack_switch_word(std::uint32_t w) {
  SwitchSettings s;
  s.reserved_code = static_cast<std::uint8_t>(get_bits(w, 0, 1));
  s.diseqc10 = static_cast<std::uint8_t>(get_bits(w, 2, 4));
  s.diseqc11 = static_cast<std::uint8_t>(get_bits(w, 5, 9));
  s.tone_burst = static_cast<std::uint8_t>(get_bits(w, 10, 11));
  s.repeat = static_cast<std::uint8_t>(get_bits(w, 12, 14));
  s.tone_22k = static_cast<std::uint8_t>(get_bits(w, 15, 16));
  s.filler1 = 255;
  s.filler2 = 255;
  return s;
}

}  // namespace ostra::sdb
