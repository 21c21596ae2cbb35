// Undo and redo through the edit journal on a full database (65535 services), each
// printed as a ratio against the edit itself measured in the same run, with the bytes
// the journal holds for the edit: deleting one service, moving a block of 100 services
// to the end of the channel order, and sorting all three levels (once as the store
// takes the sorted records, once as the editor's Sort does it: the unsorted database
// saved for Undo Sorting, the sorted file written and opened into the store). The
// goal: undo and redo no slower than the edit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "database/record_operations.h"
#include "database/sorting.h"
#include "sdb/sorted_save.h"
#include "support/test_support.h"

namespace {

using namespace ostra;

// 15 satellites x 17 carriers x 257 services = 65535.
struct Fixture {
  Fixture() : session(2), editor(*session.context) {
    // A channel order as a user leaves it: no relation to the storage order.
    Database db = test::make_database(2, 15, 17, 257);
    std::shuffle(db.osl.begin(), db.osl.end(), std::mt19937(12345));
    session.context->store.load(db);
    journal().clear();
    // Rows of the list of all services stand for their channel positions, whatever the
    // order: the list is built once, as the editor shows it before the user edits.
    list = *build_service_list(store(), ServiceListKind::AllServices, 0, ServiceFilter::All,
                               session.messages);
  }
  WorkingStore& store() { return session.context->store; }
  EditJournal& journal() { return store().journal(); }
  test::TestSession session;
  RecordEditor editor;
  ServiceList list;
};

SortOptions all_levels() {
  SortOptions o;
  o.satellites = {true, SatelliteSortKey::Name, 1};
  o.carriers = {true, CarrierSortKey::Frequency, 2};
  o.services = {true, ServiceSortKey::Name, 1};
  return o;
}

using EditFunction = bool (*)(Fixture&);

// A service from the middle of the channel order: its record leaves the service file
// and every channel entry above its index is renumbered, all over the channel order.
bool delete_service(Fixture& f) { return DeleteService(f.editor, 32767); }

// The first 100 rows to the end of the channel order: every entry moves.
bool move_services(Fixture& f) {
  return MoveServicesToIndex(f.store(), f.list, 0, 100, f.list.rows() - 1);
}

bool sort_in_store(Fixture& f) {
  EditScope scope(f.store(), "Sort");
  SortedDatabase sorted = sort_database(f.store().snapshot(), all_levels());
  return f.store().load(sorted.database) && scope.commit();
}

bool sort_through_file(Fixture& f) {
  EditScope scope(f.store(), "Sort");
  return sdb::SortDatabase(*f.session.context, all_levels(),
                           f.session.scratch->path() / "sorted.bin") &&
         scope.commit();
}

// What each benchmark times: the edit, its undo or its redo. The other steps run
// untimed so that every timed step starts from the same state.
enum class Step { Edit, Undo, Redo };

void Run(benchmark::State& state, EditFunction edit, Step step) {
  Fixture f;
  EditJournal& journal = f.journal();
  std::size_t memory = 0;
  for (auto _ : state) {
    bool ok = true;
    switch (step) {
      case Step::Edit:
        ok = edit(f);
        state.PauseTiming();
        memory = journal.memory();
        ok = ok && journal.undo();
        state.ResumeTiming();
        break;
      case Step::Undo:
        state.PauseTiming();
        ok = edit(f);
        memory = journal.memory();
        state.ResumeTiming();
        ok = ok && journal.undo();
        break;
      case Step::Redo:
        state.PauseTiming();
        ok = edit(f);
        memory = journal.memory();
        ok = ok && journal.undo();
        state.ResumeTiming();
        ok = ok && journal.redo();
        state.PauseTiming();
        ok = ok && journal.undo();
        state.ResumeTiming();
        break;
    }
    if (!ok) state.SkipWithError("edit, undo or redo failed");
  }
  state.counters["journal_bytes"] = static_cast<double>(memory);
}

#define JOURNAL_BENCH(name, edit)                                     \
  void name##_Edit(benchmark::State& s) { Run(s, edit, Step::Edit); } \
  void name##_Undo(benchmark::State& s) { Run(s, edit, Step::Undo); } \
  void name##_Redo(benchmark::State& s) { Run(s, edit, Step::Redo); } \
  BENCHMARK(name##_Edit)->Unit(benchmark::kMillisecond);              \
  BENCHMARK(name##_Undo)->Unit(benchmark::kMillisecond);              \
  BENCHMARK(name##_Redo)->Unit(benchmark::kMillisecond);

JOURNAL_BENCH(DeleteOneService, delete_service)
JOURNAL_BENCH(Move100Services, move_services)
JOURNAL_BENCH(SortAllLevelsInStore, sort_in_store)
JOURNAL_BENCH(SortAllLevelsThroughFile, sort_through_file)

// Prints each run and, at the end, undo and redo as ratios to their edit.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.iterations == 0) continue;
      times_[run.benchmark_name()] = run.GetAdjustedRealTime();
      auto bytes = run.counters.find("journal_bytes");
      if (bytes != run.counters.end()) memory_[run.benchmark_name()] = bytes->second;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nUndo and redo against the edit itself (65535 services):\n");
    for (const char* op : {"DeleteOneService", "Move100Services", "SortAllLevelsInStore",
                           "SortAllLevelsThroughFile"}) {
      auto edit = times_.find(std::string(op) + "_Edit");
      auto undo = times_.find(std::string(op) + "_Undo");
      auto redo = times_.find(std::string(op) + "_Redo");
      if (edit == times_.end() || undo == times_.end() || redo == times_.end() || edit->second <= 0)
        continue;
      std::printf("  %-26s undo %5.2f x edit, redo %5.2f x edit, journal %9.0f bytes\n", op,
                  undo->second / edit->second, redo->second / edit->second,
                  memory_[std::string(op) + "_Edit"]);
    }
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, double> memory_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
