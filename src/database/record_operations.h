// The editing operations on the open database: add, insert, update, delete, move and
// swap LNB, satellite, carrier and service records, change the carrier of services and
// mark fields, with the cascades and index fix-ups that keep the four levels and the
// channel order consistent. Every operation returns true on success and false after
// its message; record counts change only with the files. All indexes are 0-based.
//
// The operations know no GUI: what changes in the editor's tree is reported as
// TreeEvents that the editor window drains and follows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "database/context.h"
#include "database/service_order.h"

namespace ostra {

enum class TreeLevel { Lnb, Satellite, Carrier };

struct TreeEvent {
  enum class Kind {
    Added,        // a node for record `index` was inserted
    Removed,      // the node of record `index` was removed
    Relabelled,   // the label of record `index` changed
    RelabelFrom,  // the labels of records `index` onward changed (their numbers moved)
    Rebuilt,      // the level was reordered: rebuild its nodes
  };
  Kind kind;
  TreeLevel level;
  std::uint32_t index = 0;      // LNB, satellite or carrier record index
  std::uint32_t satellite = 0;  // for carriers: the satellite the node hangs under
  bool operator==(const TreeEvent&) const = default;
};

// The editing session on one context: the list filter of the editor window (it gives
// new services their type) and the tree events not yet taken by the window.
struct RecordEditor {
  explicit RecordEditor(DatabaseContext& c) : context(c) {}
  DatabaseContext& context;
  ServiceFilter filter = ServiceFilter::All;
  std::vector<TreeEvent> tree_events;

  std::vector<TreeEvent> take_tree_events() { return std::exchange(tree_events, {}); }
};

// The tree label of a record: "[ %d ] LNB", "[ %d ] %s" for satellites, and for carriers
// their position within the satellite with the name, or "Carrier_%d" when unnamed.
std::string tree_label(const WorkingStore& store, TreeLevel level, std::uint32_t index);

// LNBs
bool AddLnb(RecordEditor& editor, const LnbRecord& record);
bool UpdateLnb(RecordEditor& editor, std::uint32_t lnb, const LnbRecord& record);

// What goes with an LNB when it is deleted: the satellites that name it, their
// carriers and the services of those carriers.
struct LnbContents {
  std::uint32_t satellites = 0;
  std::uint32_t carriers = 0;
  std::uint32_t services = 0;
  bool operator==(const LnbContents&) const = default;
};
LnbContents CountLnbContents(const WorkingStore& store, std::uint32_t lnb);

// Deletes the LNB's satellites first (each as DeleteSatellite does, with its carriers
// and services), then the LNB; satellites of later LNBs keep naming their LNB. Stops
// at the first step that fails, after its message.
bool DeleteLnb(RecordEditor& editor, std::uint32_t lnb);

// Satellites (a new one is a copy of the default satellite named "Satellite %d")
bool AddSatellite(RecordEditor& editor);
bool InsertSatellite(RecordEditor& editor, std::uint32_t position);
// Keeps the stored carrier count.
bool UpdateSatellite(RecordEditor& editor, std::uint32_t satellite, const SatelliteRecord& record);
bool DeleteSatellite(RecordEditor& editor, std::uint32_t satellite);
bool MoveSatellite(RecordEditor& editor, std::uint32_t from, std::uint32_t to);
bool SwapSatellites(RecordEditor& editor, std::uint32_t a, std::uint32_t b);

// Carriers (a new one is a copy of the default carrier named "Carrier"); positions
// within a satellite count in the carrier order list.
bool AddCarrier(RecordEditor& editor, std::uint32_t satellite);
bool InsertCarrier(RecordEditor& editor, std::uint32_t satellite, std::uint32_t position);
// Keeps the stored satellite index and service count.
bool UpdateCarrier(RecordEditor& editor, std::uint32_t carrier, const CarrierRecord& record);
bool MoveCarrier(RecordEditor& editor, std::uint32_t satellite, std::uint32_t from,
                 std::uint32_t to);
bool SwapCarriers(RecordEditor& editor, std::uint32_t satellite, std::uint32_t a, std::uint32_t b);
bool DeleteCarrier(RecordEditor& editor, std::uint32_t carrier);

// Services. Add places the new service behind the carrier's last one and last in the
// channel order; Insert stores it at service index `at` (within the carrier's block)
// and at OSL position `at`. new_service (optional) receives its index.
bool AddService(RecordEditor& editor, std::uint32_t carrier, std::uint32_t* new_service = nullptr);
bool InsertService(RecordEditor& editor, std::uint32_t carrier, std::uint32_t at);
// Writes the dialog's record; sets the "unchanged" flags against the stored record and
// keeps its flags E and F.
bool UpdateService(RecordEditor& editor, std::uint32_t service, const ServiceRecord& record);
bool DeleteServicesOfCarrier(RecordEditor& editor, std::uint32_t carrier);
bool DeleteService(RecordEditor& editor, std::uint32_t osl_position);
// Moves services of one carrier (in the given order) behind the last service of the
// target carrier, numbering their program numbers on from the target's highest.
bool ChangeCarrier(RecordEditor& editor, const std::vector<std::uint32_t>& services,
                   std::uint32_t target_carrier);

// Mark as: one field written into every listed record. The switch fields are marked on
// the record type that carries the switch settings in this build.
enum class MarkField {
  LnbPower,
  Diseqc10,
  Diseqc11,
  ToneBurst,
  Repeat,
  Tone22k,
  SatelliteLnb,
  SatelliteEastWest,
  SatelliteFactoryDefault,
  CarrierPolarization,
  CarrierFec,
  CarrierFactoryDefault,
  ServiceScramble,
  ServiceType,
  ServiceFactoryDefault,
};
// Carriers whose satellite is not factory default are not marked factory default;
// they are reported once at the end.
bool MarkAs(RecordEditor& editor, MarkField field, const std::vector<std::uint32_t>& records,
            unsigned value);
// F4 on one satellite or carrier node.
bool ToggleFactoryDefault(RecordEditor& editor, TreeLevel level, std::uint32_t index);

}  // namespace ostra
