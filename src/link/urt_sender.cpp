/*
 * Implements the URT sender and the framing check that mirrors it. A file holds the magic, a
 * 32-bit packet count at offset 2, and packets from offset 6. Each packet is a start byte, a
 * three-byte length L and L+9 bytes in all, ending in the end byte. poll walks each file through
 * Waking, Pausing, Opening, Sending and LastPacketGrace. The receive handlers set started, ready
 * and resend in the shared flags, and poll returns the next deadline, or kNoDeadline to sleep
 * until a flag moves.
 */
#include "link/urt_sender.h"

#include "base/file_io.h"
#include "link/file_reason.h"
#include "link/handshake.h"
#include "link/upload_reports.h"

namespace ostra::link {

namespace {

constexpr const char* kFileNames[] = {"ADB", "Kelvo", "Carrier", "Service"};

struct PacketAt {
  bool start_ok = false;
  bool complete = false;  // the whole packet lies inside the file
  std::size_t size = 0;   // L + 9
};

// Length bytes 00 01 00 give L = 256 and a size of 265. The completeness test cannot underflow,
// because offset + 4 already fits in the file.
PacketAt packet_at(ByteSpan file, std::size_t offset) {
  PacketAt p;
  if (offset + 4 > file.size() || file[offset] != kPacketStart) return p;
  p.start_ok = true;
  std::size_t length = (std::size_t{file[offset + 1]} << 16) |
                       (std::size_t{file[offset + 2]} << 8) | file[offset + 3];
  p.size = length + 9;
  p.complete = p.size <= file.size() - offset;
  return p;
}

}  // namespace

int check_urt_framing(ByteSpan file) {
  if (file.size() < 6 || file[0] != 'M' || file[1] != 'Z') return kReportBadMagic;
  std::uint32_t n = load_u32_be(file, 2);
  std::size_t offset = 6;
  // With a count of 2 but only one packet present, the second lookup finds no bytes left and
  // returns -1.
  for (std::uint32_t i = 0; i < n; ++i) {
    PacketAt p = packet_at(file, offset);
    if (!p.start_ok) return kReportBadPacketStart;
    if (!p.complete || file[offset + p.size - 1] != kPacketEnd) return kReportBadPacketEnd;
    offset += p.size;
  }
  // A count of 0 would never finish: the loader waits for packets that never come.
  return n == 0 ? kReportBadPacketStart : 0;
}

std::string upload_in_progress_text(SenderKind kind, std::size_t file) {
  if (kind == SenderKind::StaticDatabase) return "SDB upload inprogress.";
  // The name wraps every four files, so file 4 is "ADB" again.
  return std::string(kFileNames[file % 4]) + " upload inprogress.";
}

std::string upload_completed_text(SenderKind kind, std::size_t file) {
  if (kind == SenderKind::StaticDatabase) return "SDB upload completed.";
  return std::string(kFileNames[file % 4]) + " upload completed.";
}

UrtSender::UrtSender(SenderKind kind, ExchangeFlags& flags, SerialLine& line,
                     std::vector<std::filesystem::path> files, Messenger& messages,
                     SenderEvents& events, std::chrono::microseconds wake_gap)
    : kind_(kind),
      flags_(flags),
      line_(line),
      files_(std::move(files)),
      messages_(messages),
      events_(events),
      wake_gap_(wake_gap) {
  // The active database sender paces its wake bytes at a fixed 200 ms and ignores the gap derived
  // from the line.
  if (kind_ == SenderKind::ActiveDatabase) wake_gap_ = kAdbWakeGap;
}

PollResult UrtSender::finish(bool ok) {
  phase_ = Phase::Done;
  data_.clear();
  held_.clear();
  return {true, ok, kNoDeadline};
}

// Returns true only when the line took every byte; a write ended by the stop signal comes back
// short.
bool UrtSender::send(ByteSpan bytes) { return line_.write(bytes) == bytes.size(); }

void UrtSender::begin_file() {
  if (file_begun_) return;
  file_begun_ = true;
  if (kind_ != SenderKind::UploadWindow) events_.status(upload_in_progress_text(kind_, file_));
}

PollResult UrtSender::back_to_waking(TimePoint now, int report) {
  // The database senders end the file's exchange the same way but keep the log quiet.
  if (kind_ == SenderKind::UploadWindow) events_.report(report);
  data_.clear();
  flags_.clear_handshake();
  events_.window_reset();
  if (kind_ == SenderKind::UploadWindow) flags_.sending = true;  // still waking
  phase_ = Phase::Waking;
  // The same file is retried, since file_ is unchanged. Returning now as the deadline makes the
  // worker poll again at once, so the first wake byte goes out without delay.
  next_wake_ = now;
  return {false, false, now};
}

PollResult UrtSender::file_done(TimePoint now) {
  if (kind_ == SenderKind::UploadWindow)
    events_.report(kReportUploadSuccess);
  else
    events_.status(upload_completed_text(kind_, file_));
  flags_.clear_handshake();
  flags_.file_index = flags_.file_index + 1;
  events_.window_reset();
  data_.clear();
  held_.clear();
  ++file_;
  file_begun_ = false;
  // After the last file, the database senders delete every file in the list, while the upload
  // window keeps its file.
  if (file_ >= files_.size()) {
    if (kind_ != SenderKind::UploadWindow)
      for (const auto& f : files_) remove_file_quietly(f);
    if (kind_ == SenderKind::UploadWindow) flags_.sending = false;
    return finish(true);
  }
  phase_ = Phase::Waking;
  next_wake_ = now;
  return {false, false, now};
}

PollResult UrtSender::poll(TimePoint now) {
  if (phase_ == Phase::Done) return {true, !cancelled_, kNoDeadline};
  // Cancel is checked before any phase, so it ends the machine on this call. The upload window
  // skips report 23 when the line was lost.
  if (flags_.cancel) {
    cancelled_ = true;
    if (kind_ == SenderKind::UploadWindow) {
      if (!flags_.line_lost) events_.report(kReportTerminatedByUser);
      events_.window_reset();
      flags_.sending = false;
    }
    flags_.clear_handshake();
    return finish(false);
  }
  if (files_.empty()) return finish(false);
  begin_file();

  if (phase_ == Phase::Waking) {
    if (kind_ == SenderKind::UploadWindow) flags_.sending = true;
    if (!flags_.started) {
      if (now < next_wake_) return {false, false, next_wake_};
      send(Bytes{kWakeUp});
      next_wake_ = now + wake_gap_;
      return {false, false, next_wake_};
    }
    phase_ = Phase::Pausing;
    until_ = now + kPauseAfterStart;
  }
  if (phase_ == Phase::Pausing) {
    if (now < until_) return {false, false, until_};
    phase_ = Phase::Opening;
  }
  if (phase_ == Phase::Opening) {
    // Returning kNoDeadline lets the worker sleep until a receive handler sets started or ready.
    if (!(flags_.started && flags_.ready)) return {false, false, kNoDeadline};
    std::optional<Bytes> data = read_file(files_[file_]);
    if (!data) {
      flags_.started = false;
      flags_.ready = false;
      flags_.packets_sent = 0;
      events_.window_reset();
      if (kind_ == SenderKind::UploadWindow) flags_.sending = false;
      // An unreadable file ends the whole run instead of being retried.
      messages_.error("File access error - UploadURTPacketThread\n" + read_reason(files_[file_]));
      return finish(false);
    }
    data_ = std::move(*data);
    if (data_.size() < 6 || data_[0] != 'M' || data_[1] != 'Z')
      return back_to_waking(now, kReportBadMagic);
    total_ = load_u32_be(data_, 2);
    flags_.total_packets = total_;
    flags_.packets_sent = 0;
    offset_ = 6;
    events_.progress(0, total_);
    phase_ = Phase::Sending;  // ready stays set: the first packet goes out at once
  }
  if (phase_ == Phase::LastPacketGrace) {
    // Each resend restarts the full grace time. A ready from the loader, or the grace running out,
    // ends the file.
    if (flags_.resend) {
      flags_.resend = false;
      send(held_);
      until_ = now + kLastPacketGrace;
      return {false, false, until_};
    }
    if (flags_.ready || now >= until_) return file_done(now);
    return {false, false, until_};
  }
  // Sending.
  if (flags_.ready) {
    PacketAt p = packet_at(data_, offset_);
    if (!p.start_ok) return back_to_waking(now, kReportBadPacketStart);
    // A packet cut short by the end of the file is not sent: its end cannot be right.
    if (!p.complete) return back_to_waking(now, kReportBadPacketEnd);
    held_.assign(data_.begin() + static_cast<std::ptrdiff_t>(offset_),
                 data_.begin() + static_cast<std::ptrdiff_t>(offset_ + p.size));
    offset_ += p.size;
    // Ready is cleared before the packet goes out: a loader that answers faster than
    // this thread runs on would otherwise have its 0x05 ignored and the exchange stall.
    flags_.ready = false;
    send(held_);
    // The packet has already gone out when its end byte proves wrong. Clearing started makes
    // Waking send wake bytes again before the retry.
    if (held_.back() != kPacketEnd) {
      flags_.started = false;
      return back_to_waking(now, kReportBadPacketEnd);
    }
    std::uint32_t sent = flags_.packets_sent + 1;
    flags_.packets_sent = sent;
    events_.progress(sent, total_);
  } else if (flags_.resend) {
    flags_.resend = false;
    send(held_);
  }
  // With a count of 3, the third packet makes packets_sent 3 and opens the 1000 ms grace; a count
  // of 0 never opens it.
  if (flags_.packets_sent == total_ && total_ > 0) {
    phase_ = Phase::LastPacketGrace;
    until_ = now + kLastPacketGrace;
    return {false, false, until_};
  }
  return {false, false, kNoDeadline};
}

}  // namespace ostra::link
