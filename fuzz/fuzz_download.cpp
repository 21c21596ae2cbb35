// Any bytes as what the receiver sends during a download, split into reads by the first
// byte, with the worker stepping between reads: the receive handler must never read or
// write outside its buffers, whatever lengths and sums arrive.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "base/messages.h"
#include "base/working_folder.h"
#include "link/download.h"

namespace {

struct NullLine : ostra::SerialLine {
  std::size_t write(ostra::ByteSpan bytes) override { return bytes.size(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static auto folder = ostra::WorkingFolder::create_temporary();
  ostra::SilentMessageSink sink;
  ostra::Messenger messages(sink);
  ostra::link::ExchangeFlags flags;
  NullLine line;
  ostra::link::DownloadEvents events;
  ostra::link::Downloader d(flags, line, {}, folder->path(), messages, events);
  const std::size_t chunk = data[0] % 64 + 1;
  ostra::link::TimePoint now{};
  for (std::size_t at = 1; at < size; at += chunk) {
    d.on_receive(ostra::ByteSpan(data + at, std::min(chunk, size - at)));
    ostra::link::PollResult r = d.poll(now);
    if (r.finished) break;
    now += std::chrono::milliseconds(500);
  }
  return 0;
}
