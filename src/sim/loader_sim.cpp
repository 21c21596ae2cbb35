/*
 * Plays the receiver's loader over a byte stream. on_bytes routes each byte by state. Idle waits
 * for a wake-up byte, which starts an upload, or for an acknowledgement while images are set,
 * which starts serving. Receiving assembles length-framed packets and checks them. Serving answers
 * requests with packets from download_packets. tick sends the wake-up announcements of a download
 * while idle. A packet is a start byte, a 24-bit big-endian length L, the payload, a 32-bit
 * big-endian byte sum and an end byte: L + 9 bytes in all. Fault counters run across the whole
 * session, not per image.
 */
#include "sim/loader_sim.h"

#include "base/text_format.h"
#include "image/checksums.h"
#include "image/urt_file.h"
#include "image/urt_reader.h"

namespace ostra::sim {

namespace {

constexpr std::uint8_t kWakeUp = 0x17, kAck = 0x06, kEnq = 0x05, kNak = 0x15, kStart = 0x02,
                       kEnd = 0x03, kDone = 0x18;
constexpr auto kAnnounceGap = std::chrono::milliseconds(500);

// The total packet count the header packet announces: 1 + the blocks of every partition.
std::optional<std::uint32_t> packets_of_header(ByteSpan payload) {
  // The low nibble of byte 8 is an extra length t that shifts every later field. The partition
  // count is 24-bit big-endian at 29 + t, and each 14-byte partition entry holds its block count
  // at offset 4. Example: t = 0 and partitions of 16 and 3 blocks give 1 + 16 + 3 = 20.
  if (payload.size() < 9) return std::nullopt;
  std::size_t t = payload[8] & 0x0F;
  if (payload.size() < 32 + t) return std::nullopt;
  std::uint32_t partitions =
      (std::uint32_t{payload[29 + t]} << 16) | (payload[30 + t] << 8) | payload[31 + t];
  // Every read is preceded by a size check. A short payload yields nullopt, which finish_packet
  // turns into a NAK.
  if (payload.size() < 32 + t + 14 * std::size_t{partitions}) return std::nullopt;
  std::uint32_t total = 1;
  for (std::uint32_t p = 0; p < partitions; ++p) total += payload[32 + t + 14 * p + 4];
  return total;
}

// Other images are numbered by how many were received before, e.g. "image-2" for the third.
std::string image_name(const image::UrtHeader& h, std::size_t count) {
  if (h.image_type == 3) return "e2p";
  if (h.image_type == 0 && h.start_address == 0x7FE00000) return "adb";
  if (h.image_type == 0 && h.start_address == 0x7FE40000) return "sdb";
  return format_text("image-%zu", count);
}

}  // namespace

std::vector<Bytes> download_packets(ByteSpan data) {
  image::UrtParameters params;  // 0xF1/0xF2, 32 KB partitions, 2048-byte blocks
  image::ImageDescription desc;
  desc.loader_text = "Receiver Images";  // 15 characters: the size lands at byte 24
  desc.end_address = static_cast<std::uint32_t>(data.size());
  image::PreparedImage prepared{Bytes(data.begin(), data.end()), 0, desc.end_address};
  std::optional<Bytes> urt = image::build_urt(prepared, params, desc);
  std::vector<Bytes> packets;
  if (!urt) return packets;
  // Packets start after the six bytes that complete_upload puts before them. Each packet is cut by
  // its own length field, and a failed build gives no packets.
  std::size_t at = 6;
  while (at + 4 <= urt->size()) {
    std::size_t size =
        ((std::size_t{(*urt)[at + 1]} << 16) | ((*urt)[at + 2] << 8) | (*urt)[at + 3]) + 9;
    packets.emplace_back(urt->begin() + static_cast<std::ptrdiff_t>(at),
                         urt->begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  }
  return packets;
}

LoaderSim::LoaderSim(Output output, Log log, SimFaults faults)
    : output_(std::move(output)), log_(std::move(log)), faults_(faults) {}

void LoaderSim::set_download_images(Bytes adb, Bytes e2p) {
  download_images_.clear();
  download_images_.push_back(download_packets(adb));
  // handle_download_byte serves these by index, so the database goes out first and the E2P image
  // last.
  download_images_.push_back(download_packets(Bytes(2048, 0x5A)));
  download_images_.push_back(download_packets(Bytes(1024, 0xA5)));
  download_images_.push_back(download_packets(e2p));
}

void LoaderSim::send(std::initializer_list<std::uint8_t> bytes) {
  Bytes b(bytes);
  output_(b);
}

// All upload state is reset, so a restart drops any packets kept so far. The acknowledgement and
// enquiry then ask for the first packet.
void LoaderSim::start_receiving() {
  state_ = State::Receiving;
  packets_.clear();
  packet_.clear();
  packet_need_ = 0;
  expected_packets_ = 0;
  send({kAck, kEnq});
}

void LoaderSim::on_bytes(ByteSpan bytes, SimTime now) {
  for (std::uint8_t b : bytes) {
    switch (state_) {
      case State::Idle:
        if (b == kWakeUp) {
          ++wakeups_seen_;
          // With silent_every = 3, every third wake-up byte gets no answer and the loader stays
          // idle.
          if (faults_.silent_every && wakeups_seen_ % faults_.silent_every == 0) break;
          start_receiving();
        } else if (b == kAck && serving()) {
          state_ = State::Serving;
          image_ = 0;
          next_packet_ = 0;
          image_sent_ = false;
          awaiting_ack_ = false;
        }
        break;
      case State::Receiving:
        handle_upload_byte(b);
        break;
      case State::Serving:
        handle_download_byte(b, now);
        break;
    }
  }
}

void LoaderSim::handle_upload_byte(std::uint8_t b) {
  // Bytes between packets are dropped unless they open one. A wake-up byte restarts only once a
  // packet has been kept; before that the state is already fresh.
  if (packet_.empty()) {
    if (b == kStart) {
      packet_.push_back(b);
    } else if (b == kWakeUp && !packets_.empty()) {
      // The sender started over (it found a fault in its file): so do we.
      start_receiving();
    }
    return;
  }
  packet_.push_back(b);
  // The length is known once four bytes are in. For example, 0x000800 means 2048 + 9 = 2057 bytes.
  if (packet_.size() == 4)
    packet_need_ = ((std::size_t{packet_[1]} << 16) | (packet_[2] << 8) | packet_[3]) + 9;
  if (packet_need_ != 0 && packet_.size() == packet_need_) finish_packet();
}

void LoaderSim::finish_packet() {
  Bytes packet = std::move(packet_);
  packet_.clear();
  packet_need_ = 0;
  // Besides the end byte and the sum, the first packet must be a header (payload type 0xF1) whose
  // partition table parses. Its total sets expected_packets_.
  const std::size_t length = packet.size() - 9;
  ByteSpan payload(packet.data() + 4, length);
  bool good =
      packet.back() == kEnd && image::byte_sum32(payload) == load_u32_be(packet, 4 + length);
  if (good && packets_.empty()) {
    std::optional<std::uint32_t> total =
        payload.empty() || payload[0] != 0xF1 ? std::nullopt : packets_of_header(payload);
    if (!total)
      good = false;
    else
      expected_packets_ = *total;
  }
  if (!good) {
    send({kNak});
    return;
  }
  // expected_packets_ counts the header too. With 20 expected, the packet that makes packets_ 20
  // long is the last.
  bool last = packets_.size() + 1 == expected_packets_;
  ++good_packets_;
  // The last packet is exempt, so injected NAKs cannot keep an upload from finishing.
  if (!last && faults_.nak_every && good_packets_ % faults_.nak_every == 0) {
    send({kNak});  // pretend it was damaged: the sender must send it again
    return;
  }
  packets_.push_back(std::move(packet));
  if (last) {
    complete_upload();
    send({kEnq});
    state_ = State::Idle;
  } else {
    send({kEnq});
  }
}

void LoaderSim::complete_upload() {
  ByteWriter w;
  w.u8('M');
  w.u8('Z');
  // The packets are rebuilt into the shape download_packets cuts apart: "MZ", the packet count,
  // then every packet with its framing. read_urt then verifies the result.
  w.u32_be(static_cast<std::uint32_t>(packets_.size()));
  for (const Bytes& p : packets_) w.bytes(p);
  ReceivedImage r;
  r.urt = w.take();
  image::UrtFile file = image::read_urt(r.urt);
  r.problems = file.problems;
  r.verified = file.ok();
  r.image = std::move(file.image);
  r.name = image_name(file.header, received_.size());
  log_(format_text("received %s: %zu packets, %zu bytes, %s", r.name.c_str(), packets_.size(),
                   r.image.size(), r.verified ? "CRC ok" : "verification failed"));
  for (const std::string& p : r.problems) log_("  " + p);
  received_.push_back(std::move(r));
  // The reference points into received_ and may move with the next push_back.
  if (on_image) on_image(received_.back());
  packets_.clear();
}

void LoaderSim::send_packet(bool again) {
  // A resend repeats the packet sent last, because next_packet_ only advances for a new one.
  const Bytes& packet = download_images_[image_][again ? next_packet_ - 1 : next_packet_];
  if (!again) ++next_packet_;
  ++packets_sent_;
  if (faults_.garble_every && packets_sent_ % faults_.garble_every == 0 && packet.size() > 9) {
    Bytes damaged = packet;
    // Flipping a middle payload byte breaks the byte sum but leaves the framing intact, so the PC
    // must catch it and NAK. Empty-payload packets are never damaged.
    damaged[4 + (packet.size() - 9) / 2] ^= 0x5A;
    output_(damaged);
    return;
  }
  output_(packet);
}

void LoaderSim::handle_download_byte(std::uint8_t b, SimTime now) {
  if (awaiting_ack_) {  // between images: the PC answers our 0x17 with 0x06
    if (b == kAck) awaiting_ack_ = false;
    return;
  }
  if (b == kDone) {
    ++downloads_completed_;
    log_("download completed");
    state_ = State::Idle;
    // Announcements are held off for four gaps, i.e. 2 seconds.
    next_announce_ = now + 4 * kAnnounceGap;
    return;
  }
  if (b != kEnq && b != kNak) return;
  const auto& packets = download_images_[image_];
  // Silence only where the PC's four-second repeat can bring the exchange back: a
  // request for a packet. The request for the next image starts it without a repeat.
  if (b == kNak || next_packet_ < packets.size()) {
    ++requests_seen_;
    if (faults_.silent_every && requests_seen_ % faults_.silent_every == 0) return;
  }
  if (b == kNak) {
    // A NAK before any packet has been sent is ignored.
    if (next_packet_ > 0) send_packet(true);
    return;
  }
  if (next_packet_ < packets.size()) {
    send_packet(false);
    return;
  }
  // The image is out; the PC's next 0x05 asks for the next one.
  if (image_ + 1 < download_images_.size()) {
    ++image_;
    next_packet_ = 0;
    // Every byte is ignored until the PC acknowledges this wake-up.
    awaiting_ack_ = true;
    send({kWakeUp});
  }
}

SimTime LoaderSim::tick(SimTime now) {
  // Outside idle, or with nothing to serve, the caller is just asked back one gap later.
  if (state_ != State::Idle || !serving()) return now + kAnnounceGap;
  if (now >= next_announce_) {
    send({kWakeUp});
    next_announce_ = now + kAnnounceGap;
  }
  return next_announce_;
}

}  // namespace ostra::sim
