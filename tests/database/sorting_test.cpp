/*
 * Tests sort_database, which reorders satellites, carriers or services by a chosen key and
 * direction. It also tests halving_placement, a binary-insertion ordering that is compared here
 * with a plain vector version. A sorted result carries the reordered database plus satellite_order
 * and carrier_order, each listing the old index that now sits at every new position. Direction 1
 * sorts ascending and 2 descending. Carriers move only inside their satellite, and services move
 * only through the channel list osl. Randomized properties check that every record keeps its owner
 * and that check_database stays empty, and the file-level tests run sdb::SortDatabase and
 * sdb::UndoSorting on a loaded working store.
 */
#include "database/sorting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <map>

#include "database/editing_fixture.h"
#include "sdb/bin_file.h"
#include "sdb/sorted_save.h"

namespace ostra::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

// Builds a database with one satellite per pair, named and given an east_west side from that pair.
// The second make_database argument is the satellite count, and the third and fourth give one
// carrier per satellite and one service per carrier, as the carrier names TP 0/0 to TP 3/0 below
// show.
Database named_satellites(std::vector<std::pair<std::string, int>> names_and_sides) {
  Database db = make_database(1, static_cast<int>(names_and_sides.size()), 1, 1);
  for (std::size_t i = 0; i < names_and_sides.size(); ++i) {
    db.satellites[i].name.assign(names_and_sides[i].first);
    db.satellites[i].east_west = static_cast<std::uint8_t>(names_and_sides[i].second);
  }
  return db;
}

SortOptions satellites_by(SatelliteSortKey key, int direction) {
  SortOptions o;
  o.satellites = {true, key, direction};
  return o;
}

TEST(SatelliteSort, NamesIgnoreCaseOfLettersOnly) {
  Database db = named_satellites({{"beta", 0}, {"Alpha", 0}, {"alpha2", 0}});
  // Ascending order with case folded: Alpha and alpha2 share the prefix alpha, so the shorter name
  // comes first, and beta, starting with b, comes last.
  EXPECT_THAT(satellite_names(sort_database(db, satellites_by(SatelliteSortKey::Name, 1)).database),
              ElementsAre("Alpha", "alpha2", "beta"));
  // Direction 2 gives the exact reverse of direction 1 here.
  EXPECT_THAT(satellite_names(sort_database(db, satellites_by(SatelliteSortKey::Name, 2)).database),
              ElementsAre("beta", "alpha2", "Alpha"));
}

TEST(SatelliteSort, ChosenSideFirstInStorageOrderAndCarriersFollowTheirSatellites) {
  Database db = named_satellites({{"W1", 1}, {"E1", 0}, {"W2", 1}, {"E2", 0}});
  // Direction 1 puts side 0 before side 1 and keeps the storage order within each side.
  SortedDatabase east = sort_database(db, satellites_by(SatelliteSortKey::EastWest, 1));
  EXPECT_THAT(satellite_names(east.database), ElementsAre("E1", "E2", "W1", "W2"));
  // For each new position, satellite_order gives the old index now there: E1 was at 1, E2 at 3, W1
  // at 0 and W2 at 2.
  EXPECT_THAT(east.satellite_order, ElementsAre(1, 3, 0, 2));
  // Carriers stay where they are and name the satellites' new places.
  EXPECT_THAT(carrier_names(east.database), ElementsAre("TP 0/0", "TP 1/0", "TP 2/0", "TP 3/0"));
  // Carrier 0 belonged to old satellite 0, which now sits at 2; carrier 1 belonged to old
  // satellite 1, now at 0.
  EXPECT_EQ(east.database.carriers[0].satellite_index, 2);  // W1
  EXPECT_EQ(east.database.carriers[1].satellite_index, 0);  // E1
  EXPECT_THAT(check_database(east.database, 16), IsEmpty());
  // Direction 2 puts side 1 first, again in storage order within each side.
  EXPECT_THAT(
      satellite_names(sort_database(db, satellites_by(SatelliteSortKey::EastWest, 2)).database),
      ElementsAre("W1", "W2", "E1", "E2"));
}

