// The download worker and receive handler on a virtual clock, against the loader
// stand-in serving an active database and an E2P image.
#include "link/download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/file_io.h"
#include "image/checksums.h"
#include "link/handshake.h"
#include "link/memory_link.h"
#include "support/test_support.h"

namespace ostra {
namespace {

using namespace std::chrono_literals;

// Images full of the framing bytes, so that 0x02 and 0x03 turn up inside payloads.
Bytes framing_heavy(std::size_t size, std::uint8_t seed) {
  // Each byte at an index divisible by 5 is 0x03; otherwise each index divisible by 7 is 0x02, so
  // index 35 gets 0x03; all other bytes are the low 8 bits of i × seed.
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i)
    b[i] = static_cast<std::uint8_t>((i % 5 == 0) ? 0x03 : (i % 7 == 0) ? 0x02 : i * seed);
  return b;
}

struct DownloadRig {
  // The faults go to the loader inside the MemoryLink, so the line itself stays in memory.
  explicit DownloadRig(sim::SimFaults faults = {}) : link(faults) {
    adb = framing_heavy(20000, 13);
    e2p = framing_heavy(8180, 7);
    link.loader.set_download_images(adb, e2p);
    // The images must be set on the loader before the download runs; the purge callback only
    // counts how many times the input is flushed.
    downloader = std::make_unique<link::Downloader>(
        flags, link.line, [this] { ++purges; }, session.folder(), session.messages, events);
  }
  link::PollResult run(std::size_t chunk = 2048) {
    return link.run([this](link::TimePoint t) { return downloader->poll(t); },
                    [this](ByteSpan b) { downloader->on_receive(b); }, chunk);
  }
  struct Events : link::DownloadEvents {
    void verification(const std::string& text) override { checks.push_back(text); }
    void status(const std::string& text) override { statuses.push_back(text); }
    void progress(unsigned percent) override {
      // Only the highest percent is kept, while on_progress lets a test act at a chosen moment.
      last_percent = std::max(last_percent, percent);
      if (on_progress) on_progress(percent);
    }
    std::function<void(unsigned)> on_progress;
    std::vector<std::string> checks, statuses;
    unsigned last_percent = 0;
  };
  test::TestSession session;
  link::ExchangeFlags flags;
  test::MemoryLink link;
  Events events;
  Bytes adb, e2p;
  int purges = 0;
  std::unique_ptr<link::Downloader> downloader;
};

TEST(Download, ReceivesBothKeptImagesWhateverTheLineDoes) {
  struct Case {
    const char* name;
    sim::SimFaults faults;
    std::size_t chunk;
    bool noise;
    bool retries;
  };
  const Case cases[] = {
      {"clean", {}, 2048, false, false},
      {"garbled every 3rd packet", {0, 3, 0}, 2048, false, true},
      {"silent every 5th request", {0, 0, 5}, 2048, false, false},
      {"reads split at every byte", {0, 4, 0}, 1, false, true},
      {"reads of 7 bytes", {}, 7, false, false},
      {"noise bytes between blocks", {}, 2048, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DownloadRig rig(c.faults);
    rig.link.noise_between_answers = c.noise;
    link::PollResult r = rig.run(c.chunk);
    ASSERT_TRUE(r.finished);
    ASSERT_TRUE(r.succeeded);
    EXPECT_EQ(read_file(rig.session.file(link::kAdbDumpName)), rig.adb);
    EXPECT_EQ(read_file(rig.session.file(link::kE2pDumpName)), rig.e2p);
    // Exactly two CRC checks are reported, one per kept image, and both must succeed.
    EXPECT_EQ(rig.events.checks, std::vector<std::string>(2, "CRC Verification - Success"));
    EXPECT_EQ(rig.events.statuses.back(), "Data download completed");
    EXPECT_EQ(rig.link.line.writes.back(), Bytes{link::kDownloadEnd});
    // Garbled packets must cause retries, while silence and noise must not; silence is handled by
    // repeating the request on timeout.
    EXPECT_EQ(rig.downloader->retries() > 0, c.retries);
  }
}

TEST(Download, SilenceRepeatsTheLastRequestAfterFourSeconds) {
  DownloadRig rig({0, 0, 3});
  ASSERT_TRUE(rig.run().succeeded);
  const auto& w = rig.link.line.writes;
  const auto& t = rig.link.line.times;
  int repeats = 0;
  for (std::size_t i = 1; i < w.size(); ++i) {
    auto gap = t[i] - t[i - 1];
    EXPECT_LE(gap, link::kRequestTimeout) << "never longer than four seconds without a request";
    // The virtual clock jumps straight to the next deadline when nothing moves, so a gap of
    // exactly kRequestTimeout marks a timeout repeat.
    if (gap == link::kRequestTimeout) {
      ++repeats;
      EXPECT_EQ(w[i], w[i - 1]) << "the same request again";
    }
  }
  EXPECT_GT(repeats, 0);
}

TEST(Download, CancelEndsEveryStage) {
  // Cancel after a number of PC writes: before 0x17, after 0x06, mid-image, between images.
  for (std::size_t writes : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{14}}) {
    SCOPED_TRACE(writes);
    DownloadRig rig;
    rig.link.on_step = [&](link::TimePoint) {
      if (rig.link.line.writes.size() >= writes) rig.flags.request_cancel();
    };
    link::PollResult r = rig.run();
    EXPECT_TRUE(r.finished);
    EXPECT_FALSE(r.succeeded);
    // A cancelled run must never end by sending kDownloadEnd; an empty write list compares as 0.
    EXPECT_NE(rig.link.line.writes.empty() ? 0 : rig.link.line.writes.back()[0],
              link::kDownloadEnd);
  }
}

TEST(Download, ALostLineCountsOnlyBeforeTheLastImageHasArrived) {
  // The line goes when image n (1: the first, 4: the last) has come in whole, before
  // the worker has looked at it.
  for (int image : {1, 2, 4}) {
    SCOPED_TRACE(image);
    DownloadRig rig;
    // The number of "Downloading inprogress" statuses tells which image is arriving; at its 100%
    // the peer is cut off, the loss is flagged and a cancel is requested together.
    rig.events.on_progress = [&](unsigned percent) {
      auto started = std::count(rig.events.statuses.begin(), rig.events.statuses.end(),
                                std::string("Downloading inprogress"));
      if (percent == 100 && started == image) {
        rig.link.peer_connected = false;
        rig.flags.line_lost = true;
        rig.flags.request_cancel();
      }
    };
    link::PollResult r = rig.run();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.succeeded, image == 4);
    // Once the line goes at the second image or later, the first image has already been saved to
    // the ADB dump.
    if (image > 1)
      EXPECT_EQ(read_file(rig.session.file(link::kAdbDumpName)), rig.adb);
    else
      EXPECT_FALSE(std::filesystem::exists(rig.session.file(link::kAdbDumpName)));
    if (image == 4) {
      EXPECT_EQ(read_file(rig.session.file(link::kE2pDumpName)), rig.e2p);
      EXPECT_EQ(rig.events.checks, std::vector<std::string>(2, "CRC Verification - Success"));
      EXPECT_EQ(rig.events.statuses.back(), "Data download completed");
    } else {
      EXPECT_FALSE(std::filesystem::exists(rig.session.file(link::kE2pDumpName)));
    }
  }
}

