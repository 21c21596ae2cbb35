/*
 * Opens and drives a serial terminal device on Linux. OpenCommPort refuses anything but a
 * character device that answers TCGETS2, locks it for exclusive use, sets a raw line through
 * termios2 and raises DTR. The reader thread polls the device and reader_stop_fd_, hands each
 * block to the receive handler and reports a lost device once. write waits in poll until all bytes
 * are out, the device fails or stop_fd_ is signalled.
 */
#include "link/serial_port.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ostra {

LineSettings ApplyPortSettings(const PortSettings& s) {
  LineSettings line;
  // An out-of-range baud index falls back to entry 12 of kBaudRates.
  line.baud = kBaudRates[s.baud_index < kBaudRates.size() ? s.baud_index : 12];
  // Data-bit indices 0 to 4 give 5, 5, 6, 7 and 8 bits, and any other index gives 8.
  line.data_bits = s.data_bits_index < 5 ? std::max(5u, s.data_bits_index + 4u) : 8u;
  static constexpr char kParity[] = {'N', 'E', 'O', 'M', 'S'};
  line.parity = s.parity_index < 5 ? kParity[s.parity_index] : 'N';
  // Stop-bit index 0 gives one stop bit, and every other index gives two.
  line.stop_bits = s.stop_bits_index == 0 ? 1 : 2;
  return line;
}

// Keeps only the parity from the settings and fixes the line at 115200 baud, 8 data bits and 1
// stop bit.
LineSettings download_line_settings(const PortSettings& s) {
  LineSettings line = ApplyPortSettings(s);
  line.baud = 115200;
  line.data_bits = 8;
  line.stop_bits = 1;
  return line;
}

namespace {

bool configure_line(int fd, const LineSettings& line) {
  struct termios2 t {};
  if (::ioctl(fd, TCGETS2, &t) != 0) return false;
  // Raw bytes: no line editing, no translation, no software flow control.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD);
  t.c_cflag |= CREAD | CLOCAL | BOTHER;
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  // Data bits are clamped to 5..8 before indexing, so 8 selects CS8.
  t.c_cflag |= kSizes[std::min(8u, std::max(5u, line.data_bits)) - 5];
  switch (line.parity) {
    case 'E':
      t.c_cflag |= PARENB;
      break;
    case 'O':
      t.c_cflag |= PARENB | PARODD;
      break;
    // Mark parity is CMSPAR with PARODD; space parity is CMSPAR alone.
    case 'M':
      t.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case 'S':
      t.c_cflag |= PARENB | CMSPAR;
      break;
    default:
      break;
  }
  if (line.parity != 'N') t.c_iflag |= INPCK;
  if (line.stop_bits == 2) t.c_cflag |= CSTOPB;
  // Any rate, standard or not, through the kernel's arbitrary-rate interface.
  t.c_ispeed = line.baud;
  t.c_ospeed = line.baud;
  // With VMIN and VTIME at 0, a read returns at once with whatever is buffered.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  t.c_cc[VSTART] = 0x11;
  t.c_cc[VSTOP] = 0x13;
  return ::ioctl(fd, TCSETS2, &t) == 0;
}

// These errors mean the device has no modem control lines, which is noted rather than reported.
bool no_modem_lines(int error) { return error == ENOTTY || error == EINVAL || error == ENOTSUP; }

const char* file_kind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISBLK(mode)) return "a block device";
  return "not a character device";
}

// Adds one to an eventfd's counter, which keeps it readable for every later poll, since nothing
// here reads it back.
void signal(int fd) {
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}

}  // namespace

std::unique_ptr<SerialPort> SerialPort::OpenCommPort(const std::string& device,
                                                     const LineSettings& line,
                                                     Messenger& messages) {
  auto not_available = [&](const std::string& reason) {
    messages.error(std::string(kPortNotAvailable) + "\n" + device + ": " + reason);
    return nullptr;
  };
  // Only a terminal device is a serial line. Anything else (a file, a folder, a pipe) is
  // refused before it is opened, so that no byte meant for the receiver lands in it.
  struct stat st {};
  if (::stat(device.c_str(), &st) != 0) return not_available(std::strerror(errno));
  if (!S_ISCHR(st.st_mode))
    return not_available(std::string(file_kind(st.st_mode)) + ", not a terminal device");
  // O_NOCTTY keeps the device from becoming the controlling terminal. O_NONBLOCK keeps open from
  // waiting for carrier and makes read and write return EAGAIN instead of blocking.
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return not_available(std::strerror(errno));
  // The path may have changed since it was looked at: judge what was opened.
  struct termios2 probe {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || ::ioctl(fd, TCGETS2, &probe) != 0) {
    ::close(fd);
    return not_available("not a terminal device");
  }
  // Exclusive use: a second program (or a second open of ours) finds the port busy.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return not_available("in use by another program");
  }
  ::ioctl(fd, TIOCEXCL);
  // A failed stop event is only reported; the port still opens with stop_fd_ at -1, an entry that
  // poll in write ignores.
  int stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop_fd < 0) messages.error("CreateEvent (Thread exit event)");
  std::unique_ptr<SerialPort> port(new SerialPort(fd, stop_fd, messages));
  // A failed configuration is reported too, and the port is still returned.
  if (!configure_line(fd, line)) messages.error("Error - SetCommState.");
  int dtr = TIOCM_DTR;
  if (::ioctl(fd, TIOCMBIS, &dtr) != 0) {
    if (no_modem_lines(errno))
      port->modem_lines_missing_ = true;
    else
      messages.error("Error - EscapeCommFunction");
  }
  return port;
}

