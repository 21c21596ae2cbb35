// The active database and E2P images: limits, partition layout, and reading them back.
#include "link/adb_image.h"

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "link/database_upload.h"
#include "support/test_support.h"

namespace ostra {
namespace {

using link::kAdbImageSize;
using link::kE2pImageSize;

// Builds a database with exactly the given LNB and satellite counts by padding with copies of the
// first record; make_database is given at most 16 LNBs, and every satellite after the first gets a
// carrier_count of 0.
Database with_counts(int lnbs, int satellites) {
  Database db = test::make_database(std::min(lnbs, 16), 1, 1, 1);
  db.lnbs.resize(static_cast<std::size_t>(lnbs), db.lnbs[0]);
  db.satellites.resize(static_cast<std::size_t>(satellites), db.satellites[0]);
  for (std::size_t s = 1; s < db.satellites.size(); ++s) db.satellites[s].carrier_count = 0;
  return db;
}

// An empty message means the counts are accepted. Type 1 allows 8 LNBs and 70 satellites and type
// 2 allows 16 and 64; type 3 is accepted at 8 and 70. Each refusal names the limit and then the
// count in brackets.
TEST(AdbImage, LimitsAtTheirBoundaries) {
  struct Case {
    int type, lnbs, satellites;
    std::string message;
  };
  const Case cases[] = {
      {1, 8, 70, ""},
      {1, 9, 1, "Upload as ADB process failed.\nLNB record count exceeds the limit 8 [ 9 ]"},
      {2, 16, 64, ""},
      {2, 17, 1, "Upload as ADB process failed.\nLNB record count exceeds the limit 16 [ 17 ]"},
      {1, 1, 71,
       "Upload as ADB process failed.\nSatellite record count exceeds the limit 70 [ 71 ]"},
      {2, 1, 65,
       "Upload as ADB process failed.\nSatellite record count exceeds the limit 64 [ 65 ]"},
      {3, 8, 70, ""},
  };
  for (const Case& c : cases) {
    // Tracing the expected message tells a failing case apart; accepted cases trace an empty text.
    SCOPED_TRACE(c.message);
    EXPECT_EQ(link::check_adb_limits(with_counts(c.lnbs, c.satellites), c.type), c.message);
  }
  // Services and carriers share 160000 bytes: 4991 x 32 + 8 x 36 fills them exactly.
  Database full;
  // 4991 × 32 = 159712 and 8 × 36 = 288, which add up to 160000.
  full.services.resize(4991);
  full.carriers.resize(8);
  EXPECT_EQ(link::check_adb_limits(full, 1), "");
  // One more service adds 32 bytes, which is past the shared space, so the generic count message
  // is returned instead of a named limit.
  full.services.push_back({});
  EXPECT_EQ(link::check_adb_limits(full, 1),
            "Unable to upload\nPlease verify carrier and service record count.");
  // Expected total: 336 + 48 + 34 = 418 bytes.
  EXPECT_EQ(link::sdb_upload_size(1, 1, 1, 1), 28u * 12 + 12 * 4 + 34);
}

TEST(AdbImage, PartitionsSkipWhatTheDatabaseLacks) {
  Database db = test::make_database(2, 2, 1, 0);  // carriers without services
  // Prefilling with 0xEE shows which bytes a partition leaves unwritten, because any skipped byte
  // still reads 0xEE.
  Bytes image(kAdbImageSize, 0xEE);
  link::write_adb_partitions(db, 1, image);
  EXPECT_EQ(image[0], 0xEE) << "no services: nothing at 0";
  EXPECT_EQ(image[link::kOslOffset], 0xEE) << "no services: no channel order";
  // Reads the third little-endian word of the first 36-byte carrier entry, which starts 36 bytes
  // before the end of the CSD partition.
  std::uint32_t e2 = load_u32_le(image, link::kCsdSize - 36 + 8);
  EXPECT_EQ(get_bits(e2, 0, 13), 0x3FFFu) << "a carrier without services";
  EXPECT_EQ(get_bits(e2, 14, 22), 0u);
  // Empty LNB slots carry the receiver's defaults.
  EXPECT_EQ(load_u32_le(image, link::kLsdOffset + 12 * 7 + 8), 0xFCC4708Eu);

  Database no_carriers = test::make_database(1, 1, 0, 0);
  Bytes untouched(kAdbImageSize, 0xEE);
  link::write_adb_partitions(no_carriers, 1, untouched);
  // With no carriers at all, even the last CSD byte keeps the 0xEE fill.
  EXPECT_EQ(untouched[link::kCsdSize - 1], 0xEE) << "no carriers: no CSD partition";
}

TEST(AdbImage, ProductType2FillsEverySlot) {
  Database db = test::make_database(2, 3, 2, 2);
  Bytes image(kAdbImageSize, 0xEE);
  std::uint32_t entries = link::write_adb_partitions(db, 2, image);
  // The returned count includes one placeholder for each of the 3 satellites on top of the 6.
  EXPECT_EQ(entries, 6u + 3u) << "one placeholder carrier per satellite";
  // Type 2 has 16 LNB slots, so index 15 is the last; its default word differs from the type-1
  // default checked above.
  EXPECT_EQ(load_u32_le(image, link::kLsdOffset + 12 * 15 + 8), 0xF8C4708Eu);
  // Satellite entries start after the 16 LNB entries of 12 bytes and are 32 bytes each; index 63
  // is the last of the 64 type-2 slots.
  std::size_t last_sat = link::kLsdOffset + 12 * 16 + 32 * 63;
  EXPECT_EQ(load_u32_le(image, last_sat), 0xE8000000u);
  EXPECT_EQ(text_of_field(ByteSpan(image).subspan(last_sat + 12, 20)), "----");
}

// What the receiver's images keep of a database, for comparing a round trip.
Database as_kept(Database db, int product_type) {
  // The images bring every LNB back as present, keep only the low bit of reserved_code and read
  // both fillers as 0xFF.
  for (auto& l : db.lnbs) {
    l.present = true;
    l.switches.reserved_code &= 1;
    l.switches.filler1 = l.switches.filler2 = 0xFF;
  }
  for (auto& s : db.satellites) s.factory_default = 0;
  for (auto& c : db.carriers) {
    c.factory_default = 0;
    // The skew code is not kept, so it reads back as the CarrierRecord default.
    c.skew_code = CarrierRecord{}.skew_code;
    c.filler = 0;
  }
  for (auto& s : db.services) {
    s.factory_default = 0;
    s.flag_a = s.flag_b = s.flag_c = 0;
    s.filler = 0;
  }
  (void)product_type;
  return db;
}

TEST(AdbImage, ImagesReadBackAsTheDatabase) {
  for (int type : {1, 2, 3}) {
    SCOPED_TRACE(type);
    // Type 2 is given 16 LNBs and the others 8, the largest LNB count each accepts.
    Database db = test::make_database(type == 2 ? 16 : 8, 3, 2, 3);
    Bytes adb(kAdbImageSize, 0xFF), e2p(kE2pImageSize, 0xFF);
    std::uint32_t entries = link::write_adb_partitions(db, type, adb);
    UserSettingsBlock us = default_user_settings(type);
    // The entry count returned by the ADB writer must be passed on to the E2P writer.
    link::write_e2p_image(db, type, entries, us, true, e2p);
    std::string error;
    auto parsed = link::parse_adb_images(adb, e2p, type, error);
    ASSERT_TRUE(parsed) << error;
    Database got = parsed->database;
    Database want = as_kept(db, type);
    ASSERT_EQ(got.lnbs.size(), want.lnbs.size());
    for (std::size_t i = 0; i < want.lnbs.size(); ++i) {
      EXPECT_EQ(got.lnbs[i].switches, want.lnbs[i].switches);
      EXPECT_EQ(got.lnbs[i].low_frequency, want.lnbs[i].low_frequency);
      EXPECT_EQ(got.lnbs[i].power, want.lnbs[i].power);
    }
    if (type == 2) got.satellites.resize(db.satellites.size());  // the empty slots come back too
    for (auto* list : {&got, &want})
      for (auto& l : list->lnbs) l.lnb_type = 0;  // the receiver derives it from the frequencies
    EXPECT_EQ(got.satellites, want.satellites);
    EXPECT_EQ(got.carriers, want.carriers);
    EXPECT_EQ(got.services, want.services);
    EXPECT_EQ(got.osl, want.osl);
    std::uint8_t expected_us194 = 1;
    EXPECT_EQ(parsed->user_settings[194], expected_us194);
    // The E2P image of another product type is refused.
    EXPECT_FALSE(link::parse_adb_images(adb, e2p, type == 2 ? 1 : 2, error));
    EXPECT_EQ(error, link::kProductTypeMismatch);
  }
}

TEST(AdbImage, LinksThatPointNowhereAreRefusedWithTheReason) {
  Database db = test::make_database(8, 3, 2, 3);
  Bytes adb(kAdbImageSize, 0xFF), e2p(kE2pImageSize, 0xFF);
  std::uint32_t entries = link::write_adb_partitions(db, 1, adb);
  link::write_e2p_image(db, 1, entries, default_user_settings(1), true, e2p);
  struct Case {
    const char* name;
    std::size_t offset;
    std::uint8_t value;
    const char* problem;
  };
  const Case cases[] = {
      // Byte 0 of the second satellite entry: its LNB, one of 8.
      {"satellite on LNB 32", link::kLsdOffset + 12 * 8 + 32, 0x20, "LNB"},
      // Bits 23-30 of the first carrier entry's third word: its satellite, one of 3.
      {"carrier on satellite 100", link::kCsdSize - 36 + 11, 0x80 | (100 >> 1), "satellite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes damaged = adb;
    // Each case damages one byte of a fresh copy. For the carrier case, byte 11 holds bits 24-31
    // of the word: 100 >> 1 = 50 fills bits 24-30, 0x80 sets bit 31, and bit 23 in byte 10 is left
    // as it was, so the field reads 100 or 101, well past 3 satellites.
    damaged[c.offset] = c.value;
    std::string error;
    EXPECT_FALSE(link::parse_adb_images(damaged, e2p, 1, error));
    // rfind at position 0 returns 0 only when the error text starts with the prefix.
    EXPECT_EQ(error.rfind("The receiver's data does not add up:\n", 0), 0u) << error;
    EXPECT_NE(error.find(c.problem), std::string::npos) << error;
  }
}

TEST(AdbImage, CreateWritesFourFilesAndUpdatesImagesInPlace) {
  test::TestSession s(1);
  ASSERT_TRUE(s.context->store.load(test::make_database(2, 2, 2, 2)));
  // The old dump is filled with 0x11, so bytes that no partition writes can be told apart
  // afterwards.
  Bytes old_adb(kAdbImageSize, 0x11);
  ASSERT_TRUE(write_file(s.file("ZqvADBDump.dbi"), old_adb));
  std::vector<std::filesystem::path> files;
  ASSERT_TRUE(link::CreateADBBINFilesToUpload(*s.context, s.folder(), {}, files));
  EXPECT_EQ(files,
            (std::vector<std::filesystem::path>{s.file("tmpADB.urt"), s.file("tmpKelvo.urt")}));
  Bytes adb = *read_file(s.file("ZqvADBDump.dbi"));
  EXPECT_EQ(adb.size(), kAdbImageSize);
  EXPECT_EQ(adb[kAdbImageSize - 1], 0x11) << "bytes no partition writes are kept";
  EXPECT_EQ(read_file(s.file("ZqvE2PDump.dbi"))->size(), kE2pImageSize);
  // A successful create sends no messages to the sink.
  EXPECT_TRUE(s.sink.empty());
}

}  // namespace
}  // namespace ostra
