// Joining list files, merging two static database files, and appending a static
// database file to a resource image.
#include <gtest/gtest.h>

#include "base/file_io.h"
#include "exchange/bin_merge.h"
#include "exchange/list_merger.h"
#include "sdb/new_layout.h"
#include "sdb/sdb_test_support.h"
#include "support/test_support.h"

namespace ostra::test {
namespace {

using namespace ostra::exchange;

// Copies the characters as raw bytes so list headers can be written as plain text.
Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Each test gets its own scratch folder from the session. file() writes into that folder with a
// non-fatal check and returns the path for add_file.
struct ListMergerTest : ::testing::Test {
  TestSession session;
  std::filesystem::path dir() const { return session.scratch->path(); }
  std::filesystem::path file(const std::string& name, const Bytes& data) {
    std::filesystem::path p = dir() / name;
    EXPECT_TRUE(write_file(p, data));
    return p;
  }
};

// Both inputs start with ":SAT" and are padded with filler, 1000 and 2000 bytes long. The output
// is their plain concatenation of 3000 bytes: index 999 is the last 'a', 1000 is the ':' that
// starts the second file, and 1004 is its first filler byte.
TEST_F(ListMergerTest, JoinsFilesInListOrder) {
  Bytes first(1000, 'a'), second(2000, 'b');
  for (Bytes* list : {&first, &second}) std::copy_n(":SAT", 4, list->begin());
  auto a = file("a.dat", first);
  auto b = file("b.dat", second);
  ListMerger merger(ListFormat::Lyngsat, session.messages);
  ASSERT_TRUE(merger.add_file(a));
  ASSERT_TRUE(merger.add_file(b));
  ASSERT_TRUE(merger.merge(dir() / "out.dat"));
  Bytes out = *read_file(dir() / "out.dat");
  ASSERT_EQ(out.size(), 3000u);
  EXPECT_EQ(out[999], 'a');
  EXPECT_EQ(out[1000], ':');
  EXPECT_EQ(out[1004], 'b');
  EXPECT_EQ(session.sink.texts().back(),
            (dir() / "out.dat").string() + " \nLyngsat ( DAT ) file is generated successfully.");
}

// The order of calls matters. Merging before any file is added fails. Adding the same path twice
// fails. A lower-case header of version 1 fails with the version message. Merging a single file
// fails and writes no output. The sink records the four messages in that order, and the last one
// is a warning.
TEST_F(ListMergerTest, RefusalsAndTheirMessages) {
  auto v3 = file("v3.sdx", text_bytes("SATCODX103 rest"));
  auto v1 = file("v1.sdx", text_bytes("satcodx101 rest"));
  ListMerger merger(ListFormat::SatcoDx, session.messages);
  EXPECT_FALSE(merger.merge(dir() / "none.sdx"));
  ASSERT_TRUE(merger.add_file(v3));
  EXPECT_FALSE(merger.add_file(v3));
  EXPECT_FALSE(merger.add_file(v1));
  EXPECT_FALSE(merger.merge(dir() / "one.sdx"));
  EXPECT_FALSE(std::filesystem::exists(dir() / "one.sdx"));
  EXPECT_EQ(session.sink.texts(),
            (std::vector<std::string>{"There is no SatcoDX ( SDX )files to merge.",
                                      "Duplication of SatcoDX ( SDX ) files not allowed.",
                                      kSatcoDxVersionMessage, kTooFewFilesMessage}));
  EXPECT_EQ(session.sink.messages.back().icon, MessageIcon::Warning);

  // A folder adds the matching files not listed yet; a file of an old version is left
  // out with a warning that names it.
  file("v2.SDX", text_bytes("SATCODX102 rest"));
  file("notes.txt", text_bytes("SATCODX103"));
  session.sink.messages.clear();
  // Only v2.SDX is new: v3 is already listed and v1 is left out. The merger then holds v3 and v2.
  EXPECT_EQ(merger.add_folder(dir()), 1u);
  EXPECT_EQ(merger.files().size(), 2u);
  EXPECT_EQ(
      session.sink.texts(),
      std::vector<std::string>{v1.string() + ": not a SatcoDX list of version 2 or 3; left out"});
  session.sink.messages.clear();
  // The folder holds no DVB2000 files, so add_folder returns 0 and reports it.
  ListMerger dvb(ListFormat::Dvb2000, session.messages);
  EXPECT_EQ(dvb.add_folder(dir()), 0u);
  EXPECT_EQ(session.sink.texts().back(), "No DVB2000 ( DVB ) files in this directory.");
}

// Two new-layout files written the way every save writes them.
Bytes bin_of(const Database& db) {
  // Uses the default write options, so both inputs of a merge are written the same way.
  sdb::NewLayoutWriteOptions options;
  return sdb::write_new_layout(db, options);
}

// Builds the database with make_database, then renames its first satellites. The number of names
// fixes the satellite count, so every index s exists.
Database named(int lnbs, std::vector<std::string> satellite_names, int carriers = 1,
               int services = 2) {
  Database db = make_database(lnbs, static_cast<int>(satellite_names.size()), carriers, services);
  for (std::size_t s = 0; s < satellite_names.size(); ++s)
    db.satellites[s].name.assign(satellite_names[s]);
  return db;
}

// The expected totals are consistent with make_database giving carriers per satellite and services
// per carrier: 2×1 + 1×2 = 4 carriers, and 2×2 + 2×3 = 10 services. The names do not clash and
// File2 brings fewer LNBs, so no question is asked. File2's first carrier moves to satellite index
// 2, File2's channel order is shifted by File1's 4 services, and Thor is put on LNB 0.
TEST(StaticBinMerge, DistinctSatellitesMergeWithoutQuestions) {
  Database a = named(2, {"Astra", "Hotbird"}), b = named(1, {"Thor"}, 2, 3);
  RecordingMessageSink sink;
  Messenger messages(sink);
  Bytes fa = bin_of(a), fb = bin_of(b);
  MergeOutcome out = merge_static_databases({fa, fb}, FormatVariant::SwitchOnLnb, 1, messages);
  ASSERT_EQ(out.code, kMergeDone) << out.problem;
  EXPECT_TRUE(sink.empty());
  const Database& m = out.database;
  EXPECT_TRUE(check_database(m, 8).empty());
  EXPECT_EQ(m.lnbs, a.lnbs);
  ASSERT_EQ(m.satellites.size(), 3u);
  EXPECT_EQ(m.carriers.size(), 4u);
  EXPECT_EQ(m.services.size(), 4u + 6u);
  EXPECT_EQ(m.carriers[2].satellite_index, 2);
  EXPECT_EQ(m.satellites[2].lnb_index, 0);
  // Both channel orders, File1's first.
  EXPECT_EQ(m.osl.front(), a.osl.front());
  EXPECT_EQ(m.osl.back(), static_cast<std::uint16_t>(4 + b.osl.back()));
}

// The answers are consumed in the order the questions come: first the LNB question, then the
// shared "Astra". Answering Yes keeps File2's 2 LNBs and File1's Astra in its place. Answering No
// keeps 1 LNB and File2's Astra, which then follows Thor. Either way one Astra is dropped, leaving
// 3 carriers and 3 × 2 = 6 services.
TEST(StaticBinMerge, QuestionsDecideLnbsAndSharedSatellites) {
  Database a = named(1, {"Astra", "Hotbird"}), b = named(2, {"Thor", "Astra"});
  Bytes fa = bin_of(a), fb = bin_of(b);
  struct Case {
    MessageAnswer lnb, astra;
    std::size_t lnbs;
    std::vector<std::string> satellites;
    std::uint8_t thor_lnb;
  } cases[] = {
      {MessageAnswer::Yes, MessageAnswer::Yes, 2, {"Astra", "Hotbird", "Thor"}, 0},
      {MessageAnswer::No, MessageAnswer::No, 1, {"Hotbird", "Thor", "Astra"}, 0},
  };
  for (const Case& c : cases) {
    RecordingMessageSink sink;
    sink.script_answer(c.lnb);
    sink.script_answer(c.astra);
    Messenger messages(sink);
    MergeOutcome out = merge_static_databases({fa, fb}, FormatVariant::SwitchOnLnb, 1, messages);
    ASSERT_EQ(out.code, kMergeDone);
    ASSERT_EQ(sink.messages.size(), 2u);
    EXPECT_EQ(sink.messages[0].text,
              "File2 Bin File have more LNB records.\nDo you want to overwrite the LNB Record.");
    EXPECT_EQ(
        sink.messages[1].text,
        "File1 and File2 are having \"Astra\" Satellite.\nDetails\nFile1 -> Total Carrier(s) : 1\n"
        "File2 -> Total Carrier(s) : 1\nClick \"YES\" to copy File1 Astra\nClick \"NO\" to copy "
        "File2 Astra.");
    EXPECT_EQ(sink.messages[1].icon, MessageIcon::Warning);
    const Database& m = out.database;
    EXPECT_TRUE(check_database(m, 8).empty());
    EXPECT_EQ(m.lnbs.size(), c.lnbs);
    std::vector<std::string> names;
    for (const auto& s : m.satellites) names.push_back(s.name.text());
    EXPECT_EQ(names, c.satellites);
    // Dropped satellites take their carriers and services with them.
    EXPECT_EQ(m.carriers.size(), 3u);
    EXPECT_EQ(m.services.size(), 6u);
    for (const auto& s : m.satellites) EXPECT_LT(s.lnb_index, m.lnbs.size());
  }
}

// with() copies the good file and changes one byte. A changed byte 0 gives the invalid code for
// whichever file has it. Changes at 6, 15 and 2 give the older-version code in either position,
// and a copy cut to 60 bytes gives the damaged code.
TEST(StaticBinMerge, HeaderChecksGiveTheirCodes) {
  Bytes good = bin_of(named(1, {"A"}));
  auto with = [&](std::size_t at, std::uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  Bytes four_sections = with(6, 4);
  Bytes other_variant = with(15, 1);
  Bytes old = with(0, 'S');
  Bytes major = with(2, 2);
  Bytes damaged(good.begin(), good.begin() + 60);
  struct Case {
    Bytes f1, f2;
    int code;
  } cases[] = {
      {old, good, kMergeFile1Invalid},           {good, old, kMergeFile2Invalid},
      {four_sections, good, kMergeOlderVersion}, {good, other_variant, kMergeOlderVersion},
      {good, major, kMergeOlderVersion},         {good, damaged, kMergeDamaged},
  };
  for (const Case& c : cases) {
    RecordingMessageSink sink;
    Messenger messages(sink);
    EXPECT_EQ(merge_static_databases({c.f1, c.f2}, FormatVariant::SwitchOnLnb, 1, messages).code,
              c.code);
  }
  // The second, third and fourth arguments are the names the message can quote; the invalid-File2
  // text names the second, "b".
  EXPECT_EQ(merge_result_message(kMergeOlderVersion, "a", "b", "c", ""),
            "Static bin file(s) are older version. ");
  EXPECT_EQ(merge_result_message(kMergeFile2Invalid, "a", "b", "c", ""),
            "Invalid static bin - b. \nMajic Id mismatch. ");
}

// Goes through files: two inputs are merged into out.bin, which reads back with 2 satellites. A
// missing input gives the input error code, and an output path in a folder that does not exist
// gives the output error code.
TEST(StaticBinMerge, MergeStaticBinsWritesTheOutput) {
  TestSession session;
  std::filesystem::path dir = session.scratch->path();
  ASSERT_TRUE(write_file(dir / "1.bin", bin_of(named(2, {"A"}))));
  ASSERT_TRUE(write_file(dir / "2.bin", bin_of(named(1, {"B"}))));
  EXPECT_EQ(MergeStaticBins(*session.context, dir / "1.bin", dir / "2.bin", dir / "out.bin"),
            kMergeDone);
  std::optional<Bytes> out = read_file(dir / "out.bin");
  ASSERT_TRUE(out);
  sdb::NewLayoutParseResult parsed = sdb::read_new_layout(*out, FormatVariant::SwitchOnLnb, 1);
  ASSERT_TRUE(parsed.file) << parsed.failure.message;
  EXPECT_EQ(parsed.file->database.satellites.size(), 2u);
  EXPECT_EQ(MergeStaticBins(*session.context, dir / "missing.bin", dir / "2.bin", dir / "x.bin"),
            kMergeInputError);
  EXPECT_EQ(MergeStaticBins(*session.context, dir / "1.bin", dir / "2.bin", dir / "no" / "x.bin"),
            kMergeOutputError);
}

// Writes a 32-byte header followed by the data: the name at 4..14, the type at 15, and at 24 a
// length that counts header plus data, followed by 0xFFFFFFFF at 28.
Bytes block(const std::string& name, std::uint8_t type, const Bytes& data) {
  ByteWriter w;
  w.u16_le(0x5353);
  w.u16_le(1);
  w.fixed_text(name, 11);
  w.u8(type);
  w.u32_le(0);
  w.u16_le(0x0300);
  w.u16_le(0);
  w.u32_le(static_cast<std::uint32_t>(32 + data.size()));
  w.u32_le(0xFFFFFFFF);
  w.bytes(data);
  return w.take();
}

// The root block's 16-byte record holds the block count at offset 12, which is 32 + 12 = 44 in the
// image. The image is (32 + 16) + (32 + 8) = 88 bytes. The 1001 data bytes are padded with zeros
// to 1004, so the new block takes 32 + 1004 = 1036 bytes, is named after DAT_RES_0 as DAT_RES_1,
// keeps type 18, and raises the count from 2 to 3.
TEST(ResourceImage, StaticBinIsAppendedAsTheNextDataBlock) {
  Bytes root_record(16, 0);
  store_u32_le(root_record, 12, 2);
  Bytes image = block("ROOT_BLOCK", 1, root_record);
  Bytes first = block("DAT_RES_0", 18, Bytes(8, 0x77));
  image.insert(image.end(), first.begin(), first.end());
  Bytes bin(1001, 0x42);

  std::optional<Bytes> out = append_static_block(image, bin);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), image.size() + 1036);
  EXPECT_EQ(load_u32_le(*out, 44), 3u);  // block count in the root record
  std::size_t at = image.size();
  EXPECT_EQ(text_of_field(ByteSpan(*out).subspan(at + 4, 11)), "DAT_RES_1");
  EXPECT_EQ((*out)[at + 15], 18);
  EXPECT_EQ(load_u32_le(*out, at + 24), 1036u);
  EXPECT_EQ(load_u32_le(*out, at + 28), 0xFFFFFFFFu);
  EXPECT_EQ((*out)[at + 32 + 1000], 0x42);
  EXPECT_EQ((*out)[at + 32 + 1003], 0);
  // Copied blocks that carried 0xFFFFFFFF get the image's length.
  EXPECT_EQ(load_u32_le(*out, 28), image.size());

