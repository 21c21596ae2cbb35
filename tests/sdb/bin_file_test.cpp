/*
 * Opens static database files in the old and the new layout into a session's store, and checks
 * that each refused file leaves both the store and its TempSER.stb file as they were. Fixtures
 * come from test::make_database, whose four counts give LNBs, satellites, carriers per satellite
 * and services per carrier, and are written into each session's scratch folder. Saves are opened
 * again to see what survives, and are checked for reproducible dates, for keeping the old file
 * when they fail, for filled-up tables, and for satellite selection and sorted order.
 */
#include "sdb/bin_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/file_io.h"
#include "sdb/sdb_layout.h"
#include "sdb/sdb_test_support.h"

namespace ostra {
namespace {

// EXPECT rather than ASSERT: a failed write is recorded, but the path is still returned.
std::filesystem::path write_fixture(test::TestSession& t, const char* name, const Bytes& bytes) {
  std::filesystem::path path = t.scratch->path() / name;
  EXPECT_TRUE(write_file(path, bytes));
  return path;
}

TEST(OpenBin, OpensBothLayoutsIntoTheStore) {
  Database db = test::make_database(3, 3, 2, 4);
  for (bool old : {false, true}) {
    test::TestSession t;
    Bytes bytes = old ? test::old_layout_bytes(db) : test::new_layout_bytes(db);
    ASSERT_TRUE(sdb::OpenBinFile(*t.context, write_fixture(t, "db.bin", bytes)));
    // 3 satellites × 2 carriers × 4 services give 24 services and six carriers, in order 0 to 5.
    EXPECT_EQ(t.context->store.service_count(), 24u);
    EXPECT_EQ(t.context->store.carrier_order(), (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(t.context->store.osl(), db.osl);
    EXPECT_EQ(t.context->sdb.user_initial, "ABC");
    // A successful open of either layout posts no message.
    EXPECT_TRUE(t.sink.empty());
  }
}

// Each refused file leaves the store exactly as it was before the open.
TEST(OpenBin, RefusedFilesLeaveTheStoreUntouched) {
  Database db = test::make_database(2, 2, 2, 2);
  Bytes good = test::new_layout_bytes(db);
  // The channel order starts at the file's end minus 196 bytes, 16 bytes and eight two-byte
  // entries, one per service of 2 × 2 × 2.
  std::size_t osl = good.size() - 196 - 16 - 8 * 2;

  // Takes the bytes by value, so each case alters its own copy of good.
  auto patch = [](Bytes b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
  };
  struct Named {
    const char* what;
    Bytes file;
    const char* message;
    MessageIcon icon;
  };
  Bytes nine_lnbs = test::new_layout_bytes(test::make_database(9, 1, 1, 1));
  Bytes repeated = good;
  // Copies entry 0 over entry 1; messages count entries and services from 1, hence entry 2.
  store_u16_le(repeated, osl + 2, load_u16_le(repeated, osl));
  Bytes out_of_range = good;
  // Entry 0 naming service 500 is reported as entry 1 naming service 501.
  store_u16_le(out_of_range, osl, 500);
  Bytes miscounted = good;
  // Satellite 1 claims three carriers.
  std::size_t sat = 24 + 16 + 16 + 16;
  std::uint32_t w = load_u32_le(miscounted, sat);
  set_bits(w, 0, 12, 3);
  store_u32_le(miscounted, sat, w);
  Bytes reordered = good;
  // Writes Carrier and its terminating zero, 8 bytes, where the satellite section's tag is
  // expected.
  std::copy_n("Carrier", 8, reordered.begin() + 24 + 16 + 16);  // tag of the satellite section
  Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  const Named cases[] = {
      {"bad magic", patch(good, 0, 'x'), "StaticDB file magic ID mismatch.", MessageIcon::Error},
      {"flags bit 0", patch(good, 5, 1), "StaticDB file magic ID mismatch.", MessageIcon::Error},
      {"major version", patch(good, 2, 2), "StaticDB BIN major version is invalid.", MessageIcon::Error},
      {"format variant", patch(good, 15, 1),
       "Invalid file format ( LNB Details in different structure ).", MessageIcon::Error},
      {"nine LNBs", nine_lnbs, "LNB records exceeds the limit 8", MessageIcon::Warning},
      {"repeated channel", repeated, "StaticDB file is damaged: channel order entry 2 repeats service",
       MessageIcon::Error},
      {"channel out of range", out_of_range,
       "StaticDB file is damaged: channel order entry 1 names service 501", MessageIcon::Error},
      {"carrier counts", miscounted, "StaticDB file is damaged: the satellites' carrier counts add up to 5",
       MessageIcon::Error},
      {"sections out of order", reordered,
       "StaticDB file is damaged: found section \"Carrier\" where the \"Satelli\" section belongs",
       MessageIcon::Error},
      {"truncated", truncated, "StaticDB file is damaged: the \"Service\" section holds 8 records",
       MessageIcon::Error},
  };
  // Each case uses a fresh session whose store holds a 1, 1, 1, 3 database, whose snapshot and
  // TempSER.stb bytes must both be unchanged after the refused open.
  for (const Named& c : cases) {
    test::TestSession t;
    Database before = test::make_database(1, 1, 1, 3);
    ASSERT_TRUE(t.context->store.load(before));
    Bytes files_before = *read_file(t.file("TempSER.stb"));
    EXPECT_FALSE(sdb::OpenBinFile(*t.context, write_fixture(t, "bad.bin", c.file),
                                  sdb::OpenOptions{false}))
        << c.what;
    ASSERT_EQ(t.sink.messages.size(), 1u) << c.what;
    // rfind from position 0 matches only at the start, so the message must begin with the expected
    // text and may carry more after it.
    EXPECT_EQ(t.sink.messages[0].text.rfind(c.message, 0), 0u) << c.what << ": " << t.sink.messages[0].text;
    EXPECT_EQ(t.sink.messages[0].icon, c.icon) << c.what;
    EXPECT_EQ(t.context->store.snapshot(), before) << c.what;
    EXPECT_EQ(*read_file(t.file("TempSER.stb")), files_before) << c.what;
  }
}

// A product type 2 session accepts 16 LNBs, where the default session refuses nine.
TEST(OpenBin, ProductTypeTwoAcceptsSixteenLnbs) {
  test::TestSession t(2);
  Bytes file = test::new_layout_bytes(test::make_database(16, 1, 1, 1), 2);
  EXPECT_TRUE(sdb::OpenBinFile(*t.context, write_fixture(t, "db.bin", file)));
  EXPECT_EQ(t.context->store.lnb_count(), 16u);
}

TEST(OpenBin, EmptyPathAndMissingFile) {
  test::TestSession t;
  EXPECT_FALSE(sdb::OpenBinFile(*t.context, ""));
  EXPECT_FALSE(sdb::OpenBinFile(*t.context, t.scratch->path() / "missing.bin"));
  EXPECT_EQ(t.sink.texts(), (std::vector<std::string>{"Invalid File to Open",
                                                      "Error No: -3 \n File Access Error!!!"}));
}

TEST(SaveBin, SaveThenOpenKeepsWhatTheOldLayoutKeeps) {
  test::TestSession t;
  Database db = test::make_database(4, 3, 3, 3);
  ASSERT_TRUE(t.context->store.load(db));
  auto path = t.scratch->path() / "saved.bin";
  ASSERT_TRUE(sdb::SaveBinFile(*t.context, path, sdb::SaveOptions{}));
  EXPECT_EQ((*read_file(path))[0], 'S');
  ASSERT_TRUE(sdb::OpenBinFile(*t.context, path));
  // With 3 × 3 × 3 = 27 services, the first comes back with program number 27 and the last with 1,
  // and every carrier's skew code reads 255.
  Database back = t.context->store.snapshot();
  ASSERT_EQ(back.services.size(), db.services.size());
  EXPECT_EQ(back.services.back().program_number, 1);
  EXPECT_EQ(back.services.front().program_number, db.services.size());
  EXPECT_EQ(back.osl, db.osl);
  for (std::size_t i = 0; i < db.carriers.size(); ++i) {
    EXPECT_EQ(back.carriers[i].frequency, db.carriers[i].frequency);
    EXPECT_EQ(back.carriers[i].symbol_rate, db.carriers[i].symbol_rate);
    EXPECT_EQ(back.carriers[i].polarization, db.carriers[i].polarization);
    EXPECT_EQ(back.carriers[i].skew_code, 255);
  }
  EXPECT_EQ(back.lnbs.size(), 4u);
}

TEST(SaveBin, WrittenFilesAreReproducibleWithSourceDateEpoch) {
  test::TestSession t;
  ASSERT_TRUE(t.context->store.load(test::make_database(2, 2, 2, 2)));
  ::setenv("SOURCE_DATE_EPOCH", "1765500000", 1);
  sdb::SaveOptions keep_new{true, false};
  auto a = t.scratch->path() / "a.bin", b = t.scratch->path() / "b.bin";
  ASSERT_TRUE(sdb::SaveBinFile(*t.context, a, keep_new));
  ASSERT_TRUE(sdb::SaveBinFile(*t.context, b, keep_new));
  ::unsetenv("SOURCE_DATE_EPOCH");
  Bytes first = *read_file(a);
  EXPECT_EQ(first, *read_file(b));
  // The date is stored as the day at offset 8, the month at 9 and a little-endian year at 10.
  EXPECT_EQ(load_u16_le(first, 10), 2025);  // 2025-12-12 00:40:00 UTC
  EXPECT_EQ(first[9], 12);
  EXPECT_EQ(first[8], 12);
  // last_saved_size holds the length of the file just written.
  EXPECT_EQ(t.context->last_saved_size, first.size());
}

TEST(SaveBin, AFailedSaveLeavesTheOldFile) {
  // The old layout exists only for format variant 0: a variant 1 save that asks for it
  // fails in the conversion, after the new layout was built.
  test::TestSession t(1, FormatVariant::SwitchOnSatellite);
  ASSERT_TRUE(t.context->store.load(test::make_database(1, 1, 1, 1, FormatVariant::SwitchOnSatellite)));
  auto path = t.scratch->path() / "keep.bin";
  Bytes previous = {1, 2, 3, 4};
  // The 4-byte file already at the path must survive the failed save unchanged.
  ASSERT_TRUE(write_file(path, previous));
  EXPECT_FALSE(sdb::SaveBinFile(*t.context, path, sdb::SaveOptions{}));
  EXPECT_EQ(t.sink.texts(), std::vector<std::string>{"Error - SDB convertion new to old"});
  EXPECT_EQ(*read_file(path), previous);

  t.sink.messages.clear();
  // This save fails on the missing folder instead, with error -3 and no conversion message.
  EXPECT_FALSE(sdb::SaveBinFile(*t.context, t.scratch->path() / "no-such-folder" / "x.bin",
                                sdb::SaveOptions{true, false}));
  EXPECT_EQ(t.sink.texts(), std::vector<std::string>{"Error No: -3 \n File Access Error!!!"});
}

TEST(SaveBin, FullTablesRaiseTheCountsOfTheWrittenFileOnly) {
  test::TestSession t(2);
  ASSERT_TRUE(t.context->store.load(test::make_database(2, 3, 1, 1)));
  auto path = t.scratch->path() / "full.bin";
  ASSERT_TRUE(sdb::SaveBinFile(*t.context, path, sdb::SaveOptions{true, true}));
  Bytes file = *read_file(path);
  // At offset 24 + 12 the written file gives 16, while the store still counts 2 LNBs.
  EXPECT_EQ(load_u16_le(file, 24 + 12), 16);
  EXPECT_EQ(t.context->store.lnb_count(), 2u);
  ASSERT_TRUE(sdb::OpenBinFile(*t.context, path));
  // Reopening the filled file gives 64 satellites, and the added ones are named ----, as satellite
  // 10 is.
  EXPECT_EQ(t.context->store.satellite_count(), 64u);
  EXPECT_EQ(t.context->store.get<SatelliteRecord>(10).name.text(), "----");
}

TEST(SaveBin, SelectedSatellitesAreRenumbered) {
  Database db = test::make_database(1, 3, 2, 2);
  // Picks satellites 2 and 0 in that order, so old satellite 2 takes position 0 and old satellite
  // 0 position 1.
  Database picked = sdb::select_satellites(db, {2, 0});
  ASSERT_EQ(picked.satellites.size(), 2u);
  EXPECT_EQ(picked.satellites[0].name.text(), "Sat 2");
  ASSERT_EQ(picked.carriers.size(), 4u);
  // Carriers keep their storage order and name their satellite's new position.
  EXPECT_EQ(picked.carriers[0].name.text(), "TP 0/0");
  // TP 0/0 belonged to satellite 0, now at position 1; carriers[2] is TP 2/0 of old satellite 2,
  // now at 0.
  EXPECT_EQ(picked.carriers[0].satellite_index, 1);
  EXPECT_EQ(picked.carriers[2].satellite_index, 0);
  // Four kept carriers of two services each leave 8 services, with a channel order running from 7
  // down to 0.
  EXPECT_EQ(picked.services.size(), 8u);
  EXPECT_TRUE(check_database(picked, 8).empty());
  EXPECT_EQ(picked.osl, (std::vector<std::uint16_t>{7, 6, 5, 4, 3, 2, 1, 0}));
}

TEST(SaveBin, SortedOrderIsWrittenAsGiven) {
  test::TestSession t;
  ASSERT_TRUE(t.context->store.load(test::make_database(1, 2, 1, 1)));
  // The sort has already renumbered the carriers' satellites; the save writes the order.
  CarrierRecord c0 = t.context->store.get<CarrierRecord>(0), c1 = t.context->store.get<CarrierRecord>(1);
  c0.satellite_index = 1;
  c1.satellite_index = 0;
  ASSERT_TRUE(t.context->store.write(0, c0));
  ASSERT_TRUE(t.context->store.write(1, c1));
  auto path = t.scratch->path() / "sorted.bin";
  ASSERT_TRUE(sdb::SaveSortedBin(*t.context, path, sdb::SortedOrder{{1, 0}, {}, {0, 1}}));
  ASSERT_TRUE(sdb::OpenBinFile(*t.context, path));
  EXPECT_EQ(t.context->store.get<SatelliteRecord>(0).name.text(), "Sat 1");
  // The old layout lists carriers by satellite and takes their services along; the
  // channel order names the same services.
  Database back = t.context->store.snapshot();
  ASSERT_EQ(back.osl.size(), 2u);
  // The channel order indexes the services by their reopened positions, so it still lists Channel
  // 0 before Channel 1 although services[0] is now Channel 1.
  EXPECT_EQ(back.services[back.osl[0]].name.text(), "Channel 0");
  EXPECT_EQ(back.services[back.osl[1]].name.text(), "Channel 1");
  EXPECT_EQ(back.carriers[0].name.text(), "TP 1/0");
  EXPECT_EQ(back.services[0].name.text(), "Channel 1");
}

}  // namespace
}  // namespace ostra
