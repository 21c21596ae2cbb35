/*
 * Puts together the command-line pieces every command shares. A message sink prints to stderr and
 * answers questions from a prompt, or with No/Cancel when there is no terminal. A progress bar is
 * redrawn in place on stderr. Input and output paths are checked before any work. A Session builds
 * the database context on a fresh working folder. Each check prints its own message and returns
 * false, so a command can stop with its failure code.
 */
#include "cli/cli_environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "base/text_format.h"
#include "config/settings_file.h"
#include "database/record_file.h"
#include "ostra/build_config.h"
#include "sdb/sdb_layout.h"

namespace ostra::cli {

MessageAnswer StderrMessageSink::show(const Message& message) {
  ++shown_;
  std::string text = message.text;
  // Message boxes break lines with "\n" and align with tabs; keep the text readable.
  std::cerr << message.caption << ": " << text << '\n';
  // Ok-only messages need no answer. With no terminal on stdin every question gets the negative
  // answer without reading, so scripts do not block.
  if (message.buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  bool yes_no = message.buttons == MessageButtons::YesNo;
  if (::isatty(STDIN_FILENO)) {
    std::cerr << (yes_no ? "[y/n] " : "[ok/cancel] ") << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    // Only the first character counts, so "y", "yes", "o" and "ok" are positive in either kind of
    // question; an empty line or anything else is negative.
    bool positive = !answer.empty() &&
                    (answer[0] == 'y' || answer[0] == 'Y' || answer[0] == 'o' || answer[0] == 'O');
    if (yes_no) return positive ? MessageAnswer::Yes : MessageAnswer::No;
    return positive ? MessageAnswer::Ok : MessageAnswer::Cancel;
  }
  return yes_no ? MessageAnswer::No : MessageAnswer::Cancel;
}

// Decided once: with stderr redirected, set_position and finish print nothing.
TerminalProgress::TerminalProgress() : enabled_(::isatty(STDERR_FILENO) != 0) {}

void TerminalProgress::begin(const std::string& caption, std::uint64_t range) {
  caption_ = caption;
  range_ = range;
  set_position(0);
}

void TerminalProgress::set_position(std::uint64_t position) {
  if (!enabled_) return;
  // Clamped to 100, and 100 when range is 0. Each '#' is 4%, so 50% draws 12 '#' padded to 25
  // columns, and '\r' redraws the same line.
  unsigned percent = range_ == 0 ? 100 : static_cast<unsigned>(position * 100 / range_);
  if (percent > 100) percent = 100;
  std::string bar(percent / 4, '#');
  bar.resize(25, ' ');
  std::fprintf(stderr, "\r%s [%s] %3u%%", caption_.c_str(), bar.c_str(), percent);
  std::fflush(stderr);
}

void TerminalProgress::finish() {
  // Returns to the start of the line and erases it, so later output does not follow the bar.
  if (enabled_) std::fprintf(stderr, "\r\033[K");
}

void add_common_options(CLI::App& command, CommonOptions& options) {
  command
      .add_option("--product-type", options.product_type,
                  "Product type 1, 2 or 3 (default: from settings.ini, else 1)")
      ->check(CLI::Range(1, 3));
}

int resolve_product_type(const CommonOptions& options) {
  if (options.product_type) return *options.product_type;
  return read_settings_file(std::filesystem::current_path()).product_type;
}

bool check_input_file(const std::string& path, std::uint64_t max_size, const char* own_message) {
  // Opening for reading and looking at the kind allocates nothing: a huge file or a
  // folder is refused before its contents are touched.
  FileRead head = read_file_head(path, 0);
  // The size is checked only when the head read found nothing wrong; a failed size query is not
  // itself a refusal.
  std::string problem = head.problem;
  if (problem.empty()) {
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > max_size)
      problem = format_text("is larger than any file of its kind (%llu bytes; at most %llu)",
                            static_cast<unsigned long long>(size),
                            static_cast<unsigned long long>(max_size));
  }
  if (problem.empty()) return true;
  if (own_message) std::cerr << "Ostra Editor: " << own_message << '\n';
  std::cerr << file_problem_text(path, problem) << '\n';
  return false;
}

bool check_output_file(const std::string& path) {
  std::filesystem::path target = path;
  std::error_code ec;
  // At most 40 links are followed, so a link loop ends. A relative link is resolved against the
  // link's own folder: /a/out.bin -> ../b/x.bin gives /a/../b/x.bin.
  for (int hops = 0;
       hops < 40 && std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec));
       ++hops) {
    std::filesystem::path next = std::filesystem::read_symlink(target, ec);
    if (ec) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  std::string problem;
  // A bare file name lives in the current folder. The file itself need not exist; only its folder
  // must exist, be a folder and allow writing and entering (W_OK | X_OK).
  std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  struct stat st {};
  if (std::filesystem::is_directory(target, ec))
    problem = "is a folder";
  else if (::stat(folder.c_str(), &st) != 0)
    problem = "cannot be written: " + folder.string() + ": " + std::strerror(errno);
  else if (!S_ISDIR(st.st_mode))
    problem = "cannot be written: " + folder.string() + " is not a folder";
  else if (::access(folder.c_str(), W_OK | X_OK) != 0)
    problem = "cannot be written: " + folder.string() + ": " + std::strerror(errno);
  if (problem.empty()) return true;
  std::cerr << file_problem_text(path, problem) << '\n';
  return false;
}

bool check_output_is_not_an_input(const std::string& output,
                                  const std::vector<std::string>& inputs) {
  // The output's own check runs first, so its message is the one shown.
  if (!check_output_file(output)) return false;
  for (const std::string& input : inputs)
    if (same_file(output, input)) {
      std::cerr << output << ": is the same file as the input " << input
                << "; write the output to another file\n";
      return false;
    }
  return true;
}

std::uint64_t largest_database_file(FormatVariant variant) {
  // Each record kind counts at most 0xFFFF. One entry of each kind is summed per layout, and the
  // larger sum is used, so the bound covers either layout.
  constexpr std::uint64_t kMaxCount = 0xFFFF;
  std::uint64_t records = sdb::new_lnb_size(variant) + sdb::new_satellite_size(variant) +
                          sdb::new_carrier_size(variant) + sdb::kNewServiceSize +
                          sdb::kOslEntrySize;
  std::uint64_t old_records = sdb::kOldLnbSize + sdb::kOldSatelliteSize + sdb::kOldCarrierSize +
                              sdb::kOldServiceSize + sdb::kOslEntrySize;
  return sdb::kNewHeaderSize + 8 * sdb::kSectionHeaderSize +
         kMaxCount * std::max(records, old_records) + sdb::kUserBoxSize;
}

bool check_database_file(const std::string& path) {
  // The layout variant is fixed by the build.
  return check_input_file(path,
                          largest_database_file(static_cast<FormatVariant>(build::kFormatVariant)),
                          kFileAccessError);
}

Session::Session(const CommonOptions& options)
    : messenger_(sink_, "Ostra Editor"), folder_(WorkingFolder::create_temporary()) {
  // Without a folder, context_ stays null, which ok() reports.
  if (!folder_) {
    messenger_.error("Couldn't create new directory.");
    return;
  }
  context_ = std::make_unique<DatabaseContext>(folder_->path(), messenger_, progress_,
                                               static_cast<FormatVariant>(build::kFormatVariant),
                                               build::kSkewSetting, resolve_product_type(options));
}

}  // namespace ostra::cli
