/*
 * Tests build_carrier_order and check_database on small databases. The carrier order lists carrier
 * indexes grouped by satellite, and check_database returns one message per broken rule. Each
 * damage case starts from a sound copy and looks for its message among all that come back.
 */
#include "database/database.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace ostra {
namespace {

TEST(CarrierOrder, GroupsCarriersBySatelliteInSatelliteOrder) {
  std::vector<CarrierRecord> carriers(5);
  const std::uint8_t owners[] = {1, 0, 1, 0, 7};  // 7 names no satellite
  for (int i = 0; i < 5; ++i) carriers[i].satellite_index = owners[i];
  // Carriers 1 and 3 belong to satellite 0, and 0 and 2 to satellite 1. Order is kept within each
  // satellite, and carrier 4 names satellite 7 of 2, so it is left out.
  EXPECT_EQ(build_carrier_order(carriers, 2), (std::vector<std::uint16_t>{1, 3, 0, 2}));
}

TEST(CheckDatabase, FindsEveryBrokenInvariant) {
  Database sound = test::make_database(2, 2, 2, 2);
  EXPECT_TRUE(check_database(sound, 8).empty());

  struct Case {
    const char* what;
    void (*damage)(Database&);
    const char* expected;
  };
  // The database has 2 satellites with 2 carriers each and 8 services. A carrier count of 3 gives
  // 3 + 2 = 5, and a service count of 9 gives 9 + 3 × 2 = 15. Indexes 99 and 4 are reported
  // one-based as 100 and 5.
  const Case cases[] = {
      {"carrier counts", [](Database& d) { d.satellites[0].carrier_count = 3; },
       "carrier counts add up to 5"},
      {"service counts", [](Database& d) { d.carriers[0].service_count = 9; },
       "service counts add up to 15"},
      {"satellite index", [](Database& d) { d.carriers[0].satellite_index = 5; },
       "carrier 1 names satellite 6"},
      {"repeated channel", [](Database& d) { d.osl[1] = d.osl[0]; }, "repeats service"},
      {"channel out of range", [](Database& d) { d.osl[0] = 99; }, "names service 100"},
      {"channel order length", [](Database& d) { d.osl.pop_back(); }, "has 7 entries for 8"},
      {"LNB reference", [](Database& d) { d.satellites[1].lnb_index = 4; }, "names LNB 5"},
  };
  for (const Case& c : cases) {
    // A fresh copy each time, so only one fault is present per case.
    Database db = sound;
    c.damage(db);
    std::vector<std::string> problems = check_database(db, 8);
    ASSERT_FALSE(problems.empty()) << c.what;
    bool found = false;
    for (const auto& p : problems) found |= p.find(c.expected) != std::string::npos;
    EXPECT_TRUE(found) << c.what << ": " << problems.front();
  }
}

}  // namespace
}  // namespace ostra
