// The worker thread of a transfer: runs a state machine's poll() and sleeps on the
// exchange flags until a flag changes or the machine's next deadline comes.
#pragma once

#include <functional>
#include <thread>

#include "link/exchange_flags.h"

namespace ostra::link {

struct PollResult;

class TransferWorker {
 public:
  using PollFunction = std::function<PollResult(TimePoint)>;
  // Starts the thread; on_finished runs on it with the outcome when the machine ends.
  TransferWorker(ExchangeFlags& flags, PollFunction poll, std::function<void(bool)> on_finished);
  ~TransferWorker();
  // Sets cancel, wakes the worker and waits for it to end.
  void stop();
  void join();

 private:
  ExchangeFlags& flags_;
  std::thread thread_;
};

}  // namespace ostra::link
