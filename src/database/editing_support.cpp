/*
 * Provides the whole-file helpers the editing operations share: reading every satellite or carrier
 * record, the record-limit warning, carrier lookup through the carrier order file, the carrier
 * reorder that drags each carrier's service block along, and the tree label of a node.
 * apply_carrier_order rewrites the carrier file, then the service file and the channel order list.
 * moved_order builds the permutation it takes, and carrier_at and tree_label read the
 * per-satellite runs of that carrier order.
 */
#include "database/editing_support.h"

#include <numeric>

#include "base/text_format.h"

namespace ostra {
namespace editing {

// Reads each record through store.get one at a time, in index order 0 .. count-1.
std::vector<SatelliteRecord> satellites_of(const WorkingStore& s) {
  return all_records<SatelliteRecord>(s, s.satellite_count());
}
std::vector<CarrierRecord> carriers_of(const WorkingStore& s) {
  return all_records<CarrierRecord>(s, s.carrier_count());
}

// The limit counts as reached, not exceeded: with kSatelliteLimit 256, a count of 256 already
// warns and returns true.
bool too_many(Messenger& messages, const char* kind, std::uint64_t count, std::uint64_t limit) {
  if (count < limit) return false;
  messages.warning(format_text("%s records exceeds the limit %llu", kind,
                               static_cast<unsigned long long>(limit)));
  return true;
}

// Each satellite's carriers sit as a contiguous run in the carrier order file, one 16-bit
// little-endian carrier index per record, starting at the satellite's first position.
std::uint32_t carrier_at(const WorkingStore& store, std::uint32_t satellite,
                         std::uint32_t position) {
  return load_u16_le(
      store.carrier_order_file().record(store.first_carrier_position(satellite) + position), 0);
}

bool apply_carrier_order(WorkingStore& store, const std::vector<std::uint32_t>& new_order) {
  const RecordFile& carrier_file = store.carrier_file();
  const RecordFile& service_file = store.service_file();
  // Prefix sums locate each carrier's service block. For service counts 2, 3, 1, first becomes 0,
  // 2, 5, 6, so carrier 1 owns services 2..4.
  std::vector<std::uint32_t> first(carrier_file.count() + 1, 0), count(carrier_file.count(), 0);
  for (std::uint32_t c = 0; c < carrier_file.count(); ++c) {
    count[c] = store.get<CarrierRecord>(c).service_count;
    first[c + 1] = first[c] + count[c];
  }
  Bytes carriers, services;
  carriers.reserve(carrier_file.all().size());
  services.reserve(service_file.all().size());
  std::vector<std::uint32_t> new_service_index(service_file.count());
  // Starts as the identity, so services outside every counted block keep their old index in the
  // remap.
  std::iota(new_service_index.begin(), new_service_index.end(), 0u);
  std::uint32_t next = 0;
  for (std::uint32_t c : new_order) {
    ByteSpan rec = carrier_file.record(c);
    carriers.insert(carriers.end(), rec.begin(), rec.end());
    // Stops at the service file's end even if the counts claim more services than it holds.
    for (std::uint32_t s = first[c]; s < first[c] + count[c] && s < service_file.count(); ++s) {
      ByteSpan srv = service_file.record(s);
      services.insert(services.end(), srv.begin(), srv.end());
      new_service_index[s] = next++;
    }
  }
  std::vector<std::uint16_t> osl = store.osl();
  remap_entries(osl, new_service_index);
  // With no services, the service file and channel order list are left as they are.
  bool blocks_move = service_file.count() > 0;
  // The carrier file is written first; a failure here returns before the service file or list is
  // touched.
  if (!store.carrier_file().replace_all(std::move(carriers))) return false;
  if (blocks_move && !(store.service_file().replace_all(std::move(services)) && store.set_osl(osl)))
    return false;
  return true;
}

// For n 4, from 1, to 3: 0,1,2,3 loses element 1 to give 0,2,3, and 1 is inserted at position 3,
// giving 0,2,3,1.
std::vector<std::uint32_t> moved_order(std::size_t n, std::uint32_t from, std::uint32_t to) {
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  order.erase(order.begin() + from);
  order.insert(order.begin() + to, from);
  return order;
}

}  // namespace editing

std::string tree_label(const WorkingStore& store, TreeLevel level, std::uint32_t index) {
  switch (level) {
    case TreeLevel::Lnb:
      return format_text("[ %u ] LNB", index + 1);
    case TreeLevel::Satellite:
      return format_text("[ %u ] %s", index + 1,
                         store.get<SatelliteRecord>(index).name.text().c_str());
    case TreeLevel::Carrier: {
      CarrierRecord c = store.get<CarrierRecord>(index);
      std::uint32_t number = 1;
      std::vector<std::uint16_t> order = store.carrier_order();
      std::uint32_t first = store.first_carrier_position(c.satellite_index);
      // Scans from the satellite's first position to the end of the whole order; the last match
      // wins. If there is no match, number stays 1. A match at order[6] with first 4 gives number
      // 3.
      for (std::uint32_t i = first; i < order.size(); ++i)
        if (order[i] == index) number = i - first + 1;
      if (c.name.empty()) return format_text("[ %u ] Carrier_%u", number, number);
      return format_text("[ %u ] %s", number, c.name.text().c_str());
    }
  }
  return {};
}

}  // namespace ostra
