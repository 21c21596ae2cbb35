// Import of generated SatcoDX lists of 6 000, 30 000 and 60 000 records (five services
// and one carrier record per transponder, in channel order so that every transponder
// is regrouped): time per record, and the ratio against reading the list file once.
// Time per record should stay flat as the list grows. Then the peak memory of one import
// of the 60 000-record list in a process of its own, beside the peak of a process that
// only reads the list once (the same run's baseline), both as multiples of the list.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>

#include "base/file_io.h"
#include "base/progress.h"
#include "base/working_folder.h"
#include "exchange/import_filter.h"
#include "exchange/list_parsing.h"
#include "support/test_support.h"

namespace {

using namespace ostra;

std::string record(int satellite, int transponder, int service) {
  char buffer[160];
  bool carrier_only = service == 0;
  std::snprintf(
      buffer, sizeof buffer,
      "SATCODX103Sat %-14d%cMPG2%06d000%dChan%04d%04d%s     ______%05d3%04d%04d%04d%05d%s____%-12s",
      satellite, carrier_only ? '_' : (service % 4 == 0 ? 'R' : 'T'), 10700 + 4 * transponder,
      transponder % 2, transponder % 10000, 100 + satellite, "AST", 27500, 100 + service,
      200 + service, 100 + service, service == 0 ? 0 : transponder * 8 + service,
      "____at_____________", "");
  std::string r(buffer);
  r.resize(128, ' ');
  return r + "\n";
}

// records / 6 transponders spread over satellites of 200 transponders each.
std::string generated_list(int records) {
  int transponders = records / 6;
  int satellites = (transponders + 199) / 200;
  std::string text;
  text.reserve(static_cast<std::size_t>(records) * 129);
  for (int s = 0; s < satellites; ++s) {
    int count = std::min(200, transponders - s * 200);
    for (int k = 0; k < 6; ++k)
      for (int t = 0; t < count; ++t) text += record(s, t, k);
  }
  return text;
}

struct ListFile {
  WorkingFolder folder;
  std::filesystem::path path;
};

ListFile& list_file(int records) {
  static std::map<int, ListFile> files;
  auto it = files.find(records);
  if (it == files.end()) {
    WorkingFolder folder = *WorkingFolder::create_temporary();
    std::filesystem::path path = folder.path() / "list.sdx";
    std::string text = generated_list(records);
    write_file(path, ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    it = files.emplace(records, ListFile{std::move(folder), path}).first;
  }
  return it->second;
}

void BM_ReadList(benchmark::State& state) {
  ListFile& list = list_file(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::optional<Bytes> data = read_file(list.path);
    benchmark::DoNotOptimize(data);
  }
}

void BM_Import(benchmark::State& state) {
  ListFile& list = list_file(static_cast<int>(state.range(0)));
  test::TestSession session;
  std::size_t services = 0;
  for (auto _ : state) {
    // The import command without dialogs: parse into the working files, prepare the
    // LNB list, build the static database file.
    if (!exchange::ParseListFile(list.path, session.folder(), true, session.messages,
                                 session.progress))
      state.SkipWithError("parse failed");
    std::optional<exchange::ImportFiles> files = exchange::read_import_files(session.folder());
    exchange::PrepareImportLnbs(*files, {}, 1);
    exchange::write_import_lnbs(session.folder(), *files);
    std::optional<std::filesystem::path> bin =
        exchange::BuildImportBin(*session.context, session.folder());
    if (!bin) state.SkipWithError("build failed");
    services = files->services.size();
    exchange::DeleteImportFiles(session.folder());
  }
  state.counters["services"] = static_cast<double>(services);
}

// Runs work in a child process and returns that process's peak resident memory in bytes.
long peak_memory_of(const std::function<bool()>& work) {
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(work() ? 0 : 1);
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return usage.ru_maxrss * 1024L;
}

bool import_once(const std::filesystem::path& list) {
  test::TestSession session;
  if (!exchange::ParseListFile(list, session.folder(), true, session.messages, session.progress))
    return false;
  std::optional<exchange::ImportFiles> files = exchange::read_import_files(session.folder());
  if (!files) return false;
  exchange::PrepareImportLnbs(*files, {}, 1);
  exchange::write_import_lnbs(session.folder(), *files);
  files.reset();
  return exchange::BuildImportBin(*session.context, session.folder()).has_value();
}

void report_peak_memory(int records) {
  ListFile& list = list_file(records);
  double size = static_cast<double>(std::filesystem::file_size(list.path));
  long read_peak = peak_memory_of([&] { return read_file(list.path).has_value(); });
  long import_peak = peak_memory_of([&] { return import_once(list.path); });
  if (read_peak < 0 || import_peak < 0) {
    std::printf("\npeak memory: the import of %d records failed\n", records);
    return;
  }
  // The process itself (code, libraries) is in both peaks: the difference is what the
  // import holds beyond one copy of the list.
  std::printf("\n%10s %12s %16s %16s %22s\n", "records", "list MB", "read once MB", "import MB",
              "(import - read) / list");
  std::printf("%10d %12.1f %16.1f %16.1f %22.2f\n", records, size / 1e6,
              static_cast<double>(read_peak) / 1e6, static_cast<double>(import_peak) / 1e6,
              (static_cast<double>(import_peak - read_peak)) / size);
}

BENCHMARK(BM_ReadList)->Arg(6000)->Arg(30000)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->Arg(6000)->Arg(30000)->Arg(60000)->Unit(benchmark::kMillisecond);

// Keeps the mean time per iteration of every run, for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        seconds[run.benchmark_name()] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%10s %14s %16s %18s\n", "records", "import ms", "us per record",
              "import / read once");
  double first_per_record = 0;
  for (int n : {6000, 30000, 60000}) {
    std::string suffix = "/" + std::to_string(n);
    auto read = reporter.seconds.find("BM_ReadList" + suffix);
    auto import = reporter.seconds.find("BM_Import" + suffix);
    if (read == reporter.seconds.end() || import == reporter.seconds.end()) continue;
    double per_record = import->second / n * 1e6;
    if (first_per_record == 0) first_per_record = per_record;
    std::printf("%10d %14.2f %16.3f %18.1f   (per record x%.2f of the 6 000 list)\n", n,
                import->second * 1e3, per_record, import->second / read->second,
                per_record / first_per_record);
  }
  report_peak_memory(60000);
  benchmark::Shutdown();
  return 0;
}
