// The upload exchange on a virtual clock: the sender against the loader stand-in and
// against scripted answers.
#include "link/urt_sender.h"

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "image/urt_file.h"
#include "link/handshake.h"
#include "link/memory_link.h"
#include "link/upload_reports.h"
#include "support/test_support.h"

namespace ostra {
namespace {

using link::ExchangeFlags;
using link::SenderKind;
using link::UrtSender;
using namespace std::chrono_literals;

// A URT file of an image of `size` bytes (2048-byte blocks).
Bytes make_urt(std::size_t size, std::uint16_t type = 0, std::uint32_t start = 0x7FE40000) {
  // Fills the image with (i * 7 + 3) mod 256, so bytes 0, 1, 2 hold 3, 10, 17, and the built file
  // has varied content to compare byte for byte.
  Bytes image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  image::UrtParameters params;
  image::ImageDescription desc;
  desc.image_type = type;
  desc.start_address = start;
  // The end address is the start plus the image size: 9000 bytes from 0x7FE40000 end at
  // 0x7FE42328.
  desc.end_address = start + static_cast<std::uint32_t>(size);
  desc.loader_text = "Database";
  return *image::build_urt(image::PreparedImage{image, desc.start_address, desc.end_address},
                           params, desc);
}

// Writes each file into the session folder as f0.urt, f1.urt and so on, builds one sender over the
// memory link's line with those paths, and picks the reply scanner that fits the sender kind.
struct SenderRig {
  explicit SenderRig(SenderKind kind, std::vector<Bytes> files, sim::SimFaults faults = {})
      : link(faults) {
    std::vector<std::filesystem::path> paths;
    for (std::size_t i = 0; i < files.size(); ++i) {
      paths.push_back(session.file(("f" + std::to_string(i) + ".urt").c_str()));
      write_file(paths.back(), files[i]);
    }
    // The sender gets 1000 µs as its last argument; the handshake test depends on this, expecting
    // a second wake-up byte only after 1 ms of virtual time.
    sender = std::make_unique<UrtSender>(kind, flags, link.line, paths, session.messages, events,
                                         std::chrono::microseconds(1000));
    // Replies go to scan_upload_window for the upload-window kind and to scan_handshake for both
    // database kinds; either one sets fields of flags, which the sender reads on its next poll.
    handler = kind == SenderKind::UploadWindow
                  ? MemoryLink::Receive([this](ByteSpan b) { link::scan_upload_window(flags, b); })
                  : MemoryLink::Receive([this](ByteSpan b) { link::scan_handshake(flags, b); });
  }
  // The memory link drives the whole exchange on its virtual clock, polling the sender at the
  // times it asks for and handing replies to the handler in reads of chunk bytes.
  link::PollResult run(std::size_t chunk = 2048) {
    return link.run([this](link::TimePoint t) { return sender->poll(t); }, handler, chunk);
  }
  using MemoryLink = test::MemoryLink;
  test::TestSession session;
  ExchangeFlags flags;
  test::MemoryLink link;
  test::RecordedEvents events;
  std::unique_ptr<UrtSender> sender;
  MemoryLink::Receive handler;
};

// Each case runs a complete exchange against the memory link's loader, and every file must arrive
// verified and unchanged.
TEST(UrtSender, DeliversFilesThatTheLoaderVerifies) {
  struct Case {
    const char* name;
    SenderKind kind;
    sim::SimFaults faults;
    std::size_t chunk;
    bool noise;
  };
  const Case cases[] = {
      {"clean", SenderKind::UploadWindow, {}, 2048, false},
      {"nak every 3rd", SenderKind::UploadWindow, {3, 0, 0}, 2048, false},
      {"silent wake-ups", SenderKind::StaticDatabase, {0, 0, 2}, 2048, false},
      {"byte-by-byte reads", SenderKind::ActiveDatabase, {2, 0, 0}, 1, false},
      {"noise between answers", SenderKind::ActiveDatabase, {}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second file holds a 3000-byte image of type 3 at address 0, and only the active database
    // sender is given it.
    Bytes first = make_urt(9000), second = make_urt(3000, 3, 0);
    std::vector<Bytes> files = {first};
    if (c.kind == SenderKind::ActiveDatabase) files.push_back(second);
    SenderRig rig(c.kind, files, c.faults);
    rig.link.noise_between_answers = c.noise;
    link::PollResult r = rig.run(c.chunk);
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(r.succeeded);
    ASSERT_EQ(rig.link.loader.received().size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_TRUE(rig.link.loader.received()[i].verified);
      EXPECT_EQ(rig.link.loader.received()[i].urt, files[i]);
    }
    // Only the upload-window sender records reports, and exactly one success; the database senders
    // record none.
    if (c.kind == SenderKind::UploadWindow)
      EXPECT_EQ(rig.events.reports, std::vector<int>{link::kReportUploadSuccess});
    else
      EXPECT_TRUE(rig.events.reports.empty());
  }
}

TEST(UrtSender, DatabaseSendersShowStatusLinesAndDeleteTheirFiles) {
  // The first file is announced as ADB and the second as Kelvo, each with an in-progress and a
  // completed line, and neither file is left on disk after the run succeeds.
  SenderRig rig(SenderKind::ActiveDatabase, {make_urt(100), make_urt(100, 3, 0)});
  ASSERT_TRUE(rig.run().succeeded);
  EXPECT_EQ(rig.events.statuses,
            (std::vector<std::string>{"ADB upload inprogress.", "ADB upload completed.",
                                      "Kelvo upload inprogress.", "Kelvo upload completed."}));
  EXPECT_FALSE(std::filesystem::exists(rig.session.file("f0.urt")));
  EXPECT_FALSE(std::filesystem::exists(rig.session.file("f1.urt")));
}

// A scripted loader: the test answers each write itself.
struct Scripted {
  // With peer_connected false the memory link's loader gives no replies, so every answer comes
  // from answer() in the test.
  explicit Scripted(SenderKind kind, Bytes file) : rig(kind, {std::move(file)}) {
    rig.link.peer_connected = false;
  }
  // Polls at the current virtual time and returns the writes made.
  std::vector<Bytes> step(std::chrono::milliseconds advance = 0ms) {
    // The default advance of 0 ms polls again at the same virtual instant.
    rig.link.now += advance;
    // Counting the writes before the poll lets step return exactly the writes that this poll made.
    std::size_t before = rig.link.line.writes.size();
    last = rig.sender->poll(rig.link.now);
    rig.link.line.pending.clear();
    return {rig.link.line.writes.begin() + static_cast<std::ptrdiff_t>(before),
            rig.link.line.writes.end()};
  }
  // Feeds the bytes straight to the scanner the rig chose, as if the loader had sent them.
  void answer(Bytes bytes) { rig.handler(bytes); }
  SenderRig rig;
  link::PollResult last;
};

TEST(UrtSender, FollowsTheHandshakeByteForByte) {
  // 5000 bytes need three 2048-byte blocks, since two hold only 4096, so with the header the
  // upload is four packets.
  Bytes file = make_urt(5000);  // header and three blocks
  Scripted s(SenderKind::UploadWindow, file);
  EXPECT_EQ(s.step(), std::vector<Bytes>{Bytes{0x17}});
  EXPECT_EQ(s.step(), std::vector<Bytes>{}) << "the next wake-up byte waits a byte time";
  EXPECT_EQ(s.step(1ms), std::vector<Bytes>{Bytes{0x17}});
  // Until 0x06 arrives, 0x05 and 0x15 are ignored, so neither ready nor resend is set.
  s.answer({0x05, 0x15});  // before 0x06: ignored
  EXPECT_FALSE(s.rig.flags.ready || s.rig.flags.resend);
  s.answer({0x06});
  // After 0x06 the sender stops waking and asks to be polled again 100 ms later.
  EXPECT_TRUE(s.step(1ms).empty()) << "100 ms pause after the loader started";
  EXPECT_EQ(s.last.next, s.rig.link.now + 100ms);
  EXPECT_TRUE(s.step(99ms).empty());
  EXPECT_TRUE(s.step(1ms).empty()) << "no packet before the first 0x05";
  // Two 0x05 in one reply: the first sets ready, and the second finds it already set, so it brings
  // no second packet.
  s.answer({0x05, 0x05});
  std::vector<Bytes> w = s.step();
  ASSERT_EQ(w.size(), 1u) << "one packet per 0x05, each in one write";
  // Bytes 1 to 3 give a 24-bit big-endian length, and the packet is that length plus 9 bytes: a
  // length of 0x000010 would make a 25-byte packet.
  std::size_t length = (w[0][1] << 16) | (w[0][2] << 8) | w[0][3];
  EXPECT_EQ(w[0].size(), length + 9);
  // The header packet is the file's bytes from offset 6 on, unchanged.
  EXPECT_EQ(Bytes(file.begin() + 6, file.begin() + 6 + static_cast<std::ptrdiff_t>(w[0].size())),
            w[0]);
  EXPECT_TRUE(s.step().empty()) << "the second 0x05 came while ready was set";
  // 0x15 makes the sender write the held packet once more without a new 0x05.
  s.answer({0x15});
  std::vector<Bytes> again = s.step();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0], w[0]) << "0x15 repeats the held packet once";
  EXPECT_TRUE(s.step().empty());
  for (int i = 0; i < 3; ++i) {
    s.answer({0x05});
    ASSERT_EQ(s.step().size(), 1u);
  }
  // The three further packets are the image blocks, bringing the sent count to 4 of 4.
  EXPECT_EQ(s.rig.events.last_sent, 4u);
  EXPECT_EQ(s.rig.events.last_total, 4u);
  // After the last packet the sender still waits for the loader's reply; a 0x05 then ends the
  // upload with one success report.
  EXPECT_FALSE(s.last.finished) << "listening for a 0x15 to the last packet";
  s.answer({0x05});
  s.step();
  EXPECT_TRUE(s.last.finished && s.last.succeeded);
  EXPECT_EQ(s.rig.events.reports, std::vector<int>{link::kReportUploadSuccess});
}

// The active database sender repeats its wake-up write every 200 ms instead of every byte time.
TEST(UrtSender, ActiveDatabaseSenderWakesEvery200ms) {
  Scripted s(SenderKind::ActiveDatabase, make_urt(100));
  EXPECT_EQ(s.step().size(), 1u);
  EXPECT_EQ(s.last.next, s.rig.link.now + 200ms);
  EXPECT_TRUE(s.step(199ms).empty());
  EXPECT_EQ(s.step(1ms).size(), 1u);
}

TEST(UrtSender, CancelEndsEveryStageWithOneReport) {
  // Stages: waking, the pause, waiting for the first 0x05, in the middle of the packets.
  for (int stage = 0; stage < 4; ++stage) {
    for (SenderKind kind : {SenderKind::UploadWindow, SenderKind::StaticDatabase}) {
      SCOPED_TRACE(stage);
      Scripted s(kind, make_urt(9000));
      s.step();
      // The 0x06 from stage 1 on is what lets step(1ms) start the 100 ms pause.
      if (stage >= 1) s.answer({0x06});
      s.step(1ms);
      if (stage >= 2) s.step(100ms);
      if (stage >= 3) {
        s.answer({0x05});
        s.step();
      }
      s.rig.flags.request_cancel();
      // Two polls follow the cancel, and still exactly one report is expected, so the second poll
      // adds none.
      s.step();
      s.step();
      EXPECT_TRUE(s.last.finished);
      EXPECT_FALSE(s.last.succeeded);
      if (kind == SenderKind::UploadWindow)
        EXPECT_EQ(s.rig.events.reports, std::vector<int>{link::kReportTerminatedByUser});
      else
        EXPECT_TRUE(s.rig.events.reports.empty());
      EXPECT_FALSE(s.rig.flags.started || s.rig.flags.ready || s.rig.flags.sending);
    }
  }
}

// Each broken file gets the same code from check_urt_framing as from a full upload, after which
// the exchange starts waking the loader again.
TEST(UrtSender, BrokenFilesReportAndReturnToWaking) {
  Bytes good = make_urt(100);
  Bytes bad_magic = good;
  bad_magic[0] = 'X';
  Bytes bad_start = good;
  // A changed first byte of the header packet gives -1 before any packet is written.
  bad_start[6] = 0x07;
  Bytes bad_end = good;
  // Adding 9 to the header packet's length gives its size, so the changed byte is the header
  // packet's last one, and that packet is still written before -3.
  std::size_t header_size = ((good[7] << 16) | (good[8] << 8) | good[9]) + 9;
  bad_end[6 + header_size - 1] = 0x04;
  Bytes truncated(good.begin(), good.end() - 1);
  struct Case {
    Bytes file;
    int report;
    std::size_t packets_written;
  };
  const Case cases[] = {
      {bad_magic, -6, 0}, {bad_start, -1, 0}, {bad_end, -3, 1}, {truncated, -3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    EXPECT_EQ(link::check_urt_framing(c.file), c.report);
    Scripted s(SenderKind::UploadWindow, c.file);
    s.step();
    s.answer({0x06, 0x05});
    s.step(1ms);
    std::size_t packets = 0;
    // Wake-up bytes are one-byte writes, so only longer writes count as packets.
    for (const Bytes& w : s.step(100ms)) packets += w.size() > 1;
    for (std::size_t i = 0; i < 3; ++i) {
      for (const Bytes& w : s.step(1ms)) packets += w.size() > 1;
      s.answer({0x05});
    }
    EXPECT_EQ(s.rig.events.reports.at(0), c.report);
    EXPECT_EQ(packets, c.packets_written);
    EXPECT_FALSE(s.last.finished) << "the exchange goes back to waking the loader";
    EXPECT_EQ(s.step(5ms), std::vector<Bytes>{Bytes{0x17}});
  }
  EXPECT_EQ(link::check_urt_framing(good), 0);
}

TEST(UrtSender, MissingFileIsReported) {
  Scripted s(SenderKind::UploadWindow, make_urt(100));
  // Removing f0.urt after the rig wrote it makes the exchange finish after the pause, with one
  // message naming the path and the system's error text.
  std::filesystem::remove(s.rig.session.file("f0.urt"));
  s.step();
  s.answer({0x06, 0x05});
  s.step(1ms);
  s.step(100ms);
  EXPECT_TRUE(s.last.finished);
  EXPECT_EQ(s.rig.session.sink.texts(),
            std::vector<std::string>{"File access error - UploadURTPacketThread\n" +
                                     s.rig.session.file("f0.urt").string() +
                                     ": No such file or directory"});
}

TEST(UploadReports, TextsColoursAndLogFilter) {
  EXPECT_EQ(link::upload_report_text(1), "\r\n<========== Upload Success ==========>\r\n");
  EXPECT_EQ(link::upload_report_text(23),
            "\n<========== Terminated by user ==========>\n"
            "   Please Switch Off the Board and then Transmit\n");
  // A code without a text, such as 7, gives an empty string.
  EXPECT_EQ(link::upload_report_text(7), "");
  EXPECT_EQ(link::upload_report_colour(-3), link::ReportColour::Red);
  EXPECT_EQ(link::upload_report_colour(2), link::ReportColour::Blue);
  // Each of 0x05, 0x06, 0x91, 0x99, 0x17 and 0x00 becomes a space, so the nine bytes give OK, six
  // spaces and !.
  const std::uint8_t block[] = {'O', 'K', 0x05, 0x06, 0x91, 0x99, 0x17, 0x00, '!'};
  EXPECT_EQ(link::upload_log_text(block), "OK      !");
}

}  // namespace
}  // namespace ostra
