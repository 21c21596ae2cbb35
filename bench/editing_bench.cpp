// One add, one delete and one move (and a sort of every level) on a full database
// (65535 services) and on one half that size, each printed as a ratio against writing the whole
// service file once in the same run: an operation that reopened files per row would be hundreds of
// times the baseline, a linear one stays within a few.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "database/record_operations.h"
#include "database/sorting.h"
#include "support/test_support.h"

namespace {

using namespace ostra;

// 15 satellites x 17 carriers x n services: 65535 for n = 257.
struct Fixture {
  explicit Fixture(int services_per_carrier, int drop = 0) : session(2), editor(*session.context) {
    Database db = test::make_database(2, 15, 17, services_per_carrier);
    for (int i = 0; i < drop; ++i) {  // make room below the 65535 limit
      db.carriers.back().service_count--;
      db.services.pop_back();
      db.osl.erase(std::find(db.osl.begin(), db.osl.end(), db.services.size()));
    }
    session.context->store.load(db);
  }
  WorkingStore& store() { return session.context->store; }
  test::TestSession session;
  RecordEditor editor;
};

void Baseline_WriteServiceFile(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  Bytes bytes(f.store().service_file().all().begin(), f.store().service_file().all().end());
  for (auto _ : state) benchmark::DoNotOptimize(f.store().service_file().replace_all(bytes));
}

void AddService(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)), 1);
  for (auto _ : state) {
    if (!ostra::AddService(f.editor, 0)) state.SkipWithError("add failed");
    state.PauseTiming();
    ostra::DeleteService(f.editor, f.store().service_count() - 1);  // the new one is last
    state.ResumeTiming();
  }
}

void DeleteService(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (!ostra::DeleteService(f.editor, 0)) state.SkipWithError("delete failed");
    state.PauseTiming();
    ostra::AddService(f.editor, 0);
    state.ResumeTiming();
  }
}

void MoveServices(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  auto list = build_service_list(f.store(), ServiceListKind::AllServices, 0, ServiceFilter::All,
                                 f.session.messages);
  const std::size_t last = list->rows() - 1;
  for (auto _ : state) {
    // A block of 100 rows from the top to the bottom, and back.
    if (!MoveServicesToIndex(f.store(), *list, 0, 100, last)) state.SkipWithError("move failed");
    state.PauseTiming();
    MoveServicesToIndex(f.store(), *list, last - 99, 100, 0);
    state.ResumeTiming();
  }
}

void MoveCarrier(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The first carrier with its service block to the end of its satellite: every
    // service file byte and every channel entry is rewritten.
    if (!ostra::MoveCarrier(f.editor, 0, 0, 16)) state.SkipWithError("move failed");
    state.PauseTiming();
    ostra::MoveCarrier(f.editor, 0, 16, 0);
    state.ResumeTiming();
  }
}

void SortAllLevels(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  Database db = f.store().snapshot();
  SortOptions o;
  o.satellites = {true, SatelliteSortKey::Name, 1};
  o.carriers = {true, CarrierSortKey::Frequency, 2};
  o.services = {true, ServiceSortKey::Name,
                1};  // every name differs: the halving search works hardest
  for (auto _ : state) benchmark::DoNotOptimize(sort_database(db, o));
}

// 128 services per carrier is the half-size database (32640 services).
BENCHMARK(Baseline_WriteServiceFile)->Arg(257)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(AddService)->Arg(257)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(DeleteService)->Arg(257)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(MoveServices)->Arg(257)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(MoveCarrier)->Arg(257)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(SortAllLevels)->Arg(257)->Arg(128)->Unit(benchmark::kMillisecond);

// Prints each run and, at the end, its ratio to the baseline of the same size.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.iterations > 0) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nRatios against writing the whole service file once:\n");
    for (const char* size : {"257", "128"}) {
      auto base = times_.find(std::string("Baseline_WriteServiceFile/") + size);
      if (base == times_.end() || base->second <= 0) continue;
      for (const auto& [name, time] : times_)
        if (name.ends_with(std::string("/") + size) && name.rfind("Baseline", 0) != 0)
          std::printf("  %-22s %s services: %6.2f x baseline\n", name.c_str(),
                      std::string(size) == "257" ? "65535" : "32640", time / base->second);
    }
    for (const char* op :
         {"AddService", "DeleteService", "MoveServices", "MoveCarrier", "SortAllLevels"}) {
      auto full = times_.find(std::string(op) + "/257"),
           half = times_.find(std::string(op) + "/128");
      if (full != times_.end() && half != times_.end() && half->second > 0)
        std::printf("  %-22s full / half size: %5.2f\n", op, full->second / half->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
