// Keeps bytes at a serial line's rate: each byte takes 10 bit times (start, 8 data, stop).
// One pacer serves both directions, as the loader stand-in and the raw-transfer baseline
// of the upload benchmark use it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace ostra::sim {

class LinePacer {
 public:
  explicit LinePacer(unsigned baud) : baud_(baud) {}
  // Waits until the line could have carried `bytes` more bytes; 0 baud never waits.
  void pass(std::size_t bytes) {
    if (baud_ == 0) return;
    auto now = std::chrono::steady_clock::now();
    if (free_at_ < now) free_at_ = now;
    free_at_ += std::chrono::nanoseconds(static_cast<std::int64_t>(bytes) * 10'000'000'000 / baud_);
    std::this_thread::sleep_until(free_at_);
  }

 private:
  unsigned baud_;
  std::chrono::steady_clock::time_point free_at_{};
};

}  // namespace ostra::sim
