// The receiver-link commands keep the user's files and say what went wrong: ports that
// are not terminals, a receiver that hangs up after a download, outputs that cannot be
// written, the loader stand-in's link, the active database files' folder, and numbers
// on the command line that make no sense.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/file_io.h"
#include "e2e/link_e2e_support.h"

namespace ostra {
namespace {

using namespace e2e;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Holds a file's content and its lstat mode, which are compared before and after a run to show the
// file was left alone; bytes keeps read_file's result as it comes.
struct FileState {
  std::optional<Bytes> bytes;
  unsigned mode = 0;
  bool operator==(const FileState&) const = default;
};
FileState state_of(const fs::path& p) {
  // st is zeroed so a failed lstat yields mode 0. lstat describes a symbolic link itself, not its
  // target.
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return {read_file(p), static_cast<unsigned>(st.st_mode)};
}

using LinkSafety = LinkE2e;

TEST_F(LinkSafety, PortsThatAreNotTerminalsAreRefusedBeforeAnyByte) {
  fs::path urt = scratch->path() / "adb" / "tmpADB.urt";
  auto make = ostra({"adb", db_path.string(), "--out-dir", urt.parent_path().string()});
  ASSERT_EQ(make->wait(60s), 0) << make->read();
  fs::path victim = scratch->path() / "some.bin";
  // The victim holds a few bytes and mode 0640, so any write or mode change made through the port
  // path would show in its state.
  ASSERT_TRUE(write_file(victim, Bytes{'m', 'i', 'n', 'e', 0x17, 0x00}));
  ::chmod(victim.c_str(), 0640);
  const FileState before = state_of(victim);
  const std::vector<std::vector<std::string>> commands = {
      {"upload", urt.string()},
      {"upload-sdb", db_path.string()},
      {"upload-adb", db_path.string()},
      {"download", "-o", (scratch->path() / "down.bin").string()}};
  for (const auto& command : commands) {
    // Every command is pointed at a regular file, a folder and /dev/null. None of them is a
    // terminal; /dev/null is a character device but still not one.
    for (const fs::path& port : {victim, scratch->path(), fs::path("/dev/null")}) {
      SCOPED_TRACE(command[0] + " " + port.string());
      std::vector<std::string> args = command;
      args.insert(args.end(), {"--port", port.string(), "--timeout", "30"});
      auto run = ostra(args);
      EXPECT_EQ(run->wait(60s), 1) << run->read();
      // The message names the port path on the line after the generic text, followed by the
      // reason.
      EXPECT_NE(run->read().find("Port is not available.\n" + port.string() + ": "),
                std::string::npos)
          << run->read();
      EXPECT_NE(run->read().find("not a terminal device"), std::string::npos) << run->read();
    }
  }
  // Neither the victim's contents nor its mode changed, and the refused download created no
  // output.
  EXPECT_EQ(state_of(victim), before);
  EXPECT_FALSE(fs::exists(scratch->path() / "down.bin"));
  EXPECT_TRUE(tmp_is_empty());
}

TEST_F(LinkSafety, DownloadSurvivesAReceiverThatHangsUpOnceItIsDone) {
  fs::path images = scratch->path() / "images";
  auto make = ostra({"adb", db_path.string(), "--out-dir", images.string()});
  ASSERT_EQ(make->wait(60s), 0) << make->read();
  // loader-sim serves the images the adb command just made and hangs up once the download is done.
  auto sim = start_sim({"--adb", (images / "ZqvADBDump.dbi").string(), "--e2p",
                        (images / "ZqvE2PDump.dbi").string(), "--hang-up-after-download"});
  fs::path out = scratch->path() / "down.bin";
  auto down = ostra({"download", "-o", out.string(), "--port", device, "--timeout", "300"});
  // The test waits longer than ostra's own 300 s timeout, so the timeout, not the test, bounds the
  // download.
  ASSERT_EQ(down->wait(330s), 0) << down->read();
  // loader-sim also exits with 0 after hanging up.
  EXPECT_EQ(sim->wait(30s), 0) << sim->read();
  EXPECT_NE(sim->read().find("download completed"), std::string::npos);
  EXPECT_EQ(count(down->read(), "CRC Verification - Success"), 2u) << down->read();
  test::TestSession s(1);
  ASSERT_TRUE(sdb::OpenBinFile(*s.context, out));
  // The downloaded file must open and hold as many services as the database it was made from.
  EXPECT_EQ(s.context->store.snapshot().services.size(), database.services.size());
  EXPECT_TRUE(tmp_is_empty());
}

TEST_F(LinkSafety, DownloadChecksItsOutputBeforeTheTransfer) {
  // A receiver that would answer: a download that got as far would send it 0x06.
  auto sim = start_sim({"--adb", db_path.string(), "--e2p", db_path.string()});
  fs::path file = scratch->path() / "plain-file";
  ASSERT_TRUE(write_file(file, Bytes{1}));
  struct Case {
    fs::path output;
    std::string problem;
  };
  // Three outputs that cannot be written: one under a missing folder, one under a regular file,
  // and an existing folder.
  const Case cases[] = {
      {scratch->path() / "missing" / "out.bin",
       (scratch->path() / "missing").string() + ": No such file or directory"},
      {file / "out.bin", file.string() + ": is not a folder"},
      {scratch->path(), scratch->path().string() + ": is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    auto down = ostra({"download", "-o", c.output.string(), "--port", device, "--timeout", "300"});
    EXPECT_EQ(down->wait(60s), 1) << down->read();
    EXPECT_NE(down->read().find(c.problem), std::string::npos) << down->read();
    // No case may reach the transfer stage.
    EXPECT_EQ(down->read().find("Downloading inprogress"), std::string::npos) << down->read();
  }
  // The regular file used as a parent was not touched.
  EXPECT_EQ(read_file(file), Bytes{1});
}

TEST_F(LinkSafety, LoaderSimLinksOnlyAFreePathOrADanglingLink) {
  fs::path victim = scratch->path() / "victim.txt";
  ASSERT_TRUE(write_file(victim, Bytes{'k', 'e', 'e', 'p'}));
  fs::path folder = scratch->path() / "empty-folder";
  fs::create_directory(folder);
  fs::path live_link = scratch->path() / "live-link";
  fs::create_symlink(victim, live_link);
  struct Refused {
    fs::path at;
    std::string problem;
  };
  // The places refused are a regular file, a folder, a live link and a path under a missing
  // folder; each must be left as it was found.
  const Refused refused[] = {
      {victim, "not a symbolic link"},
      {folder, "not a symbolic link"},
      {live_link, "a symbolic link to an existing file"},
      {scratch->path() / "no-such-folder" / "port", "No such file or directory"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.at);
    // symlink_status does not follow links, so only the real folder counts as a folder, and the
    // live link is compared through state_of like a file.
    const bool is_folder = fs::is_directory(fs::symlink_status(r.at));
    // The folder has no file state to compare; that it still exists is checked after the loop.
    const FileState before = is_folder ? FileState{} : state_of(r.at);
    Process sim({OSTRA_CLI_PATH, "loader-sim", "--link", r.at.string()}, tmp);
    EXPECT_EQ(sim.wait(30s), 1) << sim.read();
    EXPECT_NE(sim.read().find("cannot make the link " + r.at.string() + ": "), std::string::npos)
        << sim.read();
    EXPECT_NE(sim.read().find(r.problem), std::string::npos) << sim.read();
    // The refusal comes before any device is announced.
    EXPECT_EQ(sim.read().find("device: "), std::string::npos);
    if (!is_folder) {
      EXPECT_EQ(state_of(r.at), before);
    }
  }
  EXPECT_TRUE(fs::is_directory(folder));
  // The live link still points at the victim.
  EXPECT_EQ(fs::read_symlink(live_link), victim);

  // A free path and a link left dangling by an earlier run are taken, and given back.
  fs::path dangling = scratch->path() / "dangling";
  fs::create_symlink(scratch->path() / "gone", dangling);
  // A free path and a dangling link are both accepted. The link points at the device while the sim
  // runs, and SIGTERM ends the sim with exit 0 and removes the link.
  for (const fs::path& at : {scratch->path() / "free", dangling}) {
    SCOPED_TRACE(at);
    auto sim = start_sim({"--link", at.string()});
    // start_sim has already parsed device, so the link must point at that pseudo-terminal.
    EXPECT_EQ(fs::read_symlink(at), device);
    sim->signal(SIGTERM);
    EXPECT_EQ(sim->wait(30s), 0) << sim->read();
    EXPECT_FALSE(fs::is_symlink(at));
  }
}

TEST_F(LinkSafety, AdbWritesOnlyItsFourFilesIntoTheFolder) {
  // SOURCE_DATE_EPOCH is set the same for both runs so that their outputs can be compared byte for
  // byte.
  const std::map<std::string, std::string> fixed_date = {{"SOURCE_DATE_EPOCH", "1700000000"}};
  const std::vector<std::string> names = {"ZqvADBDump.dbi", "ZqvE2PDump.dbi", "tmpADB.urt",
                                          "tmpKelvo.urt"};
  // A first run into an empty folder gives the reference outputs.
  fs::path clean = scratch->path() / "clean";
  auto first = ostra({"adb", db_path.string(), "--out-dir", clean.string()}, fixed_date);
  ASSERT_EQ(first->wait(60s), 0) << first->read();

  // A folder with stale images of the output names and links named like scratch files.
  fs::path dirty = scratch->path() / "dirty";
  fs::create_directory(dirty);
  // A 10 MiB stale ADB image: the new image must replace it whole rather than overwrite only its
  // start.
  ASSERT_TRUE(write_file(dirty / "ZqvADBDump.dbi", Bytes(10 << 20, 0)));
  ASSERT_TRUE(write_file(dirty / "ZqvE2PDump.dbi", Bytes(8180, 0x5A)));
  fs::path victim = scratch->path() / "victim.txt";
  ASSERT_TRUE(write_file(victim, Bytes{'k', 'e', 'e', 'p'}));
  ::chmod(victim.c_str(), 0600);
  const FileState victim_before = state_of(victim);
  const std::vector<std::string> traps = {"TmpBin.btf", "TmpHeader.btf", "TmpSection.btf",
                                          "tmpKelvoE.bin", "tmpLSD.bin"};
  // Each trap is a link to the victim, named like a scratch file, so writing through any of them
  // would change the victim.
  for (const std::string& t : traps) fs::create_symlink(victim, dirty / t);

  auto second = ostra({"adb", db_path.string(), "--out-dir", dirty.string()}, fixed_date);
  ASSERT_EQ(second->wait(60s), 0) << second->read();
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    // symlink_status makes sure each output is a real file and not a link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dirty / n)));
    EXPECT_EQ(read_file(dirty / n), read_file(clean / n));
  }
  EXPECT_EQ(state_of(victim), victim_before);
  std::vector<std::string> listed;
  for (const auto& e : fs::directory_iterator(dirty)) listed.push_back(e.path().filename());
  std::vector<std::string> expected = names;
  expected.insert(expected.end(), traps.begin(), traps.end());
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  // The folder holds exactly the four outputs and the untouched traps, with no extra files left
  // behind.
  EXPECT_EQ(listed, expected);
  for (const std::string& t : traps) EXPECT_EQ(fs::read_symlink(dirty / t), victim);
  EXPECT_TRUE(tmp_is_empty());
}

TEST_F(LinkSafety, NonsenseNumbersAreUsageErrors) {
  fs::path image = scratch->path() / "image.bin";
  ASSERT_TRUE(write_file(image, Bytes(100, 0x11)));
  fs::path out = scratch->path() / "out.urt";
  const std::string port = "/dev/ostra-no-such-port";
  // Out-of-range or non-finite numbers for dest, image type, timeout and exit-after, including
  // dest 16, one past 15.
  const std::vector<std::vector<std::string>> cases = {
      {"urt", image.string(), "-o", out.string(), "--dest", "99"},
      {"urt", image.string(), "-o", out.string(), "--image-type", "17"},
      {"urt", image.string(), "-o", out.string(), "--dest", "16"},
      {"upload", image.string(), "--port", port, "--timeout=-1"},
      {"upload", image.string(), "--port", port, "--timeout", "nan"},
      {"upload", image.string(), "--port", port, "--timeout", "0"},
      {"upload", image.string(), "--port", port, "--timeout", "1e308"},
      {"upload", image.string(), "--port", port, "--timeout", "inf"},
      {"upload-adb", db_path.string(), "--port", port, "--timeout", "0"},
      {"upload-sdb", db_path.string(), "--port", port, "--timeout", "-5"},
      {"download", "-o", out.string(), "--port", port, "--timeout", "nan"},
      {"loader-sim", "--exit-after=-1"},
      {"loader-sim", "--exit-after", "nan"},
      {"loader-sim", "--exit-after", "1e308"},
  };
  for (const auto& args : cases) {
    std::string line;
    for (const auto& a : args) line += a + " ";
    SCOPED_TRACE(line);
    auto run = ostra(args);
    // Exit code 2 marks a usage error, which must come before any attempt to open the port.
    EXPECT_EQ(run->wait(30s), 2) << run->read();
    EXPECT_EQ(run->read().find("Port is not available."), std::string::npos) << run->read();
  }
  // No case got far enough to write the URT output.
  EXPECT_FALSE(fs::exists(out));
  // Numbers the 4-bit fields hold are taken.
  auto urt =
      ostra({"urt", image.string(), "-o", out.string(), "--image-type", "15", "--dest", "15",
             "--loader-text", "X", "--manufacture-id", "1", "--start", "1000", "--end", "2000"});
  // Exit 0 shows that the largest value, 15, passes for both image type and dest.
  EXPECT_EQ(urt->wait(30s), 0) << urt->read();
}

}  // namespace
}  // namespace ostra