TEST(HalvingPlacement, EqualKeysLandBehindTheFirstEqualEntryMet) {
  auto all_equal = [](std::size_t, std::size_t) { return 0; };
  // With every key equal, each new item lands right after the first entry probed. For three items,
  // item 1 meets a one-entry list with no probe and goes after entry 0. Item 2 then probes index
  // 0, finds it equal and goes in at 1, giving 0, 2, 1.
  EXPECT_THAT(halving_placement(3, all_equal), ElementsAre(0, 2, 1));
  // With five items, items 3 and 4 each probe index 1 (entry 2) and go in at 2, pushing earlier
  // arrivals back, so equal keys do not keep their arrival order.
  EXPECT_THAT(halving_placement(5, all_equal), ElementsAre(0, 2, 4, 3, 1));
}

// The placement written out plainly on a vector, to check the logarithmic list against.
std::vector<std::uint16_t> plain_placement(const std::vector<int>& keys) {
  // list holds item indices in key order. Each new item is placed by a binary search over the list
  // and inserted there, so later items shift earlier ones to the right.
  std::vector<std::uint16_t> list;
  for (std::size_t item = 0; item < keys.size(); ++item) {
    auto cmp = [&](std::size_t other) {
      // Three-way result: -1 when the new item's key is smaller, 1 when larger (the bool converts
      // to 1), 0 when equal.
      return keys[item] < keys[other] ? -1 : keys[item] > keys[other];
    };
    auto index = static_cast<std::uint16_t>(item);
    if (list.empty()) {
      list.push_back(index);
      continue;
    }
    // The list is known to be non-empty here. The search narrows [low, high] to one entry unless a
    // probe meets an equal key first.
    std::size_t low = 0, high = list.size() - 1;
    std::optional<std::size_t> at;
    while (low < high && !at) {
      std::size_t probe = (low + high) / 2;
      int c = cmp(list[probe]);
      // An equal key stops the search at once and places the new item just behind that probe, not
      // behind the last equal entry.
      if (c == 0)
        at = probe + 1;
      else if (c > 0)
        low = probe + 1;
      else
        high = probe;
    }
    // Once the range is down to one entry, the item goes after it when its key is greater or equal
    // and before it otherwise. For keys 5 then 3, low stays 0 and cmp gives -1, so item 1 goes in
    // at 0 and the list becomes 1, 0.
    if (!at) at = cmp(list[low]) >= 0 ? low + 1 : low;
    list.insert(list.begin() + static_cast<long>(*at), index);
  }
  return list;
}

RC_GTEST_PROP(HalvingPlacement, MatchesThePlainPlacementForAnyKeys, ()) {
  // Keys run from 0 to 5, so long runs of equal keys exercise the equal-key rule.
  std::vector<int> keys = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 6));
  auto order = halving_placement(keys.size(), [&](std::size_t a, std::size_t b) {
    return keys[a] < keys[b] ? -1 : keys[a] > keys[b];
  });
  // The two lists must agree on every item's position, not only on key order, so equal keys must
  // be placed the same way.
  RC_ASSERT(order == plain_placement(keys));
}

// Who belongs to whom, by the fields make_database keeps unique: service name ->
// carrier name, carrier name -> satellite position.
std::map<std::string, std::string> service_carriers(const Database& db) {
  // Walks services in storage order, taking each carrier's service_count in turn. It relies on
  // each carrier's services being contiguous and stored in carrier order.
  std::map<std::string, std::string> out;
  std::size_t s = 0;
  for (const CarrierRecord& c : db.carriers)
    for (int i = 0; i < c.service_count; ++i, ++s) out[db.services[s].name.text()] = c.name.text();
  return out;
}
std::map<std::string, int> carrier_satellites(const Database& db) {
  std::map<std::string, int> out;
  for (const CarrierRecord& c : db.carriers)
    out[c.name.text()] = db.satellites[c.satellite_index].position;
  return out;
}

