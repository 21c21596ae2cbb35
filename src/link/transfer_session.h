// One exchange with the receiver over a serial port: open the port, start the reader
// thread with the transfer's receive handler and the worker, wait, and cancel or close
// cleanly (worker ended, reader stopped, port closed). The editor's transfer dialog and
// the ostra commands drive the same session.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "link/download.h"
#include "link/exchange_flags.h"
#include "link/serial_port.h"
#include "link/transfer_worker.h"
#include "link/urt_sender.h"

namespace ostra::link {

enum class TransferEnd { Running, Completed, Failed, Cancelled, PortLost };

class TransferSession {
 public:
  // serial_messages: the channel's own messages (captioned "Serial Comm lib").
  TransferSession(Messenger& messages, Messenger& serial_messages)
      : messages_(messages), serial_messages_(serial_messages) {}
  ~TransferSession();

  // Opens the port; false after "Port is not available.".
  bool open(const std::string& device, const LineSettings& line);
  // Starts the reader thread and the worker of an upload or a download.
  bool start_upload(SenderKind kind, std::vector<std::filesystem::path> files,
                    SenderEvents& events);
  bool start_download(const std::filesystem::path& working_folder, DownloadEvents& events);

  // Waits until the worker has ended or the time is up; true when it has ended.
  bool wait_for(std::chrono::milliseconds time);
  // An eventfd that becomes readable when the worker has ended (for poll()).
  int finished_fd() const { return finished_fd_; }

  // Cancel: sets cancel, ends pending writes, waits for the worker, stops the reader
  // thread and closes the port. Safe to call more than once.
  void cancel();
  // Stops the reader thread and closes the port ("Port Close API failed" on failure).
  bool close();

  TransferEnd end() const;
  ExchangeFlags& flags() { return flags_; }
  Downloader* downloader() { return downloader_.get(); }

 private:
  bool start(SerialPort::ReceiveHandler handler, TransferWorker::PollFunction poll);

  Messenger& messages_;
  Messenger& serial_messages_;
  ExchangeFlags flags_;
  std::unique_ptr<SerialPort> port_;
  std::unique_ptr<UrtSender> sender_;
  std::unique_ptr<Downloader> downloader_;
  std::unique_ptr<TransferWorker> worker_;
  int finished_fd_ = -1;
  std::chrono::microseconds wake_gap_{1000};
  mutable std::mutex mutex_;
  std::condition_variable finished_cv_;
  bool finished_ = false;
  bool succeeded_ = false;
  bool cancelled_ = false;
};

}  // namespace ostra::link
