/*
 * Manages the channel order list (OSL), a vector of 16-bit service indexes whose positions form
 * the channel order. build_service_list turns it into the rows of the editor's service list; each
 * row holds an OSL position and its service type. The move functions reorder OSL entries through
 * those rows inside an EditScope that commits only on success. The remaining helpers rewrite OSL
 * entries when service records are inserted, removed or reordered, so each entry keeps naming the
 * same service.
 */
#include "database/service_order.h"

#include <algorithm>

#include "base/text_format.h"
#include "database/field_checks.h"

namespace ostra {

namespace {

// Returns 0 for an index past the service file instead of reading it.
std::uint8_t service_type_of(const WorkingStore& store, std::size_t service) {
  // The type byte lies at offset 20 of a service record.
  return store.service_count() > service ? store.get<ServiceRecord>(service).service_type : 0;
}

// Writes a single 2-byte little-endian entry in place and leaves the rest of the OSL file
// untouched.
bool write_osl_entry(WorkingStore& store, std::size_t position, std::uint16_t entry) {
  Bytes bytes(2);
  store_u16_le(bytes, 0, entry);
  return store.osl_file().write(position, bytes);
}

}  // namespace

// All passes every type; any other filter passes only the service type equal to its value.
bool matches_filter(std::uint8_t service_type, ServiceFilter filter) {
  return filter == ServiceFilter::All || service_type == static_cast<int>(filter);
}

// Rows are OSL positions. AllServices takes every position in order. Carrier takes that carrier's
// services; any other kind takes the satellite's carriers from the carrier order. A record out of
// range gives an empty list, while a service with no OSL entry stops with an error and no list.
// The filter is applied last.
std::optional<ServiceList> build_service_list(const WorkingStore& store, ServiceListKind kind,
                                              std::uint32_t record, ServiceFilter filter,
                                              Messenger& messages) {
  ServiceList list;
  list.kind = kind;
  list.record = record;
  list.filter = filter;
  const std::vector<std::uint16_t> osl = store.osl();
  std::vector<std::uint16_t> candidates;

  if (kind == ServiceListKind::AllServices) {
    candidates.resize(osl.size());
    for (std::size_t p = 0; p < osl.size(); ++p) candidates[p] = static_cast<std::uint16_t>(p);
  } else {
    std::vector<std::uint32_t> carriers;
    if (kind == ServiceListKind::Carrier) {
      if (record < store.carrier_count()) carriers.push_back(record);
    } else if (record < store.satellite_count()) {
      const std::vector<std::uint16_t> order = store.carrier_order();
      std::uint32_t first = store.first_carrier_position(record);
      std::uint32_t count = store.get<SatelliteRecord>(record).carrier_count;
      for (std::uint32_t i = first; i < first + count && i < order.size(); ++i)
        carriers.push_back(order[i]);
    }
    // Where each service stands in the channel order.
    std::vector<std::int32_t> position_of(store.service_count(), -1);
    // Maps each service index to its OSL position. -1 remains for services the OSL never names,
    // and a service named twice keeps its last position.
    for (std::size_t p = 0; p < osl.size(); ++p)
      if (osl[p] < position_of.size()) position_of[osl[p]] = static_cast<std::int32_t>(p);
    for (std::uint32_t c : carriers) {
      std::uint32_t first = store.first_service_index(c);
      std::uint32_t count = store.get<CarrierRecord>(c).service_count;
      for (std::uint32_t s = first; s < first + count; ++s) {
        if (s >= position_of.size() || position_of[s] < 0) {
          messages.error("Error No: -10 \n Displaying Service Information");
          return std::nullopt;
        }
        candidates.push_back(static_cast<std::uint16_t>(position_of[s]));
      }
    }
    // Sorting makes rows follow the channel order: a carrier whose services stand at OSL positions
    // 9 and 2 yields rows 2 then 9.
    std::sort(candidates.begin(), candidates.end());
  }

  list.positions.reserve(candidates.size());
  list.row_types.reserve(candidates.size());
  for (std::uint16_t p : candidates) {
    std::uint8_t type = service_type_of(store, osl[p]);
    if (!matches_filter(type, filter)) continue;
    list.positions.push_back(p);
    list.row_types.push_back(type);
  }
  return list;
}

std::uint16_t service_of_row(const WorkingStore& store, const ServiceList& list, std::size_t row) {
  // list.positions.at throws for a row past the list.
  return store.osl_entry(list.positions.at(row));
}

// Swaps the two OSL entries behind rows a and b. An out-of-range position is passed to osl_entry
// only for its message.
static bool exchange_rows(WorkingStore& store, const ServiceList& list, std::size_t a,
                          std::size_t b) {
  std::uint16_t pa = list.positions[a], pb = list.positions[b];
  if (pa >= store.osl_file().count() || pb >= store.osl_file().count()) {
    store.osl_entry(std::max(pa, pb));  // shows the reader's message
    return false;
  }
  std::uint16_t ea = store.osl_entry(pa), eb = store.osl_entry(pb);
  return write_osl_entry(store, pa, eb) && write_osl_entry(store, pb, ea);
}

bool MoveServiceUp(WorkingStore& store, const ServiceList& list, std::size_t row) {
  // The first row, or a row past the list, is a successful no-op.
  if (row == 0 || row >= list.rows()) return true;
  EditScope scope(store, "Move Service Up");  // both entries change or neither
  return exchange_rows(store, list, row, row - 1) && scope.commit();
}

bool MoveServiceDown(WorkingStore& store, const ServiceList& list, std::size_t row) {
  if (row + 1 >= list.rows()) return true;
  EditScope scope(store, "Move Service Down");
  return exchange_rows(store, list, row, row + 1) && scope.commit();
}

// The entered index is 1-based. Zero or less, the selected row's own number, or more than the row
// count is refused with a warning. Otherwise the 0-based row comes back, so "3" gives 2.
std::optional<std::size_t> CheckMoveIndex(std::string_view target_text, std::size_t first_row,
                                          std::size_t row_count, Messenger& messages) {
  long target = decimal_value(target_text);
  if (target <= 0) {
    messages.warning("Enter valid index value");
    return std::nullopt;
  }
  if (static_cast<std::size_t>(target) == first_row + 1) {
    messages.warning("Invalid Index for Move Information. ");
    return std::nullopt;
  }
  if (static_cast<std::size_t>(target) > row_count) {
    messages.warning(format_text("Move Index should be Less than Service count ( %d )",
                                 static_cast<int>(row_count + 1)));
    return std::nullopt;
  }
  return static_cast<std::size_t>(target - 1);
}

// Moves count rows from first_row as one block next to the target row: before it when moving up,
// after it when moving down. With rows at OSL positions 0-4, moving rows 1-2 to row 4 gives the
// order 0, 3, 4, 1, 2. A target inside the block changes nothing, and bad ranges return false.
bool MoveServicesToIndex(WorkingStore& store, const ServiceList& list, std::size_t first_row,
                         std::size_t count, std::size_t target_row) {
  if (count == 0 || first_row + count > list.rows() || target_row >= list.rows()) return false;
  if (target_row >= first_row && target_row < first_row + count) return true;
  std::vector<std::uint16_t> osl = store.osl();
  std::vector<bool> in_block(osl.size(), false);
  std::vector<std::uint16_t> block;
  for (std::size_t r = first_row; r < first_row + count; ++r) {
    std::uint16_t p = list.positions[r];
    if (p >= osl.size()) return false;
    in_block[p] = true;
    block.push_back(osl[p]);
  }
  std::uint16_t anchor_position = list.positions[target_row];
  bool before = target_row < first_row;
  std::vector<std::uint16_t> next;
  next.reserve(osl.size());
  for (std::size_t p = 0; p < osl.size(); ++p) {
    if (in_block[p]) continue;
    if (p == anchor_position && before) next.insert(next.end(), block.begin(), block.end());
    next.push_back(osl[p]);
    if (p == anchor_position && !before) next.insert(next.end(), block.begin(), block.end());
  }
  EditScope scope(store, "Move Services");
  return store.set_osl(next) && scope.commit();
}

// After a record is inserted at index, entries at or above it point one higher: index 3 turns 2,
// 3, 5 into 2, 4, 6.
void shift_entries_up(std::vector<std::uint16_t>& osl, std::uint32_t index) {
  for (std::uint16_t& e : osl)
    if (e >= index) ++e;
}

// Removes entries for the count records starting at first and lowers later ones by count,
// compacting in place. With first 2 and count 2, the entries 0, 2, 4, 3, 5 become 0, 2, 3.
void drop_entries(std::vector<std::uint16_t>& osl, std::uint32_t first, std::uint32_t count) {
  std::size_t out = 0;
  for (std::uint16_t e : osl) {
    if (e >= first && e < first + count) continue;
    osl[out++] = static_cast<std::uint16_t>(e >= first + count ? e - count : e);
  }
  osl.resize(out);
}

// Entries past the end of new_index are left as they are.
void remap_entries(std::vector<std::uint16_t>& osl, const std::vector<std::uint32_t>& new_index) {
  for (std::uint16_t& e : osl)
    if (e < new_index.size()) e = static_cast<std::uint16_t>(new_index[e]);
}

// Shifts the entries for the record inserted at x, then appends x as the last channel.
bool osl_add_service(WorkingStore& store, std::uint32_t x) {
  std::vector<std::uint16_t> osl = store.osl();
  shift_entries_up(osl, x);
  osl.push_back(static_cast<std::uint16_t>(x));
  return store.set_osl(osl);
}

// Same shift, but x goes in at OSL position x, or last when the list is shorter.
bool osl_insert_service(WorkingStore& store, std::uint32_t x) {
  std::vector<std::uint16_t> osl = store.osl();
  shift_entries_up(osl, x);
  std::size_t at = std::min<std::size_t>(x, osl.size());
  osl.insert(osl.begin() + static_cast<long>(at), static_cast<std::uint16_t>(x));
  return store.set_osl(osl);
}

// Removes the entry at position and lowers the entries above the removed service index, matching a
// record erased from the service file. An out-of-range position fails without writing.
bool osl_delete_at(WorkingStore& store, std::uint32_t position) {
  std::vector<std::uint16_t> osl = store.osl();
  if (position >= osl.size()) return false;
  std::uint16_t s = osl[position];
  osl.erase(osl.begin() + position);
  for (std::uint16_t& e : osl)
    if (e > s) --e;
  return store.set_osl(osl);
}

}  // namespace ostra
