/*
 * Exercises the record editing operations on a generated database: each test opens an editing
 * session, applies add, insert, delete, move, swap, change-carrier, mark or update calls through
 * the editor, then reads the database back and checks names, counts, parent indices and the
 * channel order. Generated names follow a scheme (TP s/c for carriers, Channel n for services), so
 * a name shows where a record started after records shift. Most tests end by asserting that the
 * session reported no problems, and one also checks the tree events the editor queued for display.
 */
#include "database/record_operations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "database/editing_fixture.h"

namespace ostra::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(DeleteOperations, DeletingOnlyCarrierOfSatelliteRemovesItsServicesAndChannelEntries) {
  EditingSession e(make_database(1, 2, 1, 3));  // TP 0/0: Channel 0-2, TP 1/0: Channel 3-5
  // Deleting carrier 0 removes its three services and their channel-order entries, and the
  // remaining entries are renumbered.
  ASSERT_TRUE(DeleteCarrier(e.editor, 0));
  Database db = e.db();
  // The satellite itself stays, now with a carrier count of 0.
  EXPECT_EQ(db.satellites[0].carrier_count, 0);
  EXPECT_THAT(carrier_names(db), ElementsAre("TP 1/0"));
  EXPECT_THAT(service_names(db), ElementsAre("Channel 3", "Channel 4", "Channel 5"));
  // The remaining services keep their relative channel order, which starts out as storage order
  // reversed.
  EXPECT_THAT(channel_order(db), ElementsAre("Channel 5", "Channel 4", "Channel 3"));
  EXPECT_THAT(e.problems(), IsEmpty());
}

TEST(DeleteOperations, DeletingFirstOfThreeSatellitesRenumbersTheOthersCarriers) {
  EditingSession e(make_database(1, 3, 2, 1));
  // Removing satellite 0 removes its carriers and services and lowers the satellite index of each
  // later carrier by one.
  ASSERT_TRUE(DeleteSatellite(e.editor, 0));
  Database db = e.db();
  EXPECT_THAT(satellite_names(db), ElementsAre("Sat 1", "Sat 2"));
  ASSERT_EQ(db.carriers.size(), 4u);
  EXPECT_THAT(carrier_names(db), ElementsAre("TP 1/0", "TP 1/1", "TP 2/0", "TP 2/1"));
  EXPECT_EQ(db.carriers[0].satellite_index, 0);
  EXPECT_EQ(db.carriers[3].satellite_index, 1);
  EXPECT_THAT(service_names(db), ElementsAre("Channel 2", "Channel 3", "Channel 4", "Channel 5"));
  EXPECT_THAT(e.problems(), IsEmpty());
  // The editor queues a removal for the satellite's tree row, followed by a relabel from that
  // position for the rows after it.
  EXPECT_THAT(e.editor.take_tree_events(),
              ElementsAre(TreeEvent{TreeEvent::Kind::Removed, TreeLevel::Satellite, 0},
                          TreeEvent{TreeEvent::Kind::RelabelFrom, TreeLevel::Satellite, 0}));
}

TEST(DeleteOperations, DeletingFirstLnbMakesLaterSatellitesNameTheirLnbAgain) {
  Database start = make_database(3, 3, 0, 0);  // satellite s on LNB s
  EditingSession e(start);
  // Deleting satellite 0 first leaves LNB 0 unused before it is deleted.
  ASSERT_TRUE(DeleteSatellite(e.editor, 0));
  ASSERT_TRUE(DeleteLnb(e.editor, 0));
  Database db = e.db();
  ASSERT_EQ(db.lnbs.size(), 2u);
  // The later LNB records move down one place and each satellite's LNB index drops by one, so both
  // still point at their own record.
  EXPECT_EQ(db.lnbs[0], start.lnbs[1]);
  EXPECT_EQ(db.satellites[0].lnb_index, 0);
  EXPECT_EQ(db.satellites[1].lnb_index, 1);
}

