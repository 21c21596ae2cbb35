// ostra keeps the user's files: no output replaces an input, a folder or a huge file
// where a file is expected is refused by name, an interrupted or killed run leaves no
// temporaries, and failures of stdout and of SOURCE_DATE_EPOCH are not hidden.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "base/file_io.h"
#include "base/working_folder.h"
#include "cli/cli_process.h"
#include "exchange/list_fixtures.h"
#include "sdb/sdb_test_support.h"

namespace ostra::test {
namespace {

namespace fs = std::filesystem;

// Builds a resource image of a 32-byte header and one 16-byte root block; trailing adds that many
// filler bytes after the block, which the tool must report.
Bytes resource_image(std::size_t trailing = 0) {
  Bytes root(16, 0);
  store_u32_le(root, 12, 1);
  ByteWriter w;
  w.u16_le(0x5353);
  w.u16_le(1);
  w.fixed_text("ROOT_BLOCK", 11);
  w.u8(1);
  w.u32_le(0);
  w.u16_le(0x0300);
  w.u16_le(0);
  // The header's fields of 2+2+11+1+4+2+2+4+4 bytes make 32, so this value, 48, is the end of the
  // root block.
  w.u32_le(static_cast<std::uint32_t>(32 + root.size()));
  w.u32_le(0xFFFFFFFF);
  w.bytes(root);
  w.fill(trailing, 0x5A);
  return w.take();
}

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The address sanitizer keeps shadow memory and freed blocks: peaks measured under it
// say nothing about the program's own use.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryIsMeasurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoryIsMeasurable = false;
#else
constexpr bool kMemoryIsMeasurable = true;
#endif
#else
constexpr bool kMemoryIsMeasurable = true;
#endif

// Each test gets a fresh root with three folders: home as the tool's current folder, tmp as its
// TMPDIR so its temporaries can be counted, and logs for its captured output. It also gets small
// lists, databases, a resource image, a plain image and two folders with file-like names.
class OstraFileSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = WorkingFolder::create_temporary();
    ASSERT_TRUE(root_);
    for (const char* sub : {"home", "tmp", "logs"}) fs::create_directory(root_->path() / sub);
    SdxRecord a, b;
    a.name = "One";
    a.service_id = "00010";
    b.name = "Two";
    b.frequency = "012188";
    b.type = 'R';
    // The two lists hold the same two records in opposite order.
    put("list.sdx", text_bytes(sdx_file({a, b}, "\n")));
    put("list2.sdx", text_bytes(sdx_file({b, a}, "\n")));
    put("db.bin", new_layout_bytes(make_database(2, 2, 2, 2)));
    put("old.bin", old_layout_bytes(make_database(1, 1, 1, 1)));
    put("res.img", resource_image());
    put("img.bin", Bytes(3000, 0x33));
    // Folders named like inputs, for the tests that pass a folder where a file belongs.
    fs::create_directory(home() / "folder.bin");
    fs::create_directory(home() / "folder.sdx");
  }
  fs::path home() const { return root_->path() / "home"; }
  fs::path tmp() const { return root_->path() / "tmp"; }
  fs::path put(const std::string& name, const Bytes& bytes) {
    fs::path p = home() / name;
    EXPECT_TRUE(write_file(p, bytes));
    return p;
  }
  // A missing file reads as empty bytes rather than failing.
  Bytes bytes_of(const std::string& name) { return read_file(home() / name).value_or(Bytes{}); }
  CliCall call(std::vector<std::string> args,
               std::vector<std::pair<std::string, std::string>> env = {}) {
    // Every run's environment sets TMPDIR and a fixed SOURCE_DATE_EPOCH. Extras are appended after
    // them, and the child sets them in order with overwrite, so a test's own SOURCE_DATE_EPOCH
    // replaces the default.
    CliCall c{std::move(args),
              home(),
              {{"TMPDIR", tmp().string()}, {"SOURCE_DATE_EPOCH", "1700000000"}},
              root_->path() / "logs",
              ""};
    for (auto& e : env) c.env.push_back(std::move(e));
    return c;
  }
  CliResult ostra(std::vector<std::string> args,
                  std::vector<std::pair<std::string, std::string>> env = {}) {
    return run_cli(call(std::move(args), std::move(env)));
  }
  // What is left in a folder, by name.
  static std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Entries of home whose names begin with a dot, the form of temporaries left beside an output.
  std::vector<std::string> hidden_in_home() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(home()))
      if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename().string());
    return names;
  }
  std::optional<WorkingFolder> root_;
};

