#include "sdb/new_layout.h"
#include "sdb/sdb_layout.h"

namespace ostra::sdb {

namespace {

void write_header(ByteWriter& out, const NewLayoutWriteOptions& o) {
  out.u8('e');
  out.u8('E');
  out.u8(kNewMajorVersion);
  out.u8(0);
  out.u8(0);
  out.u8(0);  // flags
  out.u16_le(6);
  out.u8(static_cast<std::uint8_t>(o.written_at.day));
  out.u8(static_cast<std::uint8_t>(o.written_at.month));
  out.u16_le(static_cast<std::uint16_t>(o.written_at.year));
  out.u8(static_cast<std::uint8_t>(o.written_at.hour));
  out.u8(static_cast<std::uint8_t>(o.written_at.minute));
  out.u8(static_cast<std::uint8_t>(o.written_at.second));
  out.u8(static_cast<std::uint8_t>(o.variant));
  out.fixed_text(o.identity.user_initial, 3);
  out.u8(0);
  out.u8(o.identity.major);
  out.u8(o.identity.minor);
  out.u16_le(0xFFFF);
}

void write_lnb(ByteWriter& out, const LnbRecord* r, FormatVariant variant) {
  if (!r) {
    out.u32_le(kEmptyLnbWord);
    if (variant == FormatVariant::SwitchOnLnb) out.u32_le(kEmptySwitchWord);
    return;
  }
  std::uint32_t word = 0;
  set_bits(word, 0, 13, r->low_frequency);
  set_bits(word, 14, 27, r->high_frequency);
  set_bits(word, 28, 29, r->lnb_type);
  set_bit(word, 30, r->power);
  set_bit(word, 31, true);
  out.u32_le(word);
  if (variant == FormatVariant::SwitchOnLnb) out.u32_le(pack_switch_word(r->switches));
}

void write_satellite(ByteWriter& out, const SatelliteRecord* r, FormatVariant variant) {
  std::uint32_t w0 = 0xFFFFFFFF, w1 = 0xFFFFFFFF;
  if (r) {
    set_bits(w0, 0, 12, r->carrier_count);
    set_bits(w0, 13, 20, r->lnb_index);
    set_bits(w1, 0, 7, r->position);
    set_bit(w1, 8, r->factory_default != 0);
    set_bit(w1, 16, r->east_west != 0);
    set_bits(w1, 17, 28, static_cast<std::uint16_t>(r->angle));
  } else {
    set_bits(w0, 0, 20, 0);
    set_bits(w1, 0, 7, 0);
    set_bit(w1, 8, true);
    set_bits(w1, 16, 28, 0);
  }
  out.u32_le(w0);
  out.u32_le(w1);
  if (r) {
    out.bytes(r->name.raw());
  } else {
    out.fixed_text("----", kNameFieldSize);
  }
  if (variant == FormatVariant::SwitchOnSatellite)
    out.u32_le(r ? pack_switch_word(r->switches) : kEmptySwitchWord);
}

}  // namespace

Bytes write_new_layout(const Database& db, const NewLayoutWriteOptions& o) {
  std::size_t lnb_slots = db.lnbs.size();
  std::size_t satellite_slots = db.satellites.size();
  if (o.full_tables) {
    lnb_slots = std::max<std::size_t>(lnb_slots, lnb_limit(o.product_type));
    if (o.product_type == 2) satellite_slots = std::max<std::size_t>(satellite_slots, 64);
  }
  // The whole file in one buffer, each field stored in place.
  const std::size_t osl_entries = db.services.empty() ? 0 : db.osl.size();
  ByteWriter out(kNewHeaderSize + 6 * kSectionHeaderSize + new_lnb_size(o.variant) * lnb_slots +
                 new_satellite_size(o.variant) * satellite_slots +
                 new_carrier_size(o.variant) * db.carriers.size() +
                 std::size_t{kNewServiceSize} * db.services.size() + 2 * osl_entries +
                 kUserBoxSize);
  write_header(out, o);

  write_section_header(out, kTagLnb, new_lnb_size(o.variant), static_cast<std::uint16_t>(lnb_slots));
  for (std::size_t i = 0; i < lnb_slots; ++i)
    write_lnb(out, i < db.lnbs.size() ? &db.lnbs[i] : nullptr, o.variant);

  write_section_header(out, kTagSatellite, new_satellite_size(o.variant),
                       static_cast<std::uint16_t>(satellite_slots));
  for (std::size_t i = 0; i < satellite_slots; ++i)
    write_satellite(out, i < db.satellites.size() ? &db.satellites[i] : nullptr, o.variant);

  // The receiver reads an LNB index from the top byte of the first carrier word; we
  // write the one of the first satellite, as the receiver program always has.
  std::uint32_t carrier_lnb = db.satellites.empty() ? 0xFF : db.satellites.front().lnb_index;
  write_section_header(out, kTagCarrier, new_carrier_size(o.variant),
                       static_cast<std::uint16_t>(db.carriers.size()));
  std::uint32_t first_service = 0;
  for (const CarrierRecord& c : db.carriers) {
    std::uint32_t w0 = 0, w1 = 0, w2 = 0xFFFFFFFF;
    set_bits(w0, 0, 23, c.symbol_rate);
    set_bits(w0, 24, 31, carrier_lnb);
    set_bits(w1, 0, 15, first_service);
    set_bits(w1, 16, 31, c.service_count);
    set_bits(w2, 0, 9, c.satellite_index);
    set_bits(w2, 10, 11, c.polarization);
    set_bits(w2, 12, 14, c.fec);
    set_bit(w2, 15, c.factory_default != 0);
    set_bits(w2, 16, 23, o.skew_setting ? c.skew_code : 1u);
    out.u32_le(w0);
    out.u32_le(w1);
    out.u32_le(w2);
    out.bytes(c.name.raw());
    out.u32_le(c.frequency);
    if (o.variant == FormatVariant::SwitchOnCarrier) out.u32_le(pack_switch_word(c.switches));
    first_service += c.service_count;
  }

  write_section_header(out, kTagService, kNewServiceSize,
                       static_cast<std::uint16_t>(db.services.size()));
  std::size_t carrier = 0;
  std::uint32_t carrier_end = db.carriers.empty() ? 0 : db.carriers[0].service_count;
  for (std::size_t s = 0; s < db.services.size(); ++s) {
    while (carrier < db.carriers.size() && s >= carrier_end) {
      ++carrier;
      if (carrier < db.carriers.size()) carrier_end += db.carriers[carrier].service_count;
    }
    const ServiceRecord& v = db.services[s];
    std::uint32_t w4 = 0xFFFFFFFF, w8 = 0xFFFFFFFF;
    set_bits(w4, 0, 13, v.video_pid);
    set_bits(w4, 14, 27, v.audio_pid);
    set_bit(w4, 28, v.flag_a == 0);
    set_bit(w4, 29, v.flag_b == 0);
    set_bit(w4, 30, v.flag_c == 0);
    set_bit(w4, 31, v.preference == 0);
    set_bits(w8, 0, 13, v.pcr_pid);
    set_bits(w8, 14, 15, v.service_type);
    set_bit(w8, 16, v.scrambled == 0);
    set_bits(w8, 17, 20, v.favourite_groups);
    set_bit(w8, 21, v.factory_default != 0);
    set_bit(w8, 22, v.flag_e != 0);
    set_bit(w8, 23, v.name_unchanged != 0);
    set_bit(w8, 24, v.pids_unchanged != 0);
    set_bit(w8, 25, v.flag_f != 0);
    out.u16_le(v.program_number);
    out.u16_le(static_cast<std::uint16_t>(carrier));
    out.u32_le(w4);
    out.u32_le(w8);
    out.bytes(v.name.raw());
  }

  write_section_header(out, kTagOsl, kOslEntrySize, static_cast<std::uint16_t>(db.services.size()));
  if (!db.services.empty())
    for (std::uint16_t entry : db.osl) out.u16_le(entry);

  write_section_header(out, kTagUserBox, kUserBoxSize, 1);
  UserSettingsBlock block = o.user_settings;
  block[kUserSettingsProductTypeOffset] =
      static_cast<std::uint8_t>(o.product_type == 2 || o.product_type == 3 ? o.product_type : 1);
  out.bytes(block);
  return out.take();
}

}  // namespace ostra::sdb