TEST(DeleteOperations, DeletingAnLnbTakesItsSatellitesCarriersAndServicesAlong) {
  // Six satellites over three LNBs: satellites 1 and 4 hang on LNB 1 (0-based).
  Database start = make_database(3, 6, 2, 3);
  EditingSession e(start);
  // CountLnbContents counts what a deletion would take along: two satellites with two carriers
  // each and three services per carrier give 2, 4 and 12.
  EXPECT_EQ(CountLnbContents(e.store(), 1), (LnbContents{2, 4, 12}));
  EXPECT_EQ(CountLnbContents(e.store(), 2), (LnbContents{2, 4, 12}));
  ASSERT_TRUE(DeleteLnb(e.editor, 1));
  Database db = e.db();
  // Satellites 1 and 4 go with LNB 1, and the others keep their order.
  EXPECT_THAT(satellite_names(db), ElementsAre("Sat 0", "Sat 2", "Sat 3", "Sat 5"));
  ASSERT_EQ(db.lnbs.size(), 2u);
  // Every satellite still names the LNB record it named before.
  const std::vector<int> old_index{0, 2, 3, 5};
  for (std::size_t s = 0; s < db.satellites.size(); ++s) {
    ASSERT_LT(db.satellites[s].lnb_index, db.lnbs.size());
    // Comparing records rather than indices checks that the LNB indices were remapped, not merely
    // kept within range.
    EXPECT_EQ(db.lnbs[db.satellites[s].lnb_index],
              start.lnbs[start.satellites[old_index[s]].lnb_index]);
  }
  // Twelve carriers and 36 services, less the 4 and 12 removed, leave 8 and 24.
  EXPECT_EQ(db.carriers.size(), 8u);
  EXPECT_EQ(db.services.size(), 24u);
  EXPECT_THAT(check_database(db, 8), IsEmpty());
  EXPECT_THAT(e.problems(), IsEmpty());
}

TEST(DeleteOperations, AnLnbWithoutSatellitesGoesAlone) {
  Database start = make_database(3, 2, 1, 1);  // satellites on LNBs 0 and 1
  EditingSession e(start);
  // No satellite uses LNB 2, so its contents count as empty and deleting it takes nothing else
  // along.
  EXPECT_EQ(CountLnbContents(e.store(), 2), (LnbContents{}));
  ASSERT_TRUE(DeleteLnb(e.editor, 2));
  EXPECT_EQ(e.db().satellites, start.satellites);
  // Only two LNBs remain, so index 2 is out of range and the delete returns false.
  EXPECT_FALSE(DeleteLnb(e.editor, 2));  // past the last LNB
}

TEST(DeleteOperations, DeletingServiceZeroDecreasesEveryOtherChannelEntry) {
  EditingSession e(make_database(1, 1, 2, 2));
  // The channel order is reversed: service 0 stands last.
  ASSERT_TRUE(DeleteService(e.editor, 3));
  Database db = e.db();
  // Each remaining entry was above 0 and drops by one: 3, 2, 1 become 2, 1, 0.
  EXPECT_THAT(db.osl, ElementsAre(2, 1, 0));
  EXPECT_EQ(db.carriers[0].service_count, 1);
  EXPECT_THAT(e.problems(), IsEmpty());
}

TEST(AddOperations, NewServiceOnEarlierCarrierShiftsLaterServicesAndGoesLastInChannelOrder) {
  EditingSession e(make_database(1, 1, 2, 2));
  std::uint32_t added = 0;
  // The new service is stored after carrier 0's last service, at index 2, which is reported
  // through added; the services from index 2 on shift up by one.
  ASSERT_TRUE(AddService(e.editor, 0, &added));
  EXPECT_EQ(added, 2u);
  Database db = e.db();
  EXPECT_THAT(service_names(db),
              ElementsAre("Channel 0", "Channel 1", "Service 3", "Channel 2", "Channel 3"));
  // Channel-order entries for the shifted services rise by one, and the new service is appended at
  // the end.
  EXPECT_THAT(channel_order(db),
              ElementsAre("Channel 3", "Channel 2", "Channel 1", "Channel 0", "Service 3"));
  EXPECT_EQ(db.carriers[0].service_count, 3);
  EXPECT_THAT(e.problems(), IsEmpty());
}

TEST(AddOperations, ProgramNumbersStartAtOneAndFillTheSmallestGap) {
  // A single carrier with no services, so program numbers start fresh.
  Database start = make_database(1, 1, 1, 0);
  EditingSession e(start);
  ASSERT_TRUE(AddService(e.editor, 0));
  ASSERT_TRUE(AddService(e.editor, 0));
  ASSERT_TRUE(AddService(e.editor, 0));
  ServiceRecord second = e.store().get<ServiceRecord>(1);
  second.program_number = 7;
  // Changing the second service to 7 leaves 2 unused below the highest number.
  ASSERT_TRUE(UpdateService(e.editor, 1, second));
  ASSERT_TRUE(AddService(e.editor, 0));
  Database db = e.db();
  std::vector<int> numbers;
  for (const auto& s : db.services) numbers.push_back(s.program_number);
  // The fourth service gets 2, the smallest number not in use, rather than one above the highest.
  EXPECT_THAT(numbers, ElementsAre(1, 7, 3, 2));
  EXPECT_EQ(db.services[3].name.text(), "Service 4");
}