RC_GTEST_PROP(SortDatabase, AnySortKeepsEveryRecordWithItsOwner, ()) {
  // Sizes are random and may be zero. Names are drawn from aAbB, so names repeat or differ only by
  // case, and the narrow ranges for angle, side, frequency and scramble make many keys tie.
  Database db =
      make_database(2, *rc::gen::inRange(0, 5), *rc::gen::inRange(0, 4), *rc::gen::inRange(0, 4));
  const std::string letters = "aAbB";
  for (auto& sat : db.satellites) {
    sat.name.assign(*rc::gen::container<std::string>(rc::gen::elementOf(letters)));
    sat.angle = *rc::gen::inRange<std::int16_t>(0, 3);
    sat.east_west = *rc::gen::inRange<std::uint8_t>(0, 2);
  }
  for (auto& car : db.carriers) car.frequency = *rc::gen::inRange<std::uint32_t>(10000, 10003);
  for (auto& svc : db.services) svc.scrambled = *rc::gen::inRange<std::uint8_t>(0, 2);
  SortOptions o;
  // Each of the three levels is randomly switched on or off and given one of three keys (enum
  // values 0 to 2) and a direction of 1 or 2.
  o.satellites = {*rc::gen::arbitrary<bool>(),
                  static_cast<SatelliteSortKey>(*rc::gen::inRange(0, 3)), *rc::gen::inRange(1, 3)};
  o.carriers = {*rc::gen::arbitrary<bool>(), static_cast<CarrierSortKey>(*rc::gen::inRange(0, 3)),
                *rc::gen::inRange(1, 3)};
  o.services = {*rc::gen::arbitrary<bool>(), static_cast<ServiceSortKey>(*rc::gen::inRange(0, 3)),
                *rc::gen::inRange(1, 3)};
  Database sorted = sort_database(db, o).database;
  RC_ASSERT(check_database(sorted, 16).empty());
  // Owners are compared by unique names, so a service moved under another carrier, or a carrier
  // moved under another satellite, would change these maps.
  RC_ASSERT(service_carriers(sorted) == service_carriers(db));
  RC_ASSERT(carrier_satellites(sorted) == carrier_satellites(db));
  // Without a service sort, the channel order must stay the same even when carriers or satellites
  // move.
  if (!o.services.enabled) RC_ASSERT(channel_order(sorted) == channel_order(db));
}

TEST(CarrierSort, CarriersStayWithTheirSatelliteAndServicesFollowTheirCarrier) {
  Database db = make_database(1, 2, 3, 2);
  db.carriers[0].frequency = 12000;
  db.carriers[1].frequency = 11000;
  db.carriers[2].frequency = 11500;
  db.carriers[3].frequency = 10000;  // lowest overall, but on satellite 2
  SortOptions o;
  o.carriers = {true, CarrierSortKey::Frequency, 1};
  SortedDatabase sorted = sort_database(db, o);
  // Satellite 0's carriers sort by frequency to 11000, 11500 and 12000, that is old carriers 1, 2
  // and 0. Satellite 1's block, carriers 3 to 5, stays in place even though carrier 3 has the
  // lowest frequency overall.
  EXPECT_THAT(sorted.carrier_order, ElementsAre(1, 2, 0, 3, 4, 5));
  EXPECT_THAT(carrier_names(sorted.database),
              ElementsAre("TP 0/1", "TP 0/2", "TP 0/0", "TP 1/0", "TP 1/1", "TP 1/2"));
  // Each carrier owns two services, so its service block moves with it: carrier 1's Channel 2 and
  // Channel 3 now come first.
  EXPECT_THAT(
      service_names(sorted.database),
      ElementsAre("Channel 2", "Channel 3", "Channel 4", "Channel 5", "Channel 0", "Channel 1",
                  "Channel 6", "Channel 7", "Channel 8", "Channel 9", "Channel 10", "Channel 11"));
  // The channel order stays the same, so osl was rewritten to follow the moved service records.
  EXPECT_EQ(channel_order(sorted.database), channel_order(db));
  EXPECT_THAT(check_database(sorted.database, 16), IsEmpty());
}

