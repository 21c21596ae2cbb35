/*
 * Tests building service lists and reordering the channel order (osl), a vector whose entry at
 * each position is the storage index of the service shown there. A ServiceList holds the osl
 * positions of the rows that pass its view and filter. The move functions take such a list and
 * rewrite osl in the store, so list rows refer to positions rather than to services. The last test
 * covers the helpers that renumber osl entries when services are added, inserted or deleted.
 */
#include "database/service_order.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "database/editing_fixture.h"

namespace ostra::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Services in storage order with the given channel order.
Database with_channel_order(int carriers, int services_per_carrier,
                            std::vector<std::uint16_t> osl) {
  Database db = make_database(1, 1, carriers, services_per_carrier);
  db.osl = std::move(osl);
  return db;
}

ServiceList list_of(EditingSession& e, ServiceListKind kind = ServiceListKind::AllServices,
                    std::uint32_t record = 0, ServiceFilter filter = ServiceFilter::All) {
  // A missing list fails the test, and an empty list is returned so the caller can continue.
  std::optional<ServiceList> list =
      build_service_list(e.store(), kind, record, filter, e.session.messages);
  EXPECT_TRUE(list.has_value());
  return list.value_or(ServiceList{});
}

TEST(ServiceLists, RadioFilterListsTheRadioServicesInChannelOrder) {
  // Channel n is TV for even n, radio for odd n; channel order is storage order.
  EditingSession e(with_channel_order(1, 4, {0, 1, 2, 3}));
  // Positions 1 and 3 hold radio channels 1 and 3, with row type 2; service_of_row maps row 1
  // through its position to service 3.
  ServiceList radio = list_of(e, ServiceListKind::AllServices, 0, ServiceFilter::RadioOnly);
  EXPECT_THAT(radio.positions, ElementsAre(1, 3));
  EXPECT_THAT(radio.row_types, ElementsAre(2, 2));
  EXPECT_EQ(service_of_row(e.store(), radio, 1), 3);
}

TEST(ServiceLists, CarrierAndSatelliteViewsListPositionsInChannelOrder) {
  // With osl 3, 0, 2, 1, carrier 0's services 0 and 1 stand at positions 1 and 3 and carrier 1's
  // services 2 and 3 at positions 2 and 0, each listed in position order.
  EditingSession e(with_channel_order(2, 2, {3, 0, 2, 1}));
  EXPECT_THAT(list_of(e, ServiceListKind::Carrier, 0).positions, ElementsAre(1, 3));
  EXPECT_THAT(list_of(e, ServiceListKind::Carrier, 1).positions, ElementsAre(0, 2));
  EXPECT_THAT(list_of(e, ServiceListKind::Satellite, 0).positions, ElementsAre(0, 1, 2, 3));
  // Only the TV services 0 and 2 remain, at positions 1 and 2.
  EXPECT_THAT(list_of(e, ServiceListKind::Satellite, 0, ServiceFilter::TvOnly).positions,
              ElementsAre(1, 2));
}

TEST(ServiceLists, CarrierWithoutServicesGivesAnEmptyView) {
  Database db = make_database(1, 1, 2, 1);
  // Carrier 1 gets no services, and carrier 0 takes both.
  db.carriers[1].service_count = 0;
  db.carriers[0].service_count = 2;
  EditingSession e(db);
  EXPECT_TRUE(list_of(e, ServiceListKind::Carrier, 1).positions.empty());
}

TEST(ServiceLists, ServiceMissingFromChannelOrderIsReported) {
  EditingSession e(with_channel_order(1, 2, {0, 1}));
  // The second entry is replaced by another 0, so service 1 has no position and building the list
  // fails with an error message.
  ASSERT_TRUE(e.store().set_osl({0, 0}));
  EXPECT_FALSE(build_service_list(e.store(), ServiceListKind::Carrier, 0, ServiceFilter::All,
                                  e.session.messages));
  EXPECT_THAT(e.session.sink.texts(),
              ElementsAre("Error No: -10 \n Displaying Service Information"));
}

TEST(MoveUpDown, ExchangesNeighbouringRowsAndStopsAtTheEnds) {
  EditingSession e(with_channel_order(1, 3, {0, 1, 2}));
  ServiceList all = list_of(e);
  // Row 1 moves up by exchanging its osl entry with row 0's.
  ASSERT_TRUE(MoveServiceUp(e.store(), all, 1));
  EXPECT_THAT(e.store().osl(), ElementsAre(1, 0, 2));
  ASSERT_TRUE(MoveServiceDown(e.store(), all, 2));  // the last row has no row below
  // Moving row 0 up also returns true and leaves osl as it was; the list built before the first
  // move still applies because it holds positions.
  ASSERT_TRUE(MoveServiceUp(e.store(), all, 0));
  EXPECT_THAT(e.store().osl(), ElementsAre(1, 0, 2));
  // In a filtered list the neighbour is the next listed row, not the next position.
  ServiceList tv = list_of(e, ServiceListKind::AllServices, 0, ServiceFilter::TvOnly);
  // TV services 0 and 2 now stand at positions 1 and 2, so moving the first TV row down exchanges
  // those two positions.
  ASSERT_TRUE(MoveServiceDown(e.store(), tv, 0));
  EXPECT_THAT(e.store().osl(), ElementsAre(1, 2, 0));
}