TEST_F(OstraFileSafety, AnOutputThatIsAnInputIsRefusedAndTheInputKept) {
  // Each case spells the input a different way as output: a ./ prefix, a hard link, a symbolic
  // link or a path through the parent folder, and all must be caught.
  fs::create_hard_link(home() / "list.sdx", home() / "hard.sdx");
  fs::create_symlink("db.bin", home() / "sym.bin");
  struct Case {
    std::vector<std::string> args;
    std::string victim;
  };
  const Case cases[] = {
      {{"import", "list.sdx", "-o", "./list.sdx"}, "list.sdx"},
      {{"import", "list.sdx", "-o", "hard.sdx"}, "list.sdx"},
      {{"export", "db.bin", "-o", "sym.bin"}, "db.bin"},
      {{"export", "db.bin", "-o", "../home/db.bin"}, "db.bin"},
      {{"merge-lists", "--format", "sdx", "list.sdx", "list2.sdx", "-o", "list2.sdx"}, "list2.sdx"},
      {{"append-resource", "res.img", "db.bin", "-o", "./res.img"}, "res.img"},
      {{"append-resource", "res.img", "db.bin", "-o", "db.bin"}, "db.bin"},
      {{"urt", "img.bin", "-o", "img.bin"}, "img.bin"},
  };
  for (const Case& c : cases) {
    // The mode is narrowed before each run, so the test also proves that a refused output leaves
    // the input's permissions alone.
    fs::permissions(home() / c.victim, fs::perms(0640));
    Bytes before = bytes_of(c.victim);
    CliResult r = ostra(c.args);
    SCOPED_TRACE(c.args[0] + " -> " + c.args.back());
    EXPECT_EQ(r.exit_code, 1) << r.err;
    // Each refusal exits 1 with the same message, whichever spelling was used.
    EXPECT_NE(r.err.find("is the same file as the input"), std::string::npos) << r.err;
    EXPECT_EQ(bytes_of(c.victim), before);
    EXPECT_EQ(fs::status(home() / c.victim).permissions(), fs::perms(0640));
    // The link itself must still be a link, not replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(home() / "sym.bin"));
  }
}

TEST_F(OstraFileSafety, CommandsMadeToWorkInPlaceStillDo) {
  // These commands write their output over their input on purpose; the check run afterwards must
  // accept the rewritten database.
  ASSERT_EQ(ostra({"convert", "db.bin", "./db.bin", "--to", "new"}).exit_code, 0);
  ASSERT_EQ(ostra({"sort", "db.bin", "db.bin", "--satellites", "name-az"}).exit_code, 0);
  EXPECT_EQ(ostra({"check", "db.bin"}).exit_code, 0);
  Bytes image = bytes_of("img.bin");
  ASSERT_EQ(ostra({"compress", "img.bin", "-o", "img.bin"}).exit_code, 0);
  // Compression must change the bytes, and decompression in place must bring back the original
  // exactly.
  ASSERT_NE(bytes_of("img.bin"), image);
  ASSERT_EQ(ostra({"decompress", "img.bin", "-o", "./img.bin"}).exit_code, 0);
  EXPECT_EQ(bytes_of("img.bin"), image);
}

