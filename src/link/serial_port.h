// The serial line to the receiver on POSIX: open a device exclusively, apply the port
// settings, a reader thread that hands received blocks of at most 2048 bytes to a
// handler and checks the modem lines every 500 ms, writes that wait for completion or
// the stop signal, and a clean stop. Failures of system calls are shown under the
// caption "Serial Comm lib".
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/bytes.h"
#include "base/messages.h"
#include "config/port_settings.h"

namespace ostra {

inline constexpr const char* kSerialCaption = "Serial Comm lib";
inline constexpr std::size_t kReadBlockSize = 2048;
inline constexpr const char* kPortNotAvailable = "Port is not available.";

// What the transfer workers write to; a test puts an in-memory line behind it.
class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // Returns the number of bytes written; fewer than asked when the line stopped.
  virtual std::size_t write(ByteSpan bytes) = 0;
};

// How the line is configured from the port settings.
struct LineSettings {
  unsigned baud = 115200;
  unsigned data_bits = 8;  // 5-8; the port's "4" is raised to 5, the least a UART does
  char parity = 'N';       // N, E, O, M (mark), S (space)
  unsigned stop_bits = 1;  // 1 or 2; "1.5" becomes 2, the nearest a POSIX line offers
};
LineSettings ApplyPortSettings(const PortSettings& settings);
// The download always runs at 115200 baud, 8 data bits, one stop bit.
LineSettings download_line_settings(const PortSettings& settings);

class SerialPort : public SerialLine {
 public:
  using ReceiveHandler = std::function<void(ByteSpan)>;
  using LostHandler = std::function<void()>;

  // Opens the device for exclusive use and configures the line. A missing or busy
  // device, or one that is not a terminal, shows "Port is not available." with the
  // device and the reason, and gives nullptr.
  static std::unique_ptr<SerialPort> OpenCommPort(const std::string& device,
                                                  const LineSettings& line, Messenger& messages);
  ~SerialPort() override;

  // Starts the reader thread. on_lost runs (on the reader thread) when the device
  // goes away; the thread then ends.
  bool StartReaderThread(ReceiveHandler on_receive, LostHandler on_lost = {});
  // Stops the reader thread; the handler is not called once this returns.
  void StopReaderThread();
  // Writes the whole block, waiting until the line has taken it or the port is stopped.
  std::size_t write(ByteSpan bytes) override;
  std::size_t WriteCommBlock(ByteSpan bytes) { return write(bytes); }
  // Ends pending and later writes at once (the stop signal).
  void signal_stop();
  bool CloseCommPort();

  int fd() const { return fd_; }

 private:
  SerialPort(int fd, int stop_fd, Messenger& messages)
      : fd_(fd), stop_fd_(stop_fd), messages_(messages) {}
  void reader_loop(ReceiveHandler on_receive, LostHandler on_lost);
  void check_modem_lines();

  int fd_;
  int stop_fd_;              // eventfd: the stop signal for writes
  int reader_stop_fd_ = -1;  // eventfd: ends the reader thread
  Messenger& messages_;
  std::thread reader_;
  bool modem_lines_missing_ = false;  // pseudo-terminals and some adapters have none
};

}  // namespace ostra
