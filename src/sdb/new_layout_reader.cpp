/*
 * Parses a new-layout file into a NewLayoutFile by walking one ByteReader through the fixed header
 * and then the lnb, satellite, carrier, service, channel-order and UserBox sections in that order.
 * Each section header is checked for its tag, its record size and enough remaining bytes before
 * its records are decoded from packed little-endian bit fields. A problem anywhere throws a
 * Refusal carrying the user's message, which read_new_layout turns into a ParseFailure; a
 * TruncatedInput that escapes the parse becomes the generic damaged-file message. Once the
 * sections are read, services stored by stated runs are put into carrier order, and the invariants
 * are checked if asked.
 */
#include "base/text_format.h"
#include "sdb/layout_conversion.h"
#include "sdb/new_layout.h"
#include "sdb/sdb_layout.h"

namespace ostra::sdb {

namespace {

// Thrown to leave parse at the first problem. Only read_new_layout catches it, so the helpers can
// stop at any depth without passing an error back up.
struct Refusal {
  ParseFailure failure;
};

// Refusals show the error icon by default. Only the LNB limit passes warning as true.
[[noreturn]] void refuse(std::string message, bool warning = false) {
  throw Refusal{ParseFailure{std::move(message), warning}};
}

// Wraps a specific problem in the common damaged-file text, so every structural failure reaches
// the user in the same form.
[[noreturn]] void damaged(const std::string& problem) {
  refuse(damaged_file_message(problem));
}

// Copies the kNameFieldSize name bytes that start at offset at in a record span. The span must
// hold them; carrier and service names both sit at offset 12.
RecordName name_at(ByteSpan rec, std::size_t at) {
  RecordName name;
  for (std::size_t i = 0; i < kNameFieldSize; ++i) name.bytes[i] = static_cast<char>(rec[at + i]);
  return name;
}

// The stream form of name_at: it takes the name field from the reader's current position and moves
// past it.
RecordName read_name(ByteReader& in) {
  RecordName name;
  ByteSpan field = in.bytes(kNameFieldSize);
  for (int i = 0; i < kNameFieldSize; ++i) name.bytes[i] = static_cast<char>(field[i]);
  return name;
}

// Reads the next section header, which must carry the expected tag and record size,
// and checks that the file holds all of its records.
SectionHeader expect_section(ByteReader& in, std::string_view tag, std::uint16_t record_size) {
  // The header itself must fit before it is read, or the message names the section the file was
  // expected to reach.
  if (!in.can_read(kSectionHeaderSize))
    damaged(format_text("the file ends before the \"%s\" section", std::string(tag).c_str()));
  SectionHeader h = read_section_header(in);
  if (h.tag != tag)
    damaged(format_text("found section \"%s\" where the \"%s\" section belongs", h.tag.c_str(),
                        std::string(tag).c_str()));
  if (h.record_size != record_size)
    damaged(format_text("the \"%s\" section has records of %u bytes instead of %u", h.tag.c_str(),
                        h.record_size, record_size));
  // The product is computed in size_t, so a large count times the record size does not wrap in the
  // header's narrower fields.
  std::size_t needed = std::size_t{h.count} * h.record_size;
  if (!in.can_read(needed))
    damaged(format_text("the \"%s\" section holds %u records, but the file ends after %zu of them",
                        h.tag.c_str(), h.count, in.remaining() / h.record_size));
  return h;
}

// The word packs the low frequency in bits 0–13, the high frequency in 14–27, the type in 28–29
// and power in bit 30; bit 31 is not read. Only the SwitchOnLnb variant follows the word with a
// switch word.
LnbRecord read_lnb(ByteReader& in, FormatVariant variant) {
  std::uint32_t word = in.u32_le();
  LnbRecord r;
  r.low_frequency = static_cast<std::uint16_t>(get_bits(word, 0, 13));
  r.high_frequency = static_cast<std::uint16_t>(get_bits(word, 14, 27));
  r.lnb_type = static_cast<std::uint8_t>(get_bits(word, 28, 29));
  r.power = get_bit(word, 30);
  // Every record read counts as present, including the empty slots that the writer pads full
  // tables with.
  r.present = true;
  if (variant == FormatVariant::SwitchOnLnb) r.switches = unpack_switch_word(in.u32_le());
  return r;
}

SatelliteRecord read_satellite(ByteReader& in, FormatVariant variant) {
  // The two words are read in declaration order: w0 first, then w1.
  std::uint32_t w0 = in.u32_le(), w1 = in.u32_le();
  SatelliteRecord r;
  r.carrier_count = static_cast<std::uint16_t>(get_bits(w0, 0, 12));
  r.lnb_index = static_cast<std::uint8_t>(get_bits(w0, 13, 20));
  r.position = static_cast<std::uint8_t>(get_bits(w1, 0, 7));
  // The bits of w1 that are not listed here (9–15 and 29–31) are not read.
  r.factory_default = get_bit(w1, 8) ? 1 : 0;
  r.east_west = get_bit(w1, 16) ? 1 : 0;
  r.angle = static_cast<std::int16_t>(get_bits(w1, 17, 28));
  r.name = read_name(in);
  if (variant == FormatVariant::SwitchOnSatellite) r.switches = unpack_switch_word(in.u32_le());
  return r;
}

// Decodes a carrier from its own fixed-size span, not from the stream. The first-service index
// goes out through first_service because the Database has no field for it, and the caller keeps it
// for regroup_by_stated_runs.
CarrierRecord read_carrier(ByteSpan rec, FormatVariant variant, std::uint16_t& first_service) {
  std::uint32_t w0 = load_u32_le(rec, 0), w1 = load_u32_le(rec, 4), w2 = load_u32_le(rec, 8);
  CarrierRecord r;
  first_service = static_cast<std::uint16_t>(get_bits(w1, 0, 15));
  r.symbol_rate = get_bits(w0, 0, 23);
  r.service_count = static_cast<std::uint16_t>(get_bits(w1, 16, 31));
  r.satellite_index = static_cast<std::uint8_t>(get_bits(w2, 0, 9));
  r.polarization = static_cast<std::uint8_t>(get_bits(w2, 10, 11));
  r.fec = static_cast<std::uint8_t>(get_bits(w2, 12, 14));
  r.factory_default = get_bit(w2, 15) ? 1 : 0;
  r.skew_code = static_cast<std::uint8_t>(get_bits(w2, 16, 23));
  r.name = name_at(rec, 12);
  // The frequency is at offset 32, and only the SwitchOnCarrier variant has a switch word at
  // offset 36.
  r.frequency = load_u32_le(rec, 32);
  if (variant == FormatVariant::SwitchOnCarrier)
    r.switches = unpack_switch_word(load_u32_le(rec, 36));
  // The 10-bit satellite index does not fit the working store's byte.
  if (get_bits(w2, 0, 9) > 0xFF) r.satellite_index = 0xFF;
  return r;
}

// The carrier index goes out through carrier and is kept only for regrouping and comparison.
ServiceRecord read_service(ByteSpan rec, std::uint16_t& carrier) {
  ServiceRecord r;
  r.program_number = load_u16_le(rec, 0);
  carrier = load_u16_le(rec, 2);  // the store finds the carrier from the order
  std::uint32_t w4 = load_u32_le(rec, 4), w8 = load_u32_le(rec, 8);
  r.video_pid = get_bits(w4, 0, 13);
  r.audio_pid = get_bits(w4, 14, 27);
  // These flag bits are stored inverted: a set bit reads as 0 and a clear bit as 1, matching the
  // writer, which sets the bit when the field is 0.
  r.flag_a = get_bit(w4, 28) ? 0 : 1;
  r.flag_b = get_bit(w4, 29) ? 0 : 1;
  r.flag_c = get_bit(w4, 30) ? 0 : 1;
  r.preference = get_bit(w4, 31) ? 0 : 1;
  r.pcr_pid = get_bits(w8, 0, 13);
  r.service_type = static_cast<std::uint8_t>(get_bits(w8, 14, 15));
  r.scrambled = get_bit(w8, 16) ? 0 : 1;
  r.favourite_groups = static_cast<std::uint8_t>(get_bits(w8, 17, 20));
  r.factory_default = get_bit(w8, 21) ? 1 : 0;
  r.flag_e = get_bit(w8, 22) ? 1 : 0;
  r.name_unchanged = get_bit(w8, 23) ? 1 : 0;
  r.pids_unchanged = get_bit(w8, 24) ? 1 : 0;
  r.flag_f = get_bit(w8, 25) ? 1 : 0;
  r.name = name_at(rec, 12);
  return r;
}

// Files saved before services moved with their carriers into the old layout hold each
// carrier's services where the carrier's first-service index says, not in carrier
// order. When every stated run fits, the runs cover all services once and every
// service names the carrier whose stated run holds it, the services are put back in
// carrier order (the channel order follows them). Returns whether it did.
bool regroup_by_stated_runs(NewLayoutFile& file) {
  // Example: carrier counts 2 and 1 with first indexes 1 and 0, and service carriers [1,0,0]. Both
  // runs fit, cover all three services once and name their own carrier. The first run does not
  // start at 0, so the services are reordered as 1, 2, 0, and new_index maps 1→0, 2→1, 0→2.
  Database& db = file.database;
  const std::size_t n = db.services.size();
  // Nothing is done unless there is a carrier and both link arrays have one entry per record.
  if (db.carriers.empty() || file.carrier_first_services.size() != db.carriers.size() ||
      file.service_carriers.size() != n)
    return false;
  std::vector<bool> covered(n, false);
  std::size_t running = 0;
  bool in_order = true;
  for (std::size_t c = 0; c < db.carriers.size(); ++c) {
    const std::size_t first = file.carrier_first_services[c], count = db.carriers[c].service_count;
    // A run that reaches past the last service refuses the whole regrouping.
    if (first + count > n) return false;
    for (std::size_t s = first; s < first + count; ++s) {
      // An overlap between runs, or a service that names a different carrier, also refuses it.
      if (covered[s] || file.service_carriers[s] != c) return false;
      covered[s] = true;
    }
    in_order = in_order && first == running;
    running += count;
  }
  // Runs already in carrier order need no change. A total short of n leaves some services outside
  // every run, which the covered check alone would not catch.
  if (in_order || running != n) return false;
  std::vector<ServiceRecord> services;
  services.reserve(n);
  std::vector<std::uint16_t> new_index(n);
  for (std::size_t c = 0; c < db.carriers.size(); ++c) {
    const std::size_t first = file.carrier_first_services[c];
    for (std::size_t s = first; s < first + db.carriers[c].service_count; ++s) {
      new_index[s] = static_cast<std::uint16_t>(services.size());
      services.push_back(db.services[s]);
    }
  }
  db.services = std::move(services);
  // Channel-order entries follow their services to the new positions. Entries of n or more are
  // left as they are.
  for (std::uint16_t& e : db.osl)
    if (e < n) e = new_index[e];
  return true;
}

NewLayoutFile parse(ByteSpan data, FormatVariant variant, int product_type, bool check_invariants) {
  ByteReader in(data);
  // A file shorter than the header gets the same signature text as a wrong signature.
  if (!in.can_read(kNewHeaderSize)) refuse("StaticDB file magic ID mismatch.");
  ByteSpan header = in.bytes(kNewHeaderSize);
  // Besides the 'eE' signature, bit 0 of byte 5 must be clear; the writer writes that byte as 0.
  if (header[0] != 'e' || header[1] != 'E' || (header[5] & 1) != 0)
    refuse("StaticDB file magic ID mismatch.");
  if (header[2] != kNewMajorVersion) refuse("StaticDB BIN major version is invalid.");
  // Byte 15 holds the variant, which decides the record sizes and where the switch words sit.
  if (header[15] != static_cast<std::uint8_t>(variant))
    refuse("Invalid file format ( LNB Details in different structure ).");

  NewLayoutFile file;
  // The identity comes from bytes 16–18, 20 and 21, where write_header puts it.
  file.identity.user_initial = text_of_field(header.subspan(16, 3));
  file.identity.major = header[20];
  file.identity.minor = header[21];
  Database& db = file.database;

  if (!in.can_read(kSectionHeaderSize)) damaged("the file ends before the \"lnb\" section");
  {
    // The LNB limit is checked on the header alone, before the records.
    ByteReader peek(data.subspan(in.position()));
    SectionHeader h = read_section_header(peek);
    unsigned limit = lnb_limit(product_type);
    // Only a header that carries the lnb tag is checked here; a wrong tag is left for
    // expect_section to report.
    if (h.tag == kTagLnb && h.count > limit)
      refuse(format_text("LNB records exceeds the limit %u", limit), true);
  }
  SectionHeader h = expect_section(in, kTagLnb, new_lnb_size(variant));
  for (unsigned i = 0; i < h.count; ++i) db.lnbs.push_back(read_lnb(in, variant));
  h = expect_section(in, kTagSatellite, new_satellite_size(variant));
  // expect_section has already checked the count against the remaining bytes, so this reservation
  // stays within what the file can hold.
  db.satellites.reserve(h.count);
  for (unsigned i = 0; i < h.count; ++i) db.satellites.push_back(read_satellite(in, variant));
  h = expect_section(in, kTagCarrier, new_carrier_size(variant));
  // Sized first, so that each read_carrier call can write its first-service index straight into
  // slot i.
  file.carrier_first_services.resize(h.count);
  db.carriers.reserve(h.count);
  {
    const std::size_t size = new_carrier_size(variant);
    ByteSpan recs = in.bytes(size * h.count);  // expect_section checked that they are there
    for (std::size_t i = 0; i < h.count; ++i)
      db.carriers.push_back(
          read_carrier(recs.subspan(i * size, size), variant, file.carrier_first_services[i]));
  }
  h = expect_section(in, kTagService, kNewServiceSize);
  file.service_carriers.resize(h.count);
  db.services.reserve(h.count);
  {
    ByteSpan recs = in.bytes(std::size_t{kNewServiceSize} * h.count);
    for (std::size_t i = 0; i < h.count; ++i)
      db.services.push_back(read_service(recs.subspan(i * kNewServiceSize, kNewServiceSize),
                                         file.service_carriers[i]));
  }

  h = expect_section(in, kTagOsl, kOslEntrySize);
  // Zero entries are allowed; any other count must match the services one for one.
  if (h.count != 0 && h.count != db.services.size())
    damaged(format_text("the channel order has %u entries for %zu services", h.count,
                        db.services.size()));
  db.osl.reserve(db.services.size());
  for (unsigned i = 0; i < h.count; ++i) db.osl.push_back(in.u16_le());
  if (h.count == 0)  // no channel order stored: the storage order stands in for it
    for (std::size_t i = 0; i < db.services.size(); ++i) db.osl.push_back(static_cast<std::uint16_t>(i));

  h = expect_section(in, kTagUserBox, kUserBoxSize);
  // The UserBox section has zero or one record. With zero, user_settings stays empty.
  if (h.count > 1) damaged(format_text("the \"UserBox\" section holds %u records instead of 1", h.count));
  if (h.count == 1) {
    UserSettingsBlock block;
    ByteSpan bytes = in.bytes(kUserBoxSize);
    std::copy(bytes.begin(), bytes.end(), block.begin());
    file.user_settings = block;
  }

  // This runs before the invariant check, so the check sees the services in carrier order with the
  // channel order remapped.
  file.regrouped = regroup_by_stated_runs(file);

  // Satellites naming an LNB that is not there are kept: the receiver program has
  // always written them that way into full tables.
  if (check_invariants) {
    // Only the first problem found is reported.
    std::vector<std::string> problems = check_database(db, lnb_limit(product_type), false);
    if (!problems.empty()) damaged(problems.front());
  }
  return file;
}

}  // namespace

NewLayoutParseResult read_new_layout(ByteSpan data, FormatVariant variant, int product_type,
                                     bool check_invariants) {
  NewLayoutParseResult result;
  try {
    // Exactly one of file and failure is set on return.
    result.file = parse(data, variant, product_type, check_invariants);
  } catch (const Refusal& r) {
    result.failure = r.failure;
  } catch (const TruncatedInput&) {
    // No specific message is available here, so the generic "ends early" problem is used.
    result.failure.message = damaged_file_message("the file ends early");
  }
  return result;
}

}  // namespace ostra::sdb
