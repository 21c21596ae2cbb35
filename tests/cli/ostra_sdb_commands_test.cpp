// Runs the real ostra binary on files in a scratch folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "base/file_io.h"
#include "config/settings_file.h"
#include "sdb/sdb_test_support.h"

namespace ostra {
namespace {

// Result of one run of the binary: status is the exit code, or -1 when the pipe could not be
// opened or the process did not exit normally.
struct CommandRun {
  int status;
  std::string out;  // stdout and stderr together
};

// Builds one shell line: cd into the folder, then the environment assignments, then the quoted
// binary path from OSTRA_CLI_PATH, the arguments and 2>&1. Because the cd runs first, relative
// file names and any settings file in the folder are the ones the binary sees. An assignment
// placed before the command applies to that command only.
CommandRun ostra(const std::string& args, const std::filesystem::path& folder,
          const std::string& environment = "") {
  std::string command = "cd '" + folder.string() + "' && " + environment + " '" OSTRA_CLI_PATH "' " +
                        args + " 2>&1";
  CommandRun run{-1, {}};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
  int status = ::pclose(pipe);
  // A run killed by a signal also gives -1, so a crash never passes for exit status 0, 1 or 2.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class OstraSdbCommands : public testing::Test {
 protected:
  // Each test gets its own fresh folder, and the test stops at once if none could be made.
  void SetUp() override {
    folder_ = WorkingFolder::create_temporary();
    ASSERT_TRUE(folder_);
  }
  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
  // void.
  std::filesystem::path put(const char* name, const Bytes& bytes) {
    std::filesystem::path p = folder_->path() / name;
    EXPECT_TRUE(write_file(p, bytes));
    return p;
  }
  std::filesystem::path dir() const { return folder_->path(); }
  // Optional because it is filled only in SetUp, not at construction.
  std::optional<WorkingFolder> folder_;
};

// The first run is given no --to, yet the byte-for-byte match shows that it converts the new
// layout back to the old one.
TEST_F(OstraSdbCommands, ConvertOldToNewAndBackKeepsTheOldBytes) {
  Bytes old_layout = test::old_layout_bytes(test::make_database(8, 4, 3, 5));
  put("old.bin", old_layout);
  ASSERT_EQ(ostra("convert old.bin new.bin --to new", dir()).status, 0);
  EXPECT_EQ((*read_file(dir() / "new.bin"))[0], 'e');
  CommandRun back = ostra("convert new.bin again.bin", dir());
  ASSERT_EQ(back.status, 0) << back.out;
  EXPECT_EQ(*read_file(dir() / "again.bin"), old_layout);
}

// The sleep makes the wall clock differ between runs a and b, so equal files show that the stored
// time comes from SOURCE_DATE_EPOCH. With --full-tables the LNB word reads 8; without it, it reads
// the database's own 2 LNBs.
TEST_F(OstraSdbCommands, ConvertIsReproducibleWithSourceDateEpoch) {
  put("old.bin", test::old_layout_bytes(test::make_database(2, 2, 2, 2)));
  const std::string env = "SOURCE_DATE_EPOCH=1765500000";
  ASSERT_EQ(ostra("convert old.bin a.bin --to new --full-tables", dir(), env).status, 0);
  ::sleep(1);
  ASSERT_EQ(ostra("convert old.bin b.bin --to new --full-tables", dir(), env).status, 0);
  ASSERT_EQ(ostra("convert old.bin c.bin --to new", dir(), env).status, 0);
  Bytes a = *read_file(dir() / "a.bin");
  EXPECT_EQ(a, *read_file(dir() / "b.bin"));
  EXPECT_EQ(load_u16_le(a, 10), 2025);
  EXPECT_EQ(load_u16_le(a, 24 + 12), 8);  // full LNB table
  EXPECT_EQ(load_u16_le(*read_file(dir() / "c.bin"), 24 + 12), 2);
}

// Three satellites with 2 carriers of 10 services each give the 60 services.
TEST_F(OstraSdbCommands, InfoShowsLayoutCountsAndSize) {
  put("db.bin", test::old_layout_bytes(test::make_database(2, 3, 2, 10)));
  CommandRun run = ostra("info db.bin", dir());
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Layout: old (SB)"), std::string::npos);
  EXPECT_NE(run.out.find(" Total  Services\t: 60 "), std::string::npos);
  // 28 x (3 + 11) + 12 x (2 + 3 x 6) + 34 x 60 = 2672 bytes
  EXPECT_NE(run.out.find(" BIN File Size\t: 2.61 KB ( 2672 Bytes )"), std::string::npos) << run.out;
}

TEST_F(OstraSdbCommands, DumpJsonCarriesEveryRecord) {
  put("db.bin", test::new_layout_bytes(test::make_database(1, 1, 1, 3)));
  CommandRun run = ostra("dump db.bin --json", dir());
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("\"name\": \"Channel 2\""), std::string::npos);
  EXPECT_NE(run.out.find("\"osl\": ["), std::string::npos);
  EXPECT_NE(run.out.find("\"user_initial\": \"ABC\""), std::string::npos);
}

// Latin-1 bytes come out as UTF-8 in both dumps, for example 0xF6 as C3 B6 and 0xC5 as C3 85. In
// the text dump the control bytes 0x01 and 0x9F are escaped as \x01 and \x9F, and the quote and
// backslash as \" and \\.
TEST_F(OstraSdbCommands, DumpsGiveLatinOneNamesAsTextAndEscapeControlBytes) {
  Database db = test::make_database(1, 1, 1, 2);
  db.satellites[0].name.assign("K\xF6ln");
  db.services[0].name.assign("Caf\xE9 \xC5rhus");
  db.services[1].name.assign("Bad\x01\x9F\"\\");
  put("db.bin", test::new_layout_bytes(db));
  CommandRun json = ostra("dump db.bin --json", dir());
  ASSERT_EQ(json.status, 0) << json.out;
  EXPECT_NE(json.out.find("\"name\": \"K\xC3\xB6ln\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"name\": \"Caf\xC3\xA9 \xC3\x85rhus\""), std::string::npos) << json.out;
  CommandRun text = ostra("dump db.bin", dir());
  ASSERT_EQ(text.status, 0) << text.out;
  EXPECT_NE(text.out.find("Satellite 1: \"K\xC3\xB6ln\""), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\"Bad\\x01\\x9F\\\"\\\\\""), std::string::npos) << text.out;
}