TEST_F(OstraFileSafety, AFolderWhereAFileIsExpectedIsNamedAndNothingIsLeft) {
  const std::vector<std::vector<std::string>> cases = {
      {"info", "folder.bin"},
      {"dump", "folder.bin"},
      {"check", "folder.bin"},
      {"convert", "folder.bin", "out.bin"},
      {"sort", "folder.bin", "out.bin"},
      {"export", "folder.bin", "-o", "out.txt"},
      {"import", "folder.sdx", "-o", "out.bin"},
      {"merge", "folder.bin", "db.bin", "-o", "out.bin"},
      {"append-resource", "folder.bin", "db.bin", "-o", "out.img"},
      {"append-resource", "res.img", "folder.bin", "-o", "out.img"},
      {"compress", "folder.bin", "-o", "out.hwc"},
      {"decompress", "folder.bin", "-o", "out.bin"},
      {"urt", "folder.bin", "-o", "out.urt"},
      {"urt-info", "folder.bin"},
  };
  for (const auto& args : cases) {
    CliResult r = ostra(args);
    SCOPED_TRACE(args[0]);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    // The message must name the offending input and say it is a folder, and no allocation failure
    // may leak out from trying to read it.
    EXPECT_NE(r.err.find("folder."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(": is a folder"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("bad_alloc"), std::string::npos) << r.err;
    // Refused runs leave no working folder in tmp.
    EXPECT_TRUE(entries(tmp()).empty());
    EXPECT_FALSE(fs::exists(home() / "out.bin"));
  }
}

TEST_F(OstraFileSafety, AFolderNamedSettingsIniBreaksNoCommand) {
  // A folder named settings.ini must neither make these commands fail nor be removed.
  fs::create_directory(home() / "settings.ini");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"info", "db.bin"},
                                               {"defaults", "show"},
                                               {"convert", "db.bin", "out.bin"}}) {
    CliResult r = ostra(args);
    EXPECT_EQ(r.exit_code, 0) << args[0] << ": " << r.err;
  }
  EXPECT_TRUE(fs::is_directory(home() / "settings.ini"));
}