TEST(AddOperations, NewRecordsCopyTheDefaultValues) {
  EditingSession e(make_database(1, 1, 1, 0));
  // Defaults live in the session context and are read as each record is created, so the changes
  // made here apply to the adds below.
  DefaultValues& d = e.session.context->defaults;
  d.satellite.angle = 192;
  d.carrier.frequency = 11778;
  d.carrier.skew_code = 95;
  d.service.audio_pid = 512;
  e.editor.filter = ServiceFilter::RadioOnly;
  // AddCarrier(1) targets the new satellite, whose carrier count then becomes 1, and AddService(1)
  // targets that new carrier.
  ASSERT_TRUE(AddSatellite(e.editor));
  ASSERT_TRUE(AddCarrier(e.editor, 1));
  ASSERT_TRUE(AddService(e.editor, 1));
  Database db = e.db();
  EXPECT_EQ(db.satellites[1].name.text(), "Satellite 2");
  EXPECT_EQ(db.satellites[1].angle, 192);
  EXPECT_EQ(db.satellites[1].carrier_count, 1);
  EXPECT_EQ(db.carriers[1].name.text(), "Carrier");
  EXPECT_EQ(db.carriers[1].frequency, 11778u);
  EXPECT_EQ(db.carriers[1].skew_code, 95);
  EXPECT_EQ(db.carriers[1].satellite_index, 1);
  // Carrier 0 has no services, so the new service is the first record and is numbered 1.
  EXPECT_EQ(db.services[0].name.text(), "Service 1");
  EXPECT_EQ(db.services[0].service_type, 2);  // the list shows radio only
  EXPECT_EQ(db.services[0].audio_pid, 512u);
  EXPECT_EQ(db.services[0].program_number, 1);
  EXPECT_THAT(e.problems(), IsEmpty());
}

TEST(AddOperations, LnbLimitOfTheProductTypeIsKept) {
  // The second argument selects the product type used for limits; the database already holds the
  // limit of 8 LNBs.
  EditingSession e(make_database(8, 0, 0, 0), 1);
  // The add is refused with a message, and the LNB count stays at 8.
  EXPECT_FALSE(AddLnb(e.editor, LnbRecord{}));
  EXPECT_THAT(e.session.sink.texts(), ElementsAre("LNB records exceeds the limit 8"));
  EXPECT_EQ(e.store().lnb_count(), 8u);
}

TEST(InsertOperations, InsertedSatelliteKeepsLaterCarriersOnTheirSatellites) {
  EditingSession e(make_database(1, 2, 1, 1));
  // Inserting at 1 pushes satellite 1 to position 2, so the carrier that belonged to it has its
  // satellite index raised to match.
  ASSERT_TRUE(InsertSatellite(e.editor, 1));
  Database db = e.db();
  EXPECT_THAT(satellite_names(db), ElementsAre("Sat 0", "Satellite 2", "Sat 1"));
  EXPECT_EQ(db.carriers[1].satellite_index, 2);
  EXPECT_THAT(e.problems(), IsEmpty());
}

TEST(InsertOperations, InsertedServiceTakesChannelPositionOfItsIndex) {
  EditingSession e(make_database(1, 1, 2, 2));
  ASSERT_TRUE(InsertService(e.editor, 1, 2));  // before the first service of carrier 2
  Database db = e.db();
  EXPECT_THAT(service_names(db),
              ElementsAre("Channel 0", "Channel 1", "Service 1", "Channel 2", "Channel 3"));
  // The insert raises entries for service 2 and above by one and places the new entry at position
  // 2, the same as its storage index: 3, 2, 1, 0 become 4, 3, 2, 1, 0.
  EXPECT_THAT(db.osl, ElementsAre(4, 3, 2, 1, 0));
  EXPECT_EQ(db.carriers[1].service_count, 3);
  EXPECT_THAT(e.problems(), IsEmpty());
}

TEST(MoveOperations, MovingCarrierUpCarriesItsServicesAndKeepsTheChannelOrder) {
  EditingSession e(make_database(1, 1, 3, 2));
  Database before = e.db();
  // Moving carrier 2 of satellite 0 to position 0 moves its services as one block in front of the
  // others.
  ASSERT_TRUE(MoveCarrier(e.editor, 0, 2, 0));
  Database db = e.db();
  EXPECT_THAT(carrier_names(db), ElementsAre("TP 0/2", "TP 0/0", "TP 0/1"));
  EXPECT_THAT(service_names(db), ElementsAre("Channel 4", "Channel 5", "Channel 0", "Channel 1",
                                             "Channel 2", "Channel 3"));
  // Channel order is compared by name: entries are renumbered to follow the moved services, so
  // each channel keeps its place.
  EXPECT_EQ(channel_order(db), channel_order(before));
  EXPECT_THAT(e.problems(), IsEmpty());
}

