// An in-memory line between a PC-side state machine and the loader stand-in, on a
// virtual clock: nothing sleeps, and time moves only when both sides are waiting.
#pragma once

#include <deque>
#include <functional>

#include "link/exchange_flags.h"
#include "link/serial_port.h"
#include "link/urt_sender.h"
#include "sim/loader_sim.h"

namespace ostra::test {

// What the PC writes; every write is kept whole so tests can check packet framing.
class MemoryLine : public SerialLine {
 public:
  std::size_t write(ByteSpan bytes) override {
    writes.emplace_back(bytes.begin(), bytes.end());
    if (clock) times.push_back(*clock);
    pending.insert(pending.end(), bytes.begin(), bytes.end());
    return bytes.size();
  }
  std::vector<Bytes> writes;
  std::vector<link::TimePoint> times;  // when each write was made
  const link::TimePoint* clock = nullptr;
  Bytes pending;  // not yet seen by the peer
};

struct MemoryLink {
  using Poll = std::function<link::PollResult(link::TimePoint)>;
  using Receive = std::function<void(ByteSpan)>;

  explicit MemoryLink(sim::SimFaults faults = {})
      : loader(
            [this](ByteSpan b) {
              if (noise_between_answers) to_pc.insert(to_pc.end(), {0x00, 0x11, 0x13, 0xFF});
              to_pc.insert(to_pc.end(), b.begin(), b.end());
            },
            [this](const std::string& text) { log.push_back(text); }, faults) {
    line.clock = &now;
  }

  // Runs until the machine finishes or the virtual time limit passes. chunk: the largest
  // block the PC's reader hands over at once (1 splits every read at every byte).
  link::PollResult run(const Poll& poll, const Receive& receive, std::size_t chunk = 2048,
                       std::chrono::seconds limit = std::chrono::seconds(600)) {
    const link::TimePoint end = now + limit;
    link::PollResult r;
    while (now < end) {
      r = poll(now);
      if (r.finished) return r;
      bool moved = false;
      if (!line.pending.empty()) {
        Bytes b = std::move(line.pending);
        line.pending.clear();
        if (peer_connected) loader.on_bytes(b, now);
        moved = true;
      }
      while (!to_pc.empty()) {
        std::size_t n = std::min(chunk, to_pc.size());
        Bytes block(to_pc.begin(), to_pc.begin() + static_cast<std::ptrdiff_t>(n));
        to_pc.erase(to_pc.begin(), to_pc.begin() + static_cast<std::ptrdiff_t>(n));
        receive(block);
        moved = true;
      }
      if (on_step) on_step(now);
      if (moved) continue;
      link::TimePoint next = std::min(r.next, loader.tick(now));
      if (!peer_connected) next = r.next;
      now = next == link::kNoDeadline || next <= now ? now + std::chrono::milliseconds(1) : next;
    }
    return r;
  }

  link::TimePoint now{};
  MemoryLine line;
  Bytes to_pc;
  sim::LoaderSim loader;
  std::vector<std::string> log;
  bool peer_connected = true;
  bool noise_between_answers = false;  // line noise before everything the loader sends
  std::function<void(link::TimePoint)> on_step;
};

// Records what a sender shows.
struct RecordedEvents : link::SenderEvents {
  void report(int code) override { reports.push_back(code); }
  void status(const std::string& text) override { statuses.push_back(text); }
  void progress(std::uint32_t sent, std::uint32_t total) override {
    last_sent = sent;
    last_total = total;
  }
  void window_reset() override { ++resets; }
  std::vector<int> reports;
  std::vector<std::string> statuses;
  std::uint32_t last_sent = 0, last_total = 0;
  int resets = 0;
};

}  // namespace ostra::test
