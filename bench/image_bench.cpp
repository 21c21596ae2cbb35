// Firmware image tools: compression speed of both coders on a database-sized and an
// application-sized image, with Zlib measured against a plain zlib compress2 call on the
// same buffer in the same run; and URT generation of a 4 MiB image against copying it.
// Prints MB/s and ratios; run it on an otherwise idle machine.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "base/file_io.h"
#include "base/working_folder.h"
#include "image/compressed_image.h"
#include "image/sample_images.h"
#include "image/urt_file.h"

namespace {

using ostra::Bytes;
using Clock = std::chrono::steady_clock;

// The median time of `runs` runs of f, in seconds (after one warm-up run).
double median_seconds(int runs, const std::function<void()>& f) {
  // Each function runs once untimed first, so first-touch costs such as cold caches and page
  // faults stay out of the samples.
  f();
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    f();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // The element at size / 2 after sorting: with 5 runs that is index 2, the true median; with an
  // even count such as 4 it is the higher of the two middle values.
  return times[times.size() / 2];
}

// The median times of f and of its baseline g, run in turns so that both see the same
// machine load.
std::pair<double, double> paired_median_seconds(int runs, const std::function<void()>& f,
                                                const std::function<void()>& g) {
  // The same untimed warm-up as in median_seconds, for both functions.
  f();
  g();
  std::vector<double> tf, tg;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    f();
    // One timestamp between f and g splits each turn into one sample of each, so both face the
    // same moment of load.
    auto middle = Clock::now();
    g();
    auto end = Clock::now();
    tf.push_back(std::chrono::duration<double>(middle - start).count());
    tg.push_back(std::chrono::duration<double>(end - middle).count());
  }
  std::sort(tf.begin(), tf.end());
  std::sort(tg.begin(), tg.end());
  // The two medians are taken separately, so they may come from different turns.
  return {tf[tf.size() / 2], tg[tg.size() / 2]};
}

double mb_per_s(std::size_t bytes, double seconds) {
  // Decimal megabytes: 2097152 bytes in 0.1 s give about 20.97 MB/s.
  return static_cast<double>(bytes) / 1e6 / seconds;
}

void bench_image(const char* name, const Bytes& image, int runs) {
  std::printf("%s (%zu bytes)\n", name, image.size());
  // Each level is timed both ways, so the printed ratio compares the coders at equal settings.
  for (int level : {1, 6, 9}) {
    std::size_t ours_size = 0, zlib_size = 0;
    auto [ours, plain] = paired_median_seconds(
        runs,
        [&] {
          ostra::image::CompressResult r = ostra::image::compress_zlib(image, level);
          ours_size = r.file.size();
        },
        [&] {
          // compressBound gives the largest output compress2 can produce for this input, so the
          // buffer never runs short; length goes in as the capacity and comes back as the bytes
          // written.
          Bytes out(compressBound(image.size()));
          uLongf length = out.size();
          compress2(out.data(), &length, image.data(), image.size(), level);
          zlib_size = length;
        });
    std::printf(
        "  Zlib level %d   %8.1f MB/s   compress2 %8.1f MB/s   time ratio %.3f   %zu -> %zu bytes "
        "(compress2 %zu)\n",
        level, mb_per_s(image.size(), ours), mb_per_s(image.size(), plain), ours / plain,
        image.size(), ours_size, zlib_size);
  }
  std::size_t size = 0;
  // The Bin2Cod coder and its decoder get a quarter of the runs but at least one: 21 runs give 5,
  // and 5 runs give 1.
  double lzari = median_seconds(std::max(1, runs / 4), [&] {
    ostra::image::CompressResult r = ostra::image::compress_bin2cod(image);
    size = r.file.size();
  });
  // One compression outside the timing produces the file that every decode run reads.
  Bytes file = ostra::image::compress_bin2cod(image).file;
  double decode =
      median_seconds(std::max(1, runs / 4), [&] { ostra::image::decompress_image(file); });
  std::printf("  Bin2Cod        %8.1f MB/s   decode %8.1f MB/s   %zu -> %zu bytes\n",
              mb_per_s(image.size(), lzari), mb_per_s(image.size(), decode), image.size(), size);
}

void bench_urt(int runs) {
  auto folder = ostra::WorkingFolder::create_temporary();
  auto working = ostra::WorkingFolder::create_temporary();
  // If either temporary folder cannot be created, the URT part prints nothing at all.
  if (!folder || !working) return;
  // 4u << 20 is 4194304 bytes.
  Bytes image = ostra::test::make_application_image(4u << 20);
  auto image_path = folder->path() / "app.bin";
  auto copy_path = folder->path() / "copy.bin";
  auto urt_path = folder->path() / "app.urt";
  ostra::write_file(image_path, image);
  ostra::image::UrtParameters p =
      ostra::image::SetUrtParameters(0xF1, 0xF2, 32, 2048, 0, 1, 0, working->path());
  ostra::image::ImageDescription d;
  d.image_type = ostra::image::kImageTypeApplication;
  d.loader_text = "Application";
  d.start_address = 0x7F800000;
  d.end_address = 0x7FC00000 + 0x100;
  // Generation is paired with a plain copy_file of the same input, so the ratio printed below
  // holds on any machine.
  auto [generate, copy] = paired_median_seconds(
      runs, [&] { ostra::image::GenerateUrtFile(p, image_path, urt_path, d); },
      [&] {
        std::filesystem::copy_file(image_path, copy_path,
                                   std::filesystem::copy_options::overwrite_existing);
      });
  // A second baseline, reading the image and replacing the copy atomically, is timed on its own
  // and not paired.
  double read_write = median_seconds(
      runs, [&] { ostra::replace_file_atomically(copy_path, *ostra::read_file(image_path)); });
  std::printf("URT generation of a 4 MiB image\n");
  std::printf("  GenerateUrtFile     %8.2f ms   %8.1f MB/s\n", generate * 1e3,
              mb_per_s(image.size(), generate));
  std::printf("  copy_file           %8.2f ms   ratio %.2f\n", copy * 1e3, generate / copy);
  std::printf("  read + atomic write %8.2f ms   ratio %.2f\n", read_write * 1e3,
              generate / read_write);
}

}  // namespace

int main() {
  // 256u << 10 is 262144 bytes; the smaller image gets 21 runs and the 2 MiB one gets 5.
  bench_image("Database image 256 KiB", ostra::test::make_database_image(256u << 10), 21);
  bench_image("Application image 2 MiB", ostra::test::make_application_image(2u << 20), 5);
  bench_urt(11);
  return 0;
}
