// The flags a receive handler (on the reader thread) and a transfer worker share. Each
// flag is a single atomic word; every change is followed by notify(), and the worker
// sleeps in wait_until() instead of polling, so it reacts to a 0x05 at once.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ostra::link {

using LinkClock = std::chrono::steady_clock;
using TimePoint = LinkClock::time_point;
inline constexpr TimePoint kNoDeadline = TimePoint::max();

class ExchangeFlags {
 public:
  std::atomic<bool> started{false};
  std::atomic<bool> ready{false};
  std::atomic<bool> resend{false};
  std::atomic<bool> cancel{false};
  std::atomic<bool> sending{false};    // the upload window's worker is waking or sending
  std::atomic<bool> line_lost{false};  // the device went away; cancel is set too
  std::atomic<std::uint32_t> total_packets{0};
  std::atomic<std::uint32_t> packets_sent{0};
  std::atomic<std::uint32_t> file_index{0};

  // Wakes the worker after a flag changed.
  void notify();
  // A counter that notify() advances; read it before looking at the flags, then pass it
  // to wait_until so that a change in between is never missed.
  std::uint64_t generation() const;
  // Sleeps until notify() was called after `seen` was read, or until the deadline.
  void wait_until(TimePoint deadline, std::uint64_t seen);

  // Clears started, ready, resend and the packets sent.
  void clear_handshake();
  void request_cancel() {
    cancel = true;
    notify();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t generation_ = 0;
};

}  // namespace ostra::link