TEST(MoveOperations, SwappingCarriersOfDifferentSizesExchangesTheirBlocks) {
  Database start = make_database(1, 1, 3, 2);
  // Carrier sizes become 1, 2 and 3, so the blocks to exchange differ in length.
  start.carriers[0].service_count = 1;
  start.carriers[2].service_count = 3;
  EditingSession e(start);
  // Swapping carriers 0 and 2 exchanges the one-service and three-service blocks, and the middle
  // block shifts to fit between them.
  ASSERT_TRUE(SwapCarriers(e.editor, 0, 0, 2));
  Database db = e.db();
  EXPECT_THAT(carrier_names(db), ElementsAre("TP 0/2", "TP 0/1", "TP 0/0"));
  EXPECT_THAT(service_names(db), ElementsAre("Channel 3", "Channel 4", "Channel 5", "Channel 1",
                                             "Channel 2", "Channel 0"));
  EXPECT_EQ(channel_order(db), channel_order(start));
  EXPECT_THAT(e.problems(), IsEmpty());
}

TEST(MoveOperations, MovingAndSwappingSatellitesLeavesCarriersInPlace) {
  EditingSession e(make_database(1, 3, 1, 1));
  // Moving satellite 0 to the end keeps the carrier records where they are and rewrites only their
  // satellite indices.
  ASSERT_TRUE(MoveSatellite(e.editor, 0, 2));
  Database db = e.db();
  EXPECT_THAT(satellite_names(db), ElementsAre("Sat 1", "Sat 2", "Sat 0"));
  EXPECT_THAT(carrier_names(db), ElementsAre("TP 0/0", "TP 1/0", "TP 2/0"));
  EXPECT_EQ(db.carriers[0].satellite_index, 2);
  EXPECT_EQ(db.carriers[1].satellite_index, 0);
  // carrier_order lists carriers by the new satellite order: carrier 1, carrier 2, then carrier 0.
  EXPECT_THAT(e.store().carrier_order(), ElementsAre(1, 2, 0));
  // Swapping positions 0 and 2 exchanges Sat 1 and Sat 0, again without moving any carrier.
  ASSERT_TRUE(SwapSatellites(e.editor, 0, 2));
  db = e.db();
  EXPECT_THAT(satellite_names(db), ElementsAre("Sat 0", "Sat 2", "Sat 1"));
  EXPECT_THAT(e.store().carrier_order(), ElementsAre(0, 2, 1));
  EXPECT_THAT(e.problems(), IsEmpty());
}

TEST(ChangeCarrierOperation, ServicesJoinTheTargetWithProgramNumbersAboveItsHighest) {
  EditingSession e(make_database(1, 1, 3, 3));  // program numbers 1000 + service number
  Database before = e.db();
  // Services 2 and 0 move to carrier 2 in the order given and go after its existing services,
  // numbered 1009 and 1010 above its highest, 1008.
  ASSERT_TRUE(ChangeCarrier(e.editor, {2, 0}, 2));
  Database db = e.db();
  EXPECT_THAT(service_names(db),
              ElementsAre("Channel 1", "Channel 3", "Channel 4", "Channel 5", "Channel 6",
                          "Channel 7", "Channel 8", "Channel 2", "Channel 0"));
  EXPECT_EQ(db.services[7].program_number, 1009);
  EXPECT_EQ(db.services[8].program_number, 1010);
  // Carrier 0 keeps only service 1, and carrier 2 grows from 3 services to 5.
  EXPECT_EQ(db.carriers[0].service_count, 1);
  EXPECT_EQ(db.carriers[2].service_count, 5);
  EXPECT_EQ(channel_order(db), channel_order(before));
  EXPECT_THAT(e.problems(), IsEmpty());
}

TEST(ChangeCarrierOperation, AnEmptyTargetCarrierReceivesTheServices) {
  Database start = make_database(1, 1, 3, 2);
  // Carrier service counts become 2, 0 and 4.
  start.carriers[1].service_count = 0;
  start.carriers[2].service_count = 4;
  EditingSession e(start);
  // Service 1 is the last of carrier 0 and already sits where carrier 1's block starts, so the
  // storage order does not change.
  ASSERT_TRUE(ChangeCarrier(e.editor, {1}, 1));
  Database db = e.db();
  EXPECT_THAT(service_names(db), ElementsAre("Channel 0", "Channel 1", "Channel 2", "Channel 3",
                                             "Channel 4", "Channel 5"));
  EXPECT_EQ(db.carriers[1].service_count, 1);
  // In an empty carrier the moved service's program number starts at 1.
  EXPECT_EQ(db.services[1].program_number, 1);
  EXPECT_THAT(e.problems(), IsEmpty());
}

