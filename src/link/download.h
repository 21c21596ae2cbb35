// Receiving the receiver's data: four images in a row (the active database, two the
// editor does not keep, and the E2P data), each announced by 0x17, asked for packet by
// packet with 0x05, asked again with 0x15 after a bad packet or four seconds without
// one, and checked against the CRC of its header packet.
//
// The receive handler runs on the reader thread and the worker's poll() on the worker
// thread; one mutex holds the worker off while the handler opens, checks or closes a
// packet, and the worker sends each request under the same mutex.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "base/bytes.h"
#include "link/exchange_flags.h"
#include "link/serial_port.h"
#include "link/urt_sender.h"

namespace ostra::link {

inline constexpr const char* kAdbDumpName = "ZqvADBDump.dbi";
inline constexpr const char* kE2pDumpName = "ZqvE2PDump.dbi";
inline constexpr std::chrono::seconds kRequestTimeout{4};
// The largest packet payload accepted; a longer length can only be a damaged byte.
inline constexpr std::uint32_t kMaxDownloadPacket = 1u << 20;
// The largest image accepted (the active database is 256 KiB).
inline constexpr std::uint32_t kMaxDownloadImage = 16u << 20;

class DownloadEvents {
 public:
  virtual ~DownloadEvents() = default;
  virtual void caption(const std::string& /*text*/) {}
  virtual void status(const std::string& /*text*/) {}
  virtual void verification(const std::string& /*text*/) {}
  virtual void progress(unsigned /*percent*/) {}
  // The worker has sent the closing 0x18 (called on the worker, outside its lock); the
  // receiver may hang up from now on without harm.
  virtual void end_sent() {}
};

class Downloader {
 public:
  Downloader(ExchangeFlags& flags, SerialLine& line, std::function<void()> purge_input,
             std::filesystem::path working_folder, Messenger& messages, DownloadEvents& events);

  // The receive handler, for each block of received bytes.
  void on_receive(ByteSpan bytes);
  // The worker's step: sends what is due and says when to be called again.
  PollResult poll(TimePoint now);

  // For tests and the transfer dialog.
  unsigned retries() const;
  bool crc_ok(int image_counter) const;

 private:
  PollResult step(TimePoint now);
  bool last_image_arrived() const;
  void end_packet();
  void bad_packet();
  PollResult image_complete(TimePoint now);
  void send(std::uint8_t byte);

  ExchangeFlags& flags_;
  SerialLine& line_;
  std::function<void()> purge_;
  std::filesystem::path folder_;
  Messenger& messages_;
  DownloadEvents& events_;

  mutable std::mutex mutex_;
  // Shared with the handler (guarded by mutex_).
  bool started_ = false;
  bool in_packet_ = false;
  bool ready_ = false;
  bool resend_ = false;
  int length_bytes_left_ = 0;
  std::uint32_t length_ = 0;
  Bytes packet_;
  Bytes image_;
  std::uint32_t total_image_ = 0;
  std::uint32_t expected_crc_ = 0;
  std::uint32_t packets_received_ = 0;
  std::uint32_t total_packets_ = 0;

  // The worker's own state.
  enum class Phase { WaitStart, Receiving, Done };
  Phase phase_ = Phase::WaitStart;
  bool succeeded_ = false;
  bool end_sent_ = false;
  int image_counter_ = 4;
  bool image_begun_ = false;
  TimePoint ack_due_ = kNoDeadline;
  TimePoint deadline_{};
  bool last_request_enq_ = true;
  unsigned retries_ = 0;
  bool crc_ok_[5] = {};
};

}  // namespace ostra::link
