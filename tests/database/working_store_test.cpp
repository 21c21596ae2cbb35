/*
 * Tests WorkingStore, which keeps records both in an in-memory mirror and in one temporary file
 * per record kind (TempSAT.stb, TempCAR.stb, TempLNB.stb) in the session's folder, keeping each
 * file in step with every change. The cases cover replacing an existing file on the first append
 * and inserting and erasing at both ends and in the middle. They also cover record sizes that
 * shift with the format variant, the running sums that map satellites to carriers and carriers to
 * services, reset, and the message shown when a file cannot be written.
 */
#include "database/working_store.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/file_io.h"
#include "support/test_support.h"

namespace ostra {
namespace {

SatelliteRecord satellite(const char* name, std::uint16_t carriers = 0) {
  SatelliteRecord s;
  s.name.assign(name);
  s.carrier_count = carriers;
  return s;
}

std::vector<std::string> satellite_names(const WorkingStore& store) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < store.satellite_count(); ++i)
    names.push_back(store.get<SatelliteRecord>(i).name.text());
  return names;
}

TEST(WorkingStore, FirstAppendReplacesAStaleFile) {
  test::TestSession t;
  // A 100-byte file already sits under the satellite file's name.
  std::ofstream(t.file("TempSAT.stb")) << std::string(100, 'x');
  WorkingStore& store = t.context->store;
  ASSERT_TRUE(store.append(satellite("Astra")));
  // A satellite record is 28 bytes here, so the size shows that the first append replaced the old
  // file instead of adding to its 100 bytes.
  EXPECT_EQ(std::filesystem::file_size(t.file("TempSAT.stb")), 28u);
  ASSERT_TRUE(store.append(satellite("Hotbird")));
  EXPECT_EQ(std::filesystem::file_size(t.file("TempSAT.stb")), 56u);
  EXPECT_EQ(satellite_names(store), (std::vector<std::string>{"Astra", "Hotbird"}));
}

