// The download through a real session, serial port and reader thread, against the
// loader stand-in on a pseudo-terminal that hangs up: right after the closing 0x18 (a
// receiver switched off once it is done), or in the middle of the first image.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "base/file_io.h"
#include "link/transfer_session.h"
#include "sim/loader_sim.h"
#include "support/test_support.h"

namespace ostra {
namespace {

using namespace std::chrono_literals;

// The receiver on the master side of a pseudo-terminal, on its own thread.
class HangingUpReceiver {
 public:
  // hang_up_after_packets: 0 hangs up once the download has ended (0x18 received).
  HangingUpReceiver(Bytes adb, Bytes e2p, unsigned hang_up_after_packets)
      : adb_(std::move(adb)), e2p_(std::move(e2p)), after_packets_(hang_up_after_packets) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::grantpt(master_);
    ::unlockpt(master_);
    device = ::ptsname(master_);
    // Raw from the start, so that nothing we announce is echoed back to us.
    slave_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
    thread_ = std::thread([this] { run(); });
  }
  ~HangingUpReceiver() {
    stop_ = true;
    thread_.join();
    hang_up();
  }

  std::string device;
  std::atomic<bool> hung_up{false};

 private:
  void hang_up() {
    // Said before the line goes, so that whoever sees the loss also sees this.
    hung_up = true;
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = slave_ = -1;
  }
  void run() {
    unsigned packets = 0;
    sim::LoaderSim loader(
        [&](ByteSpan b) {
          if (!b.empty() && b[0] == 0x02) ++packets;
          for (std::size_t done = 0; done < b.size();) {
            ssize_t n = ::write(master_, b.data() + done, b.size() - done);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
          }
        },
        [](const std::string&) {});
    loader.set_download_images(adb_, e2p_);
    std::uint8_t buffer[4096];
    while (!stop_) {
      auto now = sim::SimClock::now();
      auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(loader.tick(now) - now);
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, 100))) > 0) {
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0)
          loader.on_bytes(ByteSpan(buffer, static_cast<std::size_t>(n)), sim::SimClock::now());
      }
      bool done =
          after_packets_ == 0 ? loader.downloads_completed() > 0 : packets >= after_packets_;
      if (done) {
        hang_up();
        return;
      }
    }
  }

  Bytes adb_, e2p_;
  unsigned after_packets_;
  int master_ = -1, slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

Bytes pattern(std::size_t size, unsigned seed) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * seed + (i >> 9));
  return b;
}

// Holds the worker, once it has sent 0x18, until the reader has reported the loss: the
// order that used to lose the download.
struct HoldingEvents : link::DownloadEvents {
  explicit HoldingEvents(link::ExchangeFlags& f) : flags(f) {}
  void end_sent() override {
    const auto until = link::LinkClock::now() + 60s;
    while (!flags.line_lost && link::LinkClock::now() < until)
      flags.wait_until(link::LinkClock::now() + 50ms, flags.generation());
    loss_seen_before_end = flags.line_lost;
  }
  link::ExchangeFlags& flags;
  bool loss_seen_before_end = false;
};

TEST(DownloadSession, TheStateOfTheExchangeDecidesWhatAHangUpCosts) {
  struct Case {
    const char* name;
    unsigned hang_up_after_packets;
    link::TransferEnd end;
  };
  const Case cases[] = {{"after the closing 0x18", 0, link::TransferEnd::Completed},
                        {"in the middle of the first image", 3, link::TransferEnd::PortLost}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes adb = pattern(20000, 13), e2p = pattern(8180, 7);
    test::TestSession session;
    HangingUpReceiver receiver(adb, e2p, c.hang_up_after_packets);
    SilentMessageSink serial_sink;
    Messenger serial(serial_sink, kSerialCaption);
    link::TransferSession transfer(session.messages, serial);
    ASSERT_TRUE(transfer.open(receiver.device, download_line_settings(PortSettings{})));
    HoldingEvents events(transfer.flags());
    ASSERT_TRUE(transfer.start_download(session.folder(), events));
    ASSERT_TRUE(transfer.wait_for(120s));
    transfer.cancel();
    EXPECT_TRUE(receiver.hung_up);
    EXPECT_EQ(transfer.end(), c.end);
    if (c.end == link::TransferEnd::Completed) {
      EXPECT_TRUE(events.loss_seen_before_end);
      EXPECT_EQ(read_file(session.file(link::kAdbDumpName)), adb);
      EXPECT_EQ(read_file(session.file(link::kE2pDumpName)), e2p);
    } else {
      EXPECT_FALSE(std::filesystem::exists(session.file(link::kE2pDumpName)));
    }
  }
}

}  // namespace
}  // namespace ostra
