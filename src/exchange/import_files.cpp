/*
 * Converts import entries between their in-memory form and the fixed-size little-endian records of
 * the working files, and reads and writes the whole set of files in a folder. Writing goes entry
 * files, then count files, then the optional service-order file. Reading requires six core files
 * and checks that their sizes, the decimal count slots and the satellite and carrier numbers all
 * agree. It takes the filter and order files only when their sizes fit. CreateImportFiles writes
 * the six core files empty, which read_import_files accepts as an import with no entries.
 */
#include "exchange/import_files.h"

#include <bit>
#include <cstring>

#include "base/file_io.h"
#include "base/text_format.h"

namespace ostra::exchange {

namespace {

void put_name(ByteWriter& out, const std::string& name) {
  // fit_entry_name keeps at most kImportNameField-1 bytes, so the field's last byte is always
  // fill.
  out.fixed_text(fit_entry_name(name), kImportNameField, 0);
}

// The field's last byte is never read as text.
std::string get_name(ByteSpan field) { return text_of_field(field.subspan(0, kImportNameField - 1)); }

template <class Entry>
Bytes encode_all(const std::vector<Entry>& entries, std::size_t size) {
  Bytes out;
  out.reserve(entries.size() * size);
  for (const Entry& e : entries) {
    Bytes one = encode_entry(e);
    out.insert(out.end(), one.begin(), one.end());
  }
  return out;
}

Bytes encode_slots(const std::vector<std::uint32_t>& counts) {
  // One zero-filled decimal slot per count, in the counts' order.
  Bytes out(counts.size() * kCountSlotSize, 0);
  for (std::size_t i = 0; i < counts.size(); ++i)
    store_count_slot(MutableByteSpan(out).subspan(i * kCountSlotSize, kCountSlotSize), counts[i]);
  return out;
}

Bytes encode_filter_slots(const std::vector<FilterSlot>& slots) {
  Bytes out;
  out.reserve(slots.size() * kFilterSlotSize);
  for (const FilterSlot& s : slots) {
    out.push_back(s.bits0);
    out.push_back(s.bits1);
    out.push_back(s.select_all);
  }
  return out;
}

template <class Entry, class Decode>
bool decode_all(const Bytes& data, std::size_t size, Decode decode, std::vector<Entry>& out) {
  if (data.size() % size != 0) return false;
  out.clear();
  out.reserve(data.size() / size);
  for (std::size_t at = 0; at < data.size(); at += size) out.push_back(decode(ByteSpan(data).subspan(at, size)));
  return true;
}

// Returns false so it can end a boolean expression, as the read lambda does; problem may be null.
bool fail(std::string* problem, std::string text) {
  if (problem) *problem = std::move(text);
  return false;
}

}  // namespace

std::string fit_entry_name(std::string_view name) {
  // Cuts at the first NUL, if any, and to kImportNameField-1 characters; find gives npos when
  // there is no NUL, which min turns into the length limit. Example: ABC, NUL, DE gives ABC.
  std::string out(name.substr(0, std::min(name.find('\0'), kImportNameField - 1)));
  return out;
}

Bytes encode_entry(const ImportLnbEntry& e) {
  // Writes sixteen bytes in the order decode_lnb_entry reads them. Three 16-bit values come at 0,
  // 2 and 4, then mark at 6 forced to 0 or 1. Byte 7 holds the type in its low two bits and copied
  // as its top bit. The eight switch bytes fill 8 to 15.
  ByteWriter out(kImportLnbEntrySize);
  out.u16_le(e.power);
  out.u16_le(e.high_frequency);
  out.u16_le(e.low_frequency);
  out.u8(e.mark != 0 ? 1 : 0);
  out.u8(static_cast<std::uint8_t>((e.lnb_type & 3) | (e.copied ? 0x80 : 0)));
  const SwitchSettings& w = e.switches;
  for (std::uint8_t b : {w.reserved_code, w.diseqc10, w.diseqc11, w.tone_burst, w.repeat,
                         w.tone_22k, w.filler1, w.filler2})
    out.u8(b);
  return out.take();
}

Bytes encode_entry(const ImportSatelliteEntry& e) {
  ByteWriter out(kImportSatelliteEntrySize);
  out.u16_le(e.lnb_number);
  put_name(out, e.name);
  out.u8(e.west);
  out.u8(e.selected);
  out.fill(4, 0);
  // Matches decode_satellite_entry: name from byte 2, west at 26, selected at 27, four zero bytes,
  // then the double's bit pattern as little-endian halves at 32 (low) and 36 (high), whatever the
  // host byte order.
  std::uint64_t bits = std::bit_cast<std::uint64_t>(e.orbital_position);
  out.u32_le(static_cast<std::uint32_t>(bits));
  out.u32_le(static_cast<std::uint32_t>(bits >> 32));
  return out.take();
}

Bytes encode_entry(const ImportCarrierEntry& e) {
  ByteWriter out(kImportCarrierEntrySize);
  // Five 32-bit values fill bytes 0 to 19 and the name starts at 20. A zero byte follows that
  // decoding skips, then fec, free_to_air and selected at 45 to 47.
  out.u32_le(e.number);
  out.u32_le(e.symbol_rate);
  out.u32_le(e.satellite_number);
  out.u32_le(e.frequency);
  out.u32_le(e.polarization);
  put_name(out, e.name);
  out.u8(0);
  out.u8(e.fec);
  out.u8(e.free_to_air);
  out.u8(e.selected);
  return out.take();
}

Bytes encode_entry(const ImportServiceEntry& e) {
  ByteWriter out(kImportServiceEntrySize);
  // Carrier number at 0, name from 4, a zero byte decoding skips, selected at 29, video, audio and
  // PCR PIDs at 30 to 35, service ID at 36, then scrambled and type.
  out.u32_le(e.carrier_number);
  put_name(out, e.name);
  out.u8(0);
  out.u8(e.selected);
  out.u16_le(e.video_pid);
  out.u16_le(e.audio_pid);
  out.u16_le(e.pcr_pid);
  out.u16_le(e.service_id);
  out.u8(e.scrambled);
  out.u8(e.service_type);
  return out.take();
}

ImportLnbEntry decode_lnb_entry(ByteSpan in) {
  ImportLnbEntry e;
  e.power = load_u16_le(in, 0);
  e.high_frequency = load_u16_le(in, 2);
  e.low_frequency = load_u16_le(in, 4);
  e.mark = in[6] != 0 ? 1 : 0;
  e.lnb_type = in[7] & 3;
  // Bits 2 to 6 of byte 7 are dropped.
  e.copied = (in[7] & 0x80) != 0;
  e.switches = SwitchSettings{in[8], in[9], in[10], in[11], in[12], in[13], in[14], in[15]};
  return e;
}

ImportSatelliteEntry decode_satellite_entry(ByteSpan in) {
  ImportSatelliteEntry e;
  e.lnb_number = load_u16_le(in, 0);
  e.name = get_name(in.subspan(2, kImportNameField));
  e.west = in[26];
  e.selected = in[27];
  // The halves are rejoined the reverse way encode_entry split them, so the double round-trips bit
  // for bit.
  std::uint64_t bits = load_u32_le(in, 32) | (std::uint64_t{load_u32_le(in, 36)} << 32);
  e.orbital_position = std::bit_cast<double>(bits);
  return e;
}

ImportCarrierEntry decode_carrier_entry(ByteSpan in) {
  ImportCarrierEntry e;
  e.number = load_u32_le(in, 0);
  e.symbol_rate = load_u32_le(in, 4);
  e.satellite_number = load_u32_le(in, 8);
  e.frequency = load_u32_le(in, 12);
  e.polarization = load_u32_le(in, 16);
  e.name = get_name(in.subspan(20, kImportNameField));
  e.fec = in[45];
  e.free_to_air = in[46];
  e.selected = in[47];
  return e;
}

ImportServiceEntry decode_service_entry(ByteSpan in) {
  ImportServiceEntry e;
  e.carrier_number = load_u32_le(in, 0);
  e.name = get_name(in.subspan(4, kImportNameField));
  e.selected = in[29];
  e.video_pid = load_u16_le(in, 30);
  e.audio_pid = load_u16_le(in, 32);
  e.pcr_pid = load_u16_le(in, 34);
  e.service_id = load_u16_le(in, 36);
  e.scrambled = in[38];
  e.service_type = in[39];
  return e;
}

void store_count_slot(MutableByteSpan slot, std::uint32_t count) {
  // Counts above kMaxSlotCount are stored as kMaxSlotCount. The decimal text goes into a
  // zero-filled slot and is cut to the slot's size, so 250 becomes the bytes 2, 5, 0 followed by
  // zeros.
  std::string text = std::to_string(std::min(count, kMaxSlotCount));
  std::fill(slot.begin(), slot.end(), std::uint8_t{0});
  std::memcpy(slot.data(), text.data(), std::min(text.size(), slot.size()));
}

std::uint32_t load_count_slot(ByteSpan slot) {
  std::uint32_t value = 0;
  // Reads the leading digits and stops at the first other byte, normally the zero fill; a slot
  // that starts with a non-digit reads as 0.
  for (std::uint8_t c : slot) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

bool write_import_lnbs(const std::filesystem::path& folder, const ImportFiles& files) {
  return write_file(folder / kImportLnbFile, encode_all(files.lnbs, kImportLnbEntrySize));
}

bool write_import_selection(const std::filesystem::path& folder, const ImportFiles& files) {
  // The && chain stops at the first failed write.
  bool ok = write_file(folder / kImportSatelliteFile, encode_all(files.satellites, kImportSatelliteEntrySize)) &&
            write_file(folder / kImportCarrierFile, encode_all(files.carriers, kImportCarrierEntrySize)) &&
            write_file(folder / kImportServiceFile, encode_all(files.services, kImportServiceEntrySize));
  // Flag files are written only when slots exist. Otherwise any flag file already in the folder is
  // left as it is, and read_import_files drops one whose size no longer fits.
  if (ok && !files.satellite_slots.empty())
    ok = write_file(folder / kSatelliteFlagFile, encode_filter_slots(files.satellite_slots));
  if (ok && !files.carrier_slots.empty())
    ok = write_file(folder / kCarrierFlagFile, encode_filter_slots(files.carrier_slots));
  return ok;
}

bool write_import_files(const std::filesystem::path& folder, const ImportFiles& files) {
  // LNB and selection files come first, then the counts, and the order file last.
  if (!write_import_lnbs(folder, files) || !write_import_selection(folder, files)) return false;
  if (!write_file(folder / kCarrierCountFile, encode_slots(files.carrier_counts)) ||
      !write_file(folder / kServiceCountFile, encode_slots(files.service_counts)))
    return false;
  // Without a list order the order file is removed, so a later read falls back to file order.
  if (files.list_order.empty()) {
    remove_file_quietly(folder / kServiceOrderFile);
    return true;
  }
  // Four little-endian bytes per service, in the services' order.
  ByteWriter order(files.list_order.size() * 4);
  for (std::uint32_t p : files.list_order) order.u32_le(p);
  return write_file(folder / kServiceOrderFile, order.data());
}

std::optional<ImportFiles> read_import_files(const std::filesystem::path& folder, std::string* problem) {
  ImportFiles files;
  // Reads one file; on failure it records the name through fail and returns false, which stops the
  // chain below at the first missing file.
  auto read = [&](const char* name, std::optional<Bytes>& out) {
    out = read_file(folder / name);
    return out.has_value() || fail(problem, format_text("%s cannot be read", name));
  };
  std::optional<Bytes> lnbs, sats, cars, svcs, car_counts, svc_counts;
  if (!read(kImportLnbFile, lnbs) || !read(kImportSatelliteFile, sats) || !read(kImportCarrierFile, cars) ||
      !read(kImportServiceFile, svcs) || !read(kCarrierCountFile, car_counts) ||
      !read(kServiceCountFile, svc_counts))
    return std::nullopt;
  // Any entry file whose length is not a whole number of records fails the read.
  if (!decode_all(*lnbs, kImportLnbEntrySize, decode_lnb_entry, files.lnbs) ||
      !decode_all(*sats, kImportSatelliteEntrySize, decode_satellite_entry, files.satellites) ||
      !decode_all(*cars, kImportCarrierEntrySize, decode_carrier_entry, files.carriers) ||
      !decode_all(*svcs, kImportServiceEntrySize, decode_service_entry, files.services)) {
    fail(problem, "an entry file is cut short");
    return std::nullopt;
  }
  // Each count file needs exactly one slot per satellite or per carrier.
  if (car_counts->size() != files.satellites.size() * kCountSlotSize ||
      svc_counts->size() != files.carriers.size() * kCountSlotSize) {
    fail(problem, "the count files do not match the entries");
    return std::nullopt;
  }
  std::uint64_t carrier_sum = 0, service_sum = 0;
  for (std::size_t i = 0; i < files.satellites.size(); ++i) {
    files.carrier_counts.push_back(load_count_slot(ByteSpan(*car_counts).subspan(i * kCountSlotSize, kCountSlotSize)));
    carrier_sum += files.carrier_counts.back();
  }
  for (std::size_t i = 0; i < files.carriers.size(); ++i) {
    files.service_counts.push_back(load_count_slot(ByteSpan(*svc_counts).subspan(i * kCountSlotSize, kCountSlotSize)));
    service_sum += files.service_counts.back();
  }
  // Counts must add up exactly: carrier counts 2 and 1 need three carrier entries.
  if (carrier_sum != files.carriers.size() || service_sum != files.services.size()) {
    fail(problem, "the counts do not add up to the entries");
    return std::nullopt;
  }
  // Every carrier lies in its satellite's run and names it; likewise every service.
  std::size_t at = 0;
  // With carrier counts 2 and 1, carriers 0 and 1 must name satellite 1 and carrier 2 must name
  // satellite 2, the 1-based numbers ImportBuilder writes.
  for (std::size_t s = 0; s < files.satellites.size(); ++s)
    for (std::uint32_t k = 0; k < files.carrier_counts[s]; ++k, ++at)
      if (files.carriers[at].satellite_number != s + 1) {
        fail(problem, "a carrier entry lies outside its satellite");
        return std::nullopt;
      }
  at = 0;
  for (std::size_t c = 0; c < files.carriers.size(); ++c)
    for (std::uint32_t k = 0; k < files.service_counts[c]; ++k, ++at)
      if (files.services[at].carrier_number != c + 1) {
        fail(problem, "a service entry lies outside its carrier");
        return std::nullopt;
      }

  auto read_slots = [&](const char* name, std::size_t rows, std::vector<FilterSlot>& out) {
    std::optional<Bytes> data = read_file(folder / name);
    // A flag file is taken only when it has one slot more than there are entries; any other size
    // leaves the slots empty without failing the read.
    if (!data || data->size() != (rows + 1) * kFilterSlotSize) return;  // absent or stale: no filter
    for (std::size_t i = 0; i + kFilterSlotSize <= data->size(); i += kFilterSlotSize)
      out.push_back(FilterSlot{(*data)[i], (*data)[i + 1], (*data)[i + 2]});
  };
  read_slots(kSatelliteFlagFile, files.satellites.size(), files.satellite_slots);
  read_slots(kCarrierFlagFile, files.carriers.size(), files.carrier_slots);

  // The order file is optional and used only when it has exactly four bytes per service; otherwise
  // list_order stays empty, meaning file order.
  if (std::optional<Bytes> order = read_file(folder / kServiceOrderFile);
      order && order->size() == files.services.size() * 4)
    for (std::size_t i = 0; i < order->size(); i += 4) files.list_order.push_back(load_u32_le(*order, i));
  return files;
}

void DeleteImportFiles(const std::filesystem::path& folder) {
  // Covers every file this module writes, the optional flag and order files included.
  for (const char* name : {kImportLnbFile, kImportSatelliteFile, kImportCarrierFile, kImportServiceFile,
                           kCarrierCountFile, kServiceCountFile, kSatelliteFlagFile, kCarrierFlagFile,
                           kServiceOrderFile})
    remove_file_quietly(folder / name);
}

bool CreateImportFiles(const std::filesystem::path& folder) {
  // Writes only the six files read_import_files requires, so reading this folder then gives an
  // empty import; it stops at the first failed write.
  for (const char* name : {kImportLnbFile, kCarrierCountFile, kServiceCountFile, kImportSatelliteFile,
                           kImportCarrierFile, kImportServiceFile})
    if (!write_file(folder / name, Bytes{})) return false;
  return true;
}

}  // namespace ostra::exchange
