/*
 * Builds the carrier order list and checks a database's cross-level invariants.
 * build_carrier_order buckets carrier indexes by satellite in one pass and then concatenates the
 * buckets. check_database walks the LNB limit, satellites, carriers and the channel order list in
 * turn, collecting one readable message per broken count, out-of-range index or repeated entry
 * instead of stopping at the first; all reported numbers are 1-based.
 */
#include "database/database.h"

#include <string>

#include "base/text_format.h"

namespace ostra {

std::vector<std::uint16_t> build_carrier_order(const std::vector<CarrierRecord>& carriers,
                                               std::size_t satellite_count) {
  std::vector<std::vector<std::uint16_t>> by_satellite(satellite_count);
  for (std::size_t c = 0; c < carriers.size(); ++c) {
    std::size_t s = carriers[c].satellite_index;
    // A carrier naming satellite 5 when there are 3 satellites lands in no bucket and so is absent
    // from the order.
    if (s < satellite_count) by_satellite[s].push_back(static_cast<std::uint16_t>(c));
  }
  std::vector<std::uint16_t> order;
  order.reserve(carriers.size());
  // Appending bucket after bucket keeps storage order inside a satellite: carriers 0, 1, 2 on
  // satellites 1, 0, 1 give the order 1, 0, 2.
  for (const auto& group : by_satellite) order.insert(order.end(), group.begin(), group.end());
  return order;
}

std::vector<std::string> check_database(const Database& db, unsigned lnb_limit,
                                        bool check_lnb_references) {
  std::vector<std::string> problems;
  if (db.lnbs.size() > lnb_limit)
    problems.push_back(format_text("%zu LNB records exceed the limit %u", db.lnbs.size(), lnb_limit));
  if (db.satellites.size() > kMaxRecordsPerType || db.carriers.size() > kMaxRecordsPerType ||
      db.services.size() > kMaxRecordsPerType)
    problems.push_back("more than 65535 records of one type");

  // The sums are 64-bit so that adding the per-record counts does not wrap before they are
  // compared with the vector sizes.
  std::uint64_t carrier_sum = 0;
  // How many carriers actually point at each satellite, compared below with the satellite's own
  // carrier_count.
  std::vector<std::size_t> carriers_naming(db.satellites.size(), 0);
  for (std::size_t s = 0; s < db.satellites.size(); ++s) {
    const SatelliteRecord& sat = db.satellites[s];
    carrier_sum += sat.carrier_count;
    if (check_lnb_references && sat.lnb_index >= db.lnbs.size())
      problems.push_back(format_text("satellite %zu names LNB %u, but there are %zu LNBs", s + 1,
                                     sat.lnb_index + 1u, db.lnbs.size()));
  }
  if (carrier_sum != db.carriers.size())
    problems.push_back(format_text("the satellites' carrier counts add up to %llu, but there are %zu carriers",
                                   static_cast<unsigned long long>(carrier_sum), db.carriers.size()));

  std::uint64_t service_sum = 0;
  for (std::size_t c = 0; c < db.carriers.size(); ++c) {
    const CarrierRecord& car = db.carriers[c];
    service_sum += car.service_count;
    if (car.satellite_index >= db.satellites.size())
      problems.push_back(format_text("carrier %zu names satellite %u, but there are %zu satellites",
                                     c + 1, car.satellite_index + 1u, db.satellites.size()));
    else
      ++carriers_naming[car.satellite_index];
  }
  // Per-satellite counts are compared only when the totals agree, so a wrong total gives one
  // message rather than one per satellite.
  if (carrier_sum == db.carriers.size()) {
    for (std::size_t s = 0; s < db.satellites.size(); ++s)
      if (carriers_naming[s] != db.satellites[s].carrier_count)
        problems.push_back(format_text("satellite %zu has carrier count %u, but %zu carriers name it",
                                       s + 1, db.satellites[s].carrier_count, carriers_naming[s]));
  }
  if (service_sum != db.services.size())
    problems.push_back(format_text("the carriers' service counts add up to %llu, but there are %zu services",
                                   static_cast<unsigned long long>(service_sum), db.services.size()));

  if (db.osl.size() != db.services.size())
    problems.push_back(format_text("the channel order has %zu entries for %zu services",
                                   db.osl.size(), db.services.size()));
  // Together with the size check above, rejecting out-of-range and repeated entries makes the OSL
  // a permutation: with 3 services, {0, 2, 2} reports entry 3 repeating service 3.
  std::vector<bool> seen(db.services.size(), false);
  for (std::size_t p = 0; p < db.osl.size(); ++p) {
    std::uint16_t s = db.osl[p];
    if (s >= db.services.size())
      problems.push_back(format_text("channel order entry %zu names service %u, but there are %zu services",
                                     p + 1, s + 1u, db.services.size()));
    else if (seen[s])
      problems.push_back(format_text("channel order entry %zu repeats service %u", p + 1, s + 1u));
    else
      seen[s] = true;
  }
  return problems;
}

}  // namespace ostra