// Frames a payload as the receiver does.
Bytes frame(ByteSpan payload) {
  // The layout is 0x02, a 24-bit big-endian length (high byte, then 16 bits), the payload, a
  // 32-bit big-endian byte sum, and 0x03. A 51-byte payload starts 02 00 00 33.
  ByteWriter w;
  w.u8(0x02);
  w.u8(static_cast<std::uint8_t>(payload.size() >> 16));
  w.u16_be(static_cast<std::uint16_t>(payload.size()));
  w.bytes(payload);
  w.u32_be(image::byte_sum32(payload));
  w.u8(0x03);
  return w.take();
}

TEST(Download, HandlerChecksEveryPacket) {
  DownloadRig rig;
  // With the peer cut off, the loader never answers, so every byte the handler sees is fed in by
  // hand.
  rig.link.peer_connected = false;
  auto& d = *rig.downloader;
  link::TimePoint t{};
  d.poll(t);
  d.on_receive(Bytes{0x17});
  d.poll(t);
  d.poll(t += 100ms);
  // After 0x17 arrives the worker writes 0x06, and 100 ms later it asks with 0x05.
  EXPECT_EQ(rig.link.line.writes, (std::vector<Bytes>{{0x06}, {0x05}}));
  // A header with no block table entries counts as the only packet.
  Bytes header(51, 0);
  header[0] = 0xF1;
  // A header of type 0xF1 whose word at offset 24 is 0 has no block table entries.
  store_u32_be(header, 24, 0);
  d.on_receive(frame(header));
  EXPECT_EQ(rig.events.last_percent, 100u);
  d.poll(t);
  EXPECT_EQ(rig.link.line.writes.back(), Bytes{0x05});
  // A wrong sum, a late end byte and an overlong packet are asked for again.
  Bytes data(20, 0x03);
  data[0] = 0xF2;
  Bytes bad_sum = frame(data);
  // Index 10 is payload byte 6, behind the 4-byte prefix, so the sum no longer matches.
  bad_sum[10] ^= 1;
  Bytes late_end = frame(data);
  late_end.insert(late_end.end() - 1, 0x00);
  // A length of 0xFFFFFF announces a packet far beyond any image.
  Bytes huge = {0x02, 0xFF, 0xFF, 0xFF};
  for (const Bytes& bad : {bad_sum, late_end, huge}) {
    int purges = rig.purges;
    d.on_receive(bad);
    d.poll(t);
    EXPECT_EQ(rig.link.line.writes.back(), Bytes{0x15});
    EXPECT_GT(rig.purges, purges);
  }
  // Each of the three bad packets counts as one retry.
  EXPECT_EQ(d.retries(), 3u);
}

// CRC-32/MPEG-2 starts at 0xFFFFFFFF and has no final XOR, so no input leaves that start value.
TEST(Download, EmptyImageCrcIsAllOnes) { EXPECT_EQ(image::crc32_mpeg2({}), 0xFFFFFFFFu); }

}  // namespace
}  // namespace ostra
