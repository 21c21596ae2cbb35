/*
 * Drives SerialPort against pseudo-terminals, where the test plays the far end on the master side.
 * It checks how opening fails, with the message text and caption, and that paths which are not
 * terminals are refused without changing them. It also checks that bytes travel both ways while a
 * reader thread delivers blocks no larger than kReadBlockSize, and that closing the far end
 * reports a loss and stops writes. A last test maps PortSettings indices to LineSettings,
 * including the fixed download settings.
 */
#include "link/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

#include "base/file_io.h"
#include "base/working_folder.h"

namespace ostra {
namespace {

// A pseudo-terminal pair: we open the slave as a serial device and play the
// receiver on the master.
struct PseudoTerminal {
  PseudoTerminal() {
    // The pseudo-terminal calls are not checked; a failure shows up later when the port cannot
    // open device.
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master);
    ::unlockpt(master);
    device = ::ptsname(master);
  }
  ~PseudoTerminal() {
    // Closing the master hangs up the slave, which the loss test relies on.
    if (master >= 0) ::close(master);
  }
  int master = -1;
  std::string device;
};

// Shared between the reader thread and the test; every field is touched only under the mutex.
struct Received {
  std::mutex mutex;
  std::condition_variable changed;
  Bytes bytes;
  std::size_t largest_block = 0;
  bool lost = false;

