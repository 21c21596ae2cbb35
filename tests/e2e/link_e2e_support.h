// What the end-to-end tests of the receiver link share: a child process with its
// output collected, and a fixture with a small database file and the loader stand-in.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/working_folder.h"
#include "database/database.h"
#include "sdb/bin_file.h"
#include "support/test_support.h"

namespace ostra::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A child process with its output collected through a pipe.
class Process {
 public:
  Process(const std::vector<std::string>& args, const fs::path& tmpdir,
          const std::map<std::string, std::string>& env = {}) {
    int out[2];
    // Both pipe ends are close-on-exec. dup2 gives the child copies without that flag, so only
    // stdout and stderr stay connected across execv.
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(out[1], STDERR_FILENO);
      ::setenv("TMPDIR", tmpdir.c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (tmpdir.parent_path() / "config").c_str(), 1);
      // TMPDIR and XDG_CONFIG_HOME point the child at the test's folders, with config sitting next
      // to tmpdir. The extra variables are set last so they can override those two.
      for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
      // argv[0] is also the path handed to execv, which does not search PATH. If execv fails, the
      // child leaves through _exit with 127 and does not run the parent's exit handlers.
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // The parent keeps only the read end; its write end was closed just above, so end-of-file can
    // arrive once the child's copies close.
    fd_ = out[0];
  }
  ~Process() {
    // A child that was never reaped is killed and then waited for, so no zombie is left before the
    // pipe is closed.
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      wait(5s);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  // Reads what is there (waiting up to `time` for more); returns everything so far.
  const std::string& read(std::chrono::milliseconds time = 0ms) {
    // Drains the pipe until nothing arrives before the deadline; with the default 0 ms it takes
    // only what is already buffered.
    auto until = std::chrono::steady_clock::now() + time;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      // The remaining time is clamped at zero, so a passed deadline still polls once without
      // blocking. A timeout or a poll error ends the read.
      if (::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, left.count()))) <= 0) break;
      char buffer[4096];
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      // Zero means every writer has closed the pipe.
      if (n <= 0) break;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    return output_;
  }
  bool wait_for_text(const std::string& text, std::chrono::seconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    // Searches the whole output collected so far, so text seen in an earlier read also counts.
    while (std::chrono::steady_clock::now() < until)
      if (read(100ms).find(text) != std::string::npos) return true;
    return false;
  }
  // Waits for the exit; -1 when it did not end in time.
  int wait(std::chrono::seconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      // WNOHANG lets the loop keep draining output, so a child that writes a lot does not block on
      // a full pipe before it can exit.
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        // A final read picks up what the child wrote just before exiting.
        read(100ms);
        // A death by signal is reported as 128 plus the signal number (SIGKILL gives 137), so
        // callers can tell it from a normal exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      read(20ms);
    }
    return -1;
  }
  void signal(int sig) { ::kill(pid_, sig); }
  // Waits until the process has blocked SIGINT and SIGTERM to take them itself (ostra
  // does so before a transfer starts), so that a signal sent then is handled, not fatal.
  bool wait_for_signal_handling(std::chrono::seconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    const std::string status = "/proc/" + std::to_string(pid_) + "/status";
    while (std::chrono::steady_clock::now() < until) {
      std::ifstream in(status);
      for (std::string line; std::getline(in, line);) {
        if (line.rfind("SigBlk:", 0) != 0) continue;
        // The SigBlk value is a hex mask in which signal n is bit n-1. SIGINT (2) is 0x2 and
        // SIGTERM (15) is 0x4000, so wanted is 0x4002.
        unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        unsigned long long wanted = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1));
        if ((mask & wanted) == wanted) return true;
      }
      // Output is drained between checks so the child never stalls on a full pipe.
      read(20ms);
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool exited_ = false;
  std::string output_;
};

inline std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // The search restarts one character after each hit, so overlapping occurrences are all counted.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct LinkE2e : ::testing::Test {
  void SetUp() override {
    // Each test gets its own temporary folder. tmp inside it becomes the children's TMPDIR, which
    // tests check is empty afterwards.
    scratch.emplace(*WorkingFolder::create_temporary());
    tmp = scratch->path() / "tmp";
    fs::create_directories(tmp);
    db_path = scratch->path() / "db.bin";
    test::TestSession s(1);
    // Three satellites with three carriers each and four services per carrier, saved to db.bin.
    Database made = test::make_database(3, 3, 3, 4);
    for (auto& sat : made.satellites) sat.factory_default = 1;
    ASSERT_TRUE(s.context->store.load(made));
    ASSERT_TRUE(sdb::SaveBinFile(*s.context, db_path, {}));
    // What the file holds is what goes up.
    test::TestSession reopened(1);
    // database then holds the file's own content, which the round-trip tests compare downloads
    // against.
    ASSERT_TRUE(sdb::OpenBinFile(*reopened.context, db_path));
    database = reopened.context->store.snapshot();
  }
  std::unique_ptr<Process> start_sim(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {OSTRA_CLI_PATH, "loader-sim", "--store-dir",
                                     (scratch->path() / "store").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    auto sim = std::make_unique<Process>(args, tmp);
    // Waits for the first line, which carries the pseudo-terminal path after "device: ".
    EXPECT_TRUE(sim->wait_for_text("\n", 60s));
    std::string out = sim->read();
    auto at = out.find("device: ");
    // The path runs from just after the 8 characters of "device: " to the end of that line.
    device = out.substr(at + 8, out.find('\n', at) - at - 8);
    return sim;
  }
  std::unique_ptr<Process> ostra(std::vector<std::string> args,
                                 const std::map<std::string, std::string>& env = {}) {
    // Every command runs the ostra binary with tmp as its TMPDIR.
    args.insert(args.begin(), OSTRA_CLI_PATH);
    return std::make_unique<Process>(args, tmp, env);
  }
  bool tmp_is_empty() const { return fs::is_empty(tmp); }

  std::optional<WorkingFolder> scratch;
  fs::path tmp, db_path;
  Database database;
  std::string device;
};

}  // namespace ostra::e2e
