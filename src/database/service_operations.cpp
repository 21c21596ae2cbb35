// Adding, inserting, updating, deleting services and changing their carrier.
#include <algorithm>
#include <numeric>

#include "base/text_format.h"
#include "database/editing_support.h"

namespace ostra {

using namespace editing;

namespace {

// Returns the smallest program number from 1 upward that none of the count services starting at
// first uses. count services can fill at most count of the values 1..count+1, so the scan stops by
// count+1 and larger numbers can be ignored. For example, numbers 1, 2 and 4 give 3, and an empty
// carrier gives 1.
std::uint16_t free_program_number(const WorkingStore& store, std::uint32_t first,
                                  std::uint32_t count) {
  if (count == 0) return 1;
  std::vector<bool> used(count + 2, false);
  for (std::uint32_t s = first; s < first + count; ++s) {
    std::uint16_t n = store.get<ServiceRecord>(s).program_number;
    if (n < used.size()) used[n] = true;
  }
  std::uint16_t n = 1;
  while (used[n]) ++n;
  return n;
}

// Starts from the default service and names it by its 1-based place in the carrier. With a TV-only
// or radio-only list filter it takes the filter's value as its type, so it matches the open list;
// with All, the default type stays.
ServiceRecord new_service(const RecordEditor& ed, std::uint32_t number_in_carrier,
                          std::uint16_t program_number) {
  ServiceRecord r = ed.context.defaults.service;
  r.name.assign(format_text("Service %u", number_in_carrier));
  if (ed.filter == ServiceFilter::TvOnly || ed.filter == ServiceFilter::RadioOnly)
    r.service_type = static_cast<std::uint8_t>(ed.filter);
  r.program_number = program_number;
  return r;
}

// Shared by add and insert. at must lie in the carrier's block or just behind it, from first to
// first plus count. The record is appended when at is the end of the service file and inserted
// otherwise. The channel order then gets the entry either last (append_to_osl) or at OSL position
// at, with entries of later services shifted up. The carrier's count grows only after both steps
// succeed.
bool store_new_service(RecordEditor& ed, std::uint32_t carrier, std::uint32_t at,
                       bool append_to_osl) {
  WorkingStore& store = ed.context.store;
  Messenger& messages = ed.context.messages;
  if (carrier >= store.carrier_count() ||
      too_many(messages, "Service", store.service_count(), kMaxRecordsPerType))
    return false;
  CarrierRecord car = store.get<CarrierRecord>(carrier);
  std::uint32_t first = store.first_service_index(carrier);
  if (at < first || at > first + car.service_count ||
      too_many(messages, "Carrier service", car.service_count, 65535))
    return false;
  // For a carrier whose block starts at 10 and holds 3 services, at 13 gives "Service 4" and the
  // lowest free program number.
  ServiceRecord record =
      new_service(ed, at - first + 1, free_program_number(store, first, car.service_count));
  bool stored = at == store.service_count() ? store.append(record)
                                            : store.insert(at, record, kInsertServiceFailure);
  if (!stored) return false;
  if (!(append_to_osl ? osl_add_service(store, at) : osl_insert_service(store, at))) {
    messages.error(kRefreshOslProblem);
    return false;
  }
  ++car.service_count;
  return store.write(carrier, car);
}

}  // namespace

// The new index is the carrier's first service plus its count, directly behind its last service;
// it is reported only on success.
static bool add_service(RecordEditor& ed, std::uint32_t carrier, std::uint32_t* new_service) {
  WorkingStore& store = ed.context.store;
  if (carrier >= store.carrier_count()) {
    ed.context.messages.error(kFileAccessError);
    return false;
  }
  std::uint32_t at =
      store.first_service_index(carrier) + store.get<CarrierRecord>(carrier).service_count;
  if (!store_new_service(ed, carrier, at, true)) return false;
  if (new_service) *new_service = at;
  return true;
}

// Checks the carrier here so that a bad index reports the file access error; store_new_service
// returns false for it without a message.
static bool insert_service(RecordEditor& ed, std::uint32_t carrier, std::uint32_t at) {
  if (carrier >= ed.context.store.carrier_count()) {
    ed.context.messages.error(kFileAccessError);
    return false;
  }
  return store_new_service(ed, carrier, at, false);
}

// The unchanged flags compare the dialog's record with the stored one. Names are compared by their
// text, so bytes behind the terminator do not count; PIDs count as unchanged only when all three
// match. Flags E and F come from the stored record, whatever the dialog held.
static bool update_service(RecordEditor& ed, std::uint32_t service, const ServiceRecord& record) {
  WorkingStore& store = ed.context.store;
  ServiceRecord stored;
  if (!store.read(service, stored)) {
    ed.context.messages.error(kFileAccessError);
    return false;
  }
  ServiceRecord next = record;
  next.name_unchanged = next.name.text() == stored.name.text() ? 1 : 0;
  next.pids_unchanged = next.video_pid == stored.video_pid && next.audio_pid == stored.audio_pid &&
                                next.pcr_pid == stored.pcr_pid
                            ? 1
                            : 0;
  next.flag_e = stored.flag_e;
  next.flag_f = stored.flag_f;
  return store.write(service, next);
}

// Works from a channel-order position. It finds the service there and its carrier, erases the
// service record, then removes the OSL entry, which also lowers the entries of later services by
// one. The carrier's count drops last. The carrier is looked up before the erase, while the
// service still exists.
static bool delete_service(RecordEditor& ed, std::uint32_t osl_position) {
  WorkingStore& store = ed.context.store;
  if (osl_position >= store.osl_file().count()) {
    store.osl_entry(osl_position);  // shows the reader's message
    return false;
  }
  std::uint32_t service = store.osl_entry(osl_position);
  std::uint32_t carrier = store.carrier_of_service(service);
  if (service >= store.service_count() || carrier >= store.carrier_count()) {
    ed.context.messages.error("Error No: -10 \n Delete Service Information");
    return false;
  }
  if (!store.erase<ServiceRecord>(service, "Error No: -10 \n Delete Service Information"))
    return false;
  if (!osl_delete_at(store, osl_position)) {
    ed.context.messages.error("Error No: -7 \n Delete Carrier Information");
    return false;
  }
  CarrierRecord car = store.get<CarrierRecord>(carrier);
  --car.service_count;
  return store.write(carrier, car);
}

// Moves services from one carrier's block to another by rewriting the whole service file in a new
// order. Every listed service must belong to the carrier of the first one and appear only once. An
// empty list, or a target equal to the source, succeeds without writing.
static bool change_carrier(RecordEditor& ed, const std::vector<std::uint32_t>& services,
                           std::uint32_t target) {
  WorkingStore& store = ed.context.store;
  Messenger& messages = ed.context.messages;
  if (services.empty()) return true;
  if (target >= store.carrier_count() || services[0] >= store.service_count()) {
    messages.error("File Open Error");
    return false;
  }
  std::uint32_t source = store.carrier_of_service(services[0]);
  std::uint32_t source_first = store.first_service_index(source);
  CarrierRecord from = store.get<CarrierRecord>(source), to = store.get<CarrierRecord>(target);
  std::vector<bool> selected(store.service_count(), false);
  for (std::uint32_t s : services) {
    if (s < source_first || s >= source_first + from.service_count || selected[s]) {
      messages.error("File Open Error");
      return false;
    }
    selected[s] = true;
  }
  if (source == target) return true;
  if (too_many(messages, "Carrier service", to.service_count + services.size() - 1, 65535))
    return false;

  std::uint32_t target_first = store.first_service_index(target);
  // The moved services are numbered on from the target's highest program number in the order
  // given: with a highest of 7, two services get 8 and 9.
  std::uint16_t highest = 0;
  for (std::uint32_t s = target_first; s < target_first + to.service_count; ++s)
    highest = std::max(highest, store.get<ServiceRecord>(s).program_number);

  // New storage order of the services (old indexes).
  std::vector<std::uint32_t> order;
  order.reserve(store.service_count());
  // Keeps every unselected service in its old order and puts the moved ones right behind the
  // target's last service, at old index target_first plus its count minus one.
  for (std::uint32_t s = 0; s < store.service_count(); ++s) {
    if (!selected[s]) order.push_back(s);
    if (to.service_count > 0 && s + 1 == target_first + to.service_count)
      order.insert(order.end(), services.begin(), services.end());
  }
  if (to.service_count == 0) {  // an empty target: its block starts where it would stand
    // Inserts them before the first remaining service whose old index is at or past target_first.
    std::size_t at = 0;
    while (at < order.size() && order[at] < target_first) ++at;
    order.insert(order.begin() + static_cast<long>(at), services.begin(), services.end());
  }
  Bytes bytes;
  bytes.reserve(store.service_file().all().size());
  std::vector<std::uint32_t> new_index(store.service_count());
  std::uint16_t number = highest;
  // new_index maps each old index to its new place. Moved records are re-encoded with their new
  // number; the rest are copied byte for byte.
  for (std::uint32_t i = 0; i < order.size(); ++i) {
    new_index[order[i]] = i;
    if (selected[order[i]]) {
      ServiceRecord moved = store.get<ServiceRecord>(order[i]);
      moved.program_number = ++number;
      Bytes one = encode_store(moved, store.variant());
      bytes.insert(bytes.end(), one.begin(), one.end());
    } else {
      ByteSpan rec = store.service_file().record(order[i]);
      bytes.insert(bytes.end(), rec.begin(), rec.end());
    }
  }
  std::vector<std::uint16_t> osl = store.osl();
  // The channel order keeps pointing at the same services after the reorder, so a change of
  // carrier changes storage but not the channel order.
  remap_entries(osl, new_index);
  from.service_count = static_cast<std::uint16_t>(from.service_count - services.size());
  to.service_count = static_cast<std::uint16_t>(to.service_count + services.size());
  // The file, the channel order and both counts are written in this order; any failure gives the
  // one message.
  if (!store.service_file().replace_all(std::move(bytes)) || !store.set_osl(osl) ||
      !store.write(source, from) || !store.write(target, to)) {
    messages.error("File Open Error");
    return false;
  }
  return true;
}

// ---- Each operation as one edit ---------------------------------------------------------

bool AddService(RecordEditor& ed, std::uint32_t carrier, std::uint32_t* new_service) {
  // Each public operation runs its helper through as_one_edit under the label shown; the helpers
  // do the checks and messages.
  return as_one_edit(ed, "Add Service", [&] { return add_service(ed, carrier, new_service); });
}
bool InsertService(RecordEditor& ed, std::uint32_t carrier, std::uint32_t at) {
  return as_one_edit(ed, "Insert Service", [&] { return insert_service(ed, carrier, at); });
}
bool UpdateService(RecordEditor& ed, std::uint32_t service, const ServiceRecord& record) {
  return as_one_edit(ed, "Edit Service", [&] { return update_service(ed, service, record); });
}
bool DeleteService(RecordEditor& ed, std::uint32_t osl_position) {
  return as_one_edit(ed, "Delete Service", [&] { return delete_service(ed, osl_position); });
}
bool ChangeCarrier(RecordEditor& ed, const std::vector<std::uint32_t>& services,
                   std::uint32_t target) {
  return as_one_edit(ed, "Change Carrier", [&] { return change_carrier(ed, services, target); });
}

}  // namespace ostra
