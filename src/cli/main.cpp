// ostra: the command-line tool beside the editor, on the same core library.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "base/cleanup_registry.h"
#include "base/clock.h"
#include "cli/cli_environment.h"
#include "ostra/build_config.h"

namespace {

// The first argument when it names no command ("ostra infoo"); empty otherwise.
std::string unknown_command(const CLI::App& app, int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-' || argv[1][0] == '\0') return {};
  for (const CLI::App* command : app.get_subcommands({}))
    if (command->check_name(argv[1])) return {};
  return argv[1];
}

bool asks_for_help_or_version(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "--version") return true;
  }
  return false;
}

// std::cout's buffer, written with write(2) so that the first failure keeps its reason.
class StdoutBuffer : public std::streambuf {
 public:
  StdoutBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }
  int error() const { return error_; }

 protected:
  int overflow(int c) override {
    if (!drain()) return traits_type::eof();
    if (c != traits_type::eof()) {
      *pptr() = static_cast<char>(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    const char* data = pbase();
    std::size_t left = static_cast<std::size_t>(pptr() - pbase());
    while (left > 0 && error_ == 0) {
      ssize_t n = ::write(STDOUT_FILENO, data, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? errno : EIO;
        break;
      }
      data += n;
      left -= static_cast<std::size_t>(n);
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return error_ == 0;
  }
  char buffer_[65536];
  int error_ = 0;
};

// What was printed on stdout must have reached it: a full disk or a closed pipe is a
// failure, not a silent success.
int finish_stdout(StdoutBuffer& out, int exit_code) {
  std::cout.flush();
  std::fflush(stdout);
  int error = out.error() != 0 ? out.error() : (std::ferror(stdout) ? EIO : 0);
  if (error == 0) return exit_code;
  std::cerr << "ostra: cannot write the output: " << std::strerror(error) << '\n';
  return exit_code == ostra::cli::kExitSuccess ? ostra::cli::kExitFailure : exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  // Never destroyed: std::cout is flushed once more after main returns.
  static StdoutBuffer& stdout_buffer = *new StdoutBuffer;
  std::cout.rdbuf(&stdout_buffer);
  // At a terminal every output shows at once, as with the usual line buffering.
  if (::isatty(STDOUT_FILENO)) std::cout.setf(std::ios::unitbuf);
  // Runs that were killed outright left their working folders and temporaries behind.
  ostra::install_interrupt_cleanup();
  ostra::enable_temporary_journal();
  ostra::remove_stale_leftovers(ostra::temporary_directory());

  CLI::App app{"ostra - channel database tool for DVB-S receivers", "ostra"};
  app.set_version_flag("--version", std::string("ostra ") +
                                        std::to_string(ostra::build::kVersionMajor) + "." +
                                        std::to_string(ostra::build::kVersionMinor) + "." +
                                        std::to_string(ostra::build::kVersionBuild));
  app.require_subcommand(1);
  int exit_code = ostra::cli::kExitSuccess;
  ostra::cli::register_sdb_commands(app, exit_code);
  ostra::cli::register_link_commands(app, exit_code);
  ostra::cli::register_image_commands(app, exit_code);
  ostra::cli::register_exchange_commands(app, exit_code);
  ostra::cli::register_database_commands(app, exit_code);
  if (std::string name = unknown_command(app, argc, argv); !name.empty()) {
    std::cerr << "ostra: \"" << name << "\" is not a command; `ostra --help` lists the commands\n";
    return ostra::cli::kExitUsage;
  }
  if (std::string problem = ostra::source_date_epoch_problem();
      !problem.empty() && !asks_for_help_or_version(argc, argv)) {
    std::cerr << "ostra: " << problem << "; unset it or give the seconds since 1970-01-01 UTC\n";
    return ostra::cli::kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return finish_stdout(stdout_buffer, app.exit(e));
  } catch (const CLI::CallForAllHelp& e) {
    return finish_stdout(stdout_buffer, app.exit(e));
  } catch (const CLI::CallForVersion& e) {
    return finish_stdout(stdout_buffer, app.exit(e));
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return ostra::cli::kExitUsage;
  }
  return finish_stdout(stdout_buffer, exit_code);
}
