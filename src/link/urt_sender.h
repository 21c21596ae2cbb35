// Sending URT files to the receiver's loader: wake it with 0x17 until it answers 0x06,
// pause 100 ms, then one packet per 0x05 and the held packet again on 0x15. The same
// exchange serves the upload window (one file, reports in the log), the active
// database upload (several files, status lines) and the static database upload.
//
// The sender is a state machine driven by poll(now): it does what is due and says when
// it wants to be called again, so tests run it on a virtual clock and the worker thread
// sleeps on the exchange flags in between.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/messages.h"
#include "link/exchange_flags.h"
#include "link/serial_port.h"

namespace ostra::link {

enum class SenderKind { UploadWindow, ActiveDatabase, StaticDatabase };

// What a sender shows: the window's log and fields, or a transfer dialog.
class SenderEvents {
 public:
  virtual ~SenderEvents() = default;
  virtual void report(int /*code*/) {}
  virtual void status(const std::string& /*text*/) {}
  virtual void progress(std::uint32_t /*sent*/, std::uint32_t /*total*/) {}
  virtual void window_reset() {}
};

// The report code the sender would raise for a file (-6, -1 or -3), checking only what
// the sender checks (the magic and each packet's start and end bytes); 0 when it can be
// sent. A packet that runs past the end of the file counts as a bad end.
int check_urt_framing(ByteSpan file);

struct PollResult {
  bool finished = false;
  bool succeeded = false;
  TimePoint next = kNoDeadline;  // call again then, or when a flag changes
};

inline constexpr std::chrono::milliseconds kPauseAfterStart{100};
inline constexpr std::chrono::milliseconds kAdbWakeGap{200};
// How long the sender listens for a 0x15 after the last packet before it calls the file
// done; a loader that answers 0x05 ends the wait at once.
inline constexpr std::chrono::milliseconds kLastPacketGrace{1000};

class UrtSender {
 public:
  // wake_gap: the time between two 0x17 of the upload window and static database
  // senders (their bytes go out back to back, paced by the line: one byte time).
  UrtSender(SenderKind kind, ExchangeFlags& flags, SerialLine& line,
            std::vector<std::filesystem::path> files, Messenger& messages, SenderEvents& events,
            std::chrono::microseconds wake_gap);

  PollResult poll(TimePoint now);
  // Called when the user cancels; the upload window writes report 23 once.
  bool cancelled() const { return cancelled_; }

 private:
  enum class Phase { Waking, Pausing, Opening, Sending, LastPacketGrace, Done };
  PollResult finish(bool ok);
  PollResult back_to_waking(TimePoint now, int report);
  PollResult file_done(TimePoint now);
  void begin_file();
  bool send(ByteSpan bytes);

  SenderKind kind_;
  ExchangeFlags& flags_;
  SerialLine& line_;
  std::vector<std::filesystem::path> files_;
  Messenger& messages_;
  SenderEvents& events_;
  std::chrono::microseconds wake_gap_;

  Phase phase_ = Phase::Waking;
  std::size_t file_ = 0;
  bool file_begun_ = false;
  TimePoint next_wake_{};
  TimePoint until_{};
  Bytes data_;
  std::size_t offset_ = 0;
  std::uint32_t total_ = 0;
  Bytes held_;
  bool cancelled_ = false;
};

// The status lines of the database senders for a file of the upload list.
std::string upload_in_progress_text(SenderKind kind, std::size_t file);
std::string upload_completed_text(SenderKind kind, std::size_t file);

}  // namespace ostra::link
