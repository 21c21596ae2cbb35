// ostra's uploads and download against `ostra loader-sim` over a pseudo-terminal: the
// real binaries, the real serial path, the real signals.
#include <gtest/gtest.h>

#include <thread>

#include "base/file_io.h"
#include "e2e/link_e2e_support.h"

namespace ostra {
namespace {

using namespace e2e;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What the receiver's active database keeps of a database.
Database as_kept(Database db) {
  // Shapes the expected side of the round trip. LNB slots come back marked present, with type 0
  // and only the lowest bit of reserved_code, and the factory_default and flag fields do not
  // survive.
  for (auto& l : db.lnbs) {
    l.present = true;
    l.lnb_type = 0;
    l.switches.reserved_code &= 1;
  }
  for (auto& s : db.satellites) s.factory_default = 0;
  for (auto& c : db.carriers) c.factory_default = 0;
  for (auto& s : db.services) {
    s.factory_default = 0;
    s.flag_a = s.flag_b = s.flag_c = 0;
  }
  return db;
}

TEST_F(LinkE2e, ActiveDatabaseGoesUpAndComesBackWhateverTheLineDoes) {
  // The first run uses a clean line. The second passes loader-sim the --nak-every, --garble-every
  // and --silent-every faults.
  const std::vector<std::vector<std::string>> faults = {
      {}, {"--nak-every", "3", "--garble-every", "3", "--silent-every", "70"}};
  for (const auto& f : faults) {
    // Traces each run by the size of its fault list: 0 for the clean line, 6 for the faulty one.
    SCOPED_TRACE(f.size());
    auto sim = start_sim(f);
    auto up = ostra({"upload-adb", db_path.string(), "--port", device, "--timeout", "60"});
    // Any non-zero exit fails the run and prints ostra's output.
    ASSERT_EQ(up->wait(90s), 0) << up->read();
    EXPECT_TRUE(sim->wait_for_text("received e2p: 5 packets, 8180 bytes, CRC ok", 5s))
        << sim->read();
    // Counting rather than just finding checks that the ADB image was reported received exactly
    // once, even with faults on the line.
    EXPECT_EQ(count(sim->read(), "received adb: 129 packets, 262144 bytes, CRC ok"), 1u);

    fs::path out = scratch->path() / "down.bin";
    auto down = ostra({"download", "-o", out.string(), "--port", device, "--timeout", "60"});
    ASSERT_EQ(down->wait(90s), 0) << down->read();
    // Both downloaded images must pass their CRC check.
    EXPECT_EQ(count(down->read(), "CRC Verification - Success"), 2u);
    test::TestSession s(1);
    ASSERT_TRUE(sdb::OpenBinFile(*s.context, out));
    Database got = s.context->store.snapshot();
    got.lnbs.resize(database.lnbs.size());  // every slot of the receiver comes back
    // lnb_type is not kept by the receiver, so it is cleared here as as_kept clears it on the
    // wanted side.
    for (auto& l : got.lnbs) l.lnb_type = 0;
    Database want = as_kept(database);
    for (auto* d : {&got, &want})
      for (auto& l : d->lnbs) l.switches.filler1 = l.switches.filler2 = 0;
    EXPECT_EQ(got.lnbs, want.lnbs);
    EXPECT_EQ(got.satellites, want.satellites);
    // Carriers are compared only on these four fields; the rest of each carrier record is not
    // checked.
    EXPECT_EQ(got.carriers.size(), want.carriers.size());
    for (std::size_t i = 0; i < got.carriers.size(); ++i) {
      EXPECT_EQ(got.carriers[i].name, want.carriers[i].name);
      EXPECT_EQ(got.carriers[i].frequency, want.carriers[i].frequency);
      EXPECT_EQ(got.carriers[i].symbol_rate, want.carriers[i].symbol_rate);
      EXPECT_EQ(got.carriers[i].service_count, want.carriers[i].service_count);
    }
    EXPECT_EQ(got.services, want.services);
    EXPECT_EQ(got.osl, want.osl);
    // The ostra runs may leave no files in their temporary folder.
    EXPECT_TRUE(tmp_is_empty());
  }
}

TEST_F(LinkE2e, StaticDatabaseAndUrtUploadsArriveIntact) {
  // loader-sim runs with --nak-every 3 during this upload.
  auto sim = start_sim({"--nak-every", "3"});
  auto sdb = ostra({"upload-sdb", db_path.string(), "--port", device, "--timeout", "60"});
  ASSERT_EQ(sdb->wait(60s), 0) << sdb->read();
  EXPECT_TRUE(sim->wait_for_text("received sdb: 33 packets, 65524 bytes, CRC ok", 5s))
      << sim->read();
  EXPECT_NE(sdb->read().find("SDB upload completed."), std::string::npos);

  // Send the received URT file back as a plain URT upload.
  fs::path urt = scratch->path() / "copy.urt";
  // loader-sim keeps what it received in store/sdb.urt. Sending a copy back through a plain upload
  // and comparing bytes checks the URT path end to end.
  fs::copy_file(scratch->path() / "store" / "sdb.urt", urt);
  auto up = ostra({"upload", urt.string(), "--port", device, "--timeout", "60"});
  ASSERT_EQ(up->wait(60s), 0) << up->read();
  EXPECT_EQ(count(up->read(), "<========== Upload Success ==========>"), 1u);
  EXPECT_TRUE(sim->wait_for_text("received sdb", 5s));
  // The file the sim stored the second time must equal the copy byte for byte.
  EXPECT_EQ(read_file(scratch->path() / "store" / "sdb.urt"), read_file(urt));
  EXPECT_TRUE(tmp_is_empty());
}

TEST_F(LinkE2e, CancelAndTimeoutStopCleanly) {
  // A loader that never answers, and one that is slow enough to be cut off mid-file.
  struct Case {
    const char* name;
    std::vector<std::string> sim;
    bool use_signal;
  };
  // Each loader behaviour is stopped once by SIGINT and once by --timeout.
  const Case cases[] = {{"never answers, Ctrl-C", {"--silent-every", "1"}, true},
                        {"never answers, --timeout", {"--silent-every", "1"}, false},
                        {"mid-transfer, Ctrl-C", {"--baud", "9600"}, true},
                        {"mid-transfer, --timeout", {"--baud", "9600"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sim = start_sim(c.sim);
    fs::path urt = scratch->path() / "big.urt";
    // big.urt is built once with the adb command and reused by the later cases.
    if (!fs::exists(urt)) {
      auto make = ostra({"adb", db_path.string(), "--out-dir", (scratch->path() / "adb").string()});
      ASSERT_EQ(make->wait(30s), 0) << make->read();
      fs::copy_file(scratch->path() / "adb" / "tmpADB.urt", urt);
    }
    std::vector<std::string> args = {"upload", urt.string(), "--port", device};
    // A 0.8 s timeout ends the upload early under both loader behaviours.
    if (!c.use_signal) args.insert(args.end(), {"--timeout", "0.8"});
    auto up = ostra(args);
    if (c.use_signal) {
      // SIGINT sent before ostra blocks it would kill the process instead of letting it stop
      // cleanly.
      ASSERT_TRUE(up->wait_for_signal_handling(30s)) << up->read();
      up->signal(SIGINT);
    }
    // Cancel and timeout both end with exit code 1 and exactly one Terminated by user banner.
    EXPECT_EQ(up->wait(10s), 1) << up->read();
    EXPECT_EQ(count(up->read(), "<========== Terminated by user ==========>"), 1u) << up->read();
    EXPECT_EQ(count(up->read(), "Upload Success"), 0u);
    EXPECT_TRUE(tmp_is_empty());
    // The port was closed: the next exchange can open it.
    auto again = ostra({"upload", urt.string(), "--port", device, "--timeout", "0.2"});
    // This short upload is expected to fail; only the absence of the port message matters.
    EXPECT_EQ(again->wait(10s), 1);
    EXPECT_EQ(again->read().find("Port is not available."), std::string::npos) << again->read();
  }
}

TEST_F(LinkE2e, MissingOrVanishingDeviceEndsWithAMessage) {
  auto missing =
      ostra({"upload-adb", db_path.string(), "--port", "/dev/ostra-missing", "--timeout", "5"});
  // A device path that does not exist ends with exit 1 and the serial library's port message.
  EXPECT_EQ(missing->wait(10s), 1);
  EXPECT_NE(missing->read().find("Serial Comm lib: Port is not available."), std::string::npos);

  auto sim = start_sim({"--baud", "9600"});
  auto up = ostra({"upload-adb", db_path.string(), "--port", device});
  // Gives the 9600-baud upload time to start before loader-sim is killed and its pseudo-terminal
  // goes away.
  std::this_thread::sleep_for(800ms);
  sim->signal(SIGKILL);
  EXPECT_EQ(up->wait(10s), 1) << up->read();
  // Losing the device mid-transfer is reported with the same port message.
  EXPECT_NE(up->read().find("Port is not available."), std::string::npos) << up->read();
  EXPECT_TRUE(tmp_is_empty());
}

}  // namespace
}  // namespace ostra
