/*
 * Tests the new-layout writer and reader. A parameterised round trip covers the three format
 * variants. Other tests check the file size and section offsets derived from record counts, how a
 * missing PID and the scrambled flag are stored, and the empty slots written for full tables of an
 * empty database. The last checks the skew value written when skew setting is off. Files come from
 * new_layout_bytes or write_new_layout directly. Expectations are either a Database adjusted with
 * as_read_back or words read at offsets built from section and record sizes.
 */
#include "sdb/new_layout.h"

#include <gtest/gtest.h>

#include "sdb/sdb_layout.h"
#include "sdb/sdb_test_support.h"

namespace ostra {
namespace {

// What reading gives back for a record written from the working store.
Database as_read_back(Database db) {
  // Reading marks each LNB present and gives every switch block filler bytes of 255, so the
  // written database must be patched before comparing.
  for (LnbRecord& l : db.lnbs) {
    l.present = true;
    l.switches.filler1 = l.switches.filler2 = 255;
  }
  for (SatelliteRecord& s : db.satellites) s.switches.filler1 = s.switches.filler2 = 255;
  for (CarrierRecord& c : db.carriers) c.switches.filler1 = c.switches.filler2 = 255;
  return db;
}

class NewLayoutRoundTrip : public testing::TestWithParam<FormatVariant> {};

TEST_P(NewLayoutRoundTrip, EveryFieldComesBack) {
  FormatVariant variant = GetParam();
  Database db = test::make_database(3, 4, 3, 5, variant);
  // Only the carrier variant has carrier switches to store, so only then do carriers get
  // non-default settings.
  if (variant == FormatVariant::SwitchOnCarrier)
    for (CarrierRecord& c : db.carriers) c.switches = SwitchSettings{1, 3, 7, 1, 2, 0, 0, 0};
  // Variants that keep switches elsewhere get LNBs with default settings, so the input holds
  // nothing the variant cannot write.
  if (variant != FormatVariant::SwitchOnLnb)
    for (LnbRecord& l : db.lnbs) l.switches = SwitchSettings{};
  Bytes file = test::new_layout_bytes(db, 1, variant);
  sdb::NewLayoutParseResult parsed = sdb::read_new_layout(file, variant, 1);
  ASSERT_TRUE(parsed.file) << parsed.failure.message;
  Database expected = as_read_back(db);
  if (variant != FormatVariant::SwitchOnLnb)
    for (LnbRecord& l : expected.lnbs) l.switches = SwitchSettings{};
  // In each variant only one record type carries switches; the others read back as default
  // settings, which also drops the 255 fillers as_read_back set on them.
  if (variant != FormatVariant::SwitchOnSatellite)
    for (SatelliteRecord& s : expected.satellites) s.switches = SwitchSettings{};
  if (variant != FormatVariant::SwitchOnCarrier)
    for (CarrierRecord& c : expected.carriers) c.switches = SwitchSettings{};
  EXPECT_EQ(parsed.file->database, expected);
  EXPECT_EQ(parsed.file->identity.user_initial, "ABC");
  // The identity new_layout_bytes wrote comes back unchanged: ABC, 2.7.
  EXPECT_EQ(parsed.file->identity.major, 2);
  EXPECT_EQ(parsed.file->identity.minor, 7);
}

INSTANTIATE_TEST_SUITE_P(AllVariants, NewLayoutRoundTrip,
                         testing::Values(FormatVariant::SwitchOnLnb,
                                         FormatVariant::SwitchOnSatellite,
                                         FormatVariant::SwitchOnCarrier));

TEST(NewLayout, SizesAndSectionOffsetsFollowTheCounts) {
  Database db = test::make_database(2, 3, 2, 4);
  Bytes file = test::new_layout_bytes(db);
  // 24 + 6 x 16 + 8L + 28S + 36C + 32V + 2V + 196
  EXPECT_EQ(file.size(), 24u + 96 + 8 * 2 + 28 * 3 + 36 * 6 + 34 * 24 + 196);
  // The satellite tag follows the 24-byte header, the LNB section header and two 8-byte LNBs; only
  // 8 bytes of it are read.
  EXPECT_EQ(text_of_field(ByteSpan(file).subspan(24 + 16 + 16, 8)), "Satelli");
  EXPECT_EQ(file[15], 0);  // writer's format variant
}

TEST(NewLayout, PidNoneAndScrambledBitsAreWrittenAsTheReceiverExpects) {
  Database db = test::make_database(1, 1, 1, 1);
  db.services[0].video_pid = kPidNone;
  db.services[0].scrambled = 1;
  Bytes file = test::new_layout_bytes(db);
  // Header, LNB section (16 + 8), satellite section (16 + 28), carrier section (16 + 36), then the
  // service section header.
  std::size_t service = 24 + 16 + 8 + 16 + 28 + 16 + 36 + 16;
  // Bits 0 to 13 of the service's second word hold the video PID, stored as kPidNone itself.
  EXPECT_EQ(get_bits(load_u32_le(file, service + 4), 0, 13), kPidNone);
  EXPECT_FALSE(get_bit(load_u32_le(file, service + 8), 16));  // free-to-air bit clear
  auto parsed = sdb::read_new_layout(file, FormatVariant::SwitchOnLnb, 1);
  ASSERT_TRUE(parsed.file);
  EXPECT_EQ(parsed.file->database.services[0].video_pid, kPidNone);
  EXPECT_EQ(parsed.file->database.services[0].scrambled, 1);
}

TEST(NewLayout, FullTablesOfAnEmptyDatabaseHoldEmptySlots) {
  Database empty;
  sdb::NewLayoutWriteOptions o;
  o.product_type = 2;
  // Full tables pad the LNB and satellite sections to fixed slot counts for product type 2 even
  // with no records.
  o.full_tables = true;
  Bytes file = sdb::write_new_layout(empty, o);
  ByteReader in(file);
  in.seek(sdb::kNewHeaderSize);
  sdb::SectionHeader lnb = sdb::read_section_header(in);
  EXPECT_EQ(lnb.count, 16);
  EXPECT_EQ(in.u32_le(), sdb::kEmptyLnbWord);
  EXPECT_EQ(in.u32_le(), sdb::kEmptySwitchWord);
  // Skip the other 15 LNB slots of 8 bytes each.
  in.skip(15 * 8);
  sdb::SectionHeader sat = sdb::read_section_header(in);
  EXPECT_EQ(sat.count, 64);
  EXPECT_EQ(get_bits(in.u32_le(), 0, 20), 0u);
  EXPECT_TRUE(get_bit(in.u32_le(), 8));  // factory default
  EXPECT_EQ(text_of_field(in.bytes(20)), "----");
  // Skip the other 63 satellite slots of 28 bytes each.
  in.skip(63 * 28);
  EXPECT_EQ(sdb::read_section_header(in).count, 0);  // carriers
  EXPECT_EQ(sdb::read_section_header(in).count, 0);  // services
  sdb::SectionHeader osl = sdb::read_section_header(in);
  EXPECT_EQ(osl.tag, "OSL");
  EXPECT_EQ(osl.count, 0);
  sdb::SectionHeader box = sdb::read_section_header(in);
  EXPECT_EQ(box.tag, "UserBox");
  // The default UserBox for product type 2 has 2 at byte 193.
  EXPECT_EQ(in.bytes(196)[193], 2);
  // Nothing follows the UserBox.
  EXPECT_EQ(in.remaining(), 0u);
}

TEST(NewLayout, SkewSettingOffWritesOne) {
  Database db = test::make_database(1, 1, 1, 0);
  db.carriers[0].skew_code = 100;
  sdb::NewLayoutWriteOptions o;
  o.skew_setting = false;
  Bytes file = sdb::write_new_layout(db, o);
  std::size_t carrier = 24 + 16 + 8 + 16 + 28 + 16;
  // With skew setting off, bits 16 to 23 of the carrier's third word hold 1 instead of the
  // record's skew_code of 100.
  EXPECT_EQ(get_bits(load_u32_le(file, carrier + 8), 16, 23), 1u);
}

}  // namespace
}  // namespace ostra
