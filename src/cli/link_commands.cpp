// ostra upload, upload-adb, upload-sdb, download, adb and loader-sim: the receiver link
// from the command line. Ctrl-C (and --timeout) cancel a transfer as the Cancel button
// does: the worker ends, the reader thread stops, the port is closed and the working
// folder with every temporary file is removed.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <iostream>

#include "base/file_io.h"
#include "cli/cli_environment.h"
#include "config/port_settings.h"
#include "config/serial_devices.h"
#include "config/settings_store.h"
#include "image/compressed_image.h"
#include "image/urt_file.h"
#include "link/adb_parsing.h"
#include "link/database_upload.h"
#include "link/file_reason.h"
#include "link/transfer_session.h"
#include "link/upload_reports.h"
#include "sdb/bin_file.h"
#include "sim/pty_loader.h"

namespace ostra::cli {

namespace {

// A year in seconds, 31,536,000. seconds_option rejects anything larger, and its error text prints
// this as a whole number.
constexpr double kMaxSeconds = 365.0 * 24 * 3600;

// One instance, made in register_link_commands, is bound to the options of every link subcommand,
// and each run_* function reads it after parsing.
struct LinkOptions {
  CommonOptions common;
  std::string input;
  std::string output;
  std::string port;
  // The optional line settings stay empty when not given, so port_settings keeps the stored value
  // for each of them.
  std::optional<unsigned> baud;
  std::optional<std::string> parity;
  std::optional<unsigned> data_bits;
  std::optional<std::string> stop_bits;
  double timeout = 0;  // seconds; 0: no limit (the option itself must be above 0)
  bool compress = false;
  // run_upload passes this to CompressZlib as it is, while run_upload_sdb clamps it to 1..9 and
  // subtracts one, so the default 6 becomes 5 there.
  int level = 6;
  // The parser allows only "old" or "new". run_download asks SaveBinFile for the new layout only
  // when this equals "new".
  std::string to = "old";
  std::string out_dir;
};

// Checks, before minutes of receiving, that the output can be written: its folder exists
// and takes a new file, and the output is not a folder. Empty when it can.
std::string output_problem(const std::filesystem::path& output) {
  // A bare name such as "db.bin" has an empty parent, so "." makes the checks look at the current
  // folder.
  std::filesystem::path folder = output.parent_path();
  if (folder.empty()) folder = ".";
  // A missing output is accepted, because stat then fails and the checks move on to the folder.
  // Only an existing folder at the output path is refused.
  struct stat st {};
  if (::stat(output.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return output.string() + ": is a folder";
  // When the folder cannot be examined, for example because it does not exist, the message carries
  // the errno text of the failed stat.
  if (::stat(folder.c_str(), &st) != 0) return folder.string() + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return folder.string() + ": is not a folder";
  // access() also answers for a read-only file system, and creates nothing there.
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return folder.string() + ": " + std::strerror(errno);
  // An empty string tells run_download that writing can go ahead.
  return {};
}

// Seconds given on the command line: a finite number above 0 (or at least 0 when
// allow_zero) and at most a year, which no transfer or test run needs to exceed.
CLI::Validator seconds_option(bool allow_zero) {
  // CLI11 accepts the value when the lambda returns an empty string; any other text is shown as
  // the error.
  return CLI::Validator(
      [allow_zero](std::string& text) -> std::string {
        const char* begin = text.c_str();
        char* end = nullptr;
        // errno is cleared so that an ERANGE left by an earlier call is not taken for an overflow
        // in this strtod.
        errno = 0;
        double v = std::strtod(begin, &end);
        // The whole text must be consumed, so "5s" stops at 's' and is refused. "inf" and "nan"
        // parse but fail isfinite, and an overflowing value sets errno.
        bool number = end != begin && *end == '\0' && errno == 0 && std::isfinite(v);
        // Example: "0" passes only with allow_zero, "2.5" passes either way, and "31536001" is
        // over the year limit.
        if (number && (allow_zero ? v >= 0 : v > 0) && v <= kMaxSeconds) return {};
        return "expected seconds, " + std::string(allow_zero ? "0 or more" : "more than 0") +
               " and at most " + std::to_string(static_cast<long>(kMaxSeconds)) + ": " + text;
      },
      "SECONDS");
}

// Port settings: the settings store's, then the options over them.
std::optional<PortSettings> port_settings(const LinkOptions& o, Messenger& messages) {
  SettingsStore store(SettingsStore::default_path());
  PortSettings ps;
  // Read mode fills ps from the store, so any field without an option keeps the user's stored
  // choice.
  ReadWriteCOMPortValuesToReg(store, ps, RegistryMode::Read);
  if (!o.port.empty()) ps.port_name = o.port;
  // No device stored (a machine without serial ports) or a Windows name left by an
  // earlier version: say what to give instead of failing on a name that means nothing.
  if (ps.port_name.empty() || IsWindowsPortName(ps.port_name)) {
    // Returning nothing makes run_upload_files exit with kExitUsage, before any port is opened.
    messages.error("No serial port is chosen.\nGive the receiver's serial device with --port (for example "
                   "/dev/ttyUSB0), or choose it in the editor's Options > Settings.");
    return std::nullopt;
  }
  if (o.baud) {
    // A negative index means the rate is not in the table the settings use, so nothing can be
    // stored for it.
    int index = baud_index_of(*o.baud);
    if (index < 0) {
      messages.error("Unsupported baud rate " + std::to_string(*o.baud));
      return std::nullopt;
    }
    ps.baud_index = static_cast<std::uint8_t>(index);
  }
  if (o.parity) {
    // The position of each name is the stored index: none 0, even 1, odd 2, mark 3, space 4. If no
    // name matches, parity_index keeps the stored value.
    static const char* kNames[] = {"none", "even", "odd", "mark", "space"};
    for (std::uint8_t i = 0; i < 5; ++i)
      if (*o.parity == kNames[i]) ps.parity_index = i;
  }
  // The Range(4, 8) check maps 4..8 data bits to indexes 0..4, for example 8 gives 4, and keeps
  // the subtraction from wrapping below zero.
  if (o.data_bits) ps.data_bits_index = static_cast<std::uint8_t>(*o.data_bits - 4);
  // "1" gives 0 and "1.5" gives 1. Any other value, which the parser limits to "2", gives 2.
  if (o.stop_bits) ps.stop_bits_index = *o.stop_bits == "1" ? 0 : *o.stop_bits == "1.5" ? 1 : 2;
  return ps;
}

// Shows upload events on the console: reports go to stdout, status lines go to stderr, and
// progress moves a terminal bar.
class CliSenderEvents : public link::SenderEvents {
 public:
  explicit CliSenderEvents(Progress& progress) : progress_(progress) {}
  // The running bar is ended first, so the report text starts on its own line.
  void report(int code) override {
    progress_.finish();
    std::cout << link::upload_report_text(code) << std::flush;
  }
  void status(const std::string& text) override {
    progress_.finish();
    std::cerr << text << '\n';
    // The latest status line becomes the caption of the next bar.
    caption_ = text;
  }
  void progress(std::uint32_t sent, std::uint32_t total) override {
    // A sent count of 0 marks the start of a file, so a fresh bar sized to total is begun. It
    // takes the last status as its caption, or "Upload" when none has come yet.
    if (sent == 0) progress_.begin(caption_.empty() ? "Upload" : caption_, total);
    progress_.set_position(sent);
  }

 private:
  Progress& progress_;
  std::string caption_;
};

// Shows download events. Each status line ends the current bar and starts a new one that runs from
// 0 to 100 percent.
class CliDownloadEvents : public link::DownloadEvents {
 public:
  explicit CliDownloadEvents(Progress& progress) : progress_(progress) {}
  void status(const std::string& text) override {
    progress_.finish();
    std::cerr << text << '\n';
    progress_.begin("Data from STB ( STB to PC )", 100);
  }
  void verification(const std::string& text) override {
    progress_.finish();
    std::cerr << text << '\n';
  }
  void progress(unsigned percent) override { progress_.set_position(percent); }

 private:
  Progress& progress_;
};

// Blocks SIGINT and SIGTERM in this thread and every thread started after it, and gives
// a descriptor that becomes readable when one arrives.
class SignalWatch {
 public:
  // Threads inherit the mask of the thread that creates them, so this must be built before
  // TransferSession starts its worker and reader. run_upload_files keeps that order.
  SignalWatch() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &set_, &old_);
    // When signalfd fails, fd_ stays -1. poll ignores a negative descriptor, so only the transfer
    // end and the time limit are then watched.
    fd_ = ::signalfd(-1, &set_, SFD_CLOEXEC | SFD_NONBLOCK);
  }
  // The old mask is restored after the descriptor is closed. Any signal already read from the
  // descriptor is no longer pending, so it is not delivered here.
  ~SignalWatch() {
    if (fd_ >= 0) ::close(fd_);
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  int fd() const { return fd_; }

 private:
  sigset_t set_{}, old_{};
  int fd_ = -1;
};

// Waits for the transfer to end, a signal, or the time limit; cancels in the latter two.
link::TransferEnd wait_for_transfer(link::TransferSession& session, const SignalWatch& signals,
                                    double timeout) {
  // A timeout of 0 means no deadline. Example: 2.5 seconds becomes 2500 ms from now.
  auto deadline = timeout > 0
                      ? link::LinkClock::now() +
                            std::chrono::milliseconds(static_cast<std::int64_t>(timeout * 1000))
                      : link::TimePoint::max();
  for (;;) {
    // -1 makes poll wait with no limit when there is no deadline.
    int wait_ms = -1;
    if (deadline != link::TimePoint::max()) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - link::LinkClock::now());
      if (left.count() <= 0) break;
      // The wait is capped at 2^30 ms so the cast to int cannot overflow. A one-year timeout,
      // about 3.15e10 ms, is reached over several rounds, with the time left recomputed each
      // round.
      wait_ms = static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30));
    }
    // The transfer's descriptor is tested first, so when it and a signal are ready together, the
    // transfer's own end is reported.
    pollfd fds[2] = {{session.finished_fd(), POLLIN, 0}, {signals.fd(), POLLIN, 0}};
    int n = ::poll(fds, 2, wait_ms);
    // An interrupted poll loops again, and the time left is recomputed from the deadline.
    if (n < 0 && errno == EINTR) continue;
    if (fds[0].revents) {
      session.cancel();  // the worker has ended: this only stops the reader and closes
      return session.end();
    }
    if (fds[1].revents) {
      signalfd_siginfo info;  // taken, so that it is not delivered once unblocked
      [[maybe_unused]] ssize_t r = ::read(signals.fd(), &info, sizeof info);
      break;
    }
    // A return of 0 means the time limit ran out with neither descriptor ready.
    if (n == 0) break;
  }
  // Only a signal or the time limit reach this point.
  session.cancel();
  link::TransferEnd end = session.end();
  // The exchange may have ended in the same moment: then it counts as done.
  return end == link::TransferEnd::PortLost || end == link::TransferEnd::Completed
             ? end
             : link::TransferEnd::Cancelled;
}

