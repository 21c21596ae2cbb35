#include "cli/cli_environment.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "config/settings_file.h"
#include "ostra/build_config.h"

namespace ostra::cli {

MessageAnswer StderrMessageSink::show(const Message& message) {
  ++shown_;
  std::string text = message.text;
  // Message boxes break lines with "\n" and align with tabs; keep the text readable.
  std::cerr << message.caption << ": " << text << '\n';
  if (message.buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  bool yes_no = message.buttons == MessageButtons::YesNo;
  if (::isatty(STDIN_FILENO)) {
    std::cerr << (yes_no ? "[y/n] " : "[ok/cancel] ") << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    bool positive = !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y' || answer[0] == 'o' ||
                                        answer[0] == 'O');
    if (yes_no) return positive ? MessageAnswer::Yes : MessageAnswer::No;
    return positive ? MessageAnswer::Ok : MessageAnswer::Cancel;
  }
  return yes_no ? MessageAnswer::No : MessageAnswer::Cancel;
}

TerminalProgress::TerminalProgress() : enabled_(::isatty(STDERR_FILENO) != 0) {}

void TerminalProgress::begin(const std::string& caption, std::uint64_t range) {
  caption_ = caption;
  range_ = range;
  set_position(0);
}

void TerminalProgress::set_position(std::uint64_t position) {
  if (!enabled_) return;
  unsigned percent = range_ == 0 ? 100 : static_cast<unsigned>(position * 100 / range_);
  if (percent > 100) percent = 100;
  std::string bar(percent / 4, '#');
  bar.resize(25, ' ');
  std::fprintf(stderr, "\r%s [%s] %3u%%", caption_.c_str(), bar.c_str(), percent);
  std::fflush(stderr);
}

void TerminalProgress::finish() {
  if (enabled_) std::fprintf(stderr, "\r\033[K");
}

void add_common_options(CLI::App& command, CommonOptions& options) {
  command.add_option("--product-type", options.product_type,
                     "Product type 1, 2 or 3 (default: from settings.ini, else 1)")
      ->check(CLI::Range(1, 3));
}

int resolve_product_type(const CommonOptions& options) {
  if (options.product_type) return *options.product_type;
  return read_settings_file(std::filesystem::current_path()).product_type;
}

Session::Session(const CommonOptions& options)
    : messenger_(sink_, "Ostra Editor"), folder_(WorkingFolder::create_temporary()) {
  if (!folder_) {
    messenger_.error("Couldn't create new directory.");
    return;
  }
  context_ = std::make_unique<DatabaseContext>(
      folder_->path(), messenger_, progress_, static_cast<FormatVariant>(build::kFormatVariant),
      build::kSkewSetting, resolve_product_type(options));
}

}  // namespace ostra::cli
