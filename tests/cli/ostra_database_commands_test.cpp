// Runs the real ostra binary: sort and defaults.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "base/file_io.h"
#include "config/settings_file.h"
#include "database/startup_settings.h"
#include "sdb/bin_file.h"
#include "sdb/sdb_test_support.h"

namespace ostra {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Result of one shell run of the tool; status is -1 when the shell could not be started or did not
// exit normally.
struct ToolRun {
  int status;
  std::string out;  // stdout and stderr together
};

// Runs the tool through the shell in the given folder, with stderr merged into the captured stdout
// and stdin from /dev/null so it cannot wait for input. The folder and program path are
// single-quoted for the shell.
ToolRun run_ostra(const std::string& args, const std::filesystem::path& folder) {
  std::string command =
      "cd '" + folder.string() + "' && '" OSTRA_CLI_PATH "' " + args + " 2>&1 </dev/null";
  ToolRun run{-1, {}};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    run.out.append(buffer.data(), n);
  int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class OstraDatabaseCommands : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_); }
  std::filesystem::path dir() const { return folder_->path(); }
  // Each test gets its own temporary folder; SetUp stops the test if it could not be made.
  std::optional<WorkingFolder> folder_ = WorkingFolder::create_temporary();
};

TEST_F(OstraDatabaseCommands, SortWritesTheSortedDatabase) {
  Database db = test::make_database(1, 3, 2, 2);
  db.satellites[0].name.assign("zeta");
  db.satellites[1].name.assign("Alpha");
  db.satellites[2].name.assign("beta");
  ASSERT_TRUE(write_file(dir() / "in.bin", test::new_layout_bytes(db)));
  ToolRun run = run_ostra(
      "sort in.bin out.bin --product-type 1 --satellites name-az --services tv-first", dir());
  ASSERT_EQ(run.status, 0) << run.out;

  test::TestSession session(1);
  ASSERT_TRUE(sdb::OpenBinFile(*session.context, dir() / "out.bin"));
  Database sorted = session.context->store.snapshot();
  std::vector<std::string> names;
  for (const auto& s : sorted.satellites) names.push_back(s.name.text());
  EXPECT_THAT(names, ElementsAre("Alpha", "beta", "zeta"));
  // The service order must put a type 1 service first and a type 2 service last.
  EXPECT_EQ(sorted.services[sorted.osl.front()].service_type, 1);
  EXPECT_EQ(sorted.services[sorted.osl.back()].service_type, 2);

  // Exit codes: 2 for an unknown option value, 1 for an input file that cannot be read.
  EXPECT_EQ(run_ostra("sort in.bin out.bin --satellites sideways", dir()).status, 2);
  EXPECT_EQ(run_ostra("sort missing.bin out.bin", dir()).status, 1);
}

TEST_F(OstraDatabaseCommands, DefaultsAreKeptInTheSettingsFileAsTheEditorKeepsThem) {
  ToolRun type = run_ostra("defaults product-type 2", dir());
  ASSERT_EQ(type.status, 0) << type.out;
  // The reply includes the LNB type line for the new product type.
  EXPECT_THAT(type.out, HasSubstr("lnb-type=Universal 1\n"));

  ToolRun set =
      run_ostra("defaults set angle=19.2 skew=-5 polarization=Vertical groups=1,4", dir());
  ASSERT_EQ(set.status, 0) << set.out;
  // Read back with ReadStartupSettings, so the stored form is checked, not just the printed one.
  StartupSettings stored = ReadStartupSettings(dir());
  EXPECT_EQ(stored.product_type, 2);
  // The angle is kept in tenths of a degree, 19.2 becoming 192 and printing back as 019.2.
  EXPECT_EQ(stored.defaults.satellite.angle, 192);
  EXPECT_EQ(stored.defaults.carrier.skew_code, 85);
  EXPECT_EQ(stored.defaults.carrier.polarization, 1);
  EXPECT_EQ(stored.defaults.service.favourite_groups, 0x01);  // group 4 does not survive
  EXPECT_FALSE(std::filesystem::exists(dir() / "~001.dat"));

  ToolRun show = run_ostra("defaults show", dir());
  EXPECT_THAT(show.out, HasSubstr("angle=019.2\n"));
  EXPECT_THAT(show.out, HasSubstr("product-type=2\n"));
}

TEST_F(OstraDatabaseCommands, RefusedDefaultsLeaveTheSettingsFileAlone) {
  ASSERT_EQ(run_ostra("defaults set frequency=11778", dir()).status, 0);
  // A first valid set makes sure the settings file exists, so the refused set below has something
  // to leave unchanged byte for byte.
  Bytes before = read_file(dir() / kSettingsFileName).value();
  ToolRun bad = run_ostra("defaults set symbol-rate=50000", dir());
  EXPECT_EQ(bad.status, 1);
  EXPECT_THAT(bad.out, HasSubstr("Carrier symbol rate should be in the range of 2000-45000."));
  EXPECT_EQ(read_file(dir() / kSettingsFileName).value(), before);
  // An unknown key is a usage error with exit 2, where an out-of-range value gives exit 1.
  EXPECT_EQ(run_ostra("defaults set colour=red", dir()).status, 2);
}

}  // namespace
}  // namespace ostra