// Maps how the transfer ended to the exit code. Only PortLost and Cancelled add text here.
int report_end(link::TransferEnd end, Messenger& serial, const std::string& port) {
  switch (end) {
    case link::TransferEnd::Completed:
      return kExitSuccess;
    case link::TransferEnd::PortLost:
      serial.error(std::string(kPortNotAvailable) + "\n" + port +
                   ": the line was lost (the device went away or the receiver hung up)");
      return kExitFailure;
    case link::TransferEnd::Cancelled:
      std::cerr << "Transfer cancelled.\n";
      return kExitFailure;
    // Any other end gives failure without further text from this function.
    default:
      return kExitFailure;
  }
}

// Shared by every upload and by download. When download is true, kind and files are not used, and
// the received data goes to the store's folder.
int run_upload_files(Session& session, const LinkOptions& o, link::SenderKind kind,
                     std::vector<std::filesystem::path> files, bool download = false) {
  StderrMessageSink serial_sink;
  Messenger serial(serial_sink, kSerialCaption);
  // A missing or unknown port is a command-line matter, hence the usage exit code.
  std::optional<PortSettings> ps = port_settings(o, session.messages());
  if (!ps) return kExitUsage;
  // Built before the transfer session so the threads it starts inherit the blocked mask.
  SignalWatch signals;
  TerminalProgress progress;
  CliSenderEvents sender_events(progress);
  CliDownloadEvents download_events(progress);
  link::TransferSession transfer(session.messages(), serial);
  // A download uses download_line_settings instead of the user's line settings, which is why
  // add_port_options offers no line options for it.
  if (!transfer.open(ps->port_name,
                     download ? download_line_settings(*ps) : ApplyPortSettings(*ps)))
    return kExitFailure;
  bool started = download
                     ? transfer.start_download(session.context().store.folder(), download_events)
                     : transfer.start_upload(kind, std::move(files), sender_events);
  if (!started) {
    // The port is already open at this point, and the cancel path closes it.
    transfer.cancel();
    return kExitFailure;
  }
  link::TransferEnd end = wait_for_transfer(transfer, signals, o.timeout);
  // The bar is ended so the closing messages start on their own line.
  progress.finish();
  return report_end(end, serial, ps->port_name);
}