TEST_F(OstraFileSafety, AFileTooLargeForADatabaseIsRefusedBeforeItIsRead) {
  fs::path big = home() / "big.bin";
  { std::ofstream(big) << "eE"; }
  // 512u << 20 is 536870912 bytes, 512 MiB.
  fs::resize_file(big, 512u << 20);  // sparse: costs no disk
  CliResult r = ostra({"info", "big.bin"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("big.bin: is larger than any file of its kind"), std::string::npos) << r.err;
  if (kMemoryIsMeasurable) {
    // A peak under 64 MiB shows the file was refused from its size, not loaded.
    EXPECT_LT(r.peak_memory_kb, 64 * 1024);
  }
}

// A list import holds about three copies of its list at most (measured above what the
// process needs for a small database).
TEST_F(OstraFileSafety, AListImportTakesAFewTimesItsListInMemory) {
  if (!kMemoryIsMeasurable) GTEST_SKIP() << "memory is not measured under the address sanitizer";
  std::vector<SdxRecord> records(45000);
  for (std::size_t i = 0; i < records.size(); ++i) {
    char text[32];
    // The frequency steps by 4 every 500 records, from 010700 to 011056, and service ids run 1 to
    // 500 within each, so all 45000 pairs are distinct.
    std::snprintf(text, sizeof text, "%06zu", 10700 + (i / 500) * 4);
    records[i].frequency = text;
    std::snprintf(text, sizeof text, "%05zu", i % 500 + 1);
    records[i].service_id = text;
    std::snprintf(text, sizeof text, "Ch%06zu", i);
    records[i].name = text;
  }
  put("large.sdx", text_bytes(sdx_file(records, "\n")));
  double list_size = static_cast<double>(fs::file_size(home() / "large.sdx"));
  // The small database's info run gives the process's baseline peak, which is subtracted so only
  // memory tied to the list is compared.
  CliResult baseline = ostra({"info", "db.bin"});
  CliResult import = ostra({"import", "large.sdx", "-o", "large.bin"});
  ASSERT_EQ(import.exit_code, 0) << import.err;
  // ru_maxrss is in kilobytes, so the difference is scaled by 1024 to compare with the list's size
  // in bytes.
  double held = static_cast<double>(import.peak_memory_kb - baseline.peak_memory_kb) * 1024.0;
  EXPECT_LT(held, 3.5 * list_size)
      << "peak " << import.peak_memory_kb << " KB against " << baseline.peak_memory_kb
      << " KB for a list of " << list_size << " bytes";
}

TEST_F(OstraFileSafety, InterruptedRunRemovesItsTemporariesAndKeepsTheOldOutput) {
  Bytes old_output = {'o', 'l', 'd'};
  // Two stop points times two signals make four runs, each starting from the same old out.bin.
  for (const char* point : {"working-folder", "before-rename"})
    for (int sig : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(std::string(point) + " " + strsignal(sig));
      put("out.bin", old_output);
      CliProcess run(
          call({"convert", "db.bin", "out.bin", "--to", "new"}, {{"OSTRA_STOP_AT", point}}));
      // OSTRA_STOP_AT makes the child stop itself at the named point, so the test can see its
      // temporaries while they exist.
      ASSERT_TRUE(run.wait_until_stopped());
      EXPECT_FALSE(entries(tmp()).empty());  // its working folder exists now
      run.signal_stopped(sig);
      CliResult r = run.finish();
      // A run ended by a caught signal exits with 128 plus the signal number: 130 for SIGINT and
      // 143 for SIGTERM.
      EXPECT_EQ(r.exit_code, 128 + sig) << r.err;
      EXPECT_EQ(bytes_of("out.bin"), old_output);
      EXPECT_TRUE(entries(tmp()).empty());
      EXPECT_TRUE(hidden_in_home().empty());
    }
}

TEST_F(OstraFileSafety, TheNextRunRemovesWhatAKilledRunLeftButNotTheEditorsFolders) {
  put("out.bin", {'o', 'l', 'd'});
  pid_t killed_pid = 0;
  {
    // SIGKILL cannot be caught, so this run leaves its temporary and working folder behind for the
    // next run to find.
    CliProcess run(call({"convert", "db.bin", "out.bin"}, {{"OSTRA_STOP_AT", "before-rename"}}));
    ASSERT_TRUE(run.wait_until_stopped());
    killed_pid = run.pid();
    run.signal_stopped(SIGKILL);
    EXPECT_EQ(run.finish().signal, SIGKILL);
  }
  ASSERT_EQ(hidden_in_home().size(), 1u);
  ASSERT_EQ(entries(tmp()).size(), 2u);  // its working folder and its journal
  // The editor's working folder of a run that crashed: kept for its crash recovery.
  char editor_folder[64];
  // The editor's folders are named with the killed run's id in lower-case hex, so the cleanup must
  // keep them even though that process has ended.
  std::snprintf(editor_folder, sizeof editor_folder, "Temp\xF4%x",
                static_cast<unsigned>(killed_pid));
  fs::create_directory(home() / editor_folder);
  fs::create_directory(tmp() / editor_folder);

  // A run of an unrelated command is enough to clear the killed run's leftovers.
  CliResult next = ostra({"info", "db.bin"});
  EXPECT_EQ(next.exit_code, 0) << next.err;
  EXPECT_TRUE(hidden_in_home().empty());
  EXPECT_EQ(entries(tmp()), std::vector<std::string>{editor_folder});
  EXPECT_TRUE(fs::exists(home() / editor_folder));
  // The killed run never renamed its output, so the old out.bin stays.
  EXPECT_EQ(bytes_of("out.bin"), (Bytes{'o', 'l', 'd'}));
}

TEST_F(OstraFileSafety, AFailedWriteToStdoutIsAFailure) {
  // This run makes img.urt, which the urt-info case below reads.
  ASSERT_EQ(ostra({"urt", "img.bin", "-o", "img.urt", "--image-type", "0", "--loader-text", "DB",
                   "--manufacture-id", "1", "--start", "7F800000", "--end", "7F820000"})
                .exit_code,
            0);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"dump", "db.bin"},
                                               {"urt-info", "img.urt"},
                                               {"defaults", "show"}}) {
    CliCall c = call(args);
    // /dev/full accepts the open but fails every write with ENOSPC, and finish does not try to
    // read it back.
    c.stdout_path = "/dev/full";
    CliResult r = run_cli(c);
    EXPECT_EQ(r.exit_code, 1) << args[0];
    EXPECT_NE(r.err.find("cannot write the output: No space left on device"), std::string::npos)
        << r.err;
  }
}

