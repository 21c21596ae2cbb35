/*
 * Tests the converters between the old and new static database layouts. Old to new and back gives
 * the same old bytes. Old files gain fixed defaults when converted. Carriers are regrouped by
 * satellite and take their services with them. An LNB index past the limit becomes zero. Missing
 * OSL and UserBox sections are added. Failures report their codes and messages. New-layout input
 * passes old-to-new unchanged. Inputs come from make_database and the layout helpers in
 * sdb_test_support.h, and each conversion runs through a Messenger over a recording or silent
 * sink. Results are read from the returned Conversion or from words at offsets computed by section
 * and record sizes.
 */
#include "sdb/layout_conversion.h"

#include <gtest/gtest.h>

#include "sdb/sdb_layout.h"
#include "sdb/sdb_test_support.h"

namespace ostra {
namespace {

TEST(LayoutConversion, OldToNewAndBackGivesTheSameOldBytes) {
  for (int product_type : {1, 2}) {
    // Product type 2 gets 16 LNBs and type 1 gets 8, so both product types are round-tripped with
    // a different LNB section size.
    Database db = test::make_database(product_type == 2 ? 16 : 8, 5, 4, 6);
    Bytes old_layout = test::old_layout_bytes(db, product_type);
    RecordingMessageSink sink;
    Messenger m(sink);
    sdb::Conversion to_new = sdb::convert_old_to_new(old_layout, product_type, m);
    ASSERT_EQ(to_new.code, sdb::kConvertSuccess);
    sdb::Conversion back = sdb::convert_new_to_old(to_new.output, product_type, m);
    ASSERT_EQ(back.code, sdb::kConvertSuccess);
    EXPECT_EQ(back.output, old_layout) << "product type " << product_type;
    // A successful conversion in either direction must emit no message at all.
    EXPECT_TRUE(sink.empty());
  }
}

TEST(LayoutConversion, OldFilesComeBackWithTheirDocumentedDefaults) {
  Database db = test::make_database(2, 2, 2, 3);
  Bytes old_layout = test::old_layout_bytes(db);
  SilentMessageSink sink;
  Messenger m(sink);
  Bytes converted = sdb::convert_old_to_new(old_layout, 1, m).output;
  auto parsed = sdb::read_new_layout(converted, FormatVariant::SwitchOnLnb, 1);
  ASSERT_TRUE(parsed.file) << parsed.failure.message;
  const Database& back = parsed.file->database;
  ASSERT_EQ(back.services.size(), 12u);
  for (std::size_t i = 0; i < back.services.size(); ++i) {
    const ServiceRecord& s = back.services[i];
    const ServiceRecord& o = db.services[i];
    EXPECT_EQ(s.program_number, 12 - i);  // counted down from the service count
    EXPECT_EQ(s.name, o.name);
    EXPECT_EQ(s.video_pid, o.video_pid);
    EXPECT_EQ(s.audio_pid, o.audio_pid);
    EXPECT_EQ(s.pcr_pid, o.pcr_pid);
    EXPECT_EQ(s.service_type, o.service_type);
    EXPECT_EQ(s.scrambled, o.scrambled);
    EXPECT_EQ(s.favourite_groups, o.favourite_groups);
    EXPECT_EQ(s.preference, o.preference);
    EXPECT_EQ(s.factory_default, o.factory_default);
    EXPECT_EQ(s.flag_e, o.flag_e);
    // Flags a, b and c come back zero whatever make_database put in.
    EXPECT_EQ(s.flag_a + s.flag_b + s.flag_c, 0);
    // make_database sets these three to 1 each, so a sum of 3 means they came through set.
    EXPECT_EQ(s.flag_f + s.name_unchanged + s.pids_unchanged, 3);
  }
  // Every LNB comes back with tone_22k 3 and every carrier with skew_code 255, although
  // make_database wrote skew_code 90, so these are filled in rather than carried over.
  for (const LnbRecord& l : back.lnbs) EXPECT_EQ(l.switches.tone_22k, 3);
  for (const CarrierRecord& c : back.carriers) EXPECT_EQ(c.skew_code, 255);
  EXPECT_EQ(back.lnbs[1].low_frequency, db.lnbs[1].low_frequency);
  EXPECT_EQ(back.lnbs[1].switches.diseqc11, db.lnbs[1].switches.diseqc11);
  EXPECT_EQ(back.satellites[1].angle, db.satellites[1].angle);
  EXPECT_EQ(back.carriers[3].fec, db.carriers[3].fec);
  EXPECT_EQ(back.osl, db.osl);
  // The initial survives, but the version reads 1.0 even though new_layout_bytes wrote 2.7, so the
  // old trip does not keep it.
  EXPECT_EQ(parsed.file->identity.user_initial, "ABC");
  EXPECT_EQ(parsed.file->identity.major, 1);
  EXPECT_EQ(parsed.file->identity.minor, 0);
}

TEST(LayoutConversion, OldCarriersAreListedBySatellite) {
  Database db = test::make_database(1, 2, 2, 1);
  // Satellite 1's carriers come first in the new file.
  std::swap(db.carriers[0], db.carriers[2]);
  // After the swaps the new-layout order is carriers TP 1/0, 1/1, 0/0, 0/1 and services Channel 2,
  // 3, 0, 1.
  std::swap(db.carriers[1], db.carriers[3]);
  std::swap(db.services[0], db.services[2]);
  std::swap(db.services[1], db.services[3]);
  Bytes old_layout = test::old_layout_bytes(db);
  // 16-byte file header, LNB section header plus one 12-byte LNB, satellite section header plus
  // two 28-byte satellites, then the carrier section header: 16+16+12+16+56+16 = 132 is the first
  // carrier record.
  std::size_t carriers = 16 + 16 + 12 + 16 + 2 * 28 + 16;
  // A carrier name is the 20 bytes after the three leading 32-bit words, and TP 0/0 now comes
  // first.
  EXPECT_EQ(text_of_field(ByteSpan(old_layout).subspan(carriers + 12, 20)), "TP 0/0");
  EXPECT_EQ(text_of_field(ByteSpan(old_layout).subspan(carriers + 2 * 36 + 12, 20)), "TP 1/0");
  // Each carrier takes its run of services along and states where it starts now.
  EXPECT_EQ(load_u32_le(old_layout, carriers + 4), 0x00010000u);           // first 0, count 1
  EXPECT_EQ(load_u32_le(old_layout, carriers + 2 * 36 + 4), 0x00010002u);  // first 2, count 1
  // Past four 36-byte carriers and the 16-byte service section header.
  std::size_t services = carriers + 4 * 36 + 16;
  EXPECT_EQ(text_of_field(ByteSpan(old_layout).subspan(services + 8, 20)), "Channel 0");
  // The low 16 bits of a service's first word are its carrier index: Channel 0 sits on carrier 0.
  EXPECT_EQ(get_bits(load_u32_le(old_layout, services), 0, 15), 0u);
  EXPECT_EQ(text_of_field(ByteSpan(old_layout).subspan(services + 2 * 32 + 8, 20)), "Channel 2");
  // Channel 2 is record 2 and points to carrier 2, where TP 1/0 now sits.
  EXPECT_EQ(get_bits(load_u32_le(old_layout, services + 2 * 32), 0, 15), 2u);
  // The channel order names the same services in their new places: it was
  // Channel 1, 0, 3, 2 and still is.
  std::size_t osl = services + 4 * 32 + 16;
  // The four 2-byte OSL entries start after four 32-byte services and the OSL section header.
  std::vector<std::uint16_t> order;
  for (std::size_t i = 0; i < 4; ++i) order.push_back(load_u16_le(old_layout, osl + 2 * i));
  EXPECT_EQ(order, (std::vector<std::uint16_t>{1, 0, 3, 2}));
}

// Satellite's second word keeps lnb_index in bits 9 to 15. 8 is written as 0 but 7 is kept, though
// the database has a single LNB, so the limit is not the LNB count.
TEST(LayoutConversion, LnbIndexBeyondTheLimitBecomesZero) {
  Database db = test::make_database(1, 1, 0, 0);
  db.satellites[0].lnb_index = 8;
  Bytes old_layout = test::old_layout_bytes(db, 1);
  // Header plus LNB section (16 + 12) plus the satellite section header puts the first satellite
  // at byte 60.
  std::size_t sat = 16 + 16 + 12 + 16;
  EXPECT_EQ(get_bits(load_u32_le(old_layout, sat + 4), 9, 15), 0u);
  db.satellites[0].lnb_index = 7;
  old_layout = test::old_layout_bytes(db, 1);
  EXPECT_EQ(get_bits(load_u32_le(old_layout, sat + 4), 9, 15), 7u);
}

TEST(LayoutConversion, OldFileWithoutOslAndUserBoxGetsThem) {
  Database db = test::make_database(1, 1, 1, 3);
  Bytes old_layout = test::old_layout_bytes(db);
  // Cut the last two sections and say so in the header.
  std::size_t cut = old_layout.size() - (16 + 6) - (16 + 196);
  old_layout.resize(cut);
  // The 16-bit word at offset 12 of the old header is the section count; four sections remain.
  store_u16_le(old_layout, 12, 4);
  SilentMessageSink sink;
  Messenger m(sink);
  sdb::Conversion c = sdb::convert_old_to_new(old_layout, 3, m);
  ASSERT_EQ(c.code, sdb::kConvertSuccess);
  auto parsed = sdb::read_new_layout(c.output, FormatVariant::SwitchOnLnb, 3);
  ASSERT_TRUE(parsed.file) << parsed.failure.message;
  // With no OSL given, the services are listed in storage order.
  EXPECT_EQ(parsed.file->database.osl, (std::vector<std::uint16_t>{0, 1, 2}));
  ASSERT_TRUE(parsed.file->user_settings);
  // A UserBox is supplied, and its byte 193 holds 3, the product type passed to the converter.
  EXPECT_EQ((*parsed.file->user_settings)[193], 3);
  // The new header's word at offset 6 reads 6 again, one per section with the two added ones.
  EXPECT_EQ(load_u16_le(c.output, 6), 6);
}

TEST(LayoutConversion, FailuresAndTheirCodes) {
  RecordingMessageSink sink;
  Messenger m(sink);
  // Five bytes with the wrong leading bytes; the converter rejects them before reading any
  // section.
  Bytes garbage = {'X', 'Y', 1, 2, 3};
  EXPECT_EQ(sdb::convert_old_to_new(garbage, 1, m).code, sdb::kConvertFailed);
  EXPECT_EQ(sink.texts(),
            std::vector<std::string>{"Invalid file. MagicId mismatch - StaticDB_ConvertOld2New"});
  EXPECT_EQ(sink.messages[0].caption, "Ostra Editor");

  // A carrier section before the satellite section cannot be regrouped.
  Bytes file = test::new_layout_bytes(test::make_database(1, 1, 1, 1));
  // New layout: a 24-byte header, then the LNB section (16 + 8), satellite section (16 + 28) and
  // carrier section (16 + 36). The satellite and carrier slices are put back in the opposite
  // order.
  Bytes swapped(file.begin(), file.begin() + 24 + 16 + 8);
  Bytes satellites(file.begin() + 24 + 16 + 8, file.begin() + 24 + 16 + 8 + 16 + 28);
  Bytes carriers(file.begin() + 24 + 16 + 8 + 16 + 28, file.begin() + 24 + 16 + 8 + 16 + 28 + 16 + 36);
  swapped.insert(swapped.end(), carriers.begin(), carriers.end());
  swapped.insert(swapped.end(), satellites.begin(), satellites.end());
  swapped.insert(swapped.end(), file.begin() + 24 + 16 + 8 + 16 + 28 + 16 + 36, file.end());
  sdb::Conversion c = sdb::convert_new_to_old(swapped, 1, m);
  EXPECT_EQ(c.code, sdb::kConvertFailed);
  ASSERT_FALSE(sink.traces.empty());
  // The trace names the parser and its reason for refusing to regroup carriers.
  EXPECT_NE(sink.traces[0].find("sdb_parser"), std::string::npos);
  EXPECT_NE(sink.traces[0].find("> Satellite record must be parsed first"), std::string::npos);

  // The path-based entry point reports a file that cannot be opened with kConvertFileError, not
  // kConvertFailed.
  EXPECT_EQ(sdb::StaticDB_ConvertOld2New("/nonexistent/in.bin", "/nonexistent/out.bin", 1, m),
            sdb::kConvertFileError);
  EXPECT_NE(sink.traces.back().find("Could not open Files [/nonexistent/in.bin]"), std::string::npos);
}

// Old-to-new recognises a file that is already in the new layout and returns its bytes untouched.
TEST(LayoutConversion, NewLayoutInputPassesOldToNewUnchanged) {
  Bytes file = test::new_layout_bytes(test::make_database(1, 1, 1, 1));
  SilentMessageSink sink;
  Messenger m(sink);
  EXPECT_EQ(sdb::convert_old_to_new(file, 1, m).output, file);
}

}  // namespace
}  // namespace ostra
