/*
 * Supplies the factory defaults per product type and converts the defaults to and from a 28-byte
 * block of seven little-endian words. LoadDefaults chooses between unpack_defaults and
 * factory_defaults depending on whether a stored block was read, and keeps that block.
 * unpack_defaults checks each listed field against its range and falls back to the factory value.
 * PackDefaults starts from the stored block, so bits it does not write survive a round trip. The
 * satellite and carrier groups share the LNB group's switch settings.
 */
#include "database/default_values.h"

namespace ostra {

namespace {

// A stored value outside its list would reach new records and the receiver; such a
// field falls back to its factory value instead.
template <class T>
T within(std::uint32_t value, std::uint32_t low, std::uint32_t high, T fallback) {
  // Both bounds are inclusive: within(2, 0, 2, f) gives 2, within(3, 0, 2, f) gives f.
  return value >= low && value <= high ? static_cast<T>(value) : fallback;
}

}  // namespace

// Low frequency sits in bits 0-13, high frequency in 14-27, type in 28-29, power in bit 30 and the
// present mark in bit 31.
std::uint32_t lnb_word(const LnbRecord& lnb) {
  std::uint32_t word = 0;
  set_bits(word, 0, 13, lnb.low_frequency);
  set_bits(word, 14, 27, lnb.high_frequency);
  set_bits(word, 28, 29, lnb.lnb_type);
  set_bit(word, 30, lnb.power);
  set_bit(word, 31, lnb.present);
  return word;
}

DefaultValues factory_defaults(int product_type) {
  DefaultValues d;
  d.lnb.low_frequency = 9750;
  d.lnb.high_frequency = 10600;
  // The factory LNB type is 0 for product type 2 and 3 for every other type; lnb_word shows this
  // in bits 28-29.
  d.lnb.lnb_type = product_type == 2 ? 0 : 3;
  d.lnb.power = true;
  d.lnb.present = false;
  d.lnb.switches = SwitchSettings{2, 4, 16, 2, 0, 2, 0, 0};

  d.satellite = SatelliteRecord{};
  // Satellites and carriers start from the same switch settings as the LNB group.
  d.satellite.switches = d.lnb.switches;
  d.carrier = CarrierRecord{};
  d.carrier.frequency = 3000;
  d.carrier.symbol_rate = 1000;
  d.carrier.skew_code = 90;
  d.carrier.switches = d.lnb.switches;

  d.service = ServiceRecord{};
  d.service.service_type = 1;
  d.service.video_pid = d.service.audio_pid = d.service.pcr_pid = kPidNone;
  d.service.flag_e = d.service.name_unchanged = d.service.pids_unchanged = d.service.flag_f = 1;
  return d;
}

DefaultValues unpack_defaults(const PackedDefaults& block, int product_type) {
  const DefaultValues f = factory_defaults(product_type);
  std::uint32_t w[7];
  for (int i = 0; i < 7; ++i) w[i] = load_u32_le(block, static_cast<std::size_t>(4 * i));

  // Starting from the factory copy keeps every field the block does not carry, such as names and
  // counts, at its factory value.
  DefaultValues d = f;
  d.lnb.low_frequency = static_cast<std::uint16_t>(get_bits(w[0], 0, 13));
  d.lnb.high_frequency = static_cast<std::uint16_t>(get_bits(w[0], 14, 27));
  d.lnb.lnb_type = static_cast<std::uint8_t>(get_bits(w[0], 28, 29));
  d.lnb.power = get_bit(w[1], 0);
  d.lnb.present = true;  // a restored word carries the present mark
  SwitchSettings& sw = d.lnb.switches;
  // In the block, bits 30-31 of word 0 hold reserved_code, not power and present as in lnb_word;
  // PackDefaults writes it back to the same place.
  sw.reserved_code = static_cast<std::uint8_t>(get_bits(w[0], 30, 31));
  sw.repeat = within<std::uint8_t>(get_bits(w[1], 1, 3), 0, 2, f.lnb.switches.repeat);
  sw.tone_22k = within<std::uint8_t>(get_bits(w[1], 4, 5), 0, 2, f.lnb.switches.tone_22k);
  sw.tone_burst = within<std::uint8_t>(get_bits(w[1], 6, 7), 0, 2, f.lnb.switches.tone_burst);
  sw.diseqc10 = within<std::uint8_t>(get_bits(w[1], 8, 10), 0, 4, f.lnb.switches.diseqc10);
  sw.diseqc11 = within<std::uint8_t>(get_bits(w[1], 11, 15), 0, 16, f.lnb.switches.diseqc11);

  d.satellite.position = static_cast<std::uint8_t>(get_bits(w[1], 16, 23));
  // An LNB index above 15 becomes 0 rather than the factory value.
  d.satellite.lnb_index = within<std::uint8_t>(get_bits(w[1], 24, 31), 0, 15, 0);
  d.satellite.east_west = static_cast<std::uint8_t>(get_bit(w[4], 31));
  // The field has 12 bits, so values up to 4095 can arrive; anything above 3600, such as 3601,
  // becomes 0.
  d.satellite.angle = within<std::int16_t>(get_bits(w[5], 0, 11), 0, 3600, 0);
  d.satellite.factory_default = static_cast<std::uint8_t>(get_bit(w[6], 3));
  d.satellite.switches = sw;

  // Symbol rate and frequency are taken without a range check.
  d.carrier.symbol_rate = get_bits(w[2], 0, 23);
  // The fallback 90 equals the factory skew code.
  d.carrier.skew_code = within<std::uint8_t>(get_bits(w[2], 24, 31), 0, 180, 90);
  d.carrier.frequency = w[3];
  d.carrier.polarization = static_cast<std::uint8_t>(get_bits(w[5], 12, 13));
  d.carrier.fec = within<std::uint8_t>(get_bits(w[6], 0, 2), 0, 5, 0);
  d.carrier.factory_default = static_cast<std::uint8_t>(get_bit(w[6], 4));
  d.carrier.switches = sw;

  // A PID read above kPidNone falls back to kPidNone.
  d.service.audio_pid = within<std::uint32_t>(get_bits(w[4], 0, 13), 0, kPidNone, kPidNone);
  d.service.video_pid = within<std::uint32_t>(get_bits(w[4], 14, 27), 0, kPidNone, kPidNone);
  d.service.favourite_groups = static_cast<std::uint8_t>(get_bits(w[4], 28, 30));
  // Service type 0 or 3 falls back to 1.
  d.service.service_type = within<std::uint8_t>(get_bits(w[5], 14, 15), 1, 2, 1);
  d.service.pcr_pid = within<std::uint32_t>(get_bits(w[5], 16, 29), 0, kPidNone, kPidNone);
  d.service.scrambled = static_cast<std::uint8_t>(get_bit(w[5], 31));
  d.service.factory_default = static_cast<std::uint8_t>(get_bit(w[6], 5));
  d.service.preference = static_cast<std::uint8_t>(get_bit(w[6], 6));
  return d;
}

void LoadDefaults(DefaultValues& defaults, int product_type) {
  // The stored block is copied first because the assignment below replaces the whole struct,
  // stored_block included; the next line puts it back.
  std::optional<PackedDefaults> stored = defaults.stored_block;
  defaults = stored ? unpack_defaults(*stored, product_type) : factory_defaults(product_type);
  defaults.stored_block = stored;
}

PackedDefaults PackDefaults(const DefaultValues& d, int product_type) {
  PackedDefaults block = d.stored_block.value_or(PackedDefaults{});
  std::uint32_t w[7];
  // The words come from the stored block when there is one, else from an all-zero block.
  for (int i = 0; i < 7; ++i) w[i] = load_u32_le(block, static_cast<std::size_t>(4 * i));
  const SwitchSettings& sw = d.lnb.switches;

  // Words 0 to 4 are cleared and rebuilt in full; words 5 and 6 are not cleared, so only the
  // fields written into them change.
  w[0] = 0;
  set_bits(w[0], 0, 13, d.lnb.low_frequency);
  set_bits(w[0], 14, 27, d.lnb.high_frequency);
  set_bits(w[0], 28, 29, d.lnb.lnb_type);
  set_bits(w[0], 30, 31, sw.reserved_code);

  w[1] = 0;
  set_bit(w[1], 0, d.lnb.power);
  set_bits(w[1], 1, 3, sw.repeat);
  set_bits(w[1], 4, 5, sw.tone_22k);
  set_bits(w[1], 6, 7, sw.tone_burst);
  set_bits(w[1], 8, 10, sw.diseqc10);
  set_bits(w[1], 11, 15, sw.diseqc11);
  set_bits(w[1], 16, 23, d.satellite.position);
  set_bits(w[1], 24, 31, d.satellite.lnb_index);

  w[2] = 0;
  set_bits(w[2], 0, 23, d.carrier.symbol_rate);
  set_bits(w[2], 24, 31, d.carrier.skew_code);
  w[3] = d.carrier.frequency;

  w[4] = 0;
  set_bits(w[4], 0, 13, d.service.audio_pid);
  set_bits(w[4], 14, 27, d.service.video_pid);
  set_bits(w[4], 28, 30, d.service.favourite_groups);
  // East/West goes in the top bit of word 4, where unpack_defaults reads it.
  set_bit(w[4], 31, d.satellite.east_west != 0);

  set_bits(w[5], 0, 11, static_cast<std::uint32_t>(d.satellite.angle));
  set_bits(w[5], 12, 13, d.carrier.polarization);
  set_bits(w[5], 14, 15, d.service.service_type);
  set_bits(w[5], 16, 29, d.service.pcr_pid);
  set_bit(w[5], 31, d.service.scrambled != 0);  // bit 30 stays as read

  set_bits(w[6], 0, 2, d.carrier.fec);
  set_bit(w[6], 3, d.satellite.factory_default != 0);
  set_bit(w[6], 4, d.carrier.factory_default != 0);
  set_bit(w[6], 5, d.service.factory_default != 0);
  set_bit(w[6], 6, d.service.preference != 0);
  // The product type is packed, but unpack_defaults does not read it back.
  set_bits(w[6], 7, 14, static_cast<std::uint32_t>(product_type));  // bits 15-31 stay as read

  // Words go back at byte offsets 0, 4, …, 24.
  for (int i = 0; i < 7; ++i) store_u32_le(block, static_cast<std::size_t>(4 * i), w[i]);
  return block;
}

}  // namespace ostra