struct BlockMoveCase {
  // first_row and count pick a block of rows, and target_row is the row the block should land
  // beside.
  std::size_t first_row, count, target_row;
  std::vector<std::uint16_t> expected;
};

class BlockMoves : public ::testing::TestWithParam<BlockMoveCase> {};

TEST_P(BlockMoves, BlockLandsNextToTheTargetRow) {
  const BlockMoveCase& c = GetParam();
  EditingSession e(with_channel_order(1, 5, {0, 1, 2, 3, 4}));
  ASSERT_TRUE(MoveServicesToIndex(e.store(), list_of(e), c.first_row, c.count, c.target_row));
  EXPECT_THAT(e.store().osl(), ElementsAreArray(c.expected));
}

// A block moved up goes before the target row, a block moved down goes after it, and a target
// inside the block leaves osl unchanged but still succeeds.
INSTANTIATE_TEST_SUITE_P(
    Rows, BlockMoves,
    ::testing::Values(BlockMoveCase{2, 2, 0, {2, 3, 0, 1, 4}},    // rows 3-4 to 1
                      BlockMoveCase{0, 2, 3, {2, 3, 0, 1, 4}},    // rows 1-2 to 4
                      BlockMoveCase{4, 1, 0, {4, 0, 1, 2, 3}},    // last to first
                      BlockMoveCase{0, 1, 4, {1, 2, 3, 4, 0}},    // first to last
                      BlockMoveCase{0, 3, 1, {0, 1, 2, 3, 4}}));  // target inside the block

TEST(BlockMovesInFilteredLists, HiddenServicesKeepTheirRelativeOrder) {
  // TV rows are channels 0, 2, 4 at positions 0, 2, 4.
  EditingSession e(with_channel_order(1, 5, {0, 1, 2, 3, 4}));
  ServiceList tv = list_of(e, ServiceListKind::AllServices, 0, ServiceFilter::TvOnly);
  // Row 2 of the TV list is channel 4; it moves in front of channel 0, and radio channels 1 and 3
  // keep their order behind it.
  ASSERT_TRUE(MoveServicesToIndex(e.store(), tv, 2, 1, 0));
  EXPECT_THAT(e.store().osl(), ElementsAre(4, 0, 1, 2, 3));
}

TEST(MoveIndexDialog, RefusesTargetsInTheDialogsOrder) {
  struct Case {
    const char* text;
    const char* message;
  };
  for (const Case& c :
       {Case{"", "Enter valid index value"}, Case{"abc", "Enter valid index value"},
        Case{"0", "Enter valid index value"}, Case{"3", "Invalid Index for Move Information. "},
        Case{"6", "Move Index should be Less than Service count ( 6 )"}}) {
    RecordingMessageSink sink;
    Messenger messages(sink);
    // The typed index is 1-based: 3 converts to row 2, which equals the second argument, so it is
    // refused.
    EXPECT_FALSE(CheckMoveIndex(c.text, 2, 5, messages)) << c.text;
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].text, c.message);
    EXPECT_EQ(sink.messages[0].icon, MessageIcon::Warning);
  }
  RecordingMessageSink sink;
  Messenger messages(sink);
  // A valid entry comes back as a 0-based row, so 5 gives 4.
  EXPECT_EQ(CheckMoveIndex("5", 2, 5, messages), std::optional<std::size_t>(4));
}

TEST(ChannelOrderRenumbering, AddInsertAndDeleteKeepEveryServiceNamed) {
  std::vector<std::uint16_t> osl = {3, 0, 2, 1};
  // Entries of 2 and above go up by one to make room for a new service 2.
  shift_entries_up(osl, 2);
  EXPECT_THAT(osl, ElementsAre(4, 0, 3, 1));
  // Once entries 0 and 1 are removed, 4 and 3 drop by two to become 2 and 1.
  drop_entries(osl, 0, 2);  // services 0 and 1 go
  EXPECT_THAT(osl, ElementsAre(2, 1));

  EditingSession e(with_channel_order(1, 3, {2, 0, 1}));
  // Adding service 1 raises entries of 1 and above and appends the new entry last.
  ASSERT_TRUE(osl_add_service(e.store(), 1));
  EXPECT_THAT(e.store().osl(), ElementsAre(3, 0, 2, 1));
  // Inserting service 0 raises every entry and places 0 at position 0.
  ASSERT_TRUE(osl_insert_service(e.store(), 0));
  EXPECT_THAT(e.store().osl(), ElementsAre(0, 4, 1, 3, 2));
  // Deleting position 1 removes service 4, and since no entry is larger, none of the others
  // changes.
  ASSERT_TRUE(osl_delete_at(e.store(), 1));
  EXPECT_THAT(e.store().osl(), ElementsAre(0, 1, 3, 2));
}

}  // namespace
}  // namespace ostra::test