int run_upload(const LinkOptions& o) {
  Session session(o.common);
  if (!session.ok()) return kExitFailure;
  // The file is read first, so an unreadable input fails before any port is opened.
  std::optional<Bytes> data = read_file(o.input);
  if (!data) {
    session.messages().error("File access error - UploadURTPacketThread\n" +
                             link::read_reason(o.input));
    return kExitFailure;
  }
  std::filesystem::path urt = o.input;
  const auto folder = session.context().store.folder();
  std::string ext = std::filesystem::path(o.input).extension().string();
  // The extension is lower-cased, so ".BIN" and ".Bin" are also taken as BIN images.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".bin") {
    // A BIN image is converted as the upload window does: compressed first when asked.
    std::filesystem::path image = o.input;
    if (o.compress) {
      if (!image::CompressZlib(session.messages(), o.input, folder / link::kCompressedBinName,
                               o.level))
        return kExitFailure;
      // The compressed copy in the working folder replaces the input as the source of the URT
      // file.
      image = folder / link::kCompressedBinName;
    }
    auto params = image::SetUrtParameters(0xF1, 0xF2, 32, 2048, 0, 1, 0, folder);
    image::ImageDescription desc;
    desc.destination = image::kPartitionDatabase;
    desc.loader_text = "Database";
    // The end address is the input's size plus 32; for example, a 1000-byte input gives 1032.
    desc.end_address = static_cast<std::uint32_t>(data->size() + 32);
    desc.compressed = o.compress ? 1 : 0;
    // A fixed name in the working folder, written anew on each run.
    urt = folder / "TempUploadFile.urt";
    int result = image::GenerateUrtFile(params, image, urt, desc);
    if (result != image::kUrtSuccess) {
      session.messages().error("URT File generation process failed\n" + o.input + ": " +
                               link::urt_result_reason(result));
      return kExitFailure;
    }
  } else {
    // The sender would stop at a broken file and wait for the loader again; say so now.
    int problem = link::check_urt_framing(*data);
    // A nonzero code is printed through upload_report_text, as the sender would print it, and no
    // port is opened.
    if (problem != 0) {
      std::cout << link::upload_report_text(problem) << std::flush;
      std::cerr << o.input << ": the loader would not accept this URT file\n";
      return kExitFailure;
    }
  }
  return run_upload_files(session, o, link::SenderKind::UploadWindow, {urt});
}

