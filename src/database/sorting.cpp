/*
 * Sorts a copy of the database one level after another: satellites, then carriers grouped under
 * their satellite's new slot, then the channel order over the regrouped services. Name and number
 * keys go through halving_placement, which puts each record into a ranked list by binary search.
 * Two-sided keys go through side_first, which keeps storage order within each side. Each stage
 * reads what the earlier ones wrote, so the satellite remap has to run before carriers are
 * grouped.
 */
#include "database/sorting.h"

#include "database/ranked_list.h"

namespace ostra {

namespace {

// Upper-cases ASCII only, working on unsigned char, so bytes above 127 compare by their raw value.
unsigned char upper(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - ('a' - 'A')) : u;
}

template <class T>
int three_way(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

int directed(int comparison, int direction) { return direction == 2 ? -comparison : comparison; }

void progress_at(Progress* progress, std::uint64_t percent) {
  if (progress) progress->set_position(percent);
}

}  // namespace

// Walks the length of a, upper-casing both sides. The first differing byte decides, and a zero
// byte shared by both ends the compare as equal, so bytes after a terminator never count. Example:
// "abc\0x" and "ABC\0y" give 0, and "AB" against "AC" gives -1.
int compare_names(const RecordName& a, const RecordName& b) {
  for (std::size_t i = 0; i < a.bytes.size(); ++i) {
    unsigned char x = upper(a.bytes[i]), y = upper(b.bytes[i]);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}

std::vector<std::uint16_t> halving_placement(
    const std::vector<std::uint16_t>& items,
    const std::function<int(std::size_t, std::size_t)>& compare) {
  RankedList list;
  for (std::uint16_t item : items) {
    if (list.size() == 0) {
      list.insert(0, item);
      continue;
    }
    std::size_t low = 0, high = list.size() - 1;
    bool placed = false;
    while (low < high) {
      std::size_t probe = (low + high) / 2;
      int c = compare(item, list.at(probe));
      // An equal key goes right behind the probed entry, not behind the last equal one: inserting
      // A4 into A1 A2 A3 probes slot 1 and yields A1 A2 A4 A3.
      if (c == 0) {
        list.insert(probe + 1, item);
        placed = true;
        break;
      }
      if (c > 0)
        low = probe + 1;
      else
        high = probe;
    }
    if (placed) continue;
    // The search leaves one candidate at low, and one more compare picks its side. Example:
    // inserting B into A C probes A (B is later, so low becomes 1) and stops; B sorts before C, so
    // it is inserted at 1, giving A B C.
    list.insert(compare(item, list.at(low)) >= 0 ? low + 1 : low, item);
  }
  return list.values();
}

std::vector<std::uint16_t> halving_placement(
    std::size_t count, const std::function<int(std::size_t, std::size_t)>& compare) {
  std::vector<std::uint16_t> items(count);
  for (std::size_t i = 0; i < count; ++i) items[i] = static_cast<std::uint16_t>(i);
  return halving_placement(items, compare);
}

// Pass 0 collects the indexes for which first_side is true and pass 1 the rest, so each index
// appears once and each side keeps storage order.
std::vector<std::uint16_t> side_first(std::size_t count,
                                      const std::function<bool(std::size_t)>& first_side) {
  std::vector<std::uint16_t> out;
  out.reserve(count);
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t i = 0; i < count; ++i)
      if (first_side(i) == (pass == 0)) out.push_back(static_cast<std::uint16_t>(i));
  return out;
}

static std::vector<std::uint16_t> satellite_order(const std::vector<SatelliteRecord>& sats,
                                                  const LevelSort<SatelliteSortKey>& o) {
  switch (o.key) {
    case SatelliteSortKey::Name:
      return halving_placement(sats.size(), [&](std::size_t a, std::size_t b) {
        return directed(compare_names(sats[a].name, sats[b].name), o.direction);
      });
    case SatelliteSortKey::EastWest:
      // Direction 1 puts satellites whose east_west is 0 first and direction 2 those with 1; any
      // other value lands in the second group.
      return side_first(sats.size(), [&](std::size_t i) {
        return sats[i].east_west == (o.direction == 2 ? 1 : 0);
      });
    case SatelliteSortKey::Angle:
      return halving_placement(sats.size(), [&](std::size_t a, std::size_t b) {
        return directed(three_way(sats[a].angle, sats[b].angle), o.direction);
      });
  }
  return {};
}

static int compare_carriers(const CarrierRecord& a, const CarrierRecord& b,
                            const LevelSort<CarrierSortKey>& o) {
  switch (o.key) {
    case CarrierSortKey::Name:
      return directed(compare_names(a.name, b.name), o.direction);
    case CarrierSortKey::Frequency:
      return directed(three_way(a.frequency, b.frequency), o.direction);
    case CarrierSortKey::SymbolRate:
      return directed(three_way(a.symbol_rate, b.symbol_rate), o.direction);
  }
  return 0;
}

static std::vector<std::uint16_t> service_order(const std::vector<ServiceRecord>& services,
                                                const LevelSort<ServiceSortKey>& o) {
  switch (o.key) {
    case ServiceSortKey::Name:
      return halving_placement(services.size(), [&](std::size_t a, std::size_t b) {
        return directed(compare_names(services[a].name, services[b].name), o.direction);
      });
    case ServiceSortKey::Scramble:
      return side_first(services.size(), [&](std::size_t i) {
        return (services[i].scrambled != 0) == (o.direction == 2);
      });
    case ServiceSortKey::Type:
      return side_first(services.size(), [&](std::size_t i) {
        // The first side is type 1 for direction 1 and type 2 for direction 2; every other type,
        // the opposite one included, follows in storage order.
        return services[i].service_type == (o.direction == 2 ? 2 : 1);
      });
  }
  return {};
}

SortedDatabase sort_database(const Database& in, const SortOptions& options, Progress* progress) {
  SortedDatabase out;
  Database& db = out.database;
  db = in;
  std::size_t satellites = in.satellites.size(), carriers = in.carriers.size();
  out.satellite_order.resize(satellites);
  out.carrier_order.resize(carriers);
  for (std::size_t i = 0; i < satellites; ++i)
    out.satellite_order[i] = static_cast<std::uint16_t>(i);
  for (std::size_t i = 0; i < carriers; ++i) out.carrier_order[i] = static_cast<std::uint16_t>(i);

  progress_at(progress, 10);
  if (options.satellites.enabled) {
    out.satellite_order = satellite_order(in.satellites, options.satellites);
    std::vector<std::uint32_t> new_position(satellites);
    db.satellites.clear();
    for (std::size_t i = 0; i < out.satellite_order.size(); ++i) {
      db.satellites.push_back(in.satellites[out.satellite_order[i]]);
      new_position[out.satellite_order[i]] = static_cast<std::uint32_t>(i);
    }
    // Carriers keep their storage order here. Only their satellite index is rewritten to the
    // satellite's new slot, and an index past the satellite count is left as it was.
    for (CarrierRecord& c : db.carriers)
      if (c.satellite_index < satellites)
        c.satellite_index = static_cast<std::uint8_t>(new_position[c.satellite_index]);
  }

  progress_at(progress, 30);
  if (options.carriers.enabled) {
    // Carriers are sorted within their satellite only; the groups follow satellite order.
    std::vector<std::vector<std::uint16_t>> groups(satellites + 1);
    // One group per satellite in the new order, plus a last group for carriers whose index points
    // past every satellite; that last group is appended unsorted.
    for (std::size_t c = 0; c < carriers; ++c) {
      std::size_t s = db.carriers[c].satellite_index;
      groups[s < satellites ? s : satellites].push_back(static_cast<std::uint16_t>(c));
    }
    out.carrier_order.clear();
    // cars is still in old carrier order, now with the remapped satellite indexes, so both the
    // group entries and the comparator index it by old position.
    const std::vector<CarrierRecord>& cars = db.carriers;
    for (std::size_t s = 0; s < satellites; ++s) {
      std::vector<std::uint16_t> sorted =
          halving_placement(groups[s], [&](std::size_t a, std::size_t b) {
            return compare_carriers(cars[a], cars[b], options.carriers);
          });
      out.carrier_order.insert(out.carrier_order.end(), sorted.begin(), sorted.end());
    }
    out.carrier_order.insert(out.carrier_order.end(), groups[satellites].begin(),
                             groups[satellites].end());

    // Regroup the services behind their carriers in the new order, one block per carrier,
    // and let the channel order keep naming the same services.
    std::vector<std::size_t> first(carriers + 1, 0);
    // first[c] .. first[c+1] is carrier c's service block in the input, in old carrier order.
    // Example: service counts 2 and 1 give first = 0, 2, 3.
    for (std::size_t c = 0; c < carriers; ++c) first[c + 1] = first[c] + cars[c].service_count;
    std::vector<std::uint32_t> new_index(in.services.size());
    std::vector<ServiceRecord> services;
    std::vector<CarrierRecord> sorted_carriers;
    services.reserve(in.services.size());
    sorted_carriers.reserve(carriers);
    for (std::uint16_t c : out.carrier_order) {
      sorted_carriers.push_back(cars[c]);
      for (std::size_t s = first[c]; s < first[c + 1] && s < in.services.size(); ++s) {
        new_index[s] = static_cast<std::uint32_t>(services.size());
        services.push_back(in.services[s]);
      }
    }
    // Services past every carrier's block (a damaged store) stay at the end.
    for (std::size_t s = first[carriers]; s < in.services.size(); ++s) {
      new_index[s] = static_cast<std::uint32_t>(services.size());
      services.push_back(in.services[s]);
    }
    // new_index maps each old service index to its new one, so the OSL still names the same
    // services; an entry past the service count is kept as is.
    for (std::uint16_t& e : db.osl)
      if (e < new_index.size()) e = static_cast<std::uint16_t>(new_index[e]);
    db.carriers = std::move(sorted_carriers);
    db.services = std::move(services);
  }

  progress_at(progress, 50);
  // The service sort replaces the OSL with every service index in sorted order, so an entry the
  // old OSL held twice or left out does not carry over.
  if (options.services.enabled) db.osl = service_order(db.services, options.services);
  progress_at(progress, 90);
  return out;
}

}  // namespace ostra