TEST_F(OstraFileSafety, ReplacedOutputKeepsItsModeAndLinksAreWrittenThrough) {
  put("private.bin", {1});
  fs::permissions(home() / "private.bin", fs::perms(0600));
  ASSERT_EQ(ostra({"convert", "db.bin", "private.bin", "--to", "new"}).exit_code, 0);
  EXPECT_EQ(fs::status(home() / "private.bin").permissions(), fs::perms(0600));
  // A first byte of 'e' shows that the converted data replaced the single byte written before.
  EXPECT_EQ(bytes_of("private.bin")[0], 'e');

  fs::create_directory(home() / "real");
  // The link's target does not exist yet, so the output must be created at real/target.bin while
  // link.bin stays a link.
  fs::create_symlink("real/target.bin", home() / "link.bin");
  ASSERT_EQ(ostra({"convert", "db.bin", "link.bin", "--to", "new"}).exit_code, 0);
  EXPECT_TRUE(fs::is_symlink(home() / "link.bin"));
  EXPECT_EQ(bytes_of("real/target.bin")[0], 'e');

  std::string long_name(251, 'n');
  long_name += ".bin";  // 255 bytes, the longest name a folder holds
  ASSERT_EQ(ostra({"convert", "db.bin", long_name, "--to", "new"}).exit_code, 0);
  EXPECT_EQ(bytes_of(long_name)[0], 'e');
}

TEST_F(OstraFileSafety, AnInvalidSourceDateEpochIsRefused) {
  for (const char* value : {"abc", "-1", "253402300800", "1e9", "12 "}) {
    CliResult r =
        ostra({"convert", "db.bin", "out.bin", "--to", "new"}, {{"SOURCE_DATE_EPOCH", value}});
    // Each refused value exits 2 before any output is created.
    EXPECT_EQ(r.exit_code, 2) << value;
    EXPECT_NE(r.err.find("SOURCE_DATE_EPOCH"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(home() / "out.bin"));
  }
  // The last second of the year 9999 is written as it is, without wrapping.
  ASSERT_EQ(ostra({"convert", "db.bin", "out.bin", "--to", "new"},
                  {{"SOURCE_DATE_EPOCH", "253402300799"}})
                .exit_code,
            0);
  Bytes out = bytes_of("out.bin");
  // The header keeps the date as day at offset 8, month at offset 9 and a little-endian year at
  // offsets 10 and 11.
  EXPECT_EQ(load_u16_le(out, 10), 9999);
  EXPECT_EQ(out[9], 12);
  EXPECT_EQ(out[8], 31);
}

TEST_F(OstraFileSafety, NonsenseIsRefusedNamingTheFileAndTheProblem) {
  Bytes noise(600);
  for (std::size_t i = 0; i < noise.size(); ++i)
    noise[i] = static_cast<std::uint8_t>(i * 7919 + 13);
  put("r1.dat", noise);
  put("r2.dat", noise);
  put("random.bin", noise);
  put("empty.bin", {});
  // Five filler bytes after the one block, for the trailing-data case.
  put("trailing.img", resource_image(5));
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* text;
    const char* not_written;
  };
  // The old-layout merge appears twice so both parts of its message are checked: the problem and
  // the suggested convert command.
  const Case cases[] = {
      {{"merge-lists", "--format", "sdx", "missing.sdx", "list.sdx", "-o", "m.sdx"},
       1,
       "missing.sdx: No such file or directory",
       "m.sdx"},
      {{"merge-lists", "--format", "dat", "r1.dat", "r2.dat", "-o", "m.dat"},
       1,
       "r1.dat: not a Lyngsat list",
       "m.dat"},
      {{"append-resource", "trailing.img", "db.bin", "-o", "o.img"},
       1,
       "trailing.img: 5 bytes follow the last of its 1 declared blocks",
       "o.img"},
      {{"append-resource", "res.img", "empty.bin", "-o", "o.img"},
       1,
       "empty.bin: is empty",
       "o.img"},
      {{"append-resource", "res.img", "random.bin", "-o", "o.img"},
       1,
       "random.bin: is not a static database file",
       "o.img"},
      {{"import", "list.sdx", "-o", "o.bin", "--lnb", "10600:9750"},
       2,
       "the low frequency is above the high one",
       "o.bin"},
      {{"infoo", "db.bin"}, 2, "\"infoo\" is not a command", ""},
      {{"merge", "old.bin", "db.bin", "-o", "o.bin"}, 1, "old.bin: is in the old layout", "o.bin"},
      {{"merge", "old.bin", "db.bin", "-o", "o.bin"}, 1, "ostra convert old.bin", "o.bin"},
  };
  for (const Case& c : cases) {
    CliResult r = ostra(c.args);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    // An empty not_written marks a case with no output to check.
    if (*c.not_written) {
      EXPECT_FALSE(fs::exists(home() / c.not_written));
    }
  }
}

