// Shared pieces of the editing operations: their messages, the record limits, whole-
// file record access and the carrier reordering that moves service blocks along.
#pragma once

#include <cstdint>
#include <vector>

#include "database/edit_journal.h"
#include "database/record_operations.h"

namespace ostra::editing {

inline constexpr const char* kDeleteLnbFailure = "Error No: -7 \n Delete LNB Information";
inline constexpr const char* kSatelliteFailure = "Error No: -7 \n Delete Satellite Information";
inline constexpr const char* kDeleteSatelliteProblem = "Delete Satellite Information Problem";
inline constexpr const char* kCarrierOrderProblem = "Delete Carrier Information Problem";
inline constexpr const char* kDeleteCarrierServices = "Error No: -10 \n Delete Service Information";
inline constexpr const char* kDeleteCarrierFailure = "Error No: -7 \n Delete Carrier Information";
inline constexpr const char* kDeletingServices = "Error No: -10 \n Deleting Service Information";
inline constexpr const char* kInsertServiceFailure =
    "Error No: -8 \n Inserting Service Information";
inline constexpr const char* kRefreshOslProblem = "Refreshing OSL Problem";
inline constexpr const char* kMoveSatelliteFailure = "Error No: -12 \n Move Satellite Information";
inline constexpr const char* kMoveCarrierFailure = "Error No: -13 \n Move Carrier Information";
inline constexpr const char* kMoveCarrierOrderProblem =
    "Error No: -13 \n Move Carrier Information Problem";

// Satellite indexes are one byte in a carrier record.
inline constexpr std::uint32_t kSatelliteLimit = 256;
// Carrier count of one satellite in the file.
inline constexpr std::uint32_t kCarriersPerSatelliteLimit = 8191;

template <class Record>
std::vector<Record> all_records(const WorkingStore& store, std::size_t count) {
  std::vector<Record> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = store.get<Record>(i);
  return out;
}

// Runs an operation as one edit: when it fails, everything it wrote is rolled back and
// the tree events it reported are withdrawn. Inside an edit the caller opened (one user
// action of several operations) it joins that edit and fails it.
template <class Steps>
bool as_one_edit(RecordEditor& editor, const char* name, Steps steps) {
  EditScope scope(editor.context.store, name);
  const std::size_t events = editor.tree_events.size();
  if (steps() && scope.commit()) return true;
  editor.tree_events.resize(events);
  return false;
}

// Replaces a whole record file in one write.
template <class Record>
bool replace_records(WorkingStore& store, RecordFile& file, const std::vector<Record>& records) {
  const std::size_t size = file.record_size();
  Bytes bytes(records.size() * size);
  for (std::size_t i = 0; i < records.size(); ++i)
    encode_store_into(records[i], store.variant(), MutableByteSpan(bytes).subspan(i * size, size));
  return file.replace_all(std::move(bytes));
}

std::vector<SatelliteRecord> satellites_of(const WorkingStore& store);
std::vector<CarrierRecord> carriers_of(const WorkingStore& store);

// True (after the warning) when a level already holds `limit` records.
bool too_many(Messenger& messages, const char* kind, std::uint64_t count, std::uint64_t limit);

// Physical position of the carrier at `position` within a satellite's carrier order.
std::uint32_t carrier_at(const WorkingStore& store, std::uint32_t satellite,
                         std::uint32_t position);

// Reorders the carrier file to new_order (old indexes in their new places) and moves
// each carrier's block of services with it; the channel order keeps naming the same
// services.
bool apply_carrier_order(WorkingStore& store, const std::vector<std::uint32_t>& new_order);

// Moves element `from` of 0 .. n-1 so that it ends at position `to`.
std::vector<std::uint32_t> moved_order(std::size_t n, std::uint32_t from, std::uint32_t to);

}  // namespace ostra::editing
