// Mark as: one field written into every selected record.
#include <algorithm>
#include <numeric>

#include "base/text_format.h"
#include "database/editing_support.h"

namespace ostra {

using namespace editing;

namespace {

// Writes v into the one switch setting that field names; any other field leaves s unchanged.
void set_switch(SwitchSettings& s, MarkField field, std::uint8_t v) {
  switch (field) {
    case MarkField::Diseqc10:
      s.diseqc10 = v;
      break;
    case MarkField::Diseqc11:
      s.diseqc11 = v;
      break;
    case MarkField::ToneBurst:
      s.tone_burst = v;
      break;
    case MarkField::Repeat:
      s.repeat = v;
      break;
    case MarkField::Tone22k:
      s.tone_22k = v;
      break;
    default:
      break;
  }
}

// True for exactly the five fields set_switch handles.
bool is_switch_field(MarkField f) {
  return f == MarkField::Diseqc10 || f == MarkField::Diseqc11 || f == MarkField::ToneBurst ||
         f == MarkField::Repeat || f == MarkField::Tone22k;
}

// Loads every record of the file, applies change to each selected index and writes the whole file
// back in one replace_records call. An index past the end shows the file-access message and
// returns before anything is written; a repeated index gets the change twice.
template <class Record, class Change>
bool mark_records(WorkingStore& store, RecordFile& file, const std::vector<std::uint32_t>& records,
                  Messenger& messages, Change change) {
  std::vector<Record> all = all_records<Record>(store, file.count());
  for (std::uint32_t i : records) {
    if (i >= all.size()) {
      messages.error(kFileAccessError);
      return false;
    }
    // change receives a reference into all, so the lambda edits the copy that replace_records
    // writes back.
    change(all[i]);
  }
  return replace_records(store, file, all);
}

}  // namespace

// An empty selection succeeds without writing. value is cut to eight bits for most fields; LNB
// power uses the full value and is on whenever it is nonzero.
static bool mark_as(RecordEditor& ed, MarkField field, const std::vector<std::uint32_t>& records,
                    unsigned value) {
  WorkingStore& store = ed.context.store;
  Messenger& m = ed.context.messages;
  auto v8 = static_cast<std::uint8_t>(value);
  if (records.empty()) return true;
  // Switch settings live on the LNB, satellite or carrier record depending on the store's format
  // variant, so one field writes a different file per variant. A variant matching none of these
  // falls through to the switch below, where default returns false.
  if (is_switch_field(field)) {
    switch (store.variant()) {
      case FormatVariant::SwitchOnLnb:
        return mark_records<LnbRecord>(store, store.lnb_file(), records, m,
                                       [&](LnbRecord& r) { set_switch(r.switches, field, v8); });
      case FormatVariant::SwitchOnSatellite:
        return mark_records<SatelliteRecord>(
            store, store.satellite_file(), records, m,
            [&](SatelliteRecord& r) { set_switch(r.switches, field, v8); });
      case FormatVariant::SwitchOnCarrier:
        return mark_records<CarrierRecord>(
            store, store.carrier_file(), records, m,
            [&](CarrierRecord& r) { set_switch(r.switches, field, v8); });
    }
  }
  switch (field) {
    case MarkField::LnbPower:
      return mark_records<LnbRecord>(store, store.lnb_file(), records, m,
                                     [&](LnbRecord& r) { r.power = value != 0; });
    case MarkField::SatelliteLnb:
    case MarkField::SatelliteEastWest:
    case MarkField::SatelliteFactoryDefault: {
      bool ok = mark_records<SatelliteRecord>(store, store.satellite_file(), records, m,
                                              [&](SatelliteRecord& r) {
                                                if (field == MarkField::SatelliteLnb)
                                                  r.lnb_index = v8;
                                                else if (field == MarkField::SatelliteEastWest)
                                                  r.east_west = v8;
                                                else
                                                  r.factory_default = v8;
                                              });
      // Only the satellite fields raise a tree event here: one Rebuilt event for the whole
      // satellite level.
      if (ok) ed.tree_events.push_back({TreeEvent::Kind::Rebuilt, TreeLevel::Satellite, 0});
      return ok;
    }
    case MarkField::CarrierPolarization:
    case MarkField::CarrierFec:
    case MarkField::CarrierFactoryDefault: {
      // Turning a carrier's factory default on is refused when its satellite index is out of range
      // or that satellite's factory_default is 0; refused carriers stay as they were while the
      // rest are written. Turning it off is never refused.
      bool refused = false;
      bool ok = mark_records<CarrierRecord>(
          store, store.carrier_file(), records, m, [&](CarrierRecord& r) {
            if (field == MarkField::CarrierPolarization)
              r.polarization = v8;
            else if (field == MarkField::CarrierFec)
              r.fec = v8;
            else if (v8 != 0 &&
                     (r.satellite_index >= store.satellite_count() ||
                      store.get<SatelliteRecord>(r.satellite_index).factory_default == 0))
              refused = true;
            else
              r.factory_default = v8;
          });
      // The message comes after a successful write, so the call still returns true with some
      // carriers refused.
      if (ok && refused)
        m.error(
            "This process is failed for some carrier(s) \nBecause satellite of those carrier(s) "
            "are not set Factory Default");
      return ok;
    }
    case MarkField::ServiceScramble:
    case MarkField::ServiceType:
    case MarkField::ServiceFactoryDefault:
      return mark_records<ServiceRecord>(store, store.service_file(), records, m,
                                         [&](ServiceRecord& r) {
                                           if (field == MarkField::ServiceScramble)
                                             r.scrambled = v8;
                                           else if (field == MarkField::ServiceType)
                                             r.service_type = v8;
                                           else
                                             r.factory_default = v8;
                                         });
    default:
      return false;
  }
}

// Flips factory_default of one satellite or carrier; any other level returns false. A carrier can
// be switched on only while its satellite's flag is set, but switching it off has no such check.
// Only the touched record gets a Relabelled event.
static bool toggle_factory_default(RecordEditor& ed, TreeLevel level, std::uint32_t index) {
  WorkingStore& store = ed.context.store;
  if (level == TreeLevel::Satellite) {
    SatelliteRecord r;
    if (!store.read(index, r)) return false;
    r.factory_default = r.factory_default ? 0 : 1;
    if (!store.write(index, r)) return false;
  } else if (level == TreeLevel::Carrier) {
    CarrierRecord r;
    if (!store.read(index, r)) return false;
    if (!r.factory_default && (r.satellite_index >= store.satellite_count() ||
                               !store.get<SatelliteRecord>(r.satellite_index).factory_default)) {
      ed.context.messages.error(
          "Not possible to set factory default.\nBecause satellite factory default is not set.");
      return false;
    }
    r.factory_default = r.factory_default ? 0 : 1;
    if (!store.write(index, r)) return false;
  } else {
    return false;
  }
  ed.tree_events.push_back({TreeEvent::Kind::Relabelled, level, index});
  return true;
}

// ---- Each operation as one edit ---------------------------------------------------------

bool MarkAs(RecordEditor& ed, MarkField field, const std::vector<std::uint32_t>& records,
            unsigned value) {
  // Runs the worker inside as_one_edit under the given label.
  return as_one_edit(ed, "Mark As", [&] { return mark_as(ed, field, records, value); });
}
bool ToggleFactoryDefault(RecordEditor& ed, TreeLevel level, std::uint32_t index) {
  return as_one_edit(ed, "Factory Default",
                     [&] { return toggle_factory_default(ed, level, index); });
}

}  // namespace ostra
