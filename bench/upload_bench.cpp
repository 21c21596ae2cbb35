// A 256 KiB active database image uploaded through `ostra loader-sim` pacing its line at
// 115200 baud. Printed: the transfer time as a ratio against the line's own time for the
// same bytes (10 bits a byte, both directions), and the processor time the sending
// process used (worker and reader threads) against that transfer time. A sender that
// polled with sleeps would add up to a sleep per packet; one that spun would burn a core.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "base/file_io.h"
#include "base/working_folder.h"
#include "image/urt_file.h"
#include "link/transfer_session.h"

namespace {

using namespace ostra;
namespace fs = std::filesystem;

fs::path ostra_binary() {
  if (const char* env = std::getenv("OSTRA_CLI")) return env;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "cli" / "ostra";
}

// Starts the loader stand-in and returns its pid and device path.
pid_t start_loader(unsigned baud, std::string& device) {
  int out[2];
  if (::pipe(out) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    std::string b = std::to_string(baud);
    std::string exe = ostra_binary().string();
    ::execl(exe.c_str(), exe.c_str(), "loader-sim", "--baud", b.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  // The loader keeps writing its log; a drain thread keeps its pipe from filling.
  std::thread([fd = out[0]] {
    char buffer[256];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
    ::close(fd);
  }).detach();
  device = line.substr(line.find(": ") + 2);
  return pid;
}

double cpu_seconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void Upload_256KiB_At115200(benchmark::State& state) {
  constexpr unsigned kBaud = 115200;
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
  const double line_seconds = static_cast<double>(urt.size() - 6 + packets + 1) * 10.0 / kBaud;

  std::string device;
  pid_t loader = start_loader(kBaud, device);
  double ratio = 0, cpu_share = 0, cpu_ms = 0;
  for (auto _ : state) {
    fs::path path = folder->path() / "tmpADB.urt";
    write_file(path, urt);
    SilentMessageSink sink;
    Messenger messages(sink), serial(sink);
    link::TransferSession session(messages, serial);
    PortSettings ps;
    if (!session.open(device, ApplyPortSettings(ps))) {
      state.SkipWithError("port");
      break;
    }
    link::SenderEvents events;
    double cpu0 = cpu_seconds();
    auto t0 = std::chrono::steady_clock::now();
    session.start_upload(link::SenderKind::StaticDatabase, {path}, events);
    session.wait_for(std::chrono::minutes(2));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double cpu = cpu_seconds() - cpu0;
    session.cancel();
    if (session.end() != link::TransferEnd::Completed) state.SkipWithError("upload failed");
    state.SetIterationTime(seconds);
    ratio = seconds / line_seconds;
    cpu_ms = cpu * 1000;
    cpu_share = cpu / seconds;
  }
  state.counters["line_s"] = line_seconds;
  state.counters["ratio_vs_line"] = ratio;
  state.counters["sender_cpu_ms"] = cpu_ms;
  state.counters["cpu_share"] = cpu_share;
  ::kill(loader, SIGTERM);
  ::waitpid(loader, nullptr, 0);
  std::printf(
      "256 KiB upload at 115200 baud: %.3f x the line's own time (%.2f s); sender CPU %.1f ms "
      "(%.2f%% of the transfer)\n",
      ratio, line_seconds, cpu_ms, cpu_share * 100);
}
BENCHMARK(Upload_256KiB_At115200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
