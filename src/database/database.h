// A whole channel database held in memory: what a static database file carries and
// what the working store is filled from in one step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/records.h"

namespace ostra {

struct Database {
  std::vector<LnbRecord> lnbs;
  std::vector<SatelliteRecord> satellites;
  std::vector<CarrierRecord> carriers;
  std::vector<ServiceRecord> services;
  std::vector<std::uint16_t> osl;  // channel order: service indexes
  bool operator==(const Database&) const = default;
};

// The carrier order list: carrier indexes grouped by satellite in satellite order,
// within a satellite in storage order. Carriers naming no existing satellite are left out.
std::vector<std::uint16_t> build_carrier_order(const std::vector<CarrierRecord>& carriers,
                                               std::size_t satellite_count);

// Problems with the invariants that tie the levels together (counts add up, the OSL
// is a permutation of the services, indexes in range); empty when the database is sound.
// check_lnb_references: also report satellites that name an LNB the database lacks.
std::vector<std::string> check_database(const Database& database, unsigned lnb_limit,
                                        bool check_lnb_references = true);

}  // namespace ostra