bool open_database(Session& session, const std::string& path) {
  return sdb::OpenBinFile(session.context(), path);
}

int run_upload_adb(const LinkOptions& o) {
  Session session(o.common);
  if (!session.ok() || !open_database(session, o.input)) return kExitFailure;
  DatabaseContext& ctx = session.context();
  if (!link::check_adb_upload(ctx)) return kExitFailure;
  std::vector<std::filesystem::path> files;
  // The call fills files with the images to send, built in the working folder.
  if (!link::CreateADBBINFilesToUpload(ctx, ctx.store.folder(), {}, files)) return kExitFailure;
  return run_upload_files(session, o, link::SenderKind::ActiveDatabase, files);
}

int run_upload_sdb(const LinkOptions& o) {
  Session session(o.common);
  if (!session.ok() || !open_database(session, o.input)) return kExitFailure;
  DatabaseContext& ctx = session.context();
  if (!link::check_sdb_upload(ctx)) return kExitFailure;
  link::SdbUploadOptions options;
  options.compression_enabled = o.compress;
  // Levels 1..9 become 0..8, for example 6 becomes 5. The clamp keeps any value inside that range.
  options.compression_level = std::clamp(o.level, 1, 9) - 1;
  // Compression is confirmed without asking, since there is no dialog on the command line.
  options.confirm_compression = [] { return true; };
  std::optional<std::filesystem::path> urt =
      link::prepare_sdb_upload(ctx, ctx.store.folder(), options);
  if (!urt) return kExitFailure;
  return run_upload_files(session, o, link::SenderKind::StaticDatabase, {*urt});
}

