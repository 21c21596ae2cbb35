/*
 * Downloader receives the receiver's images one after another. on_receive, on the reader thread,
 * turns the byte stream into packets. poll, on the worker thread, answers each image's 0x17 with
 * 0x06 and then asks for packets with 0x05 or 0x15. A packet is 0x02, a three-byte length, that
 * many payload bytes, a four-byte sum and 0x03; end_packet checks it and either appends its data
 * to image_ or sets resend_. Both sides share their state under mutex_, and the handler wakes the
 * worker through flags_.notify() only after dropping the lock.
 */
#include "link/download.h"

#include <utility>

#include "base/file_io.h"
#include "image/checksums.h"
#include "link/handshake.h"

namespace ostra::link {

Downloader::Downloader(ExchangeFlags& flags, SerialLine& line, std::function<void()> purge_input,
                       std::filesystem::path working_folder, Messenger& messages,
                       DownloadEvents& events)
    : flags_(flags),
      line_(line),
      purge_(std::move(purge_input)),
      folder_(std::move(working_folder)),
      messages_(messages),
      events_(events) {}

unsigned Downloader::retries() const {
  std::lock_guard lock(mutex_);
  return retries_;
}

bool Downloader::crc_ok(int image_counter) const {
  std::lock_guard lock(mutex_);
  return image_counter >= 1 && image_counter <= 4 && crc_ok_[image_counter];
}

// Bytes before 0x17 are dropped, and between packets every byte but 0x02 is skipped, so noise
// after a bad packet is ignored until the next start byte.
void Downloader::on_receive(ByteSpan bytes) {
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    if (flags_.cancel) return;
    for (std::uint8_t b : bytes) {
      if (!started_) {
        if (b != kWakeUp) continue;
        started_ = true;
        in_packet_ = false;
        packets_received_ = 0;
        total_packets_ = 0;
        image_.clear();
        total_image_ = 0;
        events_.caption("Data From ( STB to PC )");
        events_.status("Downloading inprogress");
        changed = true;
        continue;
      }
      if (!in_packet_) {
        if (b == kPacketStart) {
          in_packet_ = true;
          length_bytes_left_ = 3;
          length_ = 0;
          packet_.clear();
        }
        continue;
      }
      if (length_bytes_left_ > 0) {
        // The length arrives most significant byte first: 0x00 0x01 0x00 gives 256.
        length_ = (length_ << 8) | b;
        if (--length_bytes_left_ == 0 && length_ > kMaxDownloadPacket) {
          bad_packet();
          changed = true;
        }
        continue;
      }
      // packet_ holds the payload plus its four sum bytes, so with length 256 the 261st byte after
      // the length must be 0x03.
      if (packet_.size() >= std::size_t{length_} + 4) {
        // The end marker is due and this is not one, or too many bytes came.
        if (b == kPacketEnd)
          end_packet();
        else
          bad_packet();
        changed = true;
        continue;
      }
      packet_.push_back(b);
    }
  }
  if (changed) flags_.notify();
}

// Drops the partial packet and any pending input and flags a 0x15 for the worker; bytes up to the
// next 0x02 are then skipped.
void Downloader::bad_packet() {
  if (purge_) purge_();
  in_packet_ = false;
  packet_.clear();
  resend_ = true;
}

void Downloader::end_packet() {
  in_packet_ = false;
  ByteSpan payload(packet_.data(), length_);
  std::uint32_t sum = load_u32_be(packet_, length_);
  // The 32-bit value stored after the payload must equal the byte sum of the payload, and an empty
  // payload fails as well.
  if (image::byte_sum32(payload) != sum || payload.empty()) {
    bad_packet();
    return;
  }
  if (payload[0] == 0xF1) {
    // Image header: size at 24, entry count at 44, entries from 47, then the CRC.
    if (payload.size() < 47) return bad_packet();
    // The fifth byte of each 14-byte entry adds its packet count to one for the header itself. For
    // example, two entries counting 10 and 5 give 16 packets, with the CRC at 47 + 2*14 = 75.
    std::uint32_t entries = (std::uint32_t{payload[44]} << 16) | (payload[45] << 8) | payload[46];
    std::size_t crc_at = 47 + std::size_t{entries} * 14;
    std::uint32_t size = load_u32_be(payload, 24);
    if (crc_at + 4 > payload.size() || size > kMaxDownloadImage) return bad_packet();
    std::uint32_t packets = 1;
    for (std::uint32_t i = 0; i < entries; ++i) packets += payload[47 + 14 * i + 4];
    total_image_ = size;
    total_packets_ = packets;
    expected_crc_ = load_u32_be(payload, crc_at);
  } else if (payload[0] == 0xF2) {
    // Data packets carry 12 bytes before the image data; a packet with any other first byte is
    // counted but adds nothing.
    if (payload.size() < 12 || image_.size() + payload.size() - 12 > kMaxDownloadImage)
      return bad_packet();
    image_.insert(image_.end(), payload.begin() + 12, payload.end());
  }
  ++packets_received_;
  if (total_packets_ > 0)
    events_.progress(static_cast<unsigned>(
        std::min<std::uint64_t>(100, std::uint64_t{packets_received_} * 100 / total_packets_)));
  packet_.clear();
  // ready_ lets the worker ask for the next packet with 0x05.
  ready_ = true;
}

