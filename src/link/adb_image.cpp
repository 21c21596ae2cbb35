/*
 * Converts between a Database and the receiver's two byte images. write_adb_partitions puts
 * services upward from byte 0 in 32-byte entries and carriers downward from kCsdSize in 36-byte
 * entries, then LNB and satellite entries after kLsdOffset and the channel order at kOslOffset.
 * write_e2p_image records the counts in the seven Kelvo words and copies in the user settings. It
 * must be given the carrier_entries returned by write_adb_partitions, because on product type 2
 * that count includes placeholder carriers. parse_adb_images reads the same layout back, taking
 * every count from the E2P image, and refuses images whose counts do not fit or do not add up.
 */
#include "link/adb_image.h"

#include <algorithm>
#include <cstring>

#include "base/text_format.h"

namespace ostra::link {

namespace {

constexpr std::uint32_t kAllOnes = 0xFFFFFFFFu;

std::uint32_t ones(unsigned lo, unsigned hi) { return bit_mask(lo, hi); }

// Copies at most 19 bytes of the name plus a zero terminator, so the field never takes more than
// 20 bytes. Callers fill the entry with 0xFF first, which is what leaves the tail after the
// terminator at 0xFF.
void put_name(MutableByteSpan entry, std::size_t at, const RecordName& name) {
  std::string text = name.text();
  if (text.size() > 19) text.resize(19);
  std::memcpy(entry.data() + at, text.data(), text.size());
  entry[at + text.size()] = 0;  // the rest stays 0xFF
}

// Reads the same 20-byte field that put_name writes.
std::string name_at(ByteSpan entry, std::size_t at) {
  std::string text = text_of_field(entry.subspan(at, 20));
  return text;
}

// The 0-based carrier that owns each service, from the carriers' service counts.
std::vector<std::uint16_t> carrier_of_services(const Database& db) {
  std::vector<std::uint16_t> owner;
  owner.reserve(db.services.size());
  // Services are handed out in order: carrier 0 owns the first service_count services, carrier 1
  // the next ones, and so on. The inner condition stops the loop once every service has an owner,
  // even if the counts add up to more.
  for (std::size_t c = 0; c < db.carriers.size(); ++c)
    for (unsigned i = 0; i < db.carriers[c].service_count && owner.size() < db.services.size(); ++i)
      owner.push_back(static_cast<std::uint16_t>(c));
  // Services left over when the counts add up to fewer get 0xFFFF. Example: carrier counts {2, 1}
  // and 4 services give {0, 0, 1, 0xFFFF}.
  owner.resize(db.services.size(), 0xFFFF);
  return owner;
}

// Fills a 32-byte service entry: two packed flag and PID words, the program number at 8, the
// owning carrier at 10 and the name at 12.
void write_service(const ServiceRecord& s, std::uint16_t carrier, MutableByteSpan e) {
  std::uint32_t w0 = 0, w1 = 0;
  set_bits(w0, 0, 12, s.video_pid);
  set_bits(w0, 13, 14, s.service_type);
  set_bit(w0, 15, s.flag_e & 1);
  set_bits(w0, 16, 28, s.audio_pid);
  set_bit(w0, 29, s.name_unchanged & 1);
  set_bits(w1, 0, 12, s.pcr_pid);
  set_bit(w1, 13, s.flag_f & 1);
  // scrambled and preference are stored inverted, with the bit set when the value is 0;
  // parse_adb_images inverts them back.
  set_bit(w1, 17, s.scrambled == 0);
  set_bit(w1, 18, s.preference == 0);
  set_bits(w1, 19, 22, s.favourite_groups);
  set_bit(w1, 23, s.pids_unchanged & 1);
  set_bits(w1, 24, 31, 0xFF);
  store_u32_le(e, 0, w0);
  store_u32_le(e, 4, w1);
  store_u16_le(e, 8, s.program_number);
  store_u16_le(e, 10, carrier);
  put_name(e, 12, s.name);
}

// Fills a 36-byte carrier entry: an all-ones first word, then the tuning word, the service-range
// word, the LNB/FEC word, and the name at 16.
void write_carrier(const Database& db, const CarrierRecord& c, std::uint32_t first_service,
                   MutableByteSpan e) {
  std::uint32_t e1 = 0, e2 = 0, e3 = 0;
  set_bits(e1, 0, 13, c.frequency);
  set_bits(e1, 14, 29, c.symbol_rate);
  set_bits(e1, 30, 31, c.polarization);
  // A carrier without services gets 0x3FFF, the whole 14-bit field, in place of a first-service
  // index.
  set_bits(e2, 0, 13, c.service_count ? first_service : 0x3FFF);
  set_bits(e2, 14, 22, c.service_count);
  set_bits(e2, 23, 30, c.satellite_index);
  set_bit(e2, 31, true);
  // The LNB index is reached through the carrier's satellite. A satellite index out of range
  // writes 0x7F, which fills all seven bits of the field.
  std::uint8_t lnb =
      c.satellite_index < db.satellites.size() ? db.satellites[c.satellite_index].lnb_index : 0x7F;
  set_bits(e3, 0, 6, lnb);
  e3 |= ones(7, 13);
  set_bits(e3, 15, 17, c.fec);
  set_bit(e3, 19, true);
  e3 |= ones(20, 21) | ones(22, 31);
  store_u32_le(e, 0, kAllOnes);
  store_u32_le(e, 4, e1);
  store_u32_le(e, 8, e2);
  store_u32_le(e, 12, e3);
  put_name(e, 16, c.name);
}

// Writes the filler entry used on product type 2. It has frequency and symbol rate 0, with only
// polarization bit 30 set, and no services. parse_adb_images recognises it by the zero frequency
// or symbol rate and charges it to the satellite in bits 23-30.
void write_placeholder_carrier(std::size_t satellite, MutableByteSpan e) {
  std::uint32_t e2 = 0;
  set_bits(e2, 0, 13, 0x3FFF);
  set_bits(e2, 23, 30, static_cast<std::uint32_t>(satellite));
  set_bit(e2, 31, true);
  store_u32_le(e, 0, kAllOnes);
  store_u32_le(e, 4, 0x40000000u);
  store_u32_le(e, 8, e2);
  // All ones except the LNB field (bits 0-6) and the FEC field (bits 15-17), so both read back as
  // 0.
  store_u32_le(e, 12, kAllOnes & ~ones(0, 6) & ~ones(15, 17));
  // Copies five bytes, so the terminator is included.
  std::memcpy(e.data() + 16, "----", 5);
}

void write_lnb(const LnbRecord* r, int product_type, MutableByteSpan e) {
  // An unused slot gets 9750 and 10600 and a fixed third word that depends on the product type.
  if (r == nullptr) {
    store_u32_le(e, 0, 9750);
    store_u32_le(e, 4, 10600);
    store_u32_le(e, 8, product_type == 2 ? 0xF8C4708Eu : 0xFCC4708Eu);
    return;
  }
  std::uint32_t e0 = 0, e1 = 0, e2 = 0;
  set_bits(e0, 0, 13, r->low_frequency);
  set_bits(e1, 0, 13, r->high_frequency);
  // On product type 2 the two-bit type is derived rather than copied: 0 when the low frequency is
  // 5150, otherwise 2.
  if (product_type == 2)
    set_bits(e2, 0, 1, (r->low_frequency & 0x3FFF) == 5150 ? 0 : 2);
  else
    set_bits(e2, 0, 1, r->lnb_type);
  set_bit(e2, 2, r->power);
  set_bit(e2, 3, r->switches.reserved_code & 1);
  set_bits(e2, 5, 7, r->switches.diseqc10);
  set_bits(e2, 8, 12, r->switches.diseqc11);
  e2 |= ones(13, 14);
  set_bits(e2, 17, 18, r->switches.tone_burst);
  set_bits(e2, 19, 20, r->switches.repeat);
  set_bits(e2, 21, 22, r->switches.tone_22k);
  set_bit(e2, 23, true);
  set_bit(e2, 26, product_type != 2);
  e2 |= ones(27, 31);
  store_u32_le(e, 0, e0);
  store_u32_le(e, 4, e1);
  store_u32_le(e, 8, e2);
}

void write_satellite(const SatelliteRecord* s, std::size_t index, int product_type,
                     MutableByteSpan e) {
  // Pre-filling with 0xFF leaves the name tail and the bits packed below at ones.
  std::fill(e.begin(), e.end(), 0xFF);
  if (s == nullptr) {  // an empty slot of product type 2
    store_u32_le(e, 0, 0xE8000000u);
    store_u32_le(e, 4, kAllOnes);
    store_u32_le(e, 8, kAllOnes & ~ones(0, 11));
    std::memcpy(e.data() + 12, "----", 5);
    return;
  }
  std::uint32_t e0 = 0, e1 = ones(0, 22), e2 = ones(12, 31);
  set_bits(e0, 0, 7, s->lnb_index);
  // On product type 2 the count is one more than the satellite's carriers, counting its
  // placeholder. When no placeholder is written for it, parse_adb_images finds the totals off and
  // recounts from the carriers.
  set_bits(e0, 8, 20, product_type == 2 ? s->carrier_count + 1u : s->carrier_count);
  set_bits(e0, 21, 26, s->position);
  set_bit(e0, 27, product_type == 2);
  set_bit(e0, 28, s->east_west & 1);
  e0 |= ones(29, 31);
  set_bits(e1, 23, 31, static_cast<std::uint32_t>(index));
  // Only the low 12 bits of the angle are kept; a negative angle is stored in two's complement
  // form.
  set_bits(e2, 0, 11, static_cast<std::uint16_t>(s->angle));
  store_u32_le(e, 0, e0);
  store_u32_le(e, 4, e1);
  store_u32_le(e, 8, e2);
  put_name(e, 12, s->name);
}

}  // namespace

// The checks run in order and the first one that fails gives the message. The space check counts
// 32 bytes per service and 36 per carrier. Example: 2000 services and 2000 carriers need 64000 +
// 72000 = 136000 bytes, which is within 160000.
std::string check_adb_limits(const Database& db, int product_type) {
  std::size_t lnb_limit = lnb_slots(product_type);
  if (db.lnbs.size() > lnb_limit)
    return format_text(
        "Upload as ADB process failed.\nLNB record count exceeds the limit %zu [ %zu ]", lnb_limit,
        db.lnbs.size());
  std::size_t sat_limit = satellite_limit(product_type);
  if (db.satellites.size() > sat_limit)
    return format_text(
        "Upload as ADB process failed.\nSatellite record count exceeds the limit %zu [ %zu ]",
        sat_limit, db.satellites.size());
  if (32 * db.services.size() + 36 * db.carriers.size() > kCsdSize)
    return "Unable to upload\nPlease verify carrier and service record count.";
  return {};
}

std::uint32_t write_adb_partitions(const Database& db, int product_type, MutableByteSpan image) {
  const std::size_t v = db.services.size(), c = db.carriers.size();
  std::uint32_t carrier_entries = 0;
  // With no carriers, nothing in the shared area is written, service entries included, so the old
  // bytes of a reused image remain.
  if (c > 0) {
    std::uint32_t first_service = 0;
    for (std::size_t k = 0; k < c; ++k) {
      // Carrier k takes the 36 bytes that end 36*k below kCsdSize, so carrier 0 is at 159964 and
      // carrier 1 at 159928.
      MutableByteSpan e = image.subspan(kCsdSize - 36 * (k + 1), 36);
      std::fill(e.begin(), e.end(), 0xFF);
      write_carrier(db, db.carriers[k], first_service, e);
      // This running sum gives each carrier the index of its first service, the same split
      // carrier_of_services uses for the owner field.
      first_service += db.carriers[k].service_count;
    }
    carrier_entries = static_cast<std::uint32_t>(c);
    if (product_type == 2) {
      // Placeholders are limited to the 36-byte entries still free between services and carriers,
      // so they cannot overrun service entries. Example: 100 carriers and 1000 services leave
      // (160000 - 3600 - 32000) / 36 = 3455 slots.
      std::size_t free_slots = (kCsdSize - 36 * c - 32 * v) / 36;
      std::size_t total = 0;
      for (std::size_t s = 0; s < db.satellites.size() && s < free_slots; ++s) {
        // total is the running carrier count up to and including satellite s, so carriers[total -
        // 1] is the last carrier counted so far.
        total += db.satellites[s].carrier_count;
        if (total == 0 || total > c) continue;
        const CarrierRecord& last = db.carriers[total - 1];
        // A satellite gets a placeholder only when that carrier has both a frequency and a symbol
        // rate. Placeholders are placed below the real carriers and counted in carrier_entries.
        if (last.symbol_rate == 0 || last.frequency == 0) continue;
        MutableByteSpan e = image.subspan(kCsdSize - 36 * (carrier_entries + 1), 36);
        std::fill(e.begin(), e.end(), 0xFF);
        write_placeholder_carrier(s, e);
        ++carrier_entries;
      }
    }
    std::vector<std::uint16_t> owner = carrier_of_services(db);
    for (std::size_t i = 0; i < v; ++i) {
      MutableByteSpan e = image.subspan(32 * i, 32);
      std::fill(e.begin(), e.end(), 0xFF);
      write_service(db.services[i], owner[i], e);
    }
  }
  // LSD: every LNB slot, then the satellites (all 64 slots on product type 2).
  const unsigned slots = lnb_slots(product_type);
  // Every slot is written; slots past db.lnbs get write_lnb's default entry.
  for (unsigned l = 0; l < slots; ++l)
    write_lnb(l < db.lnbs.size() ? &db.lnbs[l] : nullptr, product_type,
              image.subspan(kLsdOffset + 12 * l, 12));
  // Satellites start right after the LNB slots: 160000 + 12*16 = 160192 on product type 2, and
  // 160096 otherwise.
  std::size_t sat_at = kLsdOffset + 12 * slots;
  // Product type 2 always gets 64 entries, with empty slots after the real satellites.
  std::size_t sat_slots = product_type == 2 ? 64 : db.satellites.size();
  for (std::size_t s = 0; s < sat_slots; ++s)
    write_satellite(s < db.satellites.size() ? &db.satellites[s] : nullptr, s, product_type,
                    image.subspan(sat_at + 32 * s, 32));
  // The channel order is written only when there are services. It is a 0x7FFFFFFF word followed by
  // 16-bit service indexes from byte 4, stopping at the partition end, which allows (50004 - 4) /
  // 2 = 25000 entries.
  if (v > 0) {
    MutableByteSpan osl = image.subspan(kOslOffset, kOslPartitionSize);
    std::fill(osl.begin(), osl.end(), 0xFF);
    store_u32_le(osl, 0, 0x7FFFFFFF);
    for (std::size_t i = 0; i < db.osl.size() && 4 + 2 * i + 2 <= osl.size(); ++i)
      store_u16_le(osl, 4 + 2 * i, db.osl[i]);
  }
  return carrier_entries;
}

void write_e2p_image(const Database& db, int product_type, std::uint32_t carrier_entries,
                     const UserSettingsBlock& user_settings, bool fresh, MutableByteSpan e2p) {
  const std::uint32_t v = static_cast<std::uint32_t>(db.services.size());
  std::uint32_t k[7];
  // A fresh image starts from zero words. Otherwise the existing words are loaded so that only the
  // fields set below change.
  for (int i = 0; i < 7; ++i) k[i] = fresh ? 0 : load_u32_le(e2p, kKelvoOffset + 4 * i);
  set_bits(k[0], 0, 12, v);
  // On product type 2 the entry count includes placeholders, so parse_adb_images reads them all
  // back and then skips the placeholders.
  set_bits(k[0], 19, 31,
           product_type == 2 ? carrier_entries : static_cast<std::uint32_t>(db.carriers.size()));
  // parse_adb_images compares this field with lnb_slots to detect an image from the other product
  // type.
  set_bits(k[1], 17, 22, lnb_slots(product_type));
  set_bits(k[1], 23, 30,
           product_type == 2 ? 64u : static_cast<std::uint32_t>(db.satellites.size()));
  if (fresh) {
    set_bits(k[0], 13, 16, 0);
    set_bit(k[0], 18, false);
    set_bit(k[0], 17, true);
    k[1] |= ones(0, 14);
    set_bits(k[1], 15, 16, 0);
    if (product_type != 2) set_bit(k[1], 31, false);
    k[2] = k[3] = 0;
    k[4] = k[5] = kAllOnes;
    set_bits(k[6], 13, 14, 0);
    k[6] |= ones(0, 12) | ones(15, 18);
    if (product_type == 2) {
      set_bit(k[6], 19, true);
      if (v == 0) {
        set_bits(k[6], 20, 26, 0x7F);
      } else {
        // Finds the first satellite that has any service. Carriers are taken in order,
        // carrier_count at a time per satellite. Example: satellite counts {2, 1} and carrier
        // service counts {0, 0, 3} store 1. If no satellite qualifies, the field stays 0 from the
        // fresh zero word.
        std::size_t carrier = 0;
        for (std::size_t s = 0; s < db.satellites.size(); ++s) {
          std::uint32_t services = 0;
          for (unsigned i = 0; i < db.satellites[s].carrier_count && carrier < db.carriers.size();
               ++i)
            services += db.carriers[carrier++].service_count;
          if (services > 0) {
            set_bits(k[6], 20, 26, static_cast<std::uint32_t>(s));
            break;
          }
        }
      }
    } else {
      set_bits(k[6], 19, 20, 0);
    }
    MutableByteSpan params = e2p.subspan(kCarrierParamOffset, kCarrierParamSize);
    std::fill(params.begin(), params.end(), 0xFF);
    params[16 + 3] &= 0x0F;  // the word at 16 has its top four bits cleared
  }
  for (int i = 0; i < 7; ++i) store_u32_le(e2p, kKelvoOffset + 4 * i, k[i]);
  // Works on a copy, so the caller's block is unchanged. Byte 194 is always set to 1, and on
  // product type 2 bit 24 of the first word marks an empty service list.
  UserSettingsBlock us = user_settings;
  us[194] = 1;
  if (product_type == 2) {
    std::uint32_t u0 = load_u32_le(us, 0);
    set_bit(u0, 24, v == 0);
    store_u32_le(us, 0, u0);
  }
  // user_settings_offset gives 80 on product type 2 and 92 otherwise.
  std::memcpy(e2p.data() + user_settings_offset(product_type), us.data(), us.size());
}

std::optional<ParsedImages> parse_adb_images(ByteSpan adb, ByteSpan e2p, int product_type,
                                             std::string& error) {
  // With both sizes checked, every fixed-offset subspan below stays inside the two images.
  if (adb.size() < kAdbImageSize || e2p.size() < kE2pImageSize) {
    error = "File access error";
    return std::nullopt;
  }
  // All counts come from the E2P image's Kelvo words, not from the ADB image.
  const std::uint32_t k0 = load_u32_le(e2p, kKelvoOffset), k1 = load_u32_le(e2p, kKelvoOffset + 4);
  const unsigned lnb_count = get_bits(k1, 17, 22);
  if (lnb_count != lnb_slots(product_type)) {
    error = kProductTypeMismatch;
    return std::nullopt;
  }
  ParsedImages out;
  std::memcpy(out.user_settings.data(), e2p.data() + user_settings_offset(product_type),
              kUserSettingsSize);
  Database& db = out.database;

  for (unsigned l = 0; l < lnb_count; ++l) {
    ByteSpan e = adb.subspan(kLsdOffset + 12 * l, 12);
    std::uint32_t e0 = load_u32_le(e, 0), e1 = load_u32_le(e, 4), e2 = load_u32_le(e, 8);
    LnbRecord r;
    r.low_frequency = static_cast<std::uint16_t>(get_bits(e0, 0, 13));
    r.high_frequency = static_cast<std::uint16_t>(get_bits(e1, 0, 13));
    r.power = get_bit(e2, 2);
    r.present = true;
    // Product type 2 derives the type from the high frequency alone. Other types match the
    // frequency pair, and 2 covers every pair not listed.
    if (product_type == 2) {
      switch (r.high_frequency) {
        case 10600:
          r.lnb_type = 0;
          break;
        case 10700:
          r.lnb_type = 1;
          break;
        case 10750:
          r.lnb_type = 2;
          break;
        default:
          r.lnb_type = 3;
      }
    } else if (r.low_frequency == 5150 && r.high_frequency == 5150) {
      r.lnb_type = 0;
    } else if (r.low_frequency == 5750 && r.high_frequency == 5750) {
      r.lnb_type = 1;
    } else if (r.low_frequency == 9750 && r.high_frequency == 10600) {
      r.lnb_type = 3;
    } else {
      r.lnb_type = 2;
    }
    r.switches.reserved_code = static_cast<std::uint8_t>(get_bit(e2, 3));
    r.switches.diseqc10 = static_cast<std::uint8_t>(get_bits(e2, 5, 7));
    r.switches.diseqc11 = static_cast<std::uint8_t>(get_bits(e2, 8, 12));
    r.switches.tone_burst = static_cast<std::uint8_t>(get_bits(e2, 17, 18));
    r.switches.repeat = static_cast<std::uint8_t>(get_bits(e2, 19, 20));
    r.switches.tone_22k = static_cast<std::uint8_t>(get_bits(e2, 21, 22));
    r.switches.filler1 = 0xFF;
    r.switches.filler2 = 0xFF;
    db.lnbs.push_back(r);
  }

  const std::size_t sat_count = get_bits(k1, 23, 30);
  const std::size_t sat_at = kLsdOffset + 12 * lnb_count;
  if (sat_at + 32 * sat_count > kOslOffset) {
    error = "File access error";
    return std::nullopt;
  }
  for (std::size_t s = 0; s < sat_count; ++s) {
    ByteSpan e = adb.subspan(sat_at + 32 * s, 32);
    std::uint32_t e0 = load_u32_le(e, 0), e2 = load_u32_le(e, 8);
    SatelliteRecord r;
    r.lnb_index = static_cast<std::uint8_t>(get_bits(e0, 0, 7));
    r.carrier_count = static_cast<std::uint16_t>(get_bits(e0, 8, 20));
    r.position = static_cast<std::uint8_t>(get_bits(e0, 21, 26));
    r.east_west = static_cast<std::uint8_t>(get_bit(e0, 28));
    r.angle = static_cast<std::int16_t>(get_bits(e2, 0, 11));
    std::string name = name_at(e, 12);
    r.name.assign(name.empty() ? "Satellite" : name);
    db.satellites.push_back(r);
  }

  // Carriers, downwards from the top of the shared area.
  std::size_t entries = get_bits(k0, 19, 31);
  const std::size_t v = get_bits(k0, 0, 12);
  // The carrier entries plus the service entries must fit in the shared area, which keeps the
  // downward carrier reads and the upward service reads inside it.
  if (36 * entries + 32 * v > kCsdSize) {
    error = "File access error";
    return std::nullopt;
  }
  int unnamed = 0;
  std::vector<std::uint16_t> placeholders(sat_count, 0);
  for (std::size_t k = 0; k < entries; ++k) {
    ByteSpan e = adb.subspan(kCsdSize - 36 * (k + 1), 36);
    std::uint32_t e1 = load_u32_le(e, 4), e2 = load_u32_le(e, 8), e3 = load_u32_le(e, 12);
    CarrierRecord r;
    r.frequency = get_bits(e1, 0, 13);
    r.symbol_rate = get_bits(e1, 14, 29);
    r.polarization = static_cast<std::uint8_t>(get_bits(e1, 30, 31));
    r.satellite_index = static_cast<std::uint8_t>(get_bits(e2, 23, 30));
    r.service_count = static_cast<std::uint16_t>(get_bits(e2, 14, 22));
    std::uint32_t fec = get_bits(e3, 15, 17);
    // FEC values above 5 read as 0.
    r.fec = static_cast<std::uint8_t>(fec > 5 ? 0 : fec);
    // Placeholders become no carrier. They are only counted against their satellite, and one with
    // an out-of-range satellite index is dropped without being counted.
    if (product_type == 2 && (r.frequency == 0 || r.symbol_rate == 0)) {
      if (r.satellite_index < sat_count) ++placeholders[r.satellite_index];
      continue;
    }
    std::string name = name_at(e, 16);
    // Unnamed carriers are named Carrier_0, Carrier_1, ... in read order.
    r.name.assign(name.empty() ? format_text("Carrier_%d", unnamed++) : name);
    db.carriers.push_back(r);
  }
  for (std::size_t s = 0; s < sat_count; ++s) {
    std::uint16_t& count = db.satellites[s].carrier_count;
    // Removes the counted placeholders, clamped so the count does not wrap below 0.
    count = static_cast<std::uint16_t>(count - std::min<std::uint16_t>(count, placeholders[s]));
  }
  // The counts must add up for the database to open; where the receiver's counts do not
  // (a type 2 satellite counted one placeholder more than it got), they are taken from
  // the carriers themselves.
  std::uint64_t counted = 0;
  for (const auto& s : db.satellites) counted += s.carrier_count;
  // Example: a type 2 satellite written as 3 (2 carriers + 1) that got no placeholder stays at 3
  // after subtraction against 2 carriers, so every count is rebuilt from the carriers' satellite
  // indexes.
  if (counted != db.carriers.size()) {
    for (auto& s : db.satellites) s.carrier_count = 0;
    for (const auto& c : db.carriers)
      if (c.satellite_index < db.satellites.size())
        ++db.satellites[c.satellite_index].carrier_count;
  }

  for (std::size_t i = 0; i < v; ++i) {
    ByteSpan e = adb.subspan(32 * i, 32);
    std::uint32_t w0 = load_u32_le(e, 0), w1 = load_u32_le(e, 4);
    ServiceRecord r;
    r.video_pid = get_bits(w0, 0, 12);
    r.service_type = static_cast<std::uint8_t>(get_bits(w0, 13, 14));
    r.flag_e = static_cast<std::uint8_t>(get_bit(w0, 15));
    r.audio_pid = get_bits(w0, 16, 28);
    r.name_unchanged = static_cast<std::uint8_t>(get_bit(w0, 29));
    r.pcr_pid = get_bits(w1, 0, 12);
    r.flag_f = static_cast<std::uint8_t>(get_bit(w1, 13));
    // These two lines invert write_service's stored bits.
    r.scrambled = get_bit(w1, 17) ? 0 : 1;
    r.preference = get_bit(w1, 18) ? 0 : 1;
    r.favourite_groups = static_cast<std::uint8_t>(get_bits(w1, 19, 22));
    r.pids_unchanged = static_cast<std::uint8_t>(get_bit(w1, 23));
    r.program_number = load_u16_le(e, 8);
    // The receiver sends "no PID" (8192) as 0.
    for (std::uint32_t* pid : {&r.video_pid, &r.audio_pid, &r.pcr_pid})
      if (*pid == 0) *pid = kPidNone;
    r.name.assign(name_at(e, 12));
    db.services.push_back(r);
  }
  // The carriers' service counts must account for exactly the v services read.
  std::uint64_t service_sum = 0;
  for (const auto& c : db.carriers) service_sum += c.service_count;
  if (service_sum != db.services.size()) {
    error = "File access error";
    return std::nullopt;
  }

  if (v > 0) {
    std::vector<bool> seen(v, false);
    bool sound = true;
    // Each of the v entries must name a service below v, and none may repeat. All entries are
    // pushed anyway and are replaced below if any one fails.
    for (std::size_t i = 0; i < v; ++i) {
      std::uint16_t entry = load_u16_le(adb, kOslOffset + 4 + 2 * i);
      if (entry >= v || seen[entry])
        sound = false;
      else
        seen[entry] = true;
      db.osl.push_back(entry);
    }
    if (!sound) {  // a damaged channel order: keep the services in their own order
      for (std::size_t i = 0; i < v; ++i) db.osl[i] = static_cast<std::uint16_t>(i);
    }
  }
  // Links that point nowhere (a satellite's LNB, a carrier's satellite) cannot be
  // opened or edited; say which instead of writing a database that would not open.
  std::vector<std::string> problems = check_database(db, lnb_slots(product_type));
  if (!problems.empty()) {
    error = "The receiver's data does not add up:\n" + problems.front();
    return std::nullopt;
  }
  return out;
}

}  // namespace ostra::link
