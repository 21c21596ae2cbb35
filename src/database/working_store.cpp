/*
 * Backs the open database with nine fixed-size record files in the working folder: LNBs,
 * satellites, carriers, services, the channel order, three view lists and the carrier order. Load
 * and snapshot encode or decode every record with the store's format variant. The first carrier
 * and first service offsets come from running sums that are rebuilt lazily when a file's
 * generation changes.
 */
#include "database/working_store.h"

#include <algorithm>

#include "base/file_io.h"

namespace ostra {

namespace {

// Every name reset deletes from the folder, including temporaries that no record file of this
// store opens.
const char* const kResetFiles[] = {
    "TempLNB.stb",  "TempSAT.stb",    "TempCAR.stb",    "TempSER.stb",    "TempDel.stb",
    "UploadURT.urt", "UploadBIN.bin", "StaticBIN.bin",  "zqvRes.bin",     "CmdScript.csf",
    "CmdUrtFile.urt", "zqvDump.sdb",  "zqvCompBIN.cbf", "DumpBin.dbi",    "tmpADB.urt",
    "tmpKelvo.urt", "pckurt.bin",     "TempOSL.stb",    "TempSOSL.stb",   "TempCOSL.stb",
    "TempAOSL.stb", "TempCarOSL.stb", "TempDel_01.stb", "TempURTFile.eut"};

}  // namespace

WorkingStore::WorkingStore(std::filesystem::path folder, FormatVariant variant,
                           Messenger& messages)
    : folder_(std::move(folder)),
      variant_(variant),
      messages_(messages),
      lnbs_(folder_ / "TempLNB.stb", lnb_store_size(variant), messages, folder_ / "TempDel.stb"),
      satellites_(folder_ / "TempSAT.stb", satellite_store_size(variant), messages,
                  folder_ / "TempDel.stb"),
      carriers_(folder_ / "TempCAR.stb", carrier_store_size(variant), messages,
                folder_ / "TempDel.stb"),
      services_(folder_ / "TempSER.stb", kServiceStoreSize, messages, folder_ / "TempDel.stb"),
      osl_(folder_ / "TempOSL.stb", 2, messages, folder_ / "TempDel.stb"),
      all_view_(folder_ / "TempAOSL.stb", 2, messages, folder_ / "TempDel_01.stb"),
      satellite_view_(folder_ / "TempSOSL.stb", 2, messages, folder_ / "TempDel_01.stb"),
      carrier_view_(folder_ / "TempCOSL.stb", 2, messages, folder_ / "TempDel_01.stb"),
      carrier_order_(folder_ / "TempCarOSL.stb", 2, messages, folder_ / "TempDel_01.stb") {
  // Only these six files get the journal; the three view lists change outside it.
  for (RecordFile* f : {&lnbs_, &satellites_, &carriers_, &services_, &osl_, &carrier_order_})
    f->set_journal(&journal_);
}

void WorkingStore::set_fault_plan(FileFaultPlan* plan) {
  for (RecordFile* f : {&lnbs_, &satellites_, &carriers_, &services_, &osl_, &all_view_,
                        &satellite_view_, &carrier_view_, &carrier_order_})
    f->set_fault_plan(plan);
}

Bytes encode_u16_list(const std::vector<std::uint16_t>& entries) {
  // Two little-endian bytes per entry, back to back.
  ByteWriter w(entries.size() * 2);
  for (std::uint16_t e : entries) w.u16_le(e);
  return w.take();
}

std::vector<std::uint16_t> decode_u16_list(ByteSpan bytes) {
  // An odd trailing byte is dropped: 5 bytes decode to 2 entries.
  std::vector<std::uint16_t> out(bytes.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = load_u16_le(bytes, i * 2);
  return out;
}

std::uint16_t WorkingStore::osl_entry(std::size_t position) const {
  if (position >= osl_.count()) {
    messages_.error("File Access Error ( GetServiceIndex )");
    return 0;
  }
  return load_u16_le(osl_.record(position), 0);
}

std::vector<std::uint16_t> WorkingStore::osl() const { return decode_u16_list(osl_.all()); }

std::vector<std::uint16_t> WorkingStore::carrier_order() const {
  return decode_u16_list(carrier_order_.all());
}

void WorkingStore::refresh_sums() const {
  // Each table is rebuilt only when its file's generation differs from the one recorded at its
  // last build, so repeated lookups between edits reuse it.
  if (sums_satellite_generation_ != satellites_.generation()) {
    first_carrier_.assign(1, 0);
    first_carrier_.reserve(satellites_.count() + 1);
    for (std::size_t s = 0; s < satellites_.count(); ++s)
      first_carrier_.push_back(first_carrier_.back() + load_u16_le(satellites_.record(s), 26));
    sums_satellite_generation_ = satellites_.generation();
  }
  if (sums_carrier_generation_ != carriers_.generation()) {
    first_service_.assign(1, 0);
    first_service_.reserve(carriers_.count() + 1);
    for (std::size_t c = 0; c < carriers_.count(); ++c)
      first_service_.push_back(first_service_.back() + load_u16_le(carriers_.record(c), 34));
    sums_carrier_generation_ = carriers_.generation();
  }
}

std::uint32_t WorkingStore::first_carrier_position(std::size_t satellite) const {
  refresh_sums();
  // After refresh_sums the table holds at least one entry, and min clamps an index at or past the
  // count to the grand total.
  return first_carrier_[std::min(satellite, first_carrier_.size() - 1)];
}

std::uint32_t WorkingStore::first_service_index(std::size_t carrier) const {
  refresh_sums();
  return first_service_[std::min(carrier, first_service_.size() - 1)];
}

std::uint32_t WorkingStore::carrier_of_service(std::size_t service) const {
  refresh_sums();
  // The first carrier whose block ends past the service.
  auto it = std::upper_bound(first_service_.begin() + 1, first_service_.end(),
                             static_cast<std::uint32_t>(service));
  // Example: with first_service_ = 0, 3, 3, 5, service 3 finds 5 at offset 2, so it belongs to
  // carrier 2, which skips carrier 1 with no services; service 5 finds the end and gives 3, the
  // carrier count.
  return static_cast<std::uint32_t>(it - (first_service_.begin() + 1));
}

template <class Record>
static Bytes encode_all(const std::vector<Record>& records, FormatVariant variant,
                        std::size_t record_size) {
  // One buffer of count * record_size bytes, with each record encoded into its own slice.
  Bytes out(records.size() * record_size);
  for (std::size_t i = 0; i < records.size(); ++i)
    encode_store_into(records[i], variant,
                      MutableByteSpan(out).subspan(i * record_size, record_size));
  return out;
}

template <class Record>
static std::vector<Record> decode_all(const RecordFile& file, FormatVariant variant) {
  std::vector<Record> out(file.count());
  for (std::size_t i = 0; i < out.size(); ++i) decode_store(file.record(i), variant, out[i]);
  return out;
}

bool WorkingStore::load(const Database& db) {
  // Files are replaced in order, and && stops at the first failure, which leaves the earlier files
  // already replaced. The carrier order goes last because it is rebuilt from the carrier file just
  // written and from the satellite count.
  return lnbs_.replace_all(encode_all(db.lnbs, variant_, lnbs_.record_size())) &&
         satellites_.replace_all(encode_all(db.satellites, variant_, satellites_.record_size())) &&
         carriers_.replace_all(encode_all(db.carriers, variant_, carriers_.record_size())) &&
         services_.replace_all(encode_all(db.services, variant_, services_.record_size())) &&
         osl_.replace_all(encode_u16_list(db.osl)) && rebuild_carrier_order();
}

Database WorkingStore::snapshot() const {
  Database db;
  db.lnbs = decode_all<LnbRecord>(lnbs_, variant_);
  db.satellites = decode_all<SatelliteRecord>(satellites_, variant_);
  db.carriers = decode_all<CarrierRecord>(carriers_, variant_);
  db.services = decode_all<ServiceRecord>(services_, variant_);
  db.osl = osl();
  return db;
}

bool WorkingStore::set_osl(const std::vector<std::uint16_t>& entries) {
  return osl_.replace_all(encode_u16_list(entries));
}

bool WorkingStore::rebuild_carrier_order() {
  std::vector<CarrierRecord> carriers = decode_all<CarrierRecord>(carriers_, variant_);
  // Built from the carrier records on disk, not from a caller's database, so it reflects what the
  // carrier and satellite files hold at the time of the call.
  return carrier_order_.replace_all(encode_u16_list(build_carrier_order(carriers, satellite_count())));
}

void WorkingStore::reset() {
  for (RecordFile* f : {&lnbs_, &satellites_, &carriers_, &services_, &osl_, &all_view_,
                        &satellite_view_, &carrier_view_, &carrier_order_})
    f->clear();
  for (const char* name : kResetFiles) remove_file_quietly(folder_ / name);
}

}  // namespace ostra
