// The ostra commands of lists and merges, run as a user runs them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/file_io.h"
#include "exchange/list_fixtures.h"
#include "support/test_support.h"

namespace ostra::test {
namespace {

// Fixture that runs the built ostra command line as a child process inside the session's scratch
// folder; each call writes stdout.txt and stderr.txt there, so both files only ever hold the
// latest run.
struct ExchangeCli : ::testing::Test {
  void SetUp() override {
    // Tests are skipped, not failed, when the command-line binary has not been built.
    if (!std::filesystem::exists(OSTRA_CLI_PATH)) GTEST_SKIP() << "ostra is not built";
  }
  // Runs ostra with stdin from /dev/null; stderr goes to a file for the checks.
  int ostra(const std::string& arguments) {
    // Every run sees the same SOURCE_DATE_EPOCH value, so two imports of one list can be compared
    // byte for byte; stdin from /dev/null means no run can wait for terminal input.
    std::string command = "SOURCE_DATE_EPOCH=1700000000 " + std::string(OSTRA_CLI_PATH) + " " + arguments +
                          " < /dev/null > " + (dir() / "stdout.txt").string() + " 2> " + (dir() / "stderr.txt").string();
    int status = std::system(command.c_str());
    // std::system returns a wait status, so a killed or unstartable process maps to -1, which
    // keeps it apart from the tool's own exit code 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string err() {
    std::optional<Bytes> b = read_file(dir() / "stderr.txt");
    // A missing stderr file gives an empty string, so the find checks fail instead of
    // dereferencing an empty optional.
    return b ? std::string(b->begin(), b->end()) : std::string();
  }
  std::filesystem::path dir() const { return session.scratch->path(); }
  std::string at(const char* name) const { return (dir() / name).string(); }
  // Writes three records: a and c differ only in name and service id, while b carries its own
  // frequency, polarization '0' and type 'R', which the filter checks in the first test rely on.
  std::filesystem::path write_list() {
    SdxRecord a, b, c;
    a.name = "One";
    a.service_id = "00010";
    b.name = "Two";
    b.frequency = "012188";
    b.polarization = '0';
    b.type = 'R';
    // c copies a so that both share every transponder field.
    c = a;
    c.name = "Three";
    c.service_id = "00011";
    std::string text = sdx_file({a, b, c}, "\n");
    std::filesystem::path p = dir() / "list.sdx";
    EXPECT_TRUE(write_file(p, span_of(text)));
    return p;
  }
  TestSession session;
};

// Checks that importing is deterministic, that import filters drop services, and that a bad
// satellite name or an unreadable input exits with 1 and a readable message.
TEST_F(ExchangeCli, ImportIsReproducibleAndPassesTheCheck) {
  std::string list = write_list().string();
  ASSERT_EQ(ostra("import " + list + " -o " + at("a.bin")), 0) << err();
  ASSERT_EQ(ostra("import " + list + " -o " + at("b.bin")), 0) << err();
  EXPECT_EQ(read_file(at("a.bin")), read_file(at("b.bin")));
  EXPECT_EQ(ostra("check " + at("a.bin")), 0) << err();

  // The band, polarization, TV and LNB options narrow the import; the result must still pass
  // check.
  ASSERT_EQ(ostra("import " + list + " -o " + at("ku.bin") + " --band ku --pol h --tv --lnb 9750:10600"), 0) << err();
  EXPECT_EQ(ostra("check " + at("ku.bin")), 0) << err();
  ASSERT_EQ(ostra("dump --json " + at("ku.bin")), 0);
  // The JSON is read straight after dump, before the next ostra call overwrites stdout.txt.
  std::optional<Bytes> dump = read_file(at("stdout.txt"));
  ASSERT_TRUE(dump);
  std::string json(dump->begin(), dump->end());
  EXPECT_NE(json.find("One"), std::string::npos);
  EXPECT_EQ(json.find("Two"), std::string::npos);  // vertical radio service filtered out

  EXPECT_EQ(ostra("import " + list + " -o " + at("x.bin") + " --satellite Nowhere"), 1);
  EXPECT_NE(err().find("no satellite named \"Nowhere\""), std::string::npos) << err();
  // list.txt is never written, so this import fails to open its input.
  EXPECT_EQ(ostra("import " + at("list.txt") + " -o " + at("x.bin")), 1);
  EXPECT_NE(err().find("Error in Opening File"), std::string::npos) << err();
}

// Covers export, the questions merge needs when it has no terminal, and the refusals of
// merge-lists and append-resource.
TEST_F(ExchangeCli, ExportMergeAndResourceCommands) {
  std::string list = write_list().string();
  ASSERT_EQ(ostra("import " + list + " -o " + at("a.bin")), 0) << err();
  ASSERT_EQ(ostra("export " + at("a.bin") + " -o " + at("report.txt")), 0) << err();
  std::optional<Bytes> report = read_file(at("report.txt"));
  ASSERT_TRUE(report);
  // write_list sets no satellite, so the report shows the satellite the default records carry.
  EXPECT_NE(std::string(report->begin(), report->end()).find("Astra 1 (19.2E)"), std::string::npos);

  // Both files have the same LNBs and satellite: without answers and a terminal, refused.
  EXPECT_EQ(ostra("merge " + at("a.bin") + " " + at("a.bin") + " -o " + at("m.bin")), 1);
  EXPECT_NE(err().find("--lnb-from"), std::string::npos) << err();
  EXPECT_FALSE(std::filesystem::exists(at("m.bin")));
  // Once --lnb-from is answered, the next refusal names --prefer, so the questions are checked one
  // at a time in this order.
  EXPECT_EQ(ostra("merge " + at("a.bin") + " " + at("a.bin") + " -o " + at("m.bin") + " --lnb-from file1"), 1);
  EXPECT_NE(err().find("--prefer"), std::string::npos) << err();
  ASSERT_EQ(ostra("merge " + at("a.bin") + " " + at("a.bin") + " -o " + at("m.bin") +
                  " --lnb-from file2 --prefer file2"),
            0)
      << err();
  EXPECT_NE(err().find("Static bin file's are merged successfully."), std::string::npos) << err();
  EXPECT_EQ(ostra("check " + at("m.bin")), 0) << err();

  // One list on its own is refused with the tool's message.
  EXPECT_EQ(ostra("merge-lists --format sdx " + list + " -o " + at("joined.sdx")), 1);
  EXPECT_NE(err().find("More than two files required for this operation."), std::string::npos) << err();

  // A text report is not a resource, so the append is refused with a message naming the operation.
  EXPECT_EQ(ostra("append-resource " + at("report.txt") + " " + at("a.bin") + " -o " + at("r.img")), 1);
  EXPECT_NE(err().find("Resource & Static BIN Merging"), std::string::npos) << err();
}

}  // namespace
}  // namespace ostra::test
