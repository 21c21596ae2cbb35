// ostra's uploads and download against `ostra loader-sim` over a pseudo-terminal: the
// real binaries, the real serial path, the real signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/file_io.h"
#include "base/working_folder.h"
#include "sdb/bin_file.h"
#include "support/test_support.h"

namespace ostra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A child process with its output collected through a pipe.
class Process {
 public:
  Process(const std::vector<std::string>& args, const fs::path& tmpdir) {
    int out[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(out[1], STDERR_FILENO);
      ::setenv("TMPDIR", tmpdir.c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (tmpdir.parent_path() / "config").c_str(), 1);
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    fd_ = out[0];
  }
  ~Process() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      wait(5s);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  // Reads what is there (waiting up to `time` for more); returns everything so far.
  const std::string& read(std::chrono::milliseconds time = 0ms) {
    auto until = std::chrono::steady_clock::now() + time;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, left.count()))) <= 0) break;
      char buffer[4096];
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    return output_;
  }
  bool wait_for_text(const std::string& text, std::chrono::seconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until)
      if (read(100ms).find(text) != std::string::npos) return true;
    return false;
  }
  // Waits for the exit; -1 when it did not end in time.
  int wait(std::chrono::seconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        read(100ms);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      read(20ms);
    }
    return -1;
  }
  void signal(int sig) { ::kill(pid_, sig); }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool exited_ = false;
  std::string output_;
};

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct LinkE2e : ::testing::Test {
  void SetUp() override {
    scratch.emplace(*WorkingFolder::create_temporary());
    tmp = scratch->path() / "tmp";
    fs::create_directories(tmp);
    db_path = scratch->path() / "db.bin";
    test::TestSession s(1);
    Database made = test::make_database(3, 3, 3, 4);
    for (auto& sat : made.satellites) sat.factory_default = 1;
    ASSERT_TRUE(s.context->store.load(made));
    ASSERT_TRUE(sdb::SaveBinFile(*s.context, db_path, {}));
    // What the file holds is what goes up.
    test::TestSession reopened(1);
    ASSERT_TRUE(sdb::OpenBinFile(*reopened.context, db_path));
    database = reopened.context->store.snapshot();
  }
  std::unique_ptr<Process> start_sim(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {OSTRA_CLI_PATH, "loader-sim", "--store-dir",
                                     (scratch->path() / "store").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    auto sim = std::make_unique<Process>(args, tmp);
    EXPECT_TRUE(sim->wait_for_text("\n", 10s));
    std::string out = sim->read();
    auto at = out.find("device: ");
    device = out.substr(at + 8, out.find('\n', at) - at - 8);
    return sim;
  }
  std::unique_ptr<Process> ostra(std::vector<std::string> args) {
    args.insert(args.begin(), OSTRA_CLI_PATH);
    return std::make_unique<Process>(args, tmp);
  }
  bool tmp_is_empty() const { return fs::is_empty(tmp); }

  std::optional<WorkingFolder> scratch;
  fs::path tmp, db_path;
  Database database;
  std::string device;
};

// What the receiver's active database keeps of a database.
Database as_kept(Database db) {
  for (auto& l : db.lnbs) {
    l.present = true;
    l.lnb_type = 0;
    l.switches.reserved_code &= 1;
  }
  for (auto& s : db.satellites) s.factory_default = 0;
  for (auto& c : db.carriers) c.factory_default = 0;
  for (auto& s : db.services) {
    s.factory_default = 0;
    s.flag_a = s.flag_b = s.flag_c = 0;
  }
  return db;
}

TEST_F(LinkE2e, ActiveDatabaseGoesUpAndComesBackWhateverTheLineDoes) {
  const std::vector<std::vector<std::string>> faults = {
      {}, {"--nak-every", "3", "--garble-every", "3", "--silent-every", "70"}};
  for (const auto& f : faults) {
    SCOPED_TRACE(f.size());
    auto sim = start_sim(f);
    auto up = ostra({"upload-adb", db_path.string(), "--port", device, "--timeout", "60"});
    ASSERT_EQ(up->wait(90s), 0) << up->read();
    EXPECT_TRUE(sim->wait_for_text("received e2p: 5 packets, 8180 bytes, CRC ok", 5s))
        << sim->read();
    EXPECT_EQ(count(sim->read(), "received adb: 129 packets, 262144 bytes, CRC ok"), 1u);

    fs::path out = scratch->path() / "down.bin";
    auto down = ostra({"download", "-o", out.string(), "--port", device, "--timeout", "60"});
    ASSERT_EQ(down->wait(90s), 0) << down->read();
    EXPECT_EQ(count(down->read(), "CRC Verification - Success"), 2u);
    test::TestSession s(1);
    ASSERT_TRUE(sdb::OpenBinFile(*s.context, out));
    Database got = s.context->store.snapshot();
    got.lnbs.resize(database.lnbs.size());  // every slot of the receiver comes back
    for (auto& l : got.lnbs) l.lnb_type = 0;
    Database want = as_kept(database);
    for (auto* d : {&got, &want})
      for (auto& l : d->lnbs) l.switches.filler1 = l.switches.filler2 = 0;
    EXPECT_EQ(got.lnbs, want.lnbs);
    EXPECT_EQ(got.satellites, want.satellites);
    EXPECT_EQ(got.carriers.size(), want.carriers.size());
    for (std::size_t i = 0; i < got.carriers.size(); ++i) {
      EXPECT_EQ(got.carriers[i].name, want.carriers[i].name);
      EXPECT_EQ(got.carriers[i].frequency, want.carriers[i].frequency);
      EXPECT_EQ(got.carriers[i].symbol_rate, want.carriers[i].symbol_rate);
      EXPECT_EQ(got.carriers[i].service_count, want.carriers[i].service_count);
    }
    EXPECT_EQ(got.services, want.services);
    EXPECT_EQ(got.osl, want.osl);
    EXPECT_TRUE(tmp_is_empty());
  }
}

TEST_F(LinkE2e, StaticDatabaseAndUrtUploadsArriveIntact) {
  auto sim = start_sim({"--nak-every", "3"});
  auto sdb = ostra({"upload-sdb", db_path.string(), "--port", device, "--timeout", "60"});
  ASSERT_EQ(sdb->wait(60s), 0) << sdb->read();
  EXPECT_TRUE(sim->wait_for_text("received sdb: 33 packets, 65524 bytes, CRC ok", 5s))
      << sim->read();
  EXPECT_NE(sdb->read().find("SDB upload completed."), std::string::npos);

  // Send the received URT file back as a plain URT upload.
  fs::path urt = scratch->path() / "copy.urt";
  fs::copy_file(scratch->path() / "store" / "sdb.urt", urt);
  auto up = ostra({"upload", urt.string(), "--port", device, "--timeout", "60"});
  ASSERT_EQ(up->wait(60s), 0) << up->read();
  EXPECT_EQ(count(up->read(), "<========== Upload Success ==========>"), 1u);
  EXPECT_TRUE(sim->wait_for_text("received sdb", 5s));
  EXPECT_EQ(read_file(scratch->path() / "store" / "sdb.urt"), read_file(urt));
  EXPECT_TRUE(tmp_is_empty());
}

TEST_F(LinkE2e, CancelAndTimeoutStopCleanly) {
  // A loader that never answers, and one that is slow enough to be cut off mid-file.
  struct Case {
    const char* name;
    std::vector<std::string> sim;
    bool use_signal;
  };
  const Case cases[] = {{"never answers, Ctrl-C", {"--silent-every", "1"}, true},
                        {"never answers, --timeout", {"--silent-every", "1"}, false},
                        {"mid-transfer, Ctrl-C", {"--baud", "9600"}, true},
                        {"mid-transfer, --timeout", {"--baud", "9600"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sim = start_sim(c.sim);
    fs::path urt = scratch->path() / "big.urt";
    if (!fs::exists(urt)) {
      auto make = ostra({"adb", db_path.string(), "--out-dir", (scratch->path() / "adb").string()});
      ASSERT_EQ(make->wait(30s), 0) << make->read();
      fs::copy_file(scratch->path() / "adb" / "tmpADB.urt", urt);
    }
    std::vector<std::string> args = {"upload", urt.string(), "--port", device};
    if (!c.use_signal) args.insert(args.end(), {"--timeout", "0.8"});
    auto up = ostra(args);
    std::this_thread::sleep_for(800ms);
    if (c.use_signal) up->signal(SIGINT);
    EXPECT_EQ(up->wait(10s), 1) << up->read();
    EXPECT_EQ(count(up->read(), "<========== Terminated by user ==========>"), 1u) << up->read();
    EXPECT_EQ(count(up->read(), "Upload Success"), 0u);
    EXPECT_TRUE(tmp_is_empty());
    // The port was closed: the next exchange can open it.
    auto again = ostra({"upload", urt.string(), "--port", device, "--timeout", "0.2"});
    EXPECT_EQ(again->wait(10s), 1);
    EXPECT_EQ(again->read().find("Port is not available."), std::string::npos) << again->read();
  }
}

TEST_F(LinkE2e, MissingOrVanishingDeviceEndsWithAMessage) {
  auto missing =
      ostra({"upload-adb", db_path.string(), "--port", "/dev/ostra-missing", "--timeout", "5"});
  EXPECT_EQ(missing->wait(10s), 1);
  EXPECT_NE(missing->read().find("Serial Comm lib: Port is not available."), std::string::npos);

  auto sim = start_sim({"--baud", "9600"});
  auto up = ostra({"upload-adb", db_path.string(), "--port", device});
  std::this_thread::sleep_for(800ms);
  sim->signal(SIGKILL);
  EXPECT_EQ(up->wait(10s), 1) << up->read();
  EXPECT_NE(up->read().find("Port is not available."), std::string::npos) << up->read();
  EXPECT_TRUE(tmp_is_empty());
}

}  // namespace
}  // namespace ostra
