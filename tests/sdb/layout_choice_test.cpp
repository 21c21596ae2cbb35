// Which layout a file has, saving in a chosen layout, what the old layout does to
// program numbers, and names that are Latin-1 bytes in both layouts.
#include <gtest/gtest.h>

#include "base/file_io.h"
#include "database/record_operations.h"
#include "sdb/bin_file.h"
#include "sdb/sdb_test_support.h"

namespace ostra {
namespace {

TEST(LayoutChoice, FilesAreSavedInTheChosenLayoutAndRecognised) {
  test::TestSession t;
  ASSERT_TRUE(t.context->store.load(test::make_database(2, 2, 1, 2)));
  const auto old_path = t.scratch->path() / "old.bin", new_path = t.scratch->path() / "new.bin";
  ASSERT_TRUE(sdb::SaveBinFile(*t.context, old_path, sdb::save_options_for(sdb::SdbLayout::Old)));
  ASSERT_TRUE(
      sdb::SaveBinFile(*t.context, new_path, sdb::save_options_for(sdb::SdbLayout::New, true)));
  EXPECT_EQ(sdb::DetectBinLayout(old_path), sdb::SdbLayout::Old);
  EXPECT_EQ(sdb::DetectBinLayout(new_path), sdb::SdbLayout::New);
  EXPECT_EQ(sdb::DetectBinLayout(t.scratch->path() / "missing.bin"), std::nullopt);
  ASSERT_TRUE(write_file(t.scratch->path() / "other.bin", Bytes{'M', 'Z', 0}));
  EXPECT_EQ(sdb::DetectBinLayout(t.scratch->path() / "other.bin"), std::nullopt);
  EXPECT_TRUE(sdb::has_old_layout(FormatVariant::SwitchOnLnb));
  EXPECT_FALSE(sdb::has_old_layout(FormatVariant::SwitchOnCarrier));
}

TEST(LayoutChoice, OldLayoutChangesProgramNumbersUnlessTheyAreItsCountdown) {
  test::TestSession t;
  Database db = test::make_database(1, 2, 2, 3);  // program numbers 1000 and up
  ASSERT_TRUE(t.context->store.load(db));
  EXPECT_EQ(sdb::ProgramNumbersChangedByOldLayout(*t.context), 12u);

  // Numbers the old layout gives back anyway (12 down to 1 in storage order) survive.
  for (std::size_t s = 0; s < db.services.size(); ++s)
    db.services[s].program_number = static_cast<std::uint16_t>(db.services.size() - s);
  ASSERT_TRUE(t.context->store.load(db));
  EXPECT_EQ(sdb::ProgramNumbersChangedByOldLayout(*t.context), 0u);
  db.services[4].program_number = 77;
  ASSERT_TRUE(t.context->store.load(db));
  EXPECT_EQ(sdb::ProgramNumbersChangedByOldLayout(*t.context), 1u);

  // After a satellite move the old layout lists the services in another order, so
  // the same numbers no longer come back.
  db.services[4].program_number = 8;
  ASSERT_TRUE(t.context->store.load(db));
  RecordEditor editor(*t.context);
  ASSERT_TRUE(MoveSatellite(editor, 1, 0));
  EXPECT_EQ(sdb::ProgramNumbersChangedByOldLayout(*t.context), 12u);
  // What the function predicts is what a save and an open give.
  std::vector<std::uint16_t> predicted =
      sdb::program_numbers_after_old_layout(*t.context, t.context->store.snapshot());
  const auto path = t.scratch->path() / "moved.bin";
  ASSERT_TRUE(sdb::SaveBinFile(*t.context, path, sdb::save_options_for(sdb::SdbLayout::Old)));
  Database saved = t.context->store.snapshot();
  test::TestSession reopen;
  ASSERT_TRUE(sdb::OpenBinFile(*reopen.context, path));
  Database back = reopen.context->store.snapshot();
  ASSERT_EQ(back.osl.size(), saved.osl.size());
  for (std::size_t p = 0; p < saved.osl.size(); ++p) {
    EXPECT_EQ(back.services[back.osl[p]].name, saved.services[saved.osl[p]].name);
    EXPECT_EQ(back.services[back.osl[p]].program_number, predicted[saved.osl[p]]);
  }
  EXPECT_EQ(sdb::ProgramNumbersChangedByOldLayout(*reopen.context), 0u);
}

TEST(LatinOneNames, NineteenBytesSurviveBothLayoutsByteForByte) {
  // "Köln Café Århus ÿé" and a control byte: 19 Latin-1 bytes.
  const std::string name = "K\xF6ln Caf\xE9 \xC5rhus \xFF\xE9\x01";
  ASSERT_EQ(name.size(), 19u);
  Database db = test::make_database(1, 1, 1, 1);
  db.satellites[0].name.assign(name);
  db.carriers[0].name.assign(name);
  db.services[0].name.assign(name);
  for (sdb::SdbLayout layout : {sdb::SdbLayout::Old, sdb::SdbLayout::New}) {
    test::TestSession t;
    ASSERT_TRUE(t.context->store.load(db));
    const auto path = t.scratch->path() / "names.bin";
    ASSERT_TRUE(sdb::SaveBinFile(*t.context, path, sdb::save_options_for(layout)));
    test::TestSession reopen;
    ASSERT_TRUE(sdb::OpenBinFile(*reopen.context, path));
    Database back = reopen.context->store.snapshot();
    EXPECT_EQ(back.satellites[0].name, db.satellites[0].name);
    EXPECT_EQ(back.carriers[0].name, db.carriers[0].name);
    EXPECT_EQ(back.services[0].name, db.services[0].name);
    EXPECT_EQ(back.services[0].name.text(), name);
  }
}

}  // namespace
}  // namespace ostra
