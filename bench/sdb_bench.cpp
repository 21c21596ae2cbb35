// Opening and saving a database of full size (16 LNBs, 64 satellites, 4000 carriers,
// 65535 services), and half of it, timed against copying the same file in the same
// run: the open against a plain copy (read and write, no flush to disk), the save,
// which replaces its file atomically and flushes it, against a copy that does the
// same. Prints ratios, which stay comparable from machine to machine.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <functional>
#include <vector>

#include "base/file_io.h"
#include "sdb/bin_file.h"
#include "support/test_support.h"

using namespace ostra;

namespace {

double median_seconds(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

struct Figures {
  double copy, atomic_copy, open, save;
  std::uintmax_t bytes;
};

Figures measure(int services) {
  test::TestSession t(2);
  Database db = test::make_database_of_size(16, 64, 4000, services);
  if (!t.context->store.load(db)) std::abort();
  auto path = t.scratch->path() / "db.bin";
  auto copy = t.scratch->path() / "copy.bin";
  if (!sdb::SaveBinFile(*t.context, path, sdb::SaveOptions{})) {
    for (const auto& text : t.sink.texts()) std::cerr << text << '\n';
    std::abort();
  }
  Figures f{};
  f.bytes = std::filesystem::file_size(path);
  const int runs = 9;
  f.copy = median_seconds(runs, [&] {
    Bytes data = *read_file(path);
    if (!write_file(copy, data)) std::abort();
  });
  f.atomic_copy = median_seconds(runs, [&] {
    Bytes data = *read_file(path);
    if (!replace_file_atomically(copy, data)) std::abort();
  });
  f.open = median_seconds(runs, [&] {
    if (!sdb::OpenBinFile(*t.context, path)) {
      for (const auto& text : t.sink.texts()) std::cerr << text << '\n';
      std::abort();
    }
  });
  f.save = median_seconds(runs, [&] {
    if (!sdb::SaveBinFile(*t.context, copy, sdb::SaveOptions{false, true})) std::abort();
  });
  return f;
}

}  // namespace

int main() {
  Figures full = measure(65535);
  Figures half = measure(32767);
  std::printf("database of 65535 services: old-layout file of %ju bytes\n", full.bytes);
  std::printf("  copy file          %8.2f ms (baseline of the open)\n", full.copy * 1e3);
  std::printf("  copy file, flushed %8.2f ms (baseline of the save)\n", full.atomic_copy * 1e3);
  std::printf("  open               %8.2f ms  = %5.1f x copy\n", full.open * 1e3,
              full.open / full.copy);
  std::printf("  save               %8.2f ms  = %5.1f x flushed copy\n", full.save * 1e3,
              full.save / full.atomic_copy);
  std::printf("linearity (65535 services against 32767):\n");
  std::printf("  open %4.2f x, save %4.2f x, copy %4.2f x (2.0 is linear)\n", full.open / half.open,
              full.save / half.save, full.copy / half.copy);
  return 0;
}
