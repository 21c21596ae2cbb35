// The receiver's loader played in software: it takes URT uploads (0x06 and 0x05 to
// the wake-up bytes, one 0x05 per good packet, 0x15 for a bad one), verifies each
// received image (packet sums, partition and image CRCs) and keeps it, and serves
// downloads of an active database and an E2P image (0x17, header and data packets on
// 0x05, the last packet again on 0x15, finished by 0x18). Faults can be injected to
// exercise the PC side. The byte stream is handed in and out; the program around it
// owns the line and the clock, so tests run it in memory.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace ostra::sim {

using SimClock = std::chrono::steady_clock;
using SimTime = SimClock::time_point;

struct SimFaults {
  unsigned nak_every = 0;     // answer 0x15 to every Nth good packet (never the last)
  unsigned garble_every = 0;  // damage every Nth packet sent in a download
  unsigned silent_every = 0;  // ignore every Nth download request or wake-up byte
};

struct ReceivedImage {
  std::string name;  // "adb", "e2p", "sdb" or "image-<n>"
  Bytes image;       // the prepared image the URT file carried
  Bytes urt;         // the URT file as reassembled from the packets
  bool verified = false;
  std::vector<std::string> problems;
};

class LoaderSim {
 public:
  using Output = std::function<void(ByteSpan)>;
  using Log = std::function<void(const std::string&)>;

  LoaderSim(Output output, Log log, SimFaults faults = {});

  // The images a download serves (active database and E2P; the two images in between
  // are small stand-ins). Serving starts when both are present.
  void set_download_images(Bytes adb, Bytes e2p);
  bool serving() const { return !download_images_.empty(); }

  void on_bytes(ByteSpan bytes, SimTime now);
  // Announces a download (0x17) while idle; returns when to call again.
  SimTime tick(SimTime now);

  const std::vector<ReceivedImage>& received() const { return received_; }
  // Called after each verified (or failed) image.
  std::function<void(const ReceivedImage&)> on_image;
  unsigned downloads_completed() const { return downloads_completed_; }

 private:
  enum class State { Idle, Receiving, Serving };
  void handle_upload_byte(std::uint8_t b);
  void finish_packet();
  void complete_upload();
  void handle_download_byte(std::uint8_t b, SimTime now);
  void send_packet(bool again);
  void send(std::initializer_list<std::uint8_t> bytes);
  void start_receiving();

  Output output_;
  Log log_;
  SimFaults faults_;
  State state_ = State::Idle;

  // Upload.
  Bytes packet_;
  std::size_t packet_need_ = 0;  // L + 9 once the length is known
  std::vector<Bytes> packets_;
  std::uint32_t expected_packets_ = 0;
  unsigned good_packets_ = 0;
  unsigned wakeups_seen_ = 0;
  std::vector<ReceivedImage> received_;

  // Download.
  std::vector<std::vector<Bytes>> download_images_;  // packets of each image, in order
  std::size_t image_ = 0;
  std::size_t next_packet_ = 0;
  bool awaiting_ack_ = false;
  bool image_sent_ = false;
  unsigned requests_seen_ = 0;
  unsigned packets_sent_ = 0;
  SimTime next_announce_{};
  unsigned downloads_completed_ = 0;
};

// The packets of an image as the receiver sends it in a download: a header packet
// (type 0xF1, the image size at byte 24, the block table from byte 44 and the image
// CRC after it) and one data packet (type 0xF2) per 2048-byte block.
std::vector<Bytes> download_packets(ByteSpan image);

}  // namespace ostra::sim