// The reader stops before the device closes, so it never polls a closed descriptor.
SerialPort::~SerialPort() {
  StopReaderThread();
  CloseCommPort();
}

bool SerialPort::StartReaderThread(ReceiveHandler on_receive, LostHandler on_lost) {
  // Calling again while the reader runs does nothing.
  if (reader_.joinable()) return true;
  reader_stop_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (reader_stop_fd_ < 0) {
    messages_.error("Error in CreateThread(Reader/Status)");
    return false;
  }
  ::ioctl(fd_, TCFLSH, TCIOFLUSH);
  // Input and output were flushed just before, so bytes left from before the start are never
  // delivered.
  try {
    reader_ =
        std::thread(&SerialPort::reader_loop, this, std::move(on_receive), std::move(on_lost));
  } catch (const std::system_error&) {
    messages_.error("Error in CreateThread(Reader/Status)");
    return false;
  }
  return true;
}

void SerialPort::check_modem_lines() {
  if (modem_lines_missing_) return;
  int status = 0;
  // Only whether the probe works matters; the status bits are not used, and a missing-lines result
  // stops further probes.
  if (::ioctl(fd_, TIOCMGET, &status) != 0) {
    if (no_modem_lines(errno))
      modem_lines_missing_ = true;
    else
      messages_.error("GetCommModemStatus");
  }
}

void SerialPort::reader_loop(ReceiveHandler on_receive, LostHandler on_lost) {
  std::uint8_t buffer[kReadBlockSize];
  check_modem_lines();
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {reader_stop_fd_, POLLIN, 0}};
    // The 500 ms timeout paces the modem-line probe while the line is silent.
    int ready = ::poll(fds, 2, 500);
    if (ready < 0) {
      if (errno == EINTR) continue;
      messages_.error("Error - WaitForMultipleObjects(Reader & Status handles)");
      return;
    }
    if (fds[1].revents) return;
    if (ready == 0) {  // 500 ms of silence: the periodic line check
      check_modem_lines();
      continue;
    }
    if (fds[0].revents & POLLIN) {
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        on_receive(ByteSpan(buffer, static_cast<std::size_t>(n)));
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    }
    // Reached on hang-up or error, or when POLLIN led to a read of 0 bytes or a read error other
    // than EAGAIN and EINTR.
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL) || (fds[0].revents & POLLIN)) {
      // The device went away (an unplugged adapter, a closed pseudo-terminal).
      signal_stop();
      // stop_fd_ is signalled first, so a write blocked on the worker returns before on_lost runs.
      if (on_lost) on_lost();
      return;
    }
  }
}

void SerialPort::StopReaderThread() {
  if (reader_.joinable()) {
    // A join from the reader thread itself would never return.
    if (std::this_thread::get_id() == reader_.get_id()) {
      reader_.detach();  // stopping from inside a handler: the loop ends on its own
    } else {
      signal(reader_stop_fd_);
      reader_.join();
    }
  }
  if (reader_stop_fd_ >= 0) {
    ::close(reader_stop_fd_);
    reader_stop_fd_ = -1;
  }
}

std::size_t SerialPort::write(ByteSpan bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      // EIO, as from a device that went away, returns without a message.
      if (errno != EIO) messages_.error("WriteFile (in Writer)");
      return done;
    }
    // On EAGAIN it waits until the device can take more bytes or stop_fd_ is signalled.
    pollfd fds[2] = {{fd_, POLLOUT, 0}, {stop_fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
      messages_.error("WaitForMultipleObjects (WriterGeneric)");
      return done;
    }
    if (fds[1].revents) return done;  // stopped: later writes return at once too
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return done;
  }
  return done;
}

void SerialPort::signal_stop() {
  if (stop_fd_ >= 0) signal(stop_fd_);
}

bool SerialPort::CloseCommPort() {
  // A second call finds fd_ at -1 and returns true at once.
  if (fd_ < 0) return true;
  bool ok = ::close(fd_) == 0;
  fd_ = -1;
  if (stop_fd_ >= 0) ::close(stop_fd_);
  stop_fd_ = -1;
  return ok;
}

}  // namespace ostra
