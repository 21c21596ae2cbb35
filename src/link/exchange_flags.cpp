/*
 * Implements the generation counter that lets the worker sleep until a handler changes a flag.
 */
#include "link/exchange_flags.h"

namespace ostra::link {

void ExchangeFlags::notify() {
  {
    std::lock_guard lock(mutex_);
    ++generation_;
  }
  changed_.notify_all();
}

std::uint64_t ExchangeFlags::generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

void ExchangeFlags::wait_until(TimePoint deadline, std::uint64_t seen) {
  std::unique_lock lock(mutex_);
  // The predicate absorbs spurious wake-ups and returns at once if notify() ran after seen was
  // read.
  auto changed = [&] { return generation_ != seen; };
  if (deadline == kNoDeadline)
    changed_.wait(lock, changed);
  else
    changed_.wait_until(lock, deadline, changed);
}

void ExchangeFlags::clear_handshake() {
  started = false;
  ready = false;
  resend = false;
  packets_sent = 0;
}

}  // namespace ostra::link
