// Template members of WorkingStore.
#pragma once

namespace ostra {

// Maps each record type to one of the four record files. The const overloads below give the same
// mapping for read-only access, so every template member reaches its file only through file_for.
template <> inline RecordFile& WorkingStore::file_for<LnbRecord>() { return lnbs_; }
template <> inline RecordFile& WorkingStore::file_for<SatelliteRecord>() { return satellites_; }
template <> inline RecordFile& WorkingStore::file_for<CarrierRecord>() { return carriers_; }
template <> inline RecordFile& WorkingStore::file_for<ServiceRecord>() { return services_; }
template <> inline const RecordFile& WorkingStore::file_for<LnbRecord>() const { return lnbs_; }
template <> inline const RecordFile& WorkingStore::file_for<SatelliteRecord>() const {
  return satellites_;
}
template <> inline const RecordFile& WorkingStore::file_for<CarrierRecord>() const {
  return carriers_;
}
template <> inline const RecordFile& WorkingStore::file_for<ServiceRecord>() const {
  return services_;
}

// Returns false and leaves out untouched when index is at or past the file's count (count 3, index
// 3 gives false). Otherwise it decodes the stored bytes with the store's variant_.
template <class Record>
bool WorkingStore::read(std::size_t index, Record& out) const {
  const RecordFile& file = file_for<Record>();
  if (index >= file.count()) return false;
  decode_store(file.record(index), variant_, out);
  return true;
}

// The caller must pass an index below the file's count, since, unlike read, no count is checked
// here. out is default-constructed and then filled by decode_store.
template <class Record>
Record WorkingStore::get(std::size_t index) const {
  Record out;
  decode_store(file_for<Record>().record(index), variant_, out);
  return out;
}

// Encodes with the same variant_ that read and get decode with, so a record written and read back
// goes through one layout. The result is whatever RecordFile::write reports.
template <class Record>
bool WorkingStore::write(std::size_t index, const Record& record) {
  return file_for<Record>().write(index, encode_store(record, variant_));
}

template <class Record>
bool WorkingStore::append(const Record& record) {
  return file_for<Record>().append(encode_store(record, variant_));
}

// Only insert and erase take rename_failure_text; it is passed unchanged to the RecordFile.
template <class Record>
bool WorkingStore::insert(std::size_t position, const Record& record,
                          std::string_view rename_failure_text) {
  return file_for<Record>().insert(position, encode_store(record, variant_), rename_failure_text);
}

template <class Record>
bool WorkingStore::erase(std::size_t position, std::string_view rename_failure_text) {
  return file_for<Record>().erase(position, rename_failure_text);
}

}  // namespace ostra
