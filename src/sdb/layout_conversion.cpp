/*
 * Converts static database files between the old layout (signature "SB") and the new layout
 * (signature "eE"), either in memory or from file to file. Each direction writes a new header and
 * then walks the input's sections in file order. It repacks each record's bit fields into the
 * other layout through Output, whose new bytes start as 0xFF. Damage found during the walk is
 * thrown as Damaged, and the public entry points turn it, like running out of memory, into a
 * failed Conversion with a problem text. From new to old, carriers are regrouped by satellite,
 * services follow their carriers and the channel order is renumbered. From old to new, a missing
 * channel-order or user section is added at the end.
 */
#include "sdb/layout_conversion.h"

#include <algorithm>
#include <vector>

#include "base/file_io.h"
#include "base/text_format.h"
#include "config/user_settings.h"
#include "database/records.h"
#include "sdb/sdb_layout.h"

namespace ostra::sdb {

namespace {

// Prefix of every trace line, as in "sdb_parser 818> Invalid file [...]".
constexpr const char* kModule = "sdb_parser";

// A damaged input met while walking the sections.
struct Damaged {
  // The problem text; callers can wrap it with damaged_file_message.
  std::string problem;
};

void trace(Messenger& m, int line, const std::string& text) {
  m.trace(format_text("%s %d> %s", kModule, line, text.c_str()));
}

// Writes fields over an output area that starts filled with 0xFF bytes.
class Output {
 public:
  // Reserving only sets capacity; the size grows only through grow.
  explicit Output(std::size_t reserve) { bytes_.reserve(reserve); }
  // Returns the offset of the new area, which is then written at fixed offsets. For example, at
  // size 20, grow(12) returns 20 and the size becomes 32.
  std::size_t grow(std::size_t n) {
    std::size_t at = bytes_.size();
    bytes_.resize(at + n, 0xFF);
    return at;
  }
  MutableByteSpan span() { return bytes_; }
  void put_u32(std::size_t at, std::uint32_t v) { store_u32_le(bytes_, at, v); }
  void put_u16(std::size_t at, std::uint16_t v) { store_u16_le(bytes_, at, v); }
  std::uint32_t u32(std::size_t at) const { return load_u32_le(bytes_, at); }
  // The target range must already have been grown; copy does not extend the buffer.
  void copy(std::size_t at, ByteSpan from) { std::copy(from.begin(), from.end(), bytes_.begin() + static_cast<long>(at)); }
  // The tag and count come from the input header, but the record size is passed in, because record
  // sizes differ between the layouts.
  void section_header(const SectionHeader& h, std::uint16_t record_size) {
    ByteWriter w;
    write_section_header(w, h.tag, record_size, h.count);
    std::size_t at = grow(kSectionHeaderSize);
    copy(at, w.data());
  }
  // Moves the bytes out, which leaves the Output empty.
  Bytes take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

// Checks that the record size is the one this layout expects and that all the records fit. It then
// returns them and moves the reader past them.
ByteSpan records_of(ByteReader& in, const SectionHeader& h, std::uint16_t expected_size) {
  if (h.record_size != expected_size)
    throw Damaged{format_text("the \"%s\" section has records of %u bytes instead of %u",
                              h.tag.c_str(), h.record_size, expected_size)};
  std::size_t n = std::size_t{h.count} * h.record_size;
  if (!in.can_read(n))
    throw Damaged{format_text("the \"%s\" section holds %u records, but the file ends early",
                              h.tag.c_str(), h.count)};
  return in.bytes(n);
}

SectionHeader next_section(ByteReader& in) {
  if (!in.can_read(kSectionHeaderSize)) throw Damaged{"the file ends inside a section header"};
  return read_section_header(in);
}

// Reads the field from bit lo through bit hi of the little-endian 32-bit word at word_at.
std::uint32_t bits_of(ByteSpan rec, std::size_t word_at, unsigned lo, unsigned hi) {
  return get_bits(load_u32_le(rec, word_at), lo, hi);
}

// Where the carriers and services of a new-layout file go in the old layout, which
// lists carriers by satellite: each carrier takes its run of services along, so that
// a service stays in the run of the carrier it belongs to.
struct Regrouping {
  std::vector<std::uint32_t> carrier_first;  // input carrier: first service of its run
  std::vector<std::uint32_t> carrier_count;  // input carrier: its service count
  std::vector<std::uint16_t> carrier_order;  // output position: input carrier
  std::vector<std::uint16_t> carrier_map;    // input carrier: output position
  std::vector<std::uint16_t> service_map;    // input service: output position
};

// Each 8-byte new LNB record, made of two words, becomes a 12-byte old record. The old record has
// a flags word with bits 0-1 cleared and fields taken from both new words, followed by two words
// that each hold one 14-bit field of the first new word. Bits not set here stay 1.
void convert_lnbs_to_old(ByteSpan recs, unsigned count, Output& out) {
  const std::size_t start = out.grow(std::size_t{count} * kOldLnbSize);
  for (unsigned i = 0; i < count; ++i) {
    ByteSpan r = recs.subspan(i * 8, 8);
    std::uint32_t lnb = load_u32_le(r, 0), sw = load_u32_le(r, 4);
    std::size_t at = start + std::size_t{i} * kOldLnbSize;
    std::uint32_t w = 0xFFFFFFFF;
    set_bits(w, 0, 1, 0);
    set_bits(w, 2, 3, get_bits(lnb, 28, 29));
    set_bits(w, 4, 4, get_bits(lnb, 30, 30));
    set_bits(w, 5, 6, get_bits(sw, 0, 1));
    set_bits(w, 7, 9, get_bits(sw, 2, 4));
    set_bits(w, 10, 14, get_bits(sw, 5, 9));
    set_bits(w, 15, 16, get_bits(sw, 10, 11));
    set_bits(w, 17, 19, get_bits(sw, 12, 14));
    out.put_u32(at, w);
    out.put_u32(at + 4, get_bits(lnb, 0, 13));
    out.put_u32(at + 8, get_bits(lnb, 14, 27));
  }
}

void convert_carriers_to_old(ByteSpan recs, unsigned count,
                             const std::vector<std::uint16_t>& carrier_counts, Output& out,
                             Regrouping& g) {
  // A satellite takes at most as many carriers as its count in the satellite section. Carriers
  // that name a satellite out of range, or that come after their satellite is full, are not
  // placed.
  std::vector<std::vector<std::uint16_t>> by_satellite(carrier_counts.size());
  g.carrier_first.assign(count, 0);
  g.carrier_count.assign(count, 0);
  // In the input the runs follow one another, so carrier i's run starts at the sum of the earlier
  // counts; for example, counts 2, 3 and 1 give firsts 0, 2 and 5.
  std::uint32_t first = 0;
  for (unsigned i = 0; i < count; ++i) {
    ByteSpan r = recs.subspan(std::size_t{i} * 36, 36);
    g.carrier_first[i] = first;
    g.carrier_count[i] = bits_of(r, 4, 16, 31);
    first += g.carrier_count[i];
    std::uint32_t sat = bits_of(r, 8, 0, 9);
    if (sat < by_satellite.size() && by_satellite[sat].size() < carrier_counts[sat])
      by_satellite[sat].push_back(static_cast<std::uint16_t>(i));
  }
  // Carriers that are not placed stay mapped to position 0.
  g.carrier_map.assign(count, 0);
  g.carrier_order.clear();
  // The output lists satellite 0's carriers in input order, then satellite 1's, and so on. For
  // example, input carriers naming satellites 1, 0 and 1 give the order 1, 0, 2 and map input 0 to
  // 1, 1 to 0 and 2 to 2.
  for (const auto& group : by_satellite)
    for (std::uint16_t i : group) {
      g.carrier_map[i] = static_cast<std::uint16_t>(g.carrier_order.size());
      g.carrier_order.push_back(i);
    }
  // Room is made for every input carrier, so the slots of carriers that were not placed stay
  // filled with 0xFF.
  std::size_t start = out.grow(std::size_t{count} * kOldCarrierSize);
  std::uint32_t first_out = 0;
  for (std::size_t k = 0; k < g.carrier_order.size(); ++k) {
    std::uint16_t i = g.carrier_order[k];
    ByteSpan r = recs.subspan(std::size_t{i} * 36, 36);
    std::size_t at = start + k * kOldCarrierSize;
    std::uint32_t w1 = load_u32_le(r, 4), w2 = load_u32_le(r, 8), o2 = 0xFFFFFFFF;
    // first_out is the running sum in output order. Continuing the example with counts 2, 3 and 1,
    // the output order 1, 0, 2 gives firsts 0, 3 and 5.
    set_bits(w1, 0, 15, first_out);  // the run moved with its carrier
    first_out += g.carrier_count[i];
    // In the word at offset 8, bits 12-13 are cleared and the fields above them are moved up by
    // two bits.
    set_bits(o2, 0, 11, get_bits(w2, 0, 11));
    set_bits(o2, 12, 13, 0);
    set_bits(o2, 14, 16, get_bits(w2, 12, 14));
    set_bits(o2, 17, 17, get_bits(w2, 15, 15));
    // Bytes 0-3 and 12-35 are copied unchanged.
    out.copy(at, r.subspan(0, 4));
    out.put_u32(at + 4, w1);
    out.put_u32(at + 8, o2);
    out.copy(at + 12, r.subspan(12, 24));
  }
}

// The services in the order of their carriers' runs; services that no placed
// carrier's run covers follow in their input order.
std::vector<std::uint32_t> grouped_services(const Regrouping& g, std::uint32_t count) {
  std::vector<std::uint32_t> order;
  order.reserve(count);
  std::vector<bool> placed(count, false);
  for (std::uint16_t c : g.carrier_order) {
    std::uint32_t end = std::min<std::uint32_t>(g.carrier_first[c] + g.carrier_count[c], count);
    for (std::uint32_t s = g.carrier_first[c]; s < end; ++s)
      if (!placed[s]) {
        placed[s] = true;
        order.push_back(s);
      }
  }
  for (std::uint32_t s = 0; s < count; ++s)
    if (!placed[s]) order.push_back(s);
  return order;
}

void convert_services_to_old(ByteSpan recs, unsigned count, Output& out, Regrouping& g) {
  std::vector<std::uint32_t> order = grouped_services(g, count);
  g.service_map.assign(count, 0);
  std::size_t start = out.grow(std::size_t{count} * kOldServiceSize);
  for (std::size_t k = 0; k < order.size(); ++k) {
    std::uint32_t i = order[k];
    // service_map is the inverse of order; in the example, service 2 maps to 0 and service 0 maps
    // to 3.
    g.service_map[i] = static_cast<std::uint16_t>(k);
    ByteSpan r = recs.subspan(std::size_t{i} * 32, 32);
    std::uint16_t carrier = load_u16_le(r, 2);
    std::uint32_t w4 = load_u32_le(r, 4), w8 = load_u32_le(r, 8);
    std::uint32_t o0 = 0xFFFFFFFF, o4 = 0xFFFFFFFF, o28 = 0xFFFFFFFF;
    // The service's carrier index becomes that carrier's output position; an index outside the map
    // is kept as it is.
    set_bits(o0, 0, 15, carrier < g.carrier_map.size() ? g.carrier_map[carrier] : carrier);
    set_bits(o0, 16, 29, get_bits(w4, 0, 13));
    set_bits(o0, 30, 30, get_bits(w8, 21, 21));
    set_bits(o0, 31, 31, get_bits(w8, 22, 22));
    set_bits(o4, 0, 3, get_bits(w8, 17, 20));
    set_bits(o4, 4, 31, 0);
    set_bits(o28, 0, 13, get_bits(w4, 14, 27));
    set_bits(o28, 14, 27, get_bits(w8, 0, 13));
    set_bits(o28, 28, 28, get_bits(w8, 16, 16));
    set_bits(o28, 29, 29, get_bits(w4, 31, 31));
    // This 2-bit field is stored one lower than in the new layout, and convert_sections_to_new
    // adds the one back.
    set_bits(o28, 30, 31, get_bits(w8, 14, 15) - 1u);
    std::size_t at = start + k * kOldServiceSize;
    out.put_u32(at, o0);
    out.put_u32(at + 4, o4);
    // New bytes 12-31 become old bytes 8-27. The program number in the new bytes 0-1 has no place
    // in the old record.
    out.copy(at + 8, r.subspan(12, 20));
    out.put_u32(at + 28, o28);
  }
}

// Sections are handled in input order, so the carrier section must come after the satellite
// section, whose counts it groups by. If services come before carriers, g is still empty and the
// services keep their input order. The channel order is renumbered only after the service section
// has filled service_map; before that it is copied as it is.
void convert_sections_to_old(ByteReader& in, unsigned sections, unsigned limit, Output& out,
                             Messenger& messages) {
  std::vector<std::uint16_t> carrier_counts;
  bool satellites_seen = false;
  Regrouping g;
  for (unsigned s = 0; s < sections; ++s) {
    SectionHeader h = next_section(in);
    if (h.tag == kTagLnb) {
      ByteSpan recs = records_of(in, h, 8);
      out.section_header(h, kOldLnbSize);
      convert_lnbs_to_old(recs, h.count, out);
    } else if (h.tag == kTagSatellite) {
      ByteSpan recs = records_of(in, h, kOldSatelliteSize);
      out.section_header(h, kOldSatelliteSize);
      satellites_seen = true;
      std::uint32_t first_carrier = 0;
      const std::size_t start = out.grow(std::size_t{h.count} * kOldSatelliteSize);
      for (unsigned i = 0; i < h.count; ++i) {
        ByteSpan r = recs.subspan(i * 28, 28);
        // The carrier count is in bits 0-12 and the LNB index in bits 13-20 of the first word.
        std::uint32_t count = bits_of(r, 0, 0, 12), lnb = bits_of(r, 0, 13, 20);
        std::uint32_t w0 = 0xFFFFFFFF, w1 = load_u32_le(r, 4);
        // The old layout stores where each satellite's carriers start, as a running sum; for
        // example, counts 4 and 2 give 0 and 4.
        set_bits(w0, 0, 15, first_carrier);
        set_bits(w0, 16, 28, count);
        set_bits(w0, 29, 31, 0);
        // An LNB index at or above the product's limit is written as 0.
        set_bits(w1, 9, 15, lnb < limit ? lnb : 0);
        std::size_t at = start + std::size_t{i} * kOldSatelliteSize;
        out.put_u32(at, w0);
        out.put_u32(at + 4, w1);
        out.copy(at + 8, r.subspan(8, 20));
        // These counts cap how many carriers each satellite takes in convert_carriers_to_old.
        carrier_counts.push_back(static_cast<std::uint16_t>(count));
        first_carrier += count;
      }
    } else if (h.tag == kTagCarrier) {
      if (!satellites_seen) {
        trace(messages, __LINE__, "Satellite record must be parsed first");
        throw Damaged{"the \"Carrier\" section comes before the \"Satelli\" section"};
      }
      ByteSpan recs = records_of(in, h, kOldCarrierSize);
      out.section_header(h, kOldCarrierSize);
      convert_carriers_to_old(recs, h.count, carrier_counts, out, g);
    } else if (h.tag == kTagService) {
      ByteSpan recs = records_of(in, h, kNewServiceSize);
      out.section_header(h, kOldServiceSize);
      convert_services_to_old(recs, h.count, out, g);
    } else if (h.tag == kTagOsl && !g.service_map.empty()) {
      // The channel order keeps naming the same services in their new places.
      ByteSpan recs = records_of(in, h, kOslEntrySize);
      out.section_header(h, kOslEntrySize);
      std::size_t at = out.grow(recs.size());
      for (unsigned i = 0; i < h.count; ++i) {
        std::uint16_t e = load_u16_le(recs, std::size_t{i} * 2);
        // Continuing the example, a channel-order entry of 0 becomes 3; entries outside the map
        // stay as they are.
        out.put_u16(at + std::size_t{i} * 2, e < g.service_map.size() ? g.service_map[e] : e);
      }
    } else if (h.tag == kTagOsl || h.tag == kTagUserBox) {
      ByteSpan recs = records_of(in, h, h.record_size);
      out.section_header(h, h.record_size);
      // Copied byte for byte, with the record size the input declared.
      out.copy(out.grow(recs.size()), recs);
    } else {
      throw Damaged{format_text("unknown section \"%s\"", h.tag.c_str())};
    }
  }
}

// In this direction records keep their order; fields are repacked and program numbers are made up.
// written_sections counts the input's sections plus any added at the end.
void convert_sections_to_new(ByteReader& in, unsigned sections, unsigned limit, int product_type,
                             Output& out, unsigned& written_sections) {
  std::size_t service_count = 0;
  bool osl_seen = false, userbox_seen = false;
  for (unsigned s = 0; s < sections; ++s) {
    SectionHeader h = next_section(in);
    if (h.tag == kTagLnb) {
      ByteSpan recs = records_of(in, h, kOldLnbSize);
      out.section_header(h, 8);
      const std::size_t start = out.grow(std::size_t{h.count} * 8);
      for (unsigned i = 0; i < h.count; ++i) {
        ByteSpan r = recs.subspan(i * 12, 12);
        std::uint32_t o = load_u32_le(r, 0);
        std::uint32_t lnb = 0xFFFFFFFF, sw = 0xFFFFFFFF;
        set_bits(lnb, 0, 13, load_u32_le(r, 4));
        set_bits(lnb, 14, 27, load_u32_le(r, 8));
        set_bits(lnb, 28, 29, get_bits(o, 2, 3));
        set_bits(lnb, 30, 30, get_bits(o, 4, 4));
        set_bits(sw, 0, 1, get_bits(o, 5, 6));
        set_bits(sw, 2, 4, get_bits(o, 7, 9));
        set_bits(sw, 5, 9, get_bits(o, 10, 14));
        set_bits(sw, 10, 11, get_bits(o, 15, 16));
        set_bits(sw, 12, 14, get_bits(o, 17, 19));
        std::size_t at = start + std::size_t{i} * 8;
        out.put_u32(at, lnb);
        out.put_u32(at + 4, sw);
      }
    } else if (h.tag == kTagSatellite) {
      ByteSpan recs = records_of(in, h, kOldSatelliteSize);
      out.section_header(h, 28);
      const std::size_t start = out.grow(std::size_t{h.count} * 28);
      for (unsigned i = 0; i < h.count; ++i) {
        ByteSpan r = recs.subspan(i * 28, 28);
        std::uint32_t o0 = load_u32_le(r, 0), o1 = load_u32_le(r, 4);
        // The LNB index in bits 9-15 is checked against the limit in the same way as going to old.
        std::uint32_t lnb = get_bits(o1, 9, 15);
        std::uint32_t w0 = 0xFFFFFFFF, w1 = 0xFFFFFFFF;
        // Only the carrier count is kept; the old first-carrier field in bits 0-15 has no place in
        // the new record.
        set_bits(w0, 0, 12, get_bits(o0, 16, 28));
        set_bits(w0, 13, 20, lnb < limit ? lnb : 0);
        set_bits(w1, 0, 8, get_bits(o1, 0, 8));
        set_bits(w1, 16, 28, get_bits(o1, 16, 28));
        std::size_t at = start + std::size_t{i} * 28;
        out.put_u32(at, w0);
        out.put_u32(at + 4, w1);
        out.copy(at + 8, r.subspan(8, 20));
      }
    } else if (h.tag == kTagCarrier) {
      ByteSpan recs = records_of(in, h, kOldCarrierSize);
      out.section_header(h, 36);
      const std::size_t start = out.grow(std::size_t{h.count} * 36);
      for (unsigned i = 0; i < h.count; ++i) {
        ByteSpan r = recs.subspan(i * 36, 36);
        std::uint32_t o2 = load_u32_le(r, 8), w2 = 0xFFFFFFFF;
        set_bits(w2, 0, 11, get_bits(o2, 0, 11));
        set_bits(w2, 12, 14, get_bits(o2, 14, 16));
        set_bits(w2, 15, 15, get_bits(o2, 17, 17));
        std::size_t at = start + std::size_t{i} * 36;
        // Bytes 0-7 are copied unchanged, so the first-service field in the word at offset 4 stays
        // as it was.
        out.copy(at, r.subspan(0, 8));
        out.put_u32(at + 8, w2);
        out.copy(at + 12, r.subspan(12, 24));
      }
    } else if (h.tag == kTagService) {
      ByteSpan recs = records_of(in, h, kOldServiceSize);
      out.section_header(h, kNewServiceSize);
      service_count = h.count;
      const std::size_t start = out.grow(std::size_t{h.count} * kNewServiceSize);
      for (unsigned i = 0; i < h.count; ++i) {
        ByteSpan r = recs.subspan(i * 32, 32);
        std::uint32_t o0 = load_u32_le(r, 0), o4 = load_u32_le(r, 4), o28 = load_u32_le(r, 28);
        std::uint32_t w4 = 0xFFFFFFFF, w8 = 0xFFFFFFFF;
        set_bits(w4, 0, 13, get_bits(o0, 16, 29));
        set_bits(w4, 14, 27, get_bits(o28, 0, 13));
        set_bits(w4, 31, 31, get_bits(o28, 29, 29));
        set_bits(w8, 0, 13, get_bits(o28, 14, 27));
        // Adds back the one that convert_services_to_old took off.
        set_bits(w8, 14, 15, get_bits(o28, 30, 31) + 1u);
        set_bits(w8, 16, 16, get_bits(o28, 28, 28));
        set_bits(w8, 17, 20, get_bits(o4, 0, 3));
        set_bits(w8, 21, 21, get_bits(o0, 30, 30));
        set_bits(w8, 22, 22, get_bits(o0, 31, 31));
        std::size_t at = start + std::size_t{i} * kNewServiceSize;
        // Old files keep no program numbers: number the services down from the count.
        out.put_u16(at, static_cast<std::uint16_t>(h.count - i));
        out.put_u16(at + 2, static_cast<std::uint16_t>(get_bits(o0, 0, 15)));
        out.put_u32(at + 4, w4);
        out.put_u32(at + 8, w8);
        out.copy(at + 12, r.subspan(8, 20));
      }
    } else if (h.tag == kTagOsl || h.tag == kTagUserBox) {
      ByteSpan recs = records_of(in, h, h.record_size);
      out.section_header(h, h.record_size);
      out.copy(out.grow(recs.size()), recs);
      (h.tag == kTagOsl ? osl_seen : userbox_seen) = true;
    } else {
      throw Damaged{format_text("unknown section \"%s\"", h.tag.c_str())};
    }
  }
  written_sections = sections;
  // The default channel order lists the services in file order; for example, 3 services give 0, 1,
  // 2. It uses the count of the last service section.
  if (!osl_seen) {
    out.section_header(SectionHeader{std::string(kTagOsl), kOslEntrySize,
                                     static_cast<std::uint16_t>(service_count)},
                       kOslEntrySize);
    std::size_t at = out.grow(service_count * 2);
    for (std::size_t i = 0; i < service_count; ++i)
      out.put_u16(at + 2 * i, static_cast<std::uint16_t>(i));
    ++written_sections;
  }
  if (!userbox_seen) {
    out.section_header(SectionHeader{std::string(kTagUserBox), kUserBoxSize, 1}, kUserBoxSize);
    // The default block is chosen for product type 2 or otherwise type 1, and its type byte is set
    // to 2 or 3 when product_type is one of those, otherwise 1. For example, product type 3 gets
    // the type-1 block with type byte 3.
    UserSettingsBlock block = default_user_settings(product_type == 2 ? 2 : 1);
    block[kUserSettingsProductTypeOffset] =
        static_cast<std::uint8_t>(product_type == 2 || product_type == 3 ? product_type : 1);
    out.copy(out.grow(kUserBoxSize), block);
    ++written_sections;
  }
}

bool has_signature(ByteSpan in, char a, char b) {
  return in.size() >= 2 && in[0] == static_cast<std::uint8_t>(a) &&
         in[1] == static_cast<std::uint8_t>(b);
}

}  // namespace

// For example, this gives "StaticDB file is damaged: the file ends inside a section header."
std::string damaged_file_message(const std::string& problem) {
  return "StaticDB file is damaged: " + problem + ".";
}

Conversion convert_new_to_old(ByteSpan input, int product_type, Messenger& messages) {
  Conversion result;
  // Input that is already in the old layout is copied to the output as it is.
  if (has_signature(input, 'S', 'B')) {
    result.output.assign(input.begin(), input.end());
    return result;
  }
  try {
    if (!has_signature(input, 'e', 'E') || input.size() < kNewHeaderSize)
      throw Damaged{"the file is not a static database"};
    // Byte 15 of the new header holds the format variant, and any value other than 0 is refused.
    if (input[15] != 0) throw Damaged{"only format variant 0 has an old layout"};
    Output out(input.size() + 64);
    std::size_t at = out.grow(kOldHeaderSize);
    MutableByteSpan h = out.span().subspan(at, kOldHeaderSize);
    h[0] = 'S';
    h[1] = 'B';
    // Header bytes not set here stay 0xFF. The three bytes at new offset 16 move to old offset 8,
    // and the section count goes to offset 12.
    h[4] = 4;
    h[5] = h[6] = h[7] = 0;
    std::copy_n(input.begin() + 16, 3, h.begin() + 8);
    std::uint16_t sections = load_u16_le(input, 6);
    out.put_u16(12, sections);
    ByteReader in(input);
    in.seek(kNewHeaderSize);
    convert_sections_to_old(in, sections, lnb_limit(product_type), out, messages);
    result.output = out.take();
  } catch (const Damaged& d) {
    trace(messages, __LINE__, format_text("Invalid file [%s]", d.problem.c_str()));
    result.code = kConvertFailed;
    result.problem = d.problem;
  } catch (const std::bad_alloc&) {
    trace(messages, __LINE__, format_text("Malloc fails [%d]", static_cast<int>(input.size())));
    result.code = kConvertFailed;
    result.problem = "not enough memory";
  }
  return result;
}

Conversion convert_old_to_new(ByteSpan input, int product_type, Messenger& messages) {
  Conversion result;
  if (has_signature(input, 'e', 'E')) {
    result.output.assign(input.begin(), input.end());
    return result;
  }
  if (!has_signature(input, 'S', 'B')) {
    // Here the error goes to the user straight away, and message_shown tells callers it has
    // already been reported.
    messages.error("Invalid file. MagicId mismatch - StaticDB_ConvertOld2New");
    result.code = kConvertFailed;
    result.problem = "the file is not a static database";
    result.message_shown = true;
    return result;
  }
  try {
    if (input.size() < kOldHeaderSize) throw Damaged{"the file ends inside its header"};
    // The extra room leaves space for the channel-order and user sections that may be added.
    Output out(input.size() + 4096);
    std::size_t at = out.grow(kNewHeaderSize);
    MutableByteSpan h = out.span().subspan(at, kNewHeaderSize);
    h[0] = 'e';
    h[1] = 'E';
    h[2] = kNewMajorVersion;
    h[3] = h[4] = h[5] = 0;
    h[15] = 0;
    // The three bytes at old offset 8 go back to new offset 16, which reverses convert_new_to_old.
    std::copy_n(input.begin() + 8, 3, h.begin() + 16);
    h[20] = 1;
    h[21] = 0;
    std::uint16_t sections = load_u16_le(input, 12);
    ByteReader in(input);
    in.seek(kOldHeaderSize);
    unsigned written = 0;
    convert_sections_to_new(in, sections, lnb_limit(product_type), product_type, out, written);
    // The count is written after the walk because it includes any added sections; for example, 5
    // input sections with neither of the two added sections become 7.
    out.put_u16(6, static_cast<std::uint16_t>(written));
    result.output = out.take();
  } catch (const Damaged& d) {
    trace(messages, __LINE__, format_text("Invalid file [%s]", d.problem.c_str()));
    result.code = kConvertFailed;
    result.problem = d.problem;
  } catch (const std::bad_alloc&) {
    trace(messages, __LINE__, format_text("Malloc Fails [%s]", "output buffer"));
    result.code = kConvertFailed;
    result.problem = "not enough memory";
  }
  return result;
}

namespace {

// Reads the whole input and converts it. On success it writes the output; if the conversion fails,
// it returns that code and writes nothing. A failed read or write returns kConvertFileError.
std::uint32_t convert_file(const std::filesystem::path& input, const std::filesystem::path& output,
                           Messenger& messages, auto&& convert) {
  std::optional<Bytes> data = read_file(input);
  if (!data) {
    trace(messages, __LINE__,
          format_text("Could not open Files [%s] [%s]", input.c_str(), input.c_str()));
    return kConvertFileError;
  }
  Conversion c = convert(*data);
  if (c.code != kConvertSuccess) return c.code;
  if (!write_file(output, c.output)) {
    trace(messages, __LINE__,
          format_text("Could not open Files [%s] [%s]", input.c_str(), input.c_str()));
    return kConvertFileError;
  }
  return kConvertSuccess;
}

}  // namespace

// Converts a file from the old layout to the new one; the product type sets the LNB limit and the
// default user section.
std::uint32_t StaticDB_ConvertOld2New(const std::filesystem::path& input,
                                      const std::filesystem::path& output, int product_type,
                                      Messenger& messages) {
  return convert_file(input, output, messages,
                      [&](ByteSpan in) { return convert_old_to_new(in, product_type, messages); });
}

// Converts a file from the new layout to the old one; the product type sets the LNB limit.
std::uint32_t StaticDB_ConvertNew2Old(const std::filesystem::path& input,
                                      const std::filesystem::path& output, int product_type,
                                      Messenger& messages) {
  return convert_file(input, output, messages,
                      [&](ByteSpan in) { return convert_new_to_old(in, product_type, messages); });
}

}  // namespace ostra::sdb