  bool wait_for(std::size_t n) {
    std::unique_lock lock(mutex);
    // The wait returns false if fewer than n bytes arrive within 5 seconds.
    return changed.wait_for(lock, std::chrono::seconds(5), [&] { return bytes.size() >= n; });
  }
};

TEST(SerialPort, MissingAndBusyDevicesAreNotAvailable) {
  RecordingMessageSink sink;
  Messenger m(sink, kSerialCaption);
  EXPECT_EQ(SerialPort::OpenCommPort("/dev/ostra-no-such-port", LineSettings{}, m), nullptr);
  PseudoTerminal pty;
  auto first = SerialPort::OpenCommPort(pty.device, LineSettings{}, m);
  ASSERT_NE(first, nullptr);
  // A second open of a device that is already open is refused as in use.
  EXPECT_EQ(SerialPort::OpenCommPort(pty.device, LineSettings{}, m), nullptr);
  EXPECT_EQ(sink.texts(),
            (std::vector<std::string>{
                "Port is not available.\n/dev/ostra-no-such-port: No such file or directory",
                "Port is not available.\n" + pty.device + ": in use by another program"}));
  EXPECT_EQ(sink.messages[0].caption, "Serial Comm lib");
}

TEST(SerialPort, AnythingButATerminalIsRefusedUntouched) {
  auto folder = WorkingFolder::create_temporary();
  const std::filesystem::path file = folder->path() / "some.bin";
  const Bytes content = {'k', 'e', 'e', 'p', 0x00, 0xFF};
  ASSERT_TRUE(write_file(file, content));
  ::chmod(file.c_str(), 0640);
  const std::filesystem::path fifo = folder->path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The symlink is reported as a regular file, so the port looks through it to its target.
  std::filesystem::create_symlink(file, folder->path() / "link-to-file");
  struct Case {
    std::string port, reason;
  };
  const Case cases[] = {
      {file.string(), "a regular file, not a terminal device"},
      {(folder->path() / "link-to-file").string(), "a regular file, not a terminal device"},
      {folder->path().string(), "a folder, not a terminal device"},
      {fifo.string(), "a pipe, not a terminal device"},
      {"/dev/null", "not a terminal device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    RecordingMessageSink sink;
    Messenger m(sink, kSerialCaption);
    EXPECT_EQ(SerialPort::OpenCommPort(c.port, LineSettings{}, m), nullptr);
    EXPECT_EQ(sink.texts(),
              std::vector<std::string>{"Port is not available.\n" + c.port + ": " + c.reason});
  }
  // The content and the 0640 mode are checked afterwards to show that the refused open changed
  // nothing.
  EXPECT_EQ(read_file(file), content);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SerialPort, BytesTravelBothWaysInBlocksOfAtMost2048) {
  RecordingMessageSink sink;
  Messenger m(sink, kSerialCaption);
  PseudoTerminal pty;
  // Parity and rates cannot be read back from a pseudo-terminal; they must still apply quietly.
  LineSettings odd{128000, 7, 'M', 2};
  auto port = SerialPort::OpenCommPort(pty.device, odd, m);
  ASSERT_NE(port, nullptr);
  EXPECT_TRUE(sink.empty());
  port.reset();  // back to 8-bit raw bytes for the data test
  port = SerialPort::OpenCommPort(pty.device, LineSettings{}, m);
  ASSERT_NE(port, nullptr);
  Received got;
  ASSERT_TRUE(port->StartReaderThread([&](ByteSpan block) {
    std::lock_guard lock(got.mutex);
    got.largest_block = std::max(got.largest_block, block.size());
    got.bytes.insert(got.bytes.end(), block.begin(), block.end());
    got.changed.notify_all();
  }));
  Bytes sent(6000);
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(i * 7);
  // Everything goes out in one write, so any split into blocks happens on the reading side.
  ASSERT_EQ(::write(pty.master, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  ASSERT_TRUE(got.wait_for(sent.size()));
  EXPECT_EQ(got.bytes, sent);
  // The 6000 bytes must arrive in several callbacks, none of them longer than kReadBlockSize.
  EXPECT_LE(got.largest_block, kReadBlockSize);

  Bytes reply = {0x02, 0x00, 0x00, 0x01, 0xAA, 0x03};
  EXPECT_EQ(port->write(reply), reply.size());
  std::uint8_t back[16];
  ssize_t n = ::read(pty.master, back, sizeof back);
  ASSERT_EQ(n, 6);
  EXPECT_EQ(Bytes(back, back + 6), reply);

  // Quiet line: the 500 ms modem check finds no modem lines and says nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  port->StopReaderThread();
  EXPECT_TRUE(port->CloseCommPort());
  // The streamed text is evaluated only when the check fails, that is, when messages[0] exists.
  EXPECT_TRUE(sink.empty()) << sink.messages[0].text;
}

TEST(SerialPort, ADeviceThatGoesAwayEndsTheReader) {
  RecordingMessageSink sink;
  Messenger m(sink, kSerialCaption);
  auto pty = std::make_unique<PseudoTerminal>();
  auto port = SerialPort::OpenCommPort(pty->device, LineSettings{}, m);
  ASSERT_NE(port, nullptr);
  Received got;
  ASSERT_TRUE(port->StartReaderThread([](ByteSpan) {},
                                      [&] {
                                        std::lock_guard lock(got.mutex);
                                        got.lost = true;
                                        got.changed.notify_all();
                                      }));
  // Destroying the pseudo-terminal closes the master, which the reader must see as a loss.
  pty.reset();  // the far end closes
  std::unique_lock lock(got.mutex);
  EXPECT_TRUE(got.changed.wait_for(lock, std::chrono::seconds(5), [&] { return got.lost; }));
  lock.unlock();
  Bytes more = {1, 2, 3};
  EXPECT_LT(port->write(more), more.size());  // writes end at once after the loss
}

TEST(PortSettingsToLine, EveryIndexMapsToWhatTheLineOffers) {
  struct Case {
    PortSettings in;
    LineSettings out;
  };
  // Fields are name, baud index, parity index, data bits index and stop bits index. For example,
  // parity indices 0 to 4 give N, E, O, M and S.
  const Case cases[] = {
      {{"x", 12, 0, 4, 0}, {115200, 8, 'N', 1}},
      {{"x", 0, 1, 0, 1}, {110, 5, 'E', 2}},  // 4 data bits and 1.5 stop bits: nearest the line has
      {{"x", 13, 3, 3, 2}, {128000, 7, 'M', 2}},
      {{"x", 14, 4, 2, 0}, {256000, 6, 'S', 1}},
      {{"x", 7, 2, 4, 0}, {14400, 8, 'O', 1}},
  };
  for (const Case& c : cases) {
    LineSettings l = ApplyPortSettings(c.in);
    EXPECT_EQ(l.baud, c.out.baud);
    EXPECT_EQ(l.data_bits, c.out.data_bits);
    EXPECT_EQ(l.parity, c.out.parity);
    EXPECT_EQ(l.stop_bits, c.out.stop_bits);
  }
  // The download settings force 115200 baud, 8 data bits and 1 stop bit, while parity index 1
  // still gives 'E'.
  LineSettings download = download_line_settings(PortSettings{"x", 3, 1, 2, 2});
  EXPECT_EQ(download.baud, 115200u);
  EXPECT_EQ(download.data_bits, 8u);
  EXPECT_EQ(download.stop_bits, 1u);
  EXPECT_EQ(download.parity, 'E');  // parity stays as last applied
}

}  // namespace
}  // namespace ostra