TEST(MarkAsOperation, CarriersOfNonFactorySatellitesAreRefusedOnceAtTheEnd) {
  EditingSession e(make_database(1, 2, 2, 0));  // Sat 1 is factory default, Sat 0 is not
  // Carriers 0 and 1 belong to Sat 0, so they are skipped while carriers 2 and 3 take the value 1.
  ASSERT_TRUE(MarkAs(e.editor, MarkField::CarrierFactoryDefault, {0, 1, 2, 3}, 1));
  Database db = e.db();
  EXPECT_EQ(db.carriers[0].factory_default, 0);  // as it was
  EXPECT_EQ(db.carriers[1].factory_default, 1);  // as it was
  EXPECT_EQ(db.carriers[2].factory_default, 1);
  EXPECT_EQ(db.carriers[3].factory_default, 1);
  // The two refused carriers produce a single message.
  EXPECT_EQ(e.session.sink.messages.size(), 1u);
  // An empty selection still returns true.
  ASSERT_TRUE(MarkAs(e.editor, MarkField::ServiceType, {}, 2));
  // Toggling a single carrier whose satellite is not factory default fails with the explanation
  // below.
  EXPECT_FALSE(ToggleFactoryDefault(e.editor, TreeLevel::Carrier, 0));
  EXPECT_EQ(e.session.sink.messages.back().text,
            "Not possible to set factory default.\nBecause satellite factory default is not set.");
}

TEST(MarkAsOperation, SwitchFieldsGoToTheRecordsThatCarryTheSwitchSettings) {
  Database start = make_database(2, 2, 1, 0, FormatVariant::SwitchOnCarrier);
  // In this format the switch settings live on carrier records, so the mark is written to the
  // selected carrier.
  EditingSession e(start, 2, FormatVariant::SwitchOnCarrier);
  ASSERT_TRUE(MarkAs(e.editor, MarkField::Diseqc11, {1}, 9));
  Database db = e.db();
  EXPECT_EQ(db.carriers[1].switches.diseqc11, 9);
  // Carriers outside the selection keep their switch settings.
  EXPECT_EQ(db.carriers[0].switches, start.carriers[0].switches);
}

TEST(UpdateOperations, ServiceUpdateSetsTheUnchangedFlagsAgainstTheStoredRecord) {
  Database start = make_database(1, 1, 1, 1);
  // flag_e is set only in the stored record, so the edit's 0 can be seen to be ignored.
  start.services[0].flag_e = 5;
  EditingSession e(start);
  ServiceRecord edited = start.services[0];
  edited.flag_e = 0;
  edited.audio_pid = 33;
  ASSERT_TRUE(UpdateService(e.editor, 0, edited));
  ServiceRecord stored = e.store().get<ServiceRecord>(0);
  // The update compares the edit with the stored record: the name matches, so name_unchanged is 1;
  // the audio PID changed, so pids_unchanged is 0; flag_e keeps the stored 5.
  EXPECT_EQ(stored.name_unchanged, 1);
  EXPECT_EQ(stored.pids_unchanged, 0);
  EXPECT_EQ(stored.flag_e, 5);
  EXPECT_EQ(stored.audio_pid, 33u);
}

TEST(TreeLabels, LabelsFollowTheEditorsTexts) {
  Database start = make_database(2, 2, 2, 0);
  // An empty carrier name makes the label fall back to a generated one.
  start.carriers[3].name.assign("");
  EditingSession e(start);
  // Labels start with a 1-based position in brackets, so LNB index 1 shows as [ 2 ].
  EXPECT_EQ(tree_label(e.store(), TreeLevel::Lnb, 1), "[ 2 ] LNB");
  EXPECT_EQ(tree_label(e.store(), TreeLevel::Satellite, 1), "[ 2 ] Sat 1");
  // Carrier numbers count within the satellite: carrier 2 is the first carrier of Sat 1.
  EXPECT_EQ(tree_label(e.store(), TreeLevel::Carrier, 2), "[ 1 ] TP 1/0");
  // The empty name becomes Carrier_ followed by the same position number.
  EXPECT_EQ(tree_label(e.store(), TreeLevel::Carrier, 3), "[ 2 ] Carrier_2");
}

}  // namespace
}  // namespace ostra::test
