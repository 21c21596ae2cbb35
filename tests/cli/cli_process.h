// Runs the real ostra binary as a child process in a folder of the test's choosing, with
// its own environment additions, stdout and stderr captured in files, and the child's
// own peak memory; or stops it at a seam and signals it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ostra::test {

struct CliResult {
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;
  long peak_memory_kb = 0;  // the child's own maximum resident set
  std::string out, err;
};

struct CliCall {
  std::vector<std::string> args;
  std::filesystem::path folder;                          // the current folder
  std::vector<std::pair<std::string, std::string>> env;  // added to the environment
  std::filesystem::path logs;                            // where stdout/stderr go
  std::string stdout_path;                               // default: a file in logs
};

class CliProcess {
 public:
  explicit CliProcess(const CliCall& call) : call_(call) {
    out_ = call.stdout_path.empty() ? (call.logs / "stdout").string() : call.stdout_path;
    err_ = (call.logs / "stderr").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(call.folder.c_str()) != 0) ::_exit(126);
      for (const auto& [name, value] : call.env) ::setenv(name.c_str(), value.c_str(), 1);
      int in = ::open("/dev/null", O_RDONLY);
      int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0) ::_exit(126);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      std::vector<char*> argv;
      std::string program = OSTRA_CLI_PATH;
      argv.push_back(program.data());
      for (const std::string& a : call.args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~CliProcess() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::kill(pid_, SIGCONT);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }

  // True when the child stopped itself (at an OSTRA_STOP_AT seam).
  bool wait_until_stopped() {
    int status = 0;
    if (::waitpid(pid_, &status, WUNTRACED) != pid_) return false;
    if (WIFSTOPPED(status)) return true;
    reaped_ = true;
    last_status_ = status;
    return false;
  }
  // Delivers sig to a stopped child and lets it run on.
  void signal_stopped(int sig) {
    ::kill(pid_, sig);
    ::kill(pid_, SIGCONT);
  }

  CliResult finish() {
    CliResult r;
    int status = last_status_;
    struct rusage usage {};
    if (!reaped_) {
      ::wait4(pid_, &status, 0, &usage);
      reaped_ = true;
      r.peak_memory_kb = usage.ru_maxrss;
    }
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    if (call_.stdout_path.empty()) r.out = slurp(out_);  // a device given instead is not read
    r.err = slurp(err_);
    return r;
  }

 private:
  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  CliCall call_;
  std::string out_, err_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int last_status_ = 0;
};

inline CliResult run_cli(const CliCall& call) { return CliProcess(call).finish(); }

}  // namespace ostra::test