// Two separate faults must both be reported by one run, which then exits 1. The satellite's index
// 3 is printed one-based as LNB 4.
TEST_F(OstraSdbCommands, CheckListsEveryProblem) {
  Database db = test::make_database(1, 2, 1, 2);
  db.osl[1] = db.osl[0];
  db.satellites[1].lnb_index = 3;
  put("bad.bin", test::new_layout_bytes(db));
  CommandRun run = ostra("check bad.bin", dir());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("repeats service"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("names LNB 4"), std::string::npos) << run.out;

  put("good.bin", test::new_layout_bytes(test::make_database(1, 2, 1, 2)));
  EXPECT_EQ(ostra("check good.bin", dir()).status, 0);
}

// Usage errors exit 2, help exits 0, and a failure at run time exits 1.
TEST_F(OstraSdbCommands, ExitStatusAndProductType) {
  EXPECT_EQ(ostra("info", dir()).status, 2);
  EXPECT_EQ(ostra("frobnicate", dir()).status, 2);
  EXPECT_EQ(ostra("info --help", dir()).status, 0);
  CommandRun missing = ostra("info nothing.bin", dir());
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("Error No: -3 \n File Access Error!!!"), std::string::npos);

  // Twelve LNBs: refused for product type 1, accepted for type 2, which the settings
  // file of the current folder can choose.
  put("db.bin", test::new_layout_bytes(test::make_database(12, 1, 1, 1), 2));
  CommandRun refused = ostra("info db.bin", dir());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("LNB records exceeds the limit 8"), std::string::npos);
  EXPECT_EQ(ostra("info db.bin --product-type 2", dir()).status, 0);
  // The settings file lies in the folder the run changes into, so it alone chooses product type 2
  // here.
  ASSERT_TRUE(write_settings_file(dir(), PackedDefaults{}, 2));
  EXPECT_EQ(ostra("info db.bin", dir()).status, 0);
}

}  // namespace
}  // namespace ostra
