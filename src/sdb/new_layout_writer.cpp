/*
 * Serializes a database into the new layout: a fixed header, then the lnb, satellite, carrier,
 * service, channel-order and UserBox sections, each behind a section header. write_records is a
 * template over two record sources with the same interface: DatabaseRecords over an in-memory
 * Database and StoreRecords reading the working store one record at a time. Both public entry
 * points therefore share one encoder. Carrier first-service indexes and each service's carrier
 * index are derived from running service counts, which assumes the services are stored in carrier
 * order.
 */
#include <algorithm>
#include <vector>

#include "sdb/new_layout.h"
#include "sdb/sdb_layout.h"

namespace ostra::sdb {

namespace {

// Grows the output by one section's records, to be stored in place.
MutableByteSpan grow(ByteWriter& out, std::size_t n) {
  // The returned span points into the buffer, so it is valid only until the next write that could
  // make the buffer grow. Each section is filled completely before the next section header is
  // written.
  std::size_t at = out.size();
  out.data().resize(at + n);
  return MutableByteSpan(out.data()).subspan(at, n);
}

void put_name(MutableByteSpan record, std::size_t at, const RecordName& name) {
  ByteSpan raw = name.raw();
  std::copy(raw.begin(), raw.end(), record.begin() + static_cast<std::ptrdiff_t>(at));
}

// The header bytes are 'e','E', the major version, two zero bytes, a flag byte kept at 0 (the
// reader requires bit 0 clear), the value 6, the date and time, the variant at byte 15, the
// initials at 16–18, a zero byte, the identity version at 20–21 and a final 0xFFFF.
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

// A null record writes an empty padding slot, with an empty switch word where the variant has one.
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
  // Bit 31 is set in every real record; the reader does not read it.
  set_bit(word, 31, true);
  out.u32_le(word);
  if (variant == FormatVariant::SwitchOnLnb) out.u32_le(pack_switch_word(r->switches));
}

void write_satellite(ByteWriter& out, const SatelliteRecord* r, FormatVariant variant) {
  // Both words start as all ones, so any bit not set below stays set. An empty slot clears its
  // fields but sets the factory-default bit and is named "----".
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

// The records to write, from a database in memory or from the working store (read
// record by record, so that a save needs no second copy of the database).
struct DatabaseRecords {
  const Database& db;
  std::size_t lnb_count() const { return db.lnbs.size(); }
  std::size_t satellite_count() const { return db.satellites.size(); }
  std::size_t carrier_count() const { return db.carriers.size(); }
  std::size_t service_count() const { return db.services.size(); }
  const LnbRecord& lnb(std::size_t i) const { return db.lnbs[i]; }
  const SatelliteRecord& satellite(std::size_t i) const { return db.satellites[i]; }
  const CarrierRecord& carrier(std::size_t i) const { return db.carriers[i]; }
  const ServiceRecord& service(std::size_t i) const { return db.services[i]; }
  const std::vector<std::uint16_t>& osl() const { return db.osl; }
};

// Returns copies where DatabaseRecords returns references. write_records copies each record into a
// local, so both forms work.
struct StoreRecords {
  const WorkingStore& store;
  std::size_t lnb_count() const { return store.lnb_count(); }
  std::size_t satellite_count() const { return store.satellite_count(); }
  std::size_t carrier_count() const { return store.carrier_count(); }
  std::size_t service_count() const { return store.service_count(); }
  LnbRecord lnb(std::size_t i) const { return store.get<LnbRecord>(i); }
  SatelliteRecord satellite(std::size_t i) const { return store.get<SatelliteRecord>(i); }
  CarrierRecord carrier(std::size_t i) const { return store.get<CarrierRecord>(i); }
  ServiceRecord service(std::size_t i) const { return store.get<ServiceRecord>(i); }
  std::vector<std::uint16_t> osl() const { return store.osl(); }
};

template <class Source>
Bytes write_records(const Source& db, const NewLayoutWriteOptions& o) {
  std::size_t lnb_slots = db.lnb_count();
  std::size_t satellite_slots = db.satellite_count();
  // Full tables only add padding and never drop records. For example, three LNBs with a limit of
  // eight give five empty slots. Satellites are padded to 64 only for product type 2.
  if (o.full_tables) {
    lnb_slots = std::max<std::size_t>(lnb_slots, lnb_limit(o.product_type));
    if (o.product_type == 2) satellite_slots = std::max<std::size_t>(satellite_slots, 64);
  }
  // The whole file in one buffer, each field stored in place.
  const std::vector<std::uint16_t> osl = db.osl();
  // With no services, no channel-order entries are written, matching the section count of 0; the
  // reader then uses the storage order.
  const std::size_t osl_entries = (db.service_count() == 0) ? 0 : osl.size();
  // One buffer is sized for the header, the six section headers and all their records.
  ByteWriter out(kNewHeaderSize + 6 * kSectionHeaderSize + new_lnb_size(o.variant) * lnb_slots +
                 new_satellite_size(o.variant) * satellite_slots +
                 new_carrier_size(o.variant) * db.carrier_count() +
                 std::size_t{kNewServiceSize} * db.service_count() + 2 * osl_entries +
                 kUserBoxSize);
  write_header(out, o);

  write_section_header(out, kTagLnb, new_lnb_size(o.variant), static_cast<std::uint16_t>(lnb_slots));
  for (std::size_t i = 0; i < lnb_slots; ++i)
    if (i < db.lnb_count()) {
      const LnbRecord r = db.lnb(i);
      write_lnb(out, &r, o.variant);
    } else {
      write_lnb(out, nullptr, o.variant);
    }

  write_section_header(out, kTagSatellite, new_satellite_size(o.variant),
                       static_cast<std::uint16_t>(satellite_slots));
  for (std::size_t i = 0; i < satellite_slots; ++i)
    if (i < db.satellite_count()) {
      const SatelliteRecord r = db.satellite(i);
      write_satellite(out, &r, o.variant);
    } else {
      write_satellite(out, nullptr, o.variant);
    }

  // The receiver reads an LNB index from the top byte of the first carrier word; we
  // write the one of the first satellite, as the receiver program always has.
  std::uint32_t carrier_lnb = (db.satellite_count() == 0) ? 0xFF : db.satellite(0).lnb_index;
  write_section_header(out, kTagCarrier, new_carrier_size(o.variant),
                       static_cast<std::uint16_t>(db.carrier_count()));
  const std::size_t carrier_size = new_carrier_size(o.variant);
  // Carrier records are filled in place at fixed offsets. service_counts keeps each count so that
  // the service loop does not have to fetch the carriers again.
  MutableByteSpan carriers = grow(out, carrier_size * db.carrier_count());
  std::vector<std::uint16_t> service_counts(db.carrier_count());
  std::uint32_t first_service = 0;
  for (std::size_t i = 0; i < db.carrier_count(); ++i) {
    const CarrierRecord c = db.carrier(i);
    service_counts[i] = c.service_count;
    MutableByteSpan r = carriers.subspan(i * carrier_size, carrier_size);
    std::uint32_t w0 = 0, w1 = 0, w2 = 0xFFFFFFFF;
    set_bits(w0, 0, 23, c.symbol_rate);
    set_bits(w0, 24, 31, carrier_lnb);
    // first_service is the running total of the earlier carriers' counts. Counts 4, 2 and 3 give
    // first indexes 0, 4 and 6.
    set_bits(w1, 0, 15, first_service);
    set_bits(w1, 16, 31, c.service_count);
    set_bits(w2, 0, 9, c.satellite_index);
    set_bits(w2, 10, 11, c.polarization);
    set_bits(w2, 12, 14, c.fec);
    set_bit(w2, 15, c.factory_default != 0);
    // With skew_setting off, every carrier is written with skew code 1.
    set_bits(w2, 16, 23, o.skew_setting ? c.skew_code : 1u);
    store_u32_le(r, 0, w0);
    store_u32_le(r, 4, w1);
    store_u32_le(r, 8, w2);
    put_name(r, 12, c.name);
    store_u32_le(r, 32, c.frequency);
    if (o.variant == FormatVariant::SwitchOnCarrier)
      store_u32_le(r, 36, pack_switch_word(c.switches));
    first_service += c.service_count;
  }

  write_section_header(out, kTagService, kNewServiceSize,
                       static_cast<std::uint16_t>(db.service_count()));
  MutableByteSpan services = grow(out, std::size_t{kNewServiceSize} * db.service_count());
  std::size_t carrier = 0;
  // carrier_end is one past the last service of the current carrier.
  std::uint32_t carrier_end = service_counts.empty() ? 0 : service_counts[0];
  for (std::size_t s = 0; s < db.service_count(); ++s) {
    // Carriers with no services are stepped over. For counts [2,0,1], services 0 and 1 get carrier
    // 0 and service 2 gets carrier 2. Services past every run get carrier_count.
    while (carrier < db.carrier_count() && s >= carrier_end) {
      ++carrier;
      if (carrier < db.carrier_count()) carrier_end += service_counts[carrier];
    }
    const ServiceRecord v = db.service(s);
    MutableByteSpan r = services.subspan(s * kNewServiceSize, kNewServiceSize);
    // Both words start as all ones, and the four inverted flags plus scrambled are written as set
    // when the field is 0, as the reader expects.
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
    store_u16_le(r, 0, v.program_number);
    store_u16_le(r, 2, static_cast<std::uint16_t>(carrier));
    store_u32_le(r, 4, w4);
    store_u32_le(r, 8, w8);
    put_name(r, 12, v.name);
  }

  // The count written is the service count, so a database with no services writes an empty channel
  // order.
  write_section_header(out, kTagOsl, kOslEntrySize, static_cast<std::uint16_t>(db.service_count()));
  if (!(db.service_count() == 0)) {
    MutableByteSpan entries = grow(out, 2 * osl.size());
    for (std::size_t i = 0; i < osl.size(); ++i) store_u16_le(entries, 2 * i, osl[i]);
  }

  // There is always exactly one UserBox record. Its product-type byte is forced to 2 or 3 when the
  // product type is one of those, and to 1 otherwise.
  write_section_header(out, kTagUserBox, kUserBoxSize, 1);
  UserSettingsBlock block = o.user_settings;
  block[kUserSettingsProductTypeOffset] =
      static_cast<std::uint8_t>(o.product_type == 2 || o.product_type == 3 ? o.product_type : 1);
  out.bytes(block);
  return out.take();
}

}  // namespace

Bytes write_new_layout(const Database& db, const NewLayoutWriteOptions& o) {
  // Records are encoded in the order they stand in the database.
  return write_records(DatabaseRecords{db}, o);
}

Bytes write_new_layout(const WorkingStore& store, const NewLayoutWriteOptions& o) {
  // Records are fetched from the store one by one, so no second copy of the database is built.
  return write_records(StoreRecords{store}, o);
}

}  // namespace ostra::sdb
