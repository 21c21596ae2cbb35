// Any bytes as a URT file handed to the upload sender, with a loader that answers 0x05 to
// everything: the file checks (magic, packet start and end, lengths past the end) must
// hold without reading outside the file, and the sender must end or keep waking.
#include <cstddef>
#include <cstdint>

#include "base/file_io.h"
#include "base/messages.h"
#include "base/working_folder.h"
#include "link/handshake.h"
#include "link/urt_sender.h"

namespace {

struct NullLine : ostra::SerialLine {
  std::size_t write(ostra::ByteSpan bytes) override { return bytes.size(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ostra::ByteSpan file(data, size);
  ostra::link::check_urt_framing(file);
  static auto folder = ostra::WorkingFolder::create_temporary();
  const auto path = folder->path() / "fuzz.urt";
  ostra::write_file(path, file);
  ostra::SilentMessageSink sink;
  ostra::Messenger messages(sink);
  ostra::link::ExchangeFlags flags;
  NullLine line;
  ostra::link::SenderEvents events;
  ostra::link::UrtSender sender(ostra::link::SenderKind::UploadWindow, flags, line, {path},
                                messages, events, std::chrono::microseconds(1000));
  ostra::link::TimePoint now{};
  const std::uint8_t answers[] = {0x06, 0x05};
  for (int step = 0; step < 200; ++step) {
    if (sender.poll(now).finished) break;
    ostra::link::scan_upload_window(flags, answers);
    now += std::chrono::milliseconds(150);
  }
  return 0;
}