TEST_F(OstraFileSafety, ListNamesAreMatchedWithoutRegardToCaseAndOldSatcoDxIsReported) {
  fs::copy_file(home() / "list.sdx", home() / "UPPER.SDX");
  CliResult imported = ostra({"import", "UPPER.SDX", "-o", "upper.bin"});
  EXPECT_EQ(imported.exit_code, 0) << imported.err;

  fs::create_directory(home() / "lists");
  fs::copy_file(home() / "list.sdx", home() / "lists" / "a.Sdx");
  fs::copy_file(home() / "list2.sdx", home() / "lists" / "b.sdx");
  Bytes old_version = bytes_of("list.sdx");
  // Changing one header byte is enough to make this copy an unsupported version.
  old_version[9] = '1';  // version "01"
  put("lists/c.SDX", old_version);
  // Given a folder, merge-lists takes the lists inside it whatever the case of their .sdx ending.
  CliResult merged = ostra({"merge-lists", "--format", "sdx", "lists", "-o", "all.sdx"});
  EXPECT_EQ(merged.exit_code, 0) << merged.err;
  EXPECT_NE(merged.err.find("c.SDX: not a SatcoDX list of version 2 or 3; left out"),
            std::string::npos)
      << merged.err;
  // The merged size equals the two accepted lists together, so the left-out list contributed
  // nothing.
  EXPECT_EQ(bytes_of("all.sdx").size(), bytes_of("list.sdx").size() + bytes_of("list2.sdx").size());
}

// An output that cannot be written where it is named is refused before any work,
// naming the file and the system's reason.
TEST_F(OstraFileSafety, AnOutputThatCannotBeWrittenIsNamedWithTheReason) {
  const std::vector<std::vector<std::string>> cases = {
      {"convert", "db.bin", "none/out.bin"},
      {"sort", "db.bin", "none/out.bin"},
      {"export", "db.bin", "-o", "none/out.bin"},
      {"import", "list.sdx", "-o", "none/out.bin"},
      {"merge", "db.bin", "db.bin", "-o", "none/out.bin"},
      {"compress", "img.bin", "-o", "none/out.bin"},
      {"urt", "img.bin", "-o", "none/out.bin"},
  };
  for (const auto& args : cases) {
    CliResult r = ostra(args);
    // The message names the output as given, then the missing folder with the system's reason.
    EXPECT_EQ(r.exit_code, 1) << args[0];
    EXPECT_NE(r.err.find("none/out.bin: cannot be written: none: No such file or directory"),
              std::string::npos)
        << args[0] << ": " << r.err;
  }
  CliResult folder = ostra({"convert", "db.bin", "folder.bin"});
  // An existing folder at the output path is refused by name too.
  EXPECT_NE(folder.err.find("folder.bin: is a folder"), std::string::npos) << folder.err;
}

// The README names the commands that take --product-type; each of them says so in its
// help, and the image tools do not pretend to.
TEST_F(OstraFileSafety, TheCommandsTheReadmeNamesTakeTheProductType) {
  for (const char* command :
       {"info", "dump", "check", "convert", "sort", "import", "export", "merge-lists", "merge",
        "append-resource", "adb", "upload", "upload-adb", "upload-sdb", "download"}) {
    // Help for each listed command exits 0 and mentions the option on stdout.
    CliResult r = ostra({command, "--help"});
    EXPECT_EQ(r.exit_code, 0) << command;
    EXPECT_NE(r.out.find("--product-type"), std::string::npos) << command;
  }
  for (const char* command : {"compress", "decompress", "urt", "urt-info"}) {
    CliResult r = ostra({command, "--help"});
    EXPECT_EQ(r.out.find("--product-type"), std::string::npos) << command;
  }
}

}  // namespace
}  // namespace ostra::test
