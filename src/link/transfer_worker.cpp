/*
 * Runs a poll function on its own thread until it reports finished, then calls on_finished there.
 * The generation is read before each poll, so a flag change made while poll runs still cuts the
 * following sleep short. join skips the call when made from the worker thread itself.
 */
#include "link/transfer_worker.h"

#include "link/urt_sender.h"

namespace ostra::link {

TransferWorker::TransferWorker(ExchangeFlags& flags, PollFunction poll,
                               std::function<void(bool)> on_finished)
    : flags_(flags) {
  thread_ = std::thread([this, poll = std::move(poll), on_finished = std::move(on_finished)] {
    for (;;) {
      std::uint64_t seen = flags_.generation();
      PollResult r = poll(LinkClock::now());
      if (r.finished) {
        if (on_finished) on_finished(r.succeeded);
        return;
      }
      if (r.next > LinkClock::now()) flags_.wait_until(r.next, seen);
    }
  });
}

TransferWorker::~TransferWorker() { stop(); }

void TransferWorker::stop() {
  flags_.request_cancel();
  join();
}

void TransferWorker::join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace ostra::link