TEST(ServiceSort, OnlyTheChannelOrderChanges) {
  Database db = make_database(1, 2, 2, 3);
  // Each tuple holds a key, a direction and the service_type that the first channel must then
  // have.
  for (auto [key, direction, first_type] :
       {std::tuple{ServiceSortKey::Type, 1, 1}, std::tuple{ServiceSortKey::Type, 2, 2}}) {
    SortOptions o;
    o.services = {true, key, direction};
    SortedDatabase sorted = sort_database(db, o);
    // A service sort leaves every record vector untouched and rewrites only osl.
    EXPECT_EQ(sorted.database.satellites, db.satellites);
    EXPECT_EQ(sorted.database.carriers, db.carriers);
    EXPECT_EQ(sorted.database.services, db.services);
    // osl holds indices into services, so this reads the type of the first channel.
    EXPECT_EQ(db.services[sorted.database.osl.front()].service_type, first_type);
    EXPECT_THAT(check_database(sorted.database, 16), IsEmpty());
  }
  SortOptions scrambled_first;
  scrambled_first.services = {true, ServiceSortKey::Scramble, 2};
  std::vector<std::uint16_t> osl = sort_database(db, scrambled_first).database.osl;
  // Scramble with direction 2 puts indices 0, 3, 6 and 9 first. With four carriers of three
  // services each, these are the first service of every carrier.
  EXPECT_THAT(std::vector<std::uint16_t>(osl.begin(), osl.begin() + 4), ElementsAre(0, 3, 6, 9));
}

TEST(SortDatabaseToFile, UndoSortingBringsBackTheSavedDatabase) {
  TestSession session(2);
  DatabaseContext& ctx = *session.context;
  Database start = make_database(2, 3, 2, 2);
  start.satellites[0].name.assign("Zulu");
  ASSERT_TRUE(ctx.store.load(start));
  Database before = ctx.store.snapshot();

  SortOptions o;
  o.satellites = {true, SatelliteSortKey::Name, 1};
  o.carriers = {true, CarrierSortKey::Name, 2};
  o.services = {true, ServiceSortKey::Name, 1};
  fs::path target = session.scratch->path() / "sorted.bin";
  // On failure, the messages collected by the session's sink are printed.
  ASSERT_TRUE(sdb::SortDatabase(ctx, o, target)) << ::testing::PrintToString(session.sink.texts());
  Database sorted = ctx.store.snapshot();
  // Zulu was satellite 0, and name order puts it last.
  EXPECT_THAT(satellite_names(sorted), ElementsAre("Sat 1", "Sat 2", "Zulu"));
  EXPECT_THAT(check_database(sorted, ctx.lnb_limit()), IsEmpty());
  // Sorting also leaves UndoSorting.bin in the store's folder.
  EXPECT_TRUE(fs::exists(ctx.store.folder() / "UndoSorting.bin"));

  ASSERT_TRUE(sdb::UndoSorting(ctx));
  Database undone = ctx.store.snapshot();
  EXPECT_EQ(satellite_names(undone), satellite_names(before));
  EXPECT_EQ(channel_order(undone), channel_order(before));
  EXPECT_EQ(carrier_names(undone), carrier_names(before));
}

TEST(SortDatabaseToFile, SwitchSettingsStayWithTheirSatellites) {
  TestSession session(2, FormatVariant::SwitchOnSatellite);
  DatabaseContext& ctx = *session.context;
  Database start = make_database(2, 3, 1, 1, FormatVariant::SwitchOnSatellite);
  for (int s = 0; s < 3; ++s) {
    // Storage order is C, B, A, and each satellite's diseqc10 is set to its old index.
    start.satellites[s].name.assign(std::string(1, static_cast<char>('C' - s)));
    start.satellites[s].switches.diseqc10 = static_cast<std::uint8_t>(s);
  }
  ASSERT_TRUE(ctx.store.load(start));
  fs::path target = session.scratch->path() / "sorted.bin";
  ASSERT_TRUE(sdb::SortDatabase(ctx, satellites_by(SatelliteSortKey::Name, 1), target))
      << ::testing::PrintToString(session.sink.texts());
  Database sorted = ctx.store.snapshot();
  ASSERT_THAT(satellite_names(sorted), ElementsAre("A", "B", "C"));
  // A was old satellite 2 and C was old satellite 0, so each kept its own diseqc10 value when it
  // moved.
  EXPECT_EQ(sorted.satellites[0].switches.diseqc10, 2);
  EXPECT_EQ(sorted.satellites[2].switches.diseqc10, 0);
}

}  // namespace
}  // namespace ostra::test