int run_download(const LinkOptions& o) {
  Session session(o.common);
  if (!session.ok()) return kExitFailure;
  // Checked before the transfer, so a bad output path fails in seconds instead of after the whole
  // receive.
  std::string problem = output_problem(o.output);
  if (!problem.empty()) {
    session.messages().error("Cannot write the downloaded database\n" + problem);
    return kExitFailure;
  }
  DatabaseContext& ctx = session.context();
  // The kind is not used by the download path; the received data lands in the working folder.
  int code = run_upload_files(session, o, link::SenderKind::UploadWindow, {}, true);
  if (code != kExitSuccess) return code;
  const auto folder = ctx.store.folder();
  // Turns the received data in the working folder into the dump that is opened next.
  if (!link::ADBParsing(ctx, folder)) return kExitFailure;
  // The dump is opened without old-layout conversion, then saved in the layout chosen by --to.
  if (!sdb::OpenBinFile(ctx, folder / link::kDumpSdbName, {.convert_from_old = false})) {
    ctx.messages.error("Opening SDB File \n Close the Application and Retry !!!");
    return kExitFailure;
  }
  if (!sdb::SaveBinFile(ctx, o.output, {.keep_new_layout = o.to == "new", .full_tables = false}))
    return kExitFailure;
  return kExitSuccess;
}

int run_adb(const LinkOptions& o) {
  Session session(o.common);
  if (!session.ok() || !open_database(session, o.input)) return kExitFailure;
  DatabaseContext& ctx = session.context();
  if (!link::check_adb_upload(ctx)) return kExitFailure;
  const std::filesystem::path out_dir = o.out_dir;
  // The four files the adb command writes; each is checked against the input before anything is
  // written.
  const char* const names[] = {link::kAdbDumpName, link::kE2pDumpName, link::kAdbUrtName,
                               link::kKelvoUrtName};
  std::error_code ec;
  for (const char* name : names) {
    // With an error code, equivalent returns false when either path does not exist, so a first run
    // into an empty folder passes.
    if (std::filesystem::equivalent(o.input, out_dir / name, ec)) {
      session.messages().error((out_dir / name).string() +
                               ": is the input file; choose another folder");
      return kExitFailure;
    }
  }
  // A failure is not acted on here; the is_directory test decides, and ec only supplies the
  // message.
  std::filesystem::create_directories(out_dir, ec);
  if (!std::filesystem::is_directory(out_dir)) {
    session.messages().error("Cannot create the folder " + out_dir.string() + ": " +
                             (ec ? ec.message() : "a file of that name is in the way"));
    return kExitFailure;
  }
  // The images and URT files are made from scratch in the private working folder; the
  // user's folder only receives the four results, each replaced whole.
  const std::filesystem::path scratch = ctx.store.folder() / "adb";
  std::filesystem::create_directories(scratch, ec);
  std::vector<std::filesystem::path> files;
  // ec here reflects only the scratch folder's creation, since create_directories clears it on
  // success.
  if (ec || !link::CreateADBBINFilesToUpload(ctx, scratch, {}, files)) return kExitFailure;
  for (const char* name : names) {
    std::optional<Bytes> data = read_file(scratch / name);
    std::string error;
    // Each file is replaced on its own, so a failure on a later name leaves the earlier ones
    // already replaced.
    if (!data || !replace_file_atomically(out_dir / name, *data, &error)) {
      session.messages().error("File write access error\n" + (out_dir / name).string() + ": " +
                               (error.empty() ? "cannot read the scratch copy" : error));
      return kExitFailure;
    }
  }
  // The paths are printed only after all four files have been written.
  for (const char* name : names) std::cout << (out_dir / name).string() << '\n';
  return kExitSuccess;
}

// line_options is false for download, which runs at fixed line settings; --port and --timeout are
// always offered.
void add_port_options(CLI::App& command, LinkOptions& o, bool line_options = true) {
  command.add_option("--port", o.port, "Serial device (default: the stored port)");
  if (line_options) {
    command.add_option("--baud", o.baud, "Bits per second (110 ... 256000)");
    command.add_option("--parity", o.parity, "none, even, odd, mark or space")
        ->check(CLI::IsMember({"none", "even", "odd", "mark", "space"}));
    command.add_option("--data-bits", o.data_bits, "4 to 8")->check(CLI::Range(4u, 8u));
    command.add_option("--stop-bits", o.stop_bits, "1, 1.5 or 2")
        ->check(CLI::IsMember({"1", "1.5", "2"}));
  }
  // The validator refuses 0, so the field's default of 0 can only mean that no limit was given.
  command.add_option("--timeout", o.timeout, "Cancel the transfer after this many seconds")
      ->check(seconds_option(false));
  add_common_options(command, o.common);
}

}  // namespace