void Downloader::send(std::uint8_t byte) { line_.write(Bytes{byte}); }

PollResult Downloader::poll(TimePoint now) {
  PollResult r;
  bool end_sent = false;
  {
    std::lock_guard lock(mutex_);
    r = step(now);
    end_sent = std::exchange(end_sent_, false);
  }
  if (end_sent) events_.end_sent();
  return r;
}

bool Downloader::last_image_arrived() const {
  // image_counter_ 1 is the last image, since the count runs down from 4.
  return phase_ == Phase::Receiving && image_counter_ == 1 && total_image_ != 0 &&
         image_.size() >= total_image_;
}

PollResult Downloader::step(TimePoint now) {
  if (phase_ == Phase::Done) return {true, succeeded_, kNoDeadline};
  if (flags_.cancel) {
    // A receiver that hangs up once it has sent everything takes nothing with it: what
    // has arrived decides, not whether our 0x18 went out before the line closed.
    if (flags_.line_lost && last_image_arrived()) return image_complete(now);
    phase_ = Phase::Done;
    return {true, false, kNoDeadline};
  }
  if (phase_ == Phase::WaitStart) {
    // On the first step for each image ready_ is set, so in the same step the 0x06 below is
    // followed at once by the first 0x05.
    if (!image_begun_) {
      image_begun_ = true;
      ready_ = true;
      resend_ = false;
      ack_due_ = kNoDeadline;
    }
    if (!started_) return {false, false, kNoDeadline};
    // Give the receiver a moment after its 0x17 before answering.
    if (ack_due_ == kNoDeadline) ack_due_ = now + kPauseAfterStart;
    if (now < ack_due_) return {false, false, ack_due_};
    events_.progress(0);
    send(kAck);
    // Input is purged and image_ cleared after the 0x06, so nothing received before the answer is
    // taken as image data.
    if (purge_) purge_();
    image_.clear();
    phase_ = Phase::Receiving;
    deadline_ = now + kRequestTimeout;
  }
  // Receiving. Four seconds without a finished packet, even one stuck half-way: the
  // last request goes out again.
  if (!ready_ && !resend_ && now >= deadline_) {
    if (last_request_enq_)
      ready_ = true;
    else
      resend_ = true;
  }
  if (ready_) {
    if (purge_) purge_();
    send(kEnq);
    ready_ = false;
    in_packet_ = false;
    last_request_enq_ = true;
    deadline_ = now + kRequestTimeout;
  } else if (resend_) {
    if (purge_) purge_();
    send(kNak);
    // retries_ counts every 0x15, including those sent after a timeout.
    ++retries_;
    resend_ = false;
    in_packet_ = false;
    last_request_enq_ = false;
    deadline_ = now + kRequestTimeout;
  }
  // Before the header arrives total_image_ is 0, so this fires only once image_ reaches the
  // header's size.
  if (total_image_ != 0 && image_.size() >= total_image_) return image_complete(now);
  return {false, false, deadline_};
}

PollResult Downloader::image_complete(TimePoint now) {
  started_ = false;
  in_packet_ = false;
  events_.progress(0);
  // Only the first image (counter 4) and the last (counter 1) are checked and written; the bytes
  // of images 3 and 2 are dropped.
  if (image_counter_ == 4 || image_counter_ == 1) {
    // Cuts any bytes the last packet carried beyond the header's size.
    image_.resize(total_image_);
    bool ok = image::crc32_mpeg2(image_) == expected_crc_;
    crc_ok_[image_counter_] = ok;
    const char* name = image_counter_ == 4 ? kAdbDumpName : kE2pDumpName;
    std::string reason;
    // A failed write ends the exchange as a failure without sending 0x18.
    if (!replace_file_atomically(folder_ / name, image_, &reason)) {
      messages_.error("File write-access error\n" + reason);
      phase_ = Phase::Done;
      return {true, false, kNoDeadline};
    }
    events_.verification(ok ? "CRC Verification - Success"
                            : "CRC Verification - failed \n Retry once again");
  }
  image_.clear();
  total_image_ = 0;
  // After the fourth image 0x18 goes out, and end_sent_ lets poll raise end_sent once.
  if (--image_counter_ == 0) {
    events_.status("Data download completed");
    send(kDownloadEnd);
    end_sent_ = true;
    phase_ = Phase::Done;
    succeeded_ = true;
    return {true, true, kNoDeadline};
  }
  phase_ = Phase::WaitStart;
  image_begun_ = false;
  (void)now;
  // Returning now as the deadline makes the worker step again at once, back in WaitStart, to wait
  // for the next image's 0x17.
  return {false, false, now};
}

}  // namespace ostra::link