  // Three images are refused: one whose first block is not named ROOT_BLOCK, one that claims 5
  // blocks but holds 2, and one with a stray byte after the last declared block.
  Bytes no_root = block("OTHER", 1, root_record);
  EXPECT_FALSE(append_static_block(no_root, bin));
  Bytes short_blocks = image;
  store_u32_le(short_blocks, 44, 5);  // more blocks than the image holds
  EXPECT_FALSE(append_static_block(short_blocks, bin));
  // Bytes after the last declared block would be lost: refused, not dropped.
  Bytes trailing = image;
  trailing.push_back(0);
  std::string problem;
  EXPECT_FALSE(append_static_block(trailing, bin, problem));
  EXPECT_EQ(problem, "1 bytes follow the last of its 2 declared blocks");

  // The file-level call returns a code per case: a new-layout database is accepted, while a file
  // of 0x42 bytes, a missing image, a missing database and an output path in a folder that does
  // not exist each give their own code.
  TestSession session;
  std::filesystem::path dir = session.scratch->path();
  ASSERT_TRUE(write_file(dir / "res.img", image));
  ASSERT_TRUE(write_file(dir / "db.bin", new_layout_bytes(make_database(1, 1, 1, 1))));
  ASSERT_TRUE(write_file(dir / "noise.bin", bin));
  EXPECT_EQ(AppendStaticToResource(dir / "res.img", dir / "db.bin", dir / "out.img"),
            kResourceDone);
  EXPECT_EQ(AppendStaticToResource(dir / "res.img", dir / "noise.bin", dir / "out.img", &problem),
            kResourceStaticError);
  EXPECT_EQ(problem,
            (dir / "noise.bin").string() +
                ": is not a static database file (it begins with neither \"eE\" nor \"SB\")");
  EXPECT_EQ(AppendStaticToResource(dir / "none.img", dir / "db.bin", dir / "out.img"),
            kResourceInvalid);
  EXPECT_EQ(AppendStaticToResource(dir / "res.img", dir / "none.bin", dir / "out.img"),
            kResourceStaticError);
  EXPECT_EQ(AppendStaticToResource(dir / "res.img", dir / "db.bin", dir / "no" / "out.img"),
            kResourceOutputError);
}

}  // namespace
}  // namespace ostra::test