void register_link_commands(CLI::App& app, int& exit_code) {
  // Held by shared pointer so that the callbacks keep the options alive after this function
  // returns. exit_code is captured by reference and must outlive parsing.
  auto o = std::make_shared<LinkOptions>();

  CLI::App* upload =
      app.add_subcommand("upload", "Send a URT file (or a BIN image) to the receiver's loader");
  upload->add_option("FILE", o->input, "URT file, or BIN image converted first")->required();
  upload->add_flag("--compress", o->compress, "Compress a BIN image (zlib) before converting it");
  upload->add_option("--level", o->level, "Compression level 1-9")->check(CLI::Range(1, 9));
  add_port_options(*upload, *o);
  upload->callback([o, &exit_code] { exit_code = run_upload(*o); });

  CLI::App* adb_up =
      app.add_subcommand("upload-adb", "Upload a database as the receiver's active database");
  adb_up->add_option("FILE", o->input, "Static database file (*.bin)")->required();
  add_port_options(*adb_up, *o);
  adb_up->callback([o, &exit_code] { exit_code = run_upload_adb(*o); });

  CLI::App* sdb_up =
      app.add_subcommand("upload-sdb", "Upload a database as the receiver's static database");
  sdb_up->add_option("FILE", o->input, "Static database file (*.bin)")->required();
  sdb_up->add_flag("--compress", o->compress, "Compress the image (zlib) before sending");
  sdb_up->add_option("--level", o->level, "Compression level 1-9")->check(CLI::Range(1, 9));
  add_port_options(*sdb_up, *o);
  sdb_up->callback([o, &exit_code] { exit_code = run_upload_sdb(*o); });

  CLI::App* download =
      app.add_subcommand("download", "Receive the receiver's database (115200 baud, 8N1)");
  download->add_option("-o,--output", o->output, "Database file to write")->required();
  download->add_option("--to", o->to, "Layout to write: old (default) or new")
      ->check(CLI::IsMember({"old", "new"}));
  add_port_options(*download, *o, false);
  download->callback([o, &exit_code] { exit_code = run_download(*o); });

  CLI::App* adb =
      app.add_subcommand("adb", "Build the active database and E2P images and their URT files");
  adb->add_option("FILE", o->input, "Static database file (*.bin)")->required();
  adb->add_option("--out-dir", o->out_dir, "Folder for the four files")->required();
  // Only the common options are added, since this command builds files and opens no serial port.
  add_common_options(*adb, o->common);
  adb->callback([o, &exit_code] { exit_code = run_adb(*o); });

  // loader-sim fills its own options, separate from LinkOptions.
  auto s = std::make_shared<sim::PtyLoaderOptions>();
  CLI::App* loader = app.add_subcommand(
      "loader-sim", "Play the receiver's loader on a pseudo-terminal (prints its device path)");
  loader->add_option("--link", s->link, "Also make this symbolic link to the device");
  loader->add_option("--store-dir", s->store_dir, "Keep received images here");
  loader->add_option("--adb", s->adb_file, "Active database image to serve for downloads");
  loader->add_option("--e2p", s->e2p_file, "E2P image to serve for downloads");
  loader->add_option("--baud", s->baud, "Pace the bytes as a line of this rate does");
  loader->add_option("--nak-every", s->faults.nak_every, "Answer 0x15 to every Nth good packet");
  loader->add_option("--garble-every", s->faults.garble_every, "Damage every Nth packet sent");
  loader->add_option("--silent-every", s->faults.silent_every, "Ignore every Nth request");
  // Here 0 is allowed, and the help text gives it as never stopping.
  loader->add_option("--exit-after", s->exit_after, "Stop after this many seconds (0: never)")
      ->check(seconds_option(true));
  loader->add_flag("--hang-up-after-download", s->hang_up_after_download,
                   "Close the line and exit once a download has ended, as a receiver that is "
                   "switched off");
  loader->callback([s, &exit_code] { exit_code = sim::run_pty_loader(*s); });
}

}  // namespace ostra::cli
