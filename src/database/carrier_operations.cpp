// Adding, deleting, moving and swapping carriers with their service blocks.
#include <algorithm>
#include <numeric>

#include "base/text_format.h"
#include "database/editing_support.h"

namespace ostra {

using namespace editing;

namespace {

// Where a new carrier of a satellite goes: behind its physically last carrier, or,
// when it has none, before the first carrier of a later satellite, so that carriers
// stay grouped by satellite.
std::uint32_t new_carrier_slot(const std::vector<CarrierRecord>& carriers,
                               std::uint32_t satellite) {
  // A value of -1 means the satellite has no carrier yet.
  std::int64_t last_own = -1;
  std::size_t first_later = carriers.size();
  for (std::size_t c = 0; c < carriers.size(); ++c) {
    if (carriers[c].satellite_index == satellite) last_own = static_cast<std::int64_t>(c);
    // Only the first carrier of a higher satellite is kept. For carriers of satellites [0, 0, 2,
    // 2], satellite 0 gets slot 2 after its last carrier, satellite 1 also gets slot 2 ahead of
    // satellite 2, and satellite 3 gets slot 4, the end.
    if (carriers[c].satellite_index > satellite && first_later == carriers.size()) first_later = c;
  }
  return last_own >= 0 ? static_cast<std::uint32_t>(last_own + 1)
                       : static_cast<std::uint32_t>(first_later);
}

}  // namespace

// Checks the total limit and the per-satellite limit before changing anything. It then stores the
// carrier at a physical slot, raises the satellite's carrier count and rebuilds the carrier order.
static bool store_new_carrier(RecordEditor& ed, std::uint32_t satellite, std::uint32_t slot) {
  WorkingStore& store = ed.context.store;
  Messenger& messages = ed.context.messages;
  SatelliteRecord sat = store.get<SatelliteRecord>(satellite);
  if (too_many(messages, "Carrier", store.carrier_count(), kMaxRecordsPerType) ||
      too_many(messages, "Satellite carrier", sat.carrier_count, kCarriersPerSatelliteLimit))
    return false;
  // New carriers start from the context defaults, named "Carrier", with no services.
  CarrierRecord record = ed.context.defaults.carrier;
  record.name.assign("Carrier");
  record.satellite_index = static_cast<std::uint8_t>(satellite);
  record.service_count = 0;
  record.filler = 0;
  // A slot at or past the end appends; otherwise the new carrier is inserted before the carrier
  // now at that slot.
  bool stored = slot >= store.carrier_count() ? store.append(record)
                                              : store.insert(slot, record, kSatelliteFailure);
  if (!stored) return false;
  ++sat.carrier_count;
  if (!store.write(satellite, sat) || !store.rebuild_carrier_order()) return false;
  ed.tree_events.push_back({TreeEvent::Kind::Added, TreeLevel::Carrier, slot, satellite});
  // RelabelFrom is queued from the same slot because every later carrier's index has grown by one.
  ed.tree_events.push_back({TreeEvent::Kind::RelabelFrom, TreeLevel::Carrier, slot, satellite});
  return true;
}

static bool add_carrier(RecordEditor& ed, std::uint32_t satellite) {
  WorkingStore& store = ed.context.store;
  if (satellite >= store.satellite_count()) {
    ed.context.messages.error(kFileAccessError);
    return false;
  }
  return store_new_carrier(ed, satellite, new_carrier_slot(carriers_of(store), satellite));
}

static bool insert_carrier(RecordEditor& ed, std::uint32_t satellite, std::uint32_t position) {
  WorkingStore& store = ed.context.store;
  if (satellite >= store.satellite_count()) {
    ed.context.messages.error(kFileAccessError);
    return false;
  }
  // A position past the satellite's last carrier falls back to adding at the end of its group.
  // Otherwise the new carrier takes the physical index of the carrier now at that position, so it
  // lands before that carrier.
  if (position >= store.get<SatelliteRecord>(satellite).carrier_count)
    return AddCarrier(ed, satellite);
  return store_new_carrier(ed, satellite, carrier_at(store, satellite, position));
}

static bool update_carrier(RecordEditor& ed, std::uint32_t carrier, const CarrierRecord& record) {
  WorkingStore& store = ed.context.store;
  CarrierRecord stored;
  if (!store.read(carrier, stored)) {
    ed.context.messages.error(kFileAccessError);
    return false;
  }
  CarrierRecord next = record;
  // The satellite link and the service count come from the stored record, so an edit cannot move a
  // carrier or change how many services it claims.
  next.satellite_index = stored.satellite_index;
  next.service_count = stored.service_count;
  if (!store.write(carrier, next)) return false;
  ed.tree_events.push_back(
      {TreeEvent::Kind::Relabelled, TreeLevel::Carrier, carrier, stored.satellite_index});
  return true;
}

static bool reorder_carriers(RecordEditor& ed, std::uint32_t satellite,
                             const std::vector<std::uint32_t>& order) {
  WorkingStore& store = ed.context.store;
  // order is a permutation of all physical carrier indices, not only this satellite's.
  if (!apply_carrier_order(store, order)) {
    ed.context.messages.error(kMoveCarrierFailure);
    return false;
  }
  if (!store.rebuild_carrier_order()) {
    ed.context.messages.error(kMoveCarrierOrderProblem);
    return false;
  }
  ed.tree_events.push_back({TreeEvent::Kind::Rebuilt, TreeLevel::Carrier, 0, satellite});
  return true;
}

static bool move_carrier(RecordEditor& ed, std::uint32_t satellite, std::uint32_t from,
                         std::uint32_t to) {
  WorkingStore& store = ed.context.store;
  if (satellite >= store.satellite_count() ||
      std::max(from, to) >= store.get<SatelliteRecord>(satellite).carrier_count) {
    ed.context.messages.error(kMoveCarrierFailure);
    return false;
  }
  // Moving a carrier to its own position succeeds without writing, but only after the range check.
  if (from == to) return true;
  std::uint32_t a = carrier_at(store, satellite, from), b = carrier_at(store, satellite, to);
  // Positions count within the satellite; carrier_at turns them into physical indices before
  // moved_order builds the full order.
  return reorder_carriers(ed, satellite, moved_order(store.carrier_count(), a, b));
}

static bool swap_carriers(RecordEditor& ed, std::uint32_t satellite, std::uint32_t a,
                          std::uint32_t b) {
  WorkingStore& store = ed.context.store;
  if (satellite >= store.satellite_count() ||
      std::max(a, b) >= store.get<SatelliteRecord>(satellite).carrier_count) {
    ed.context.messages.error(kMoveCarrierFailure);
    return false;
  }
  if (a == b) return true;
  std::vector<std::uint32_t> order(store.carrier_count());
  // Starts from the identity order and swaps two entries: with 5 carriers and physical indices 1
  // and 3, the order becomes {0, 3, 2, 1, 4}.
  std::iota(order.begin(), order.end(), 0u);
  std::swap(order[carrier_at(store, satellite, a)], order[carrier_at(store, satellite, b)]);
  return reorder_carriers(ed, satellite, order);
}

static bool delete_services_of_carrier(RecordEditor& ed, std::uint32_t carrier) {
  WorkingStore& store = ed.context.store;
  CarrierRecord car;
  if (!store.read(carrier, car)) {
    ed.context.messages.error(kFileAccessError);
    return false;
  }
  // A carrier without services needs no file change.
  if (car.service_count == 0) return true;
  // A carrier's services form one contiguous run of fixed-size records starting at
  // first_service_index.
  std::uint32_t first = store.first_service_index(carrier);
  std::uint32_t count = car.service_count;
  ByteSpan all = store.service_file().all();
  std::size_t size = kServiceStoreSize;
  // This is checked before slicing, so the iterators below stay inside the file's bytes.
  if ((first + count) * size > all.size()) {
    ed.context.messages.error("Error No: -3 \n File Access Error");
    return false;
  }
  // kept is everything before the run plus everything after it: for first 10 and count 3, records
  // 0-9 and 13 onward.
  Bytes kept(all.begin(), all.begin() + static_cast<long>(first * size));
  kept.insert(kept.end(), all.begin() + static_cast<long>((first + count) * size), all.end());
  std::vector<std::uint16_t> osl = store.osl();
  // The osl list loses the same entries, so it stays aligned with the service records.
  drop_entries(osl, first, count);
  if (!store.service_file().replace_all(std::move(kept)) || !store.set_osl(osl)) {
    ed.context.messages.error(kDeletingServices);
    return false;
  }
  car.service_count = 0;
  // The carrier's count is zeroed only after the file and the list were both replaced.
  return store.write(carrier, car);
}

static bool delete_carrier(RecordEditor& ed, std::uint32_t carrier) {
  WorkingStore& store = ed.context.store;
  CarrierRecord car;
  if (!store.read(carrier, car) || car.satellite_index >= store.satellite_count()) {
    ed.context.messages.error(kFileAccessError);
    return false;
  }
  // Services are deleted first, so the service file never holds records of a carrier that no
  // longer exists.
  if (car.service_count > 0 && !DeleteServicesOfCarrier(ed, carrier)) {
    ed.context.messages.error(kDeleteCarrierServices);
    return false;
  }
  if (!store.erase<CarrierRecord>(carrier, kDeleteCarrierFailure)) return false;
  SatelliteRecord sat = store.get<SatelliteRecord>(car.satellite_index);
  // The count is never lowered below zero.
  if (sat.carrier_count > 0) --sat.carrier_count;
  if (!store.write(car.satellite_index, sat) || !store.rebuild_carrier_order()) {
    ed.context.messages.error(kDeleteCarrierFailure);
    return false;
  }
  // Queues the same pair of events as adding a carrier, with Removed in place of Added, from the
  // erased index.
  ed.tree_events.push_back(
      {TreeEvent::Kind::Removed, TreeLevel::Carrier, carrier, car.satellite_index});
  ed.tree_events.push_back(
      {TreeEvent::Kind::RelabelFrom, TreeLevel::Carrier, carrier, car.satellite_index});
  return true;
}

// ---- Each operation as one edit ---------------------------------------------------------

bool AddCarrier(RecordEditor& ed, std::uint32_t satellite) {
  // Each public entry point passes its static worker to as_one_edit with the label of the edit;
  // the workers report failure by returning false.
  return as_one_edit(ed, "Add Carrier", [&] { return add_carrier(ed, satellite); });
}
bool InsertCarrier(RecordEditor& ed, std::uint32_t satellite, std::uint32_t position) {
  return as_one_edit(ed, "Insert Carrier", [&] { return insert_carrier(ed, satellite, position); });
}
bool UpdateCarrier(RecordEditor& ed, std::uint32_t carrier, const CarrierRecord& record) {
  return as_one_edit(ed, "Edit Carrier", [&] { return update_carrier(ed, carrier, record); });
}
bool MoveCarrier(RecordEditor& ed, std::uint32_t satellite, std::uint32_t from, std::uint32_t to) {
  return as_one_edit(ed, "Move Carrier", [&] { return move_carrier(ed, satellite, from, to); });
}
bool SwapCarriers(RecordEditor& ed, std::uint32_t satellite, std::uint32_t a, std::uint32_t b) {
  return as_one_edit(ed, "Swap Carriers", [&] { return swap_carriers(ed, satellite, a, b); });
}
bool DeleteServicesOfCarrier(RecordEditor& ed, std::uint32_t carrier) {
  return as_one_edit(ed, "Delete Services",
                     [&] { return delete_services_of_carrier(ed, carrier); });
}
bool DeleteCarrier(RecordEditor& ed, std::uint32_t carrier) {
  return as_one_edit(ed, "Delete Carrier", [&] { return delete_carrier(ed, carrier); });
}

}  // namespace ostra
