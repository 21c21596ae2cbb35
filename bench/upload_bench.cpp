// A 256 KiB active database image uploaded through `ostra loader-sim` pacing its line at
// 115200 baud, against a baseline measured in the same run: the same bytes (the packets
// one way, a 0x06 and one 0x05 per packet the other) sent raw over a pseudo-terminal
// whose far end paces them exactly as the stand-in does, without any handshake.
// Printed: the upload time as a ratio of that raw transfer, and the processor time of
// the sender alone (its worker and reader threads; not the benchmark's own thread, not
// the stand-in) against the upload time. A sender that polled with sleeps would add up
// to a sleep per packet; one that spun would burn a core.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "base/file_io.h"
#include "base/working_folder.h"
#include "image/urt_file.h"
#include "link/transfer_session.h"
#include "sim/line_pacer.h"

namespace {

using namespace ostra;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr unsigned kBaud = 115200;

fs::path ostra_binary() {
  if (const char* env = std::getenv("OSTRA_CLI")) return env;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "cli" / "ostra";
}

// Starts the loader stand-in with its output discarded (no thread of ours reads it) and
// returns its pid; device receives the path of its pseudo-terminal, taken from its link.
pid_t start_loader(const fs::path& link, std::string& device) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    std::string b = std::to_string(kBaud);
    std::string exe = ostra_binary().string();
    ::execl(exe.c_str(), exe.c_str(), "loader-sim", "--baud", b.c_str(), "--link", link.c_str(),
            nullptr);
    ::_exit(127);
  }
  for (int i = 0; i < 3000 && !fs::is_symlink(link); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::error_code ec;
  device = fs::read_symlink(link, ec).string();
  return ec ? -1 : pid;
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
      continue;
    }
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The baseline: `outbound` written at once into a pseudo-terminal whose far end (a child
// process) reads it through the stand-in's pacer and then sends `answers` bytes back
// through the same pacer. Seconds from the first byte written to the last answer read.
double raw_transfer_seconds(const Bytes& outbound, std::size_t answers) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
  int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  termios t{};
  ::tcgetattr(slave, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(slave, TCSANOW, &t);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(slave);
    sim::LinePacer pacer(kBaud);
    std::uint8_t buffer[4096];
    std::size_t got = 0;
    while (got < outbound.size()) {
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) ::_exit(1);
      pacer.pass(static_cast<std::size_t>(n));
      got += static_cast<std::size_t>(n);
    }
    Bytes back(answers, 0x05);
    for (std::uint8_t& b : back) {
      pacer.pass(1);
      if (!write_all(master, &b, 1)) ::_exit(1);
    }
    // Closing our end now would take the answers still in the terminal with it: wait
    // until the other end has read them and closed.
    while (::read(master, buffer, sizeof buffer) > 0) {
    }
    ::_exit(0);
  }
  ::close(master);
  auto t0 = Clock::now();
  bool ok = write_all(slave, outbound.data(), outbound.size());
  std::size_t back = 0;
  std::uint8_t buffer[256];
  while (ok && back < answers) {
    ssize_t n = ::read(slave, buffer, sizeof buffer);
    if (n <= 0)
      ok = false;
    else
      back += static_cast<std::size_t>(n);
  }
  double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  ::close(slave);
  int status = 0;
  ::waitpid(child, &status, 0);
  return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double process_cpu_seconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);  // every thread, also those that have ended
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double this_thread_cpu_seconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void Upload_256KiB_At115200(benchmark::State& state) {
  auto folder = WorkingFolder::create_temporary();
  Bytes image(262144);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 31);
  image::UrtParameters params;
  image::ImageDescription desc;
  desc.start_address = 0x7FE00000;
  desc.end_address = 0x7FE40000;
  desc.loader_text = "Active Database";
  Bytes urt = *image::build_urt({image, desc.start_address, desc.end_address}, params, desc);
  const std::size_t packets = load_u32_be(urt, 2);
  // What crosses the line: the packets one way, a 0x06 and one 0x05 per packet back.
  const Bytes outbound(urt.begin() + 6, urt.end());
  const std::size_t answers = packets + 1;

  std::string device;
  pid_t loader = start_loader(folder->path() / "port", device);
  if (loader < 0) {
    state.SkipWithError("the loader stand-in did not start");
    return;
  }
  double upload = 0, raw = 0, sender_cpu = 0;
  for (auto _ : state) {
    raw = raw_transfer_seconds(outbound, answers);
    fs::path path = folder->path() / "tmpADB.urt";
    write_file(path, urt);
    SilentMessageSink sink;
    Messenger messages(sink), serial(sink);
    link::TransferSession session(messages, serial);
    if (!session.open(device, ApplyPortSettings(PortSettings{}))) {
      state.SkipWithError("port");
      break;
    }
    link::SenderEvents events;
    // This thread only waits; its own time is taken out of the process's.
    double process0 = process_cpu_seconds(), own0 = this_thread_cpu_seconds();
    auto t0 = Clock::now();
    session.start_upload(link::SenderKind::StaticDatabase, {path}, events);
    session.wait_for(std::chrono::minutes(2));
    upload = std::chrono::duration<double>(Clock::now() - t0).count();
    session.cancel();  // stops the reader thread: its time is in the process's now
    sender_cpu = (process_cpu_seconds() - process0) - (this_thread_cpu_seconds() - own0);
    if (session.end() != link::TransferEnd::Completed) state.SkipWithError("upload failed");
    if (raw <= 0) state.SkipWithError("raw transfer failed");
    state.SetIterationTime(upload);
  }
  state.counters["raw_s"] = raw;
  state.counters["ratio_vs_raw"] = upload / raw;
  state.counters["sender_cpu_ms"] = sender_cpu * 1000;
  state.counters["cpu_share"] = sender_cpu / upload;
  ::kill(loader, SIGTERM);
  ::waitpid(loader, nullptr, 0);
  std::printf(
      "256 KiB upload at %u baud: %.3f x a raw transfer of the same bytes (%.2f s raw, %.2f s "
      "upload); sender CPU %.1f ms (%.2f%% of the upload)\n",
      kBaud, upload / raw, raw, upload, sender_cpu * 1000, sender_cpu / upload * 100);
}
BENCHMARK(Upload_256KiB_At115200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
