// Any bytes as a URT file handed to the upload sender, with a loader that answers 0x06
// and 0x05 to everything. The file checks (magic, packet start and end, lengths past
// the end) must hold without reading outside the file, and the exchange must end in a
// state that fits the file: a sound file is sent packet by packet, whole and in order,
// and ends with one success report; a broken one never ends and reports the fault that
// the framing check finds, again each time the loader answers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/file_io.h"
#include "base/messages.h"
#include "base/working_folder.h"
#include "link/handshake.h"
#include "link/upload_reports.h"
#include "link/urt_sender.h"

namespace {

struct RecordingLine : ostra::SerialLine {
  std::size_t write(ostra::ByteSpan bytes) override {
    writes.emplace_back(bytes.begin(), bytes.end());
    return bytes.size();
  }
  std::vector<ostra::Bytes> writes;
};

// The reports, and where in the line's writes each return to waking came.
struct RecordedReports : ostra::link::SenderEvents {
  explicit RecordedReports(const RecordingLine& l) : line(l) {}
  void report(int code) override { codes.push_back(code); }
  void window_reset() override { resets.push_back(line.writes.size()); }
  const RecordingLine& line;
  std::vector<int> codes;
  std::vector<std::size_t> resets;
};

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ostra::ByteSpan file(data, size);
  const int framing = ostra::link::check_urt_framing(file);
  static auto folder = ostra::WorkingFolder::create_temporary();
  const auto path = folder->path() / "fuzz.urt";
  ostra::write_file(path, file);
  ostra::SilentMessageSink sink;
  ostra::Messenger messages(sink);
  ostra::link::ExchangeFlags flags;
  RecordingLine line;
  RecordedReports events(line);
  ostra::link::UrtSender sender(ostra::link::SenderKind::UploadWindow, flags, line, {path},
                                messages, events, std::chrono::microseconds(1000));
  ostra::link::TimePoint now{};
  const std::uint8_t answers[] = {0x06, 0x05};
  // Every packet is at least 9 bytes, and each step sends at most one of them.
  const std::size_t steps = size / 9 + 16;
  ostra::link::PollResult end;
  for (std::size_t step = 0; step < steps; ++step) {
    end = sender.poll(now);
    if (end.finished) break;
    ostra::link::scan_upload_window(flags, answers);
    now += std::chrono::milliseconds(150);
  }

  // What went out besides the single wake-up bytes: whole packets of the file, in the
  // file's order from its first packet on after every return to waking.
  std::size_t at = 6;
  for (std::size_t i = 0; i < line.writes.size(); ++i) {
    const ostra::Bytes& w = line.writes[i];
    if (std::find(events.resets.begin(), events.resets.end(), i) != events.resets.end()) at = 6;
    if (w.size() == 1 && w[0] == ostra::link::kWakeUp) continue;
    require(w.size() >= 9 && w.front() == ostra::link::kPacketStart);
    require(w.size() == ((std::size_t{w[1]} << 16) | (std::size_t{w[2]} << 8) | w[3]) + 9);
    require(at + w.size() <= size && std::equal(w.begin(), w.end(), data + at));
    at += w.size();
  }

  if (end.finished) {
    require(framing == 0 && end.succeeded);
    require(events.codes == std::vector<int>{ostra::link::kReportUploadSuccess});
    // All N packets went out, and nothing after them.
    std::size_t packets_end = 6;
    for (std::uint32_t i = 0; i < ostra::load_u32_be(file, 2); ++i)
      packets_end += ((std::size_t{data[packets_end + 1]} << 16) |
                      (std::size_t{data[packets_end + 2]} << 8) | data[packets_end + 3]) +
                     9;
    require(at == packets_end);
    require(flags.packets_sent == 0 && !flags.sending);  // cleared at the end of the file
  } else {
    require(framing != 0);
    require(!events.codes.empty());
    const std::uint32_t count =
        framing == ostra::link::kReportBadMagic ? 1 : ostra::load_u32_be(file, 2);
    for (int code : events.codes) {
      require(code == events.codes.front());
      if (count > 0)
        require(code == framing);
      else  // a count of 0: the sender goes on until a packet is broken or missing
        require(code == ostra::link::kReportBadPacketStart ||
                code == ostra::link::kReportBadPacketEnd || code == ostra::link::kReportBadMagic);
    }
  }
  return 0;
}
