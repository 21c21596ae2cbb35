// Adding, deleting, moving and swapping LNBs and satellites.
#include <algorithm>
#include <numeric>

#include "base/text_format.h"
#include "database/editing_support.h"

namespace ostra {

using namespace editing;

// Appends one LNB record after checking the count against the limit the context gives; at the
// limit it warns and writes nothing. The event index is read after the append, so with 3 LNBs
// before, the new one is reported as index 3.
static bool add_lnb(RecordEditor& ed, const LnbRecord& record) {
  WorkingStore& store = ed.context.store;
  if (store.lnb_count() >= ed.context.lnb_limit()) {
    ed.context.messages.warning(
        format_text("LNB records exceeds the limit %u", ed.context.lnb_limit()));
    return false;
  }
  if (!store.append(record)) return false;
  ed.tree_events.push_back({TreeEvent::Kind::Added, TreeLevel::Lnb, store.lnb_count() - 1});
  return true;
}

// The Relabelled event is raised only after the write succeeded, so the tree hears of no change
// that failed to reach the file.
static bool update_lnb(RecordEditor& ed, std::uint32_t lnb, const LnbRecord& record) {
  if (!ed.context.store.write(lnb, record)) return false;
  ed.tree_events.push_back({TreeEvent::Kind::Relabelled, TreeLevel::Lnb, lnb});
  return true;
}

// Counts in two passes: it flags each satellite whose lnb_index matches, then counts the carriers
// on flagged satellites and adds up their service_count. Example: satellites 0 and 2 on the LNB,
// and carriers on satellites 0, 1 and 2 with 4, 5 and 6 services, give 2 satellites, 2 carriers
// and 10 services.
LnbContents CountLnbContents(const WorkingStore& store, std::uint32_t lnb) {
  LnbContents out;
  std::vector<bool> on_lnb(store.satellite_count(), false);
  for (std::uint32_t s = 0; s < store.satellite_count(); ++s)
    if (store.get<SatelliteRecord>(s).lnb_index == lnb) {
      on_lnb[s] = true;
      ++out.satellites;
    }
  for (std::uint32_t c = 0; c < store.carrier_count(); ++c) {
    CarrierRecord car = store.get<CarrierRecord>(c);
    if (car.satellite_index < on_lnb.size() && on_lnb[car.satellite_index]) {
      ++out.carriers;
      out.services += car.service_count;
    }
  }
  return out;
}

// Removes an LNB with everything under it, then closes the gap in the LNB indexes that satellites
// hold; an index out of range changes nothing.
static bool delete_lnb(RecordEditor& ed, std::uint32_t lnb) {
  WorkingStore& store = ed.context.store;
  if (lnb >= store.lnb_count()) {
    ed.context.messages.error(kDeleteLnbFailure);
    return false;
  }
  // Its satellites go first, from the last one down so that the indexes of the
  // others stay valid while they go.
  for (std::uint32_t s = store.satellite_count(); s-- > 0;)
    if (store.get<SatelliteRecord>(s).lnb_index == lnb && !DeleteSatellite(ed, s)) return false;
  // The loop above goes through DeleteSatellite, so each satellite's carriers and services are
  // gone as well before the LNB record is erased.
  if (!store.erase<LnbRecord>(lnb, kDeleteLnbFailure)) return false;
  ed.tree_events.push_back({TreeEvent::Kind::Removed, TreeLevel::Lnb, lnb});
  ed.tree_events.push_back({TreeEvent::Kind::RelabelFrom, TreeLevel::Lnb, lnb});
  // With LNB 1 deleted, a satellite on LNB 3 now names LNB 2; the satellite file is rewritten only
  // when some index changed.
  std::vector<SatelliteRecord> sats = satellites_of(store);
  bool changed = false;
  for (SatelliteRecord& s : sats)
    if (s.lnb_index > lnb) {
      --s.lnb_index;
      changed = true;
    }
  if (changed && !replace_records(store, store.satellite_file(), sats)) {
    ed.context.messages.error(kDeleteLnbFailure);
    return false;
  }
  return true;
}

// ---- Satellites -----------------------------------------------------------------------

static SatelliteRecord new_satellite(const RecordEditor& ed, std::uint32_t number) {
  // Starts from the context's default satellite, names it by its 1-based number and sets
  // carrier_count to 0, as a new satellite has no carriers.
  SatelliteRecord r = ed.context.defaults.satellite;
  r.name.assign(format_text("Satellite %u", number));
  r.carrier_count = 0;
  return r;
}

// With 5 satellites the new one is named Satellite 6 and reported at index 5.
static bool add_satellite(RecordEditor& ed) {
  WorkingStore& store = ed.context.store;
  if (too_many(ed.context.messages, "Satellite", store.satellite_count(), kSatelliteLimit))
    return false;
  if (!store.append(new_satellite(ed, store.satellite_count() + 1))) return false;
  ed.tree_events.push_back(
      {TreeEvent::Kind::Added, TreeLevel::Satellite, store.satellite_count() - 1});
  return true;
}

static bool insert_satellite(RecordEditor& ed, std::uint32_t position) {
  WorkingStore& store = ed.context.store;
  // A position at or past the end is handed to AddSatellite, so the satellite is appended instead
  // of inserted.
  if (position >= store.satellite_count()) return AddSatellite(ed);
  if (too_many(ed.context.messages, "Satellite", store.satellite_count(), kSatelliteLimit))
    return false;
  if (!store.insert(position, new_satellite(ed, position + 1), kSatelliteFailure)) return false;
  // Carriers of the satellites behind it keep naming them.
  std::vector<CarrierRecord> cars = carriers_of(store);
  bool changed = false;
  for (CarrierRecord& c : cars)
    if (c.satellite_index >= position) {
      // Example: inserting at 2 turns a carrier's satellite_index 2 into 3, the same satellite as
      // before; carriers on 0 and 1 keep their index.
      ++c.satellite_index;
      changed = true;
    }
  if (changed && !replace_records(store, store.carrier_file(), cars)) {
    ed.context.messages.error(kSatelliteFailure);
    return false;
  }
  if (!store.rebuild_carrier_order()) return false;
  ed.tree_events.push_back({TreeEvent::Kind::Added, TreeLevel::Satellite, position});
  ed.tree_events.push_back({TreeEvent::Kind::RelabelFrom, TreeLevel::Satellite, position + 1});
  return true;
}

// Keeps carrier_count from the stored record, so an edit cannot change how many carriers the
// satellite claims.
static bool update_satellite(RecordEditor& ed, std::uint32_t satellite,
                             const SatelliteRecord& record) {
  WorkingStore& store = ed.context.store;
  SatelliteRecord stored;
  if (!store.read(satellite, stored)) {
    ed.context.messages.error(kFileAccessError);
    return false;
  }
  SatelliteRecord next = record;
  next.carrier_count = stored.carrier_count;
  if (!store.write(satellite, next)) return false;
  ed.tree_events.push_back({TreeEvent::Kind::Relabelled, TreeLevel::Satellite, satellite});
  return true;
}

// Removes a satellite with its carriers and their services, and renumbers what stays. The walk
// takes each carrier's services to be the next service_count records of the service file, tracked
// by first.
static bool delete_satellite(RecordEditor& ed, std::uint32_t satellite) {
  WorkingStore& store = ed.context.store;
  Messenger& messages = ed.context.messages;
  if (satellite >= store.satellite_count()) {
    messages.error(kFileAccessError);
    return false;
  }
  // Its carriers and their services go in one pass over each file.
  std::vector<CarrierRecord> cars = carriers_of(store);
  const RecordFile& services = store.service_file();
  std::vector<CarrierRecord> kept_carriers;
  Bytes kept_services;
  kept_services.reserve(services.all().size());
  // new_service_index maps each kept service's old index to its new place, and removed flags
  // dropped ones; both feed the osl rebuild.
  std::vector<std::uint32_t> new_service_index(services.count(), 0);
  std::vector<bool> removed(services.count(), false);
  std::uint32_t first = 0, next = 0;
  bool any_removed = false;
  for (const CarrierRecord& c : cars) {
    bool drop = c.satellite_index == satellite;
    for (std::uint32_t s = first; s < first + c.service_count && s < services.count(); ++s) {
      if (drop) {
        removed[s] = true;
      } else {
        ByteSpan rec = services.record(s);
        kept_services.insert(kept_services.end(), rec.begin(), rec.end());
        new_service_index[s] = next++;
      }
    }
    // Example: carriers on satellites 0, 1 and 0 with 2, 3 and 1 services, with satellite 1
    // deleted: services 2 to 4 drop, services 0, 1 and 5 become 0, 1 and 2, and the third carrier
    // stays on satellite 0.
    first += c.service_count;
    if (drop) {
      any_removed = true;
      continue;
    }
    CarrierRecord kept = c;
    if (kept.satellite_index > satellite) --kept.satellite_index;
    kept_carriers.push_back(kept);
  }
  // Keeps each osl entry whose service survives, rewritten to its new index; entries for dropped
  // services or past the file are left out.
  std::vector<std::uint16_t> osl;
  for (std::uint16_t e : store.osl())
    if (e < removed.size() && !removed[e])
      osl.push_back(static_cast<std::uint16_t>(new_service_index[e]));

  // Services and osl change only when a carrier was dropped; the carrier file below is rewritten
  // in any case.
  if (any_removed &&
      !(store.service_file().replace_all(std::move(kept_services)) && store.set_osl(osl))) {
    messages.error(kDeleteSatelliteProblem);
    return false;
  }
  if (!replace_records(store, store.carrier_file(), kept_carriers)) {
    messages.error(kDeleteSatelliteProblem);
    return false;
  }
  if (!store.erase<SatelliteRecord>(satellite, kSatelliteFailure)) return false;
  if (!store.rebuild_carrier_order()) {
    messages.error(kCarrierOrderProblem);
    return false;
  }
  ed.tree_events.push_back({TreeEvent::Kind::Removed, TreeLevel::Satellite, satellite});
  ed.tree_events.push_back({TreeEvent::Kind::RelabelFrom, TreeLevel::Satellite, satellite});
  return true;
}

// Puts the satellites in new_order (old indexes) and renames the carriers' satellites.
static bool reorder_satellites(RecordEditor& ed, const std::vector<std::uint32_t>& new_order) {
  WorkingStore& store = ed.context.store;
  // new_order[i] is the old index landing at i, and new_position is its inverse. Example: order
  // {2, 0, 1} gives new_position {1, 2, 0}, so a carrier on old satellite 0 now names 1.
  std::vector<SatelliteRecord> sats = satellites_of(store);
  std::vector<SatelliteRecord> next;
  std::vector<std::uint32_t> new_position(sats.size());
  for (std::uint32_t i = 0; i < new_order.size(); ++i) {
    next.push_back(sats[new_order[i]]);
    new_position[new_order[i]] = i;
  }
  std::vector<CarrierRecord> cars = carriers_of(store);
  for (CarrierRecord& c : cars)
    if (c.satellite_index < new_position.size())
      c.satellite_index = static_cast<std::uint8_t>(new_position[c.satellite_index]);
  // An empty carrier file is not rewritten, but the satellite file is.
  if (!cars.empty() && !replace_records(store, store.carrier_file(), cars)) return false;
  if (!replace_records(store, store.satellite_file(), next)) {
    ed.context.messages.error(kMoveSatelliteFailure);
    return false;
  }
  if (!store.rebuild_carrier_order()) return false;
  ed.tree_events.push_back({TreeEvent::Kind::Rebuilt, TreeLevel::Satellite, 0});
  return true;
}

static bool move_satellite(RecordEditor& ed, std::uint32_t from, std::uint32_t to) {
  std::uint32_t n = ed.context.store.satellite_count();
  if (from >= n || to >= n) {
    ed.context.messages.error(kMoveSatelliteFailure);
    return false;
  }
  // Moving a satellite onto itself succeeds without touching the files; otherwise moved_order
  // supplies the old-index order.
  if (from == to) return true;
  return reorder_satellites(ed, moved_order(n, from, to));
}

static bool swap_satellites(RecordEditor& ed, std::uint32_t a, std::uint32_t b) {
  std::uint32_t n = ed.context.store.satellite_count();
  if (a >= n || b >= n) {
    ed.context.messages.error(kMoveSatelliteFailure);
    return false;
  }
  if (a == b) return true;
  // Starts from the identity order 0 to n-1 and swaps two entries, so only a and b trade places
  // when reorder_satellites applies it.
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::swap(order[a], order[b]);
  return reorder_satellites(ed, order);
}

// ---- Each operation as one edit ---------------------------------------------------------

bool AddLnb(RecordEditor& ed, const LnbRecord& record) {
  // Each public operation runs its worker inside as_one_edit under a label naming the edit.
  return as_one_edit(ed, "Add LNB", [&] { return add_lnb(ed, record); });
}
bool UpdateLnb(RecordEditor& ed, std::uint32_t lnb, const LnbRecord& record) {
  return as_one_edit(ed, "Edit LNB", [&] { return update_lnb(ed, lnb, record); });
}
bool DeleteLnb(RecordEditor& ed, std::uint32_t lnb) {
  return as_one_edit(ed, "Delete LNB", [&] { return delete_lnb(ed, lnb); });
}
bool AddSatellite(RecordEditor& ed) {
  return as_one_edit(ed, "Add Satellite", [&] { return add_satellite(ed); });
}
bool InsertSatellite(RecordEditor& ed, std::uint32_t position) {
  return as_one_edit(ed, "Insert Satellite", [&] { return insert_satellite(ed, position); });
}
bool UpdateSatellite(RecordEditor& ed, std::uint32_t satellite, const SatelliteRecord& record) {
  return as_one_edit(ed, "Edit Satellite", [&] { return update_satellite(ed, satellite, record); });
}
bool DeleteSatellite(RecordEditor& ed, std::uint32_t satellite) {
  return as_one_edit(ed, "Delete Satellite", [&] { return delete_satellite(ed, satellite); });
}
bool MoveSatellite(RecordEditor& ed, std::uint32_t from, std::uint32_t to) {
  return as_one_edit(ed, "Move Satellite", [&] { return move_satellite(ed, from, to); });
}
bool SwapSatellites(RecordEditor& ed, std::uint32_t a, std::uint32_t b) {
  return as_one_edit(ed, "Swap Satellites", [&] { return swap_satellites(ed, a, b); });
}

}  // namespace ostra
