// What `ostra check` reports about a file: the section count of its header, bytes
// after its last section, and records that state links the order contradicts.
#include "sdb/file_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/file_io.h"
#include "sdb/bin_file.h"
#include "sdb/sdb_layout.h"
#include "sdb/sdb_test_support.h"

namespace ostra {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::vector<std::string> problems_of(const Bytes& file) {
  RecordingMessageSink sink;
  Messenger m(sink);
  return sdb::check_static_database(file, FormatVariant::SwitchOnLnb, 1, m).problems;
}

TEST(FileCheck, SectionCountAndTrailingBytesInBothLayouts) {
  const Database db = test::make_database(2, 2, 2, 2);
  struct Case {
    const char* what;
    std::uint16_t section_count;  // 0: keep the writer's
    std::size_t extra_bytes;
    const char* problem;  // nullptr: none
  };
  const Case cases[] = {
      {"as written", 0, 0, nullptr},
      {"count 1", 1, 0, "the header gives 1 sections, but the file holds 6"},
      {"count 65535", 65535, 0, "the header gives 65535 sections, but the file holds 6"},
      {"bytes after the last section", 0, 5, "5 bytes follow the last section"},
  };
  for (bool old_layout : {false, true}) {
    const Bytes written = old_layout ? test::old_layout_bytes(db) : test::new_layout_bytes(db);
    const std::size_t count_at = old_layout ? 12 : 6;
    for (const Case& c : cases) {
      Bytes file = written;
      if (c.section_count) store_u16_le(file, count_at, c.section_count);
      file.insert(file.end(), c.extra_bytes, 0x1A);
      std::vector<std::string> problems = problems_of(file);
      if (!c.problem)
        EXPECT_THAT(problems, IsEmpty()) << c.what << (old_layout ? " (old)" : " (new)");
      else
        EXPECT_THAT(problems, testing::Contains(c.problem))
            << c.what << (old_layout ? " (old)" : " (new)");
    }
  }
  // A new-layout header that gives no sections at all is reported too.
  Bytes zero = test::new_layout_bytes(db);
  store_u16_le(zero, 6, 0);
  EXPECT_THAT(problems_of(zero), ElementsAre("the header gives 0 sections, but the file holds 6"));
  // An old-layout header that leaves its last section out (the open would put the
  // default user settings in its place) does not pass unnoticed.
  Bytes short_count = test::old_layout_bytes(db);
  store_u16_le(short_count, 12, 5);
  EXPECT_THAT(problems_of(short_count),
              ElementsAre("the header gives 5 sections, but the file holds 6"));
}

// Offsets in a new-layout file of variant 0 written from db.
std::size_t new_carriers_at(const Database& db) {
  return sdb::kNewHeaderSize + 3 * sdb::kSectionHeaderSize + 8 * db.lnbs.size() +
         28 * db.satellites.size();
}
std::size_t new_services_at(const Database& db) {
  return new_carriers_at(db) + 36 * db.carriers.size() + sdb::kSectionHeaderSize;
}

TEST(FileCheck, ServicesNamingAnotherCarrierThanTheirRunAreReported) {
  const Database db = test::make_database(1, 2, 2, 2);  // four carriers of two services
  Bytes file = test::new_layout_bytes(db);
  ASSERT_THAT(problems_of(file), IsEmpty());
  // The second service of carrier 1 names carrier 3.
  store_u16_le(file, new_services_at(db) + 32 + 2, 2);
  EXPECT_THAT(problems_of(file),
              ElementsAre("service 2 names carrier 3, but lies in the services of carrier 1"));

  // The same in the old layout, where carriers state where their services start.
  Bytes old_file = test::old_layout_bytes(db);
  std::size_t old_carriers = sdb::kOldHeaderSize + 3 * sdb::kSectionHeaderSize + 12 + 2 * 28;
  std::size_t old_services = old_carriers + 4 * 36 + sdb::kSectionHeaderSize;
  std::uint32_t w = load_u32_le(old_file, old_services + 3 * 32);
  set_bits(w, 0, 15, 0);
  store_u32_le(old_file, old_services + 3 * 32, w);
  store_u32_le(old_file, old_carriers + 36 + 4, 0x00020003);  // carrier 2: 2 services from 3
  EXPECT_THAT(
      problems_of(old_file),
      ElementsAre("carrier 2 gives service 4 as its first, but its services start at service 3",
                  "service 4 names carrier 1, but lies in the services of carrier 2"));
}

TEST(FileCheck, OldLayoutCarriersMustLieAmongTheirSatellitesCarriers) {
  const Database db = test::make_database(1, 2, 1, 0);
  Bytes old_file = test::old_layout_bytes(db);
  ASSERT_THAT(problems_of(old_file), IsEmpty());
  // The two carriers exchange their satellites: each now lies in the other's place.
  std::size_t old_carriers = sdb::kOldHeaderSize + 3 * sdb::kSectionHeaderSize + 12 + 2 * 28;
  for (std::size_t c = 0; c < 2; ++c) {
    std::uint32_t w = load_u32_le(old_file, old_carriers + 36 * c + 8);
    set_bits(w, 0, 9, static_cast<std::uint32_t>(1 - c));
    store_u32_le(old_file, old_carriers + 36 * c + 8, w);
  }
  EXPECT_THAT(
      problems_of(old_file),
      ElementsAre("carrier 1 names satellite 2, but lies among the carriers of satellite 1",
                  "carrier 2 names satellite 1, but lies among the carriers of satellite 2"));
  // The new layout keeps carriers in the editor's order, which need not be grouped.
  Database moved = db;
  std::swap(moved.carriers[0].satellite_index, moved.carriers[1].satellite_index);
  EXPECT_THAT(problems_of(test::new_layout_bytes(moved)), IsEmpty());
}

TEST(FileCheck, ServicesSavedOutOfCarrierOrderAreReportedAndOpenInPlace) {
  // An old-layout file as saves wrote them after a satellite move: carriers listed by
  // satellite with their first-service indexes, the services left where they were.
  const Database db = test::make_database(1, 2, 2, 1);  // TP s/c carries one channel each
  const Bytes tidy = test::old_layout_bytes(db);
  Bytes file = tidy;
  const std::size_t carriers = sdb::kOldHeaderSize + 3 * sdb::kSectionHeaderSize + 12 + 2 * 28;
  const std::size_t services = carriers + 4 * 36 + sdb::kSectionHeaderSize;
  const std::size_t osl = services + 4 * 32 + sdb::kSectionHeaderSize;
  const std::size_t stored_at[] = {2, 3, 0, 1};  // where each carrier's channel lies
  for (std::size_t c = 0; c < 4; ++c) {
    store_u32_le(file, carriers + 36 * c + 4,
                 0x00010000u | static_cast<std::uint32_t>(stored_at[c]));
    std::copy_n(tidy.begin() + static_cast<long>(services + 32 * c), 32,
                file.begin() + static_cast<long>(services + 32 * stored_at[c]));
  }
  const std::uint16_t order[] = {1, 0, 3, 2};  // Channel 3, 2, 1, 0 in their stored places
  for (std::size_t p = 0; p < 4; ++p) store_u16_le(file, osl + 2 * p, order[p]);

  std::vector<std::string> problems = problems_of(file);
  ASSERT_FALSE(problems.empty());
  EXPECT_THAT(problems.front(), HasSubstr("not in carrier order"));
  EXPECT_THAT(problems, testing::Contains(
                            "service 1 names carrier 3, but lies in the services of carrier 1"));

  test::TestSession t;
  const auto path = t.scratch->path() / "stored.bin";
  ASSERT_TRUE(write_file(path, file));
  ASSERT_TRUE(sdb::OpenBinFile(*t.context, path));
  const Database back = t.context->store.snapshot();
  for (std::size_t s = 0; s < 4; ++s) EXPECT_EQ(back.services[s].name, db.services[s].name);
  std::vector<std::string> channels;
  for (std::uint16_t s : back.osl) channels.push_back(back.services[s].name.text());
  EXPECT_THAT(channels, ElementsAre("Channel 3", "Channel 2", "Channel 1", "Channel 0"));
}

TEST(FileCheck, ManyBrokenLinksAreSummedUp) {
  const Database db = test::make_database(1, 1, 1, 15);
  Bytes file = test::new_layout_bytes(db);
  for (std::size_t s = 0; s < 15; ++s) store_u16_le(file, new_services_at(db) + 32 * s + 2, 7);
  std::vector<std::string> problems = problems_of(file);
  ASSERT_EQ(problems.size(), 11u);
  EXPECT_EQ(problems.back(), "... and 5 more services naming another carrier");
}

TEST(FileCheck, RefusedFilesSayWhy) {
  EXPECT_THAT(problems_of(Bytes{'X', 'Y', 0, 0}), ElementsAre(HasSubstr("not a static database")));
  Bytes cut = test::new_layout_bytes(test::make_database(1, 1, 1, 1));
  cut.resize(cut.size() - 10);
  EXPECT_THAT(problems_of(cut), testing::Contains(HasSubstr("damaged")));
}

}  // namespace
}  // namespace ostra