TEST(WorkingStore, InsertAndDeleteRewriteTheFileAtEveryPosition) {
  test::TestSession t;
  WorkingStore& store = t.context->store;
  for (const char* n : {"B", "D"}) ASSERT_TRUE(store.append(satellite(n)));
  // Inserting at 0, 2 and 4 covers the front, the middle and the end, where the index equals the
  // current count.
  ASSERT_TRUE(store.insert(0, satellite("A"), "x"));
  ASSERT_TRUE(store.insert(2, satellite("C"), "x"));
  ASSERT_TRUE(store.insert(4, satellite("E"), "x"));
  EXPECT_EQ(satellite_names(store), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  ASSERT_TRUE(store.erase<SatelliteRecord>(4, "x"));  // last: empty tail
  ASSERT_TRUE(store.erase<SatelliteRecord>(0, "x"));  // first: empty head
  EXPECT_EQ(satellite_names(store), (std::vector<std::string>{"B", "C", "D"}));
  // The file holds exactly what the mirror holds.
  Bytes on_disk = *read_file(t.file("TempSAT.stb"));
  EXPECT_EQ(on_disk.size(), 3u * 28u);
  // C is now record 1, starting at byte 28; its name field starts one byte into the record and is
  // 20 bytes long.
  EXPECT_EQ(text_of_field(ByteSpan(on_disk).subspan(28 + 1, 20)), "C");
  // No TempDel.stb is left behind after the erases.
  EXPECT_FALSE(std::filesystem::exists(t.file("TempDel.stb")));
  EXPECT_TRUE(t.sink.empty());
}

TEST(WorkingStore, RecordSizesFollowTheFormatVariant) {
  struct Case {
    FormatVariant variant;
    std::uintmax_t lnb, satellite, carrier;
  };
  // Eight switch bytes move to whichever record holds the switch settings: LNB 12 against 4,
  // satellite 36 against 28, carrier 44 against 36.
  for (Case c : {Case{FormatVariant::SwitchOnLnb, 12, 28, 36},
                 Case{FormatVariant::SwitchOnSatellite, 4, 36, 36},
                 Case{FormatVariant::SwitchOnCarrier, 4, 28, 44}}) {
    test::TestSession t(1, c.variant);
    WorkingStore& store = t.context->store;
    ASSERT_TRUE(store.load(test::make_database(1, 1, 3, 1, c.variant)));
    EXPECT_EQ(std::filesystem::file_size(t.file("TempLNB.stb")), c.lnb);
    EXPECT_EQ(std::filesystem::file_size(t.file("TempSAT.stb")), c.satellite);
    // make_database(1, 1, 3, 1) gives three carriers on the one satellite.
    EXPECT_EQ(std::filesystem::file_size(t.file("TempCAR.stb")), 3 * c.carrier);
  }
}

TEST(WorkingStore, SwitchSettingsTravelWithTheCarrierInVariantTwo) {
  test::TestSession t(1, FormatVariant::SwitchOnCarrier);
  CarrierRecord c;
  c.switches = SwitchSettings{1, 2, 3, 1, 2, 1, 0, 0};
  ASSERT_TRUE(t.context->store.append(CarrierRecord{}));
  ASSERT_TRUE(t.context->store.append(CarrierRecord{}));
  ASSERT_TRUE(t.context->store.append(c));
  Bytes on_disk = *read_file(t.file("TempCAR.stb"));
  // The switch block follows the carrier's 36 base bytes, and offset 1 within it is the second
  // setting, 2.
  EXPECT_EQ(on_disk[88 + 36 + 1], 2);  // carrier 3 starts at byte 88
  EXPECT_EQ(t.context->store.get<CarrierRecord>(2).switches, c.switches);
}

TEST(WorkingStore, RunningSumsFindCarriersAndServices) {
  test::TestSession t;
  WorkingStore& store = t.context->store;
  Database db = test::make_database(1, 2, 2, 3);
  db.carriers[1].service_count = 0;  // an empty carrier in the middle
  db.carriers[2].service_count = 6;
  ASSERT_TRUE(store.load(db));
  // Service counts are now 3, 0, 6 and 3. Satellite 1's first carrier is at 2 (two per satellite),
  // and carrier 2's services start at 3 + 0 = 3. Services 3 to 8 belong to carrier 2 and service 9
  // to carrier 3.
  EXPECT_EQ(store.first_carrier_position(1), 2u);
  EXPECT_EQ(store.first_service_index(2), 3u);
  EXPECT_EQ(store.carrier_of_service(0), 0u);
  EXPECT_EQ(store.carrier_of_service(2), 0u);
  EXPECT_EQ(store.carrier_of_service(3), 2u);  // carrier 1 holds nothing
  EXPECT_EQ(store.carrier_of_service(8), 2u);
  EXPECT_EQ(store.carrier_of_service(9), 3u);
  // Sums follow edits.
  CarrierRecord first = store.get<CarrierRecord>(0);
  first.service_count = 1;
  ASSERT_TRUE(store.write(0, first));
  // With carrier 0 down to one service, carrier 2's services start at 1 + 0.
  EXPECT_EQ(store.first_service_index(2), 1u);
}

TEST(WorkingStore, ResetDeletesEveryFileAndZeroesTheCounts) {
  test::TestSession t;
  WorkingStore& store = t.context->store;
  ASSERT_TRUE(store.load(test::make_database(2, 2, 2, 2)));
  // These files were not written by the store, yet reset must remove them too, as the empty-folder
  // check shows.
  for (const char* extra : {"TempDel.stb", "tmpADB.urt", "TempURTFile.eut"})
    std::ofstream(t.file(extra)) << "x";
  store.reset();
  EXPECT_EQ(store.lnb_count() + store.satellite_count() + store.carrier_count() + store.service_count(), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(t.folder()));
}

TEST(WorkingStore, UnwritableFileShowsTheFileAccessMessageAndKeepsTheRecord) {
  test::TestSession t;
  WorkingStore& store = t.context->store;
  ASSERT_TRUE(store.append(satellite("Astra")));
  std::filesystem::remove(t.file("TempSAT.stb"));
  // A folder under the file's name makes opening it as a file fail.
  std::filesystem::create_directory(t.file("TempSAT.stb"));  // cannot be opened as a file
  EXPECT_FALSE(store.write(0, satellite("Other")));
  // The failure is reported once through the sink as file access error -3.
  EXPECT_EQ(t.sink.texts(), std::vector<std::string>{"Error No: -3 \n File Access Error!!!"});
  // The mirror keeps the old record when the file write fails.
  EXPECT_EQ(store.get<SatelliteRecord>(0).name.text(), "Astra");
}

}  // namespace
}  // namespace ostra
