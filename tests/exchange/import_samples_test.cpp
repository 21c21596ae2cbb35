// Real lists made by other programs (kept outside the repository), and lists of any
// content: every import gives a sound database or a clear refusal.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "base/file_io.h"
#include "exchange/import_filter.h"
#include "exchange/list_fixtures.h"

namespace ostra::test {
namespace {

using namespace ostra::exchange;

std::filesystem::path sample(const char* name) { return std::filesystem::path(OSTRA_SAMPLES_DIR) / name; }

struct SampleCase {
  const char* path;
  ListKind kind;
  std::size_t satellites, carriers, services;
};

TEST(SampleLists, ImportIntoSoundDatabasesKeepingEveryChannel) {
  const SampleCase cases[] = {
      // Channel-order exports: every transponder in many runs; all channels kept.
      {"sdx/channel-list-sample.sdx", ListKind::SatcoDx, 1, 63, 534},
      {"sdx/silva_schneider.sdx", ListKind::SatcoDx, 1, 91, 1108},
      // Records of 133 bytes and a trailer of a NUL and spaces.
      {"sdx/telefunken105.sdx", ListKind::SatcoDx, 1, 63, 737},
      // 1690 channel lines, three of which repeat the line before them.
      {"lyngsat-dat/nokia.dat", ListKind::Lyngsat, 16, 182, 1687},
  };
  for (const SampleCase& c : cases) {
    std::optional<Bytes> data = read_file(sample(c.path));
    if (!data) OSTRA_SAMPLES_MISSING(sample(c.path));
    ASSERT_EQ(list_kind_of(sample(c.path), *data), c.kind) << c.path;
    NullProgress progress;
    ParsedList parsed = c.kind == ListKind::SatcoDx ? parse_satcodx(*data, true, progress)
                                                    : parse_lyngsat(*data, true, progress);
    ASSERT_TRUE(parsed.files) << parsed.error;
    PrepareImportLnbs(*parsed.files, {}, 1);
    std::string problem;
    std::optional<Database> db = build_import_database(*parsed.files, &problem);
    ASSERT_TRUE(db) << problem;
    EXPECT_TRUE(check_database(*db, 8).empty()) << c.path;
    EXPECT_EQ(db->satellites.size(), c.satellites) << c.path;
    EXPECT_EQ(db->carriers.size(), c.carriers) << c.path;
    EXPECT_EQ(db->services.size(), c.services) << c.path;
  }
}

TEST(SampleLists, ChannelOrderFollowsTheList) {
  std::optional<Bytes> data = read_file(sample("sdx/channel-list-sample.sdx"));
  if (!data) OSTRA_SAMPLES_MISSING(sample("sdx/channel-list-sample.sdx"));
  NullProgress progress;
  ParsedList parsed = parse_satcodx(*data, true, progress);
  ASSERT_TRUE(parsed.files);
  PrepareImportLnbs(*parsed.files, {}, 1);
  std::optional<Database> db = build_import_database(*parsed.files, nullptr);
  ASSERT_TRUE(db);
  ASSERT_EQ(db->osl.size(), 534u);
  // Channel i of the list (129-byte records) is the service at position i of the order.
  for (std::size_t i = 0; i < db->osl.size(); ++i) {
    std::string_view record(reinterpret_cast<const char*>(data->data()) + i * 129, 128);
    std::string id(record.substr(87, 5));
    EXPECT_EQ(db->services[db->osl[i]].program_number, std::stoi(id)) << "channel " << i;
  }
}

// Whatever follows a valid signature, the parsers give entries the import files hold
// and the database built from them is sound, or the list is refused with a reason.
template <class Parse>
void check_any_list(const Bytes& data, Parse parse) {
  NullProgress progress;
  ParsedList parsed = parse(data, *rc::gen::arbitrary<bool>(), progress);
  if (!parsed.files) {
    RC_ASSERT(!parsed.error.empty());
    return;
  }
  ImportFiles& files = *parsed.files;
  SelectAllSatellites(files, true);
  PrepareImportLnbs(files, {}, 1);
  std::optional<Database> db = build_import_database(files, nullptr);
  if (db) RC_ASSERT(check_database(*db, 8).empty());
}

Bytes with_records(const std::string& head, std::size_t record, const std::vector<std::uint8_t>& noise) {
  // Noise laid over a few records that begin with the signature.
  std::size_t records = 1 + noise.size() / record;
  Bytes data;
  for (std::size_t r = 0; r < records; ++r) {
    data.insert(data.end(), head.begin(), head.end());
    std::size_t from = r * record, to = std::min(noise.size(), from + record - head.size());
    if (from < to) data.insert(data.end(), noise.begin() + static_cast<std::ptrdiff_t>(from), noise.begin() + static_cast<std::ptrdiff_t>(to));
  }
  return data;
}

RC_GTEST_PROP(AnyList, SatcoDxRecordsOfAnyContent, ()) {
  auto noise = *rc::gen::container<std::vector<std::uint8_t>>(rc::gen::elementOf(std::vector<std::uint8_t>{
      '0', '1', '2', '5', '9', '_', ' ', 'T', 'R', 'S', 0, 0xFF}));
  std::size_t record = *rc::gen::element<std::size_t>(128, 129, 133, 40);
  check_any_list(with_records("SATCODX103", record, noise), parse_satcodx);
}

RC_GTEST_PROP(AnyList, LyngsatLinesOfAnyContent, ()) {
  auto lines = *rc::gen::container<std::vector<std::string>>(rc::gen::element<std::string>(
      ":SAT \"Astra\" 19.2 E", ":SAT \"", ":TRP 1 1149 2750 1 H 3/4", ":TRP", ":CHN \"A\" 5 T", ":CHN \"A\" 5 R",
      ":CHN \"B\" 65535 T", ":CHN \"", std::string(300, 'x'), "\r"));
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  check_any_list(Bytes(text.begin(), text.end()), parse_lyngsat);
}

RC_GTEST_PROP(AnyList, Dvb2000RecordsOfAnyContent, ()) {
  auto noise = *rc::gen::container<std::vector<std::uint8_t>>(
      rc::gen::elementOf(std::vector<std::uint8_t>{0, 0, 0, 1, 2, 6, 0x1F, 0xFF, '-', 'W', '1'}));
  check_any_list(with_records("DVSO", 64, noise), parse_dvb2000);
}

}  // namespace
}  // namespace ostra::test
