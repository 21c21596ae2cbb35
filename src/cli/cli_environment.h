// What every ostra sub-command shares: messages on stderr, a progress bar when stderr
// is a terminal, the product type, and a session with its own working folder.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/messages.h"
#include "base/progress.h"
#include "base/working_folder.h"
#include "database/context.h"

namespace ostra::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Prints messages to stderr; questions are answered by the command's options or, when
// stdin is a terminal, by the user at a prompt.
class StderrMessageSink : public MessageSink {
 public:
  MessageAnswer show(const Message& message) override;
  void trace(const std::string&) override {}  // converter traces are for debugging only
  int shown() const { return shown_; }

 private:
  int shown_ = 0;
};

// A bar on stderr when it is a terminal, nothing otherwise.
class TerminalProgress : public Progress {
 public:
  TerminalProgress();
  void begin(const std::string& caption, std::uint64_t range) override;
  void set_position(std::uint64_t position) override;
  void finish() override;

 private:
  bool enabled_;
  std::string caption_;
  std::uint64_t range_ = 0;
};

// Options shared by the commands: --product-type.
struct CommonOptions {
  std::optional<int> product_type;
};
void add_common_options(CLI::App& command, CommonOptions& options);

// --product-type, else "settings.ini" in the current folder, else 1.
int resolve_product_type(const CommonOptions& options);

// Checks an input before a command reads it: a missing file, a folder, a device or a
// file above max_size is refused with "FILE: reason" on stderr, after own_message (the
// program's own text for the failure) when one is given. False after the message.
bool check_input_file(const std::string& path, std::uint64_t max_size = kNoSizeLimit,
                      const char* own_message = nullptr);

// Checks, before any work, that an output can be written where it is named: not a
// folder, in a folder that exists and that the user may write to (symbolic links
// followed). "FILE: cannot be written: reason" on stderr; false after the message.
bool check_output_file(const std::string& path);

// Refuses an output that is the same file as one of the inputs (same device and inode,
// however spelled): the output would replace what is being read. False after the message.
bool check_output_is_not_an_input(const std::string& output,
                                  const std::vector<std::string>& inputs);

// The largest static database file the 16-bit record counts allow (either layout).
std::uint64_t largest_database_file(FormatVariant variant);

// A database file a command may read: a regular file no larger than the record counts
// allow, checked before anything is read whole. False after the message.
bool check_database_file(const std::string& path);

// One command's session: messenger, progress, working folder and database context.
class Session {
 public:
  explicit Session(const CommonOptions& options);
  bool ok() const { return context_ != nullptr; }
  DatabaseContext& context() { return *context_; }
  Messenger& messages() { return messenger_; }

 private:
  StderrMessageSink sink_;
  Messenger messenger_;
  TerminalProgress progress_;
  std::optional<WorkingFolder> folder_;
  std::unique_ptr<DatabaseContext> context_;
};

// Each family of sub-commands registers itself here.
void register_sdb_commands(CLI::App& app, int& exit_code);
void register_link_commands(CLI::App& app, int& exit_code);
void register_image_commands(CLI::App& app, int& exit_code);
void register_exchange_commands(CLI::App& app, int& exit_code);
void register_database_commands(CLI::App& app, int& exit_code);

}  // namespace ostra::cli
