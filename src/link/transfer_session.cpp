/*
 * Runs one serial exchange from open to close. open() creates the port and derives the wake gap
 * from the line speed, and start_upload or start_download builds the state machine and passes
 * start() its receive handler and poll function. The reader thread feeds received bytes to the
 * machine through the shared ExchangeFlags, and the worker polls it. When the machine ends, its
 * outcome is recorded under the mutex. cancel() and close() then take things down in order. A
 * start needs a successful open first, since start() dereferences port_.
 */
#include "link/transfer_session.h"

#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include "link/handshake.h"

namespace ostra::link {

namespace {

// The line's byte time (10 bits a byte) between two wake-up bytes, at least 1 ms so that
// a receiver that never answers does not keep the processor busy.
std::chrono::microseconds wake_gap_for(const LineSettings& line) {
  // The byte time is 10 bits times 1,000,000 µs over the baud, and a baud of 0 counts as 1. At
  // 115200 the integer division gives 86 µs, which is raised to 1000 µs; at 9600 it gives 1041 µs,
  // which is kept.
  auto byte_time = std::chrono::microseconds(10'000'000 / std::max(1u, line.baud));
  return std::max(byte_time, std::chrono::microseconds(1000));
}

}  // namespace

TransferSession::~TransferSession() {
  cancel();
  if (finished_fd_ >= 0) ::close(finished_fd_);
}

bool TransferSession::open(const std::string& device, const LineSettings& line) {
  port_ = SerialPort::OpenCommPort(device, line, serial_messages_);
  wake_gap_ = wake_gap_for(line);
  return port_ != nullptr;
}

bool TransferSession::start(SerialPort::ReceiveHandler handler, TransferWorker::PollFunction poll) {
  finished_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // The lost handler runs on the reader thread. It marks the line lost before asking for cancel,
  // so end() gives PortLost and the worker stops polling.
  if (!port_->StartReaderThread(std::move(handler), [this] {
        flags_.line_lost = true;
        flags_.request_cancel();
      }))
    return false;
  worker_ = std::make_unique<TransferWorker>(flags_, std::move(poll), [this](bool ok) {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
      succeeded_ = ok;
    }
    finished_cv_.notify_all();
    std::uint64_t one = 1;
    // Writing 1 makes finished_fd readable for a caller blocked in poll().
    [[maybe_unused]] ssize_t n = ::write(finished_fd_, &one, sizeof one);
  });
  return true;
}

bool TransferSession::start_upload(SenderKind kind, std::vector<std::filesystem::path> files,
                                   SenderEvents& events) {
  if (!port_) return false;
  sender_ = std::make_unique<UrtSender>(kind, flags_, *port_, std::move(files), messages_, events,
                                        wake_gap_);
  auto handler =
      kind == SenderKind::UploadWindow
          ? SerialPort::ReceiveHandler([this](ByteSpan b) { scan_upload_window(flags_, b); })
          : SerialPort::ReceiveHandler([this](ByteSpan b) { scan_handshake(flags_, b); });
  return start(std::move(handler), [this](TimePoint now) { return sender_->poll(now); });
}

bool TransferSession::start_download(const std::filesystem::path& working_folder,
                                     DownloadEvents& events) {
  if (!port_) return false;
  int fd = port_->fd();
  downloader_ = std::make_unique<Downloader>(
      flags_, *port_, [fd] { ::tcflush(fd, TCIFLUSH); }, working_folder, messages_, events);
  return start([this](ByteSpan b) { downloader_->on_receive(b); },
               [this](TimePoint now) { return downloader_->poll(now); });
}

bool TransferSession::wait_for(std::chrono::milliseconds time) {
  std::unique_lock lock(mutex_);
  return finished_cv_.wait_for(lock, time, [this] { return finished_; });
}

void TransferSession::cancel() {
  if (worker_) {
    {
      std::lock_guard lock(mutex_);
      // A worker that already finished keeps its Completed or Failed outcome instead of becoming
      // Cancelled.
      if (!finished_) cancelled_ = true;
    }
    flags_.request_cancel();
    // The stop signal ends any write the worker is blocked in, so the join can return.
    if (port_) port_->signal_stop();
    worker_->join();
    worker_.reset();
  }
  close();
}

bool TransferSession::close() {
  if (!port_) return true;
  // The reader is stopped before the descriptor is closed, and port_ is dropped even when the
  // close fails.
  port_->StopReaderThread();
  bool ok = port_->CloseCommPort();
  port_.reset();
  if (!ok) messages_.error("Port Close API failed");
  return ok;
}

TransferEnd TransferSession::end() const {
  std::lock_guard lock(mutex_);
  // A worker that finished its exchange has done its work, whatever the line did after.
  if (finished_ && succeeded_) return TransferEnd::Completed;
  // A worker that succeeded and then lost the line still gives Completed. A running worker whose
  // line went gives PortLost. A finished failure gives Cancelled if a cancel was asked, otherwise
  // Failed.
  if (flags_.line_lost) return TransferEnd::PortLost;
  if (!finished_) return TransferEnd::Running;
  return cancelled_ || flags_.cancel ? TransferEnd::Cancelled : TransferEnd::Failed;
}

}  // namespace ostra::link
