// The Lyngsat DAT and DVB2000 importers.
#include <gtest/gtest.h>

#include "exchange/list_fixtures.h"

namespace ostra::test {
namespace {

using exchange::ImportFiles;

// The name is cut to 18 characters: "A name longer than" is exactly 18. The expected position is
// ten times the degrees (13.0 E gives 130.0), and W sets west to 1. A line whose quote never
// closes still yields the name, with position 0 and east.
TEST(LyngsatList, SatelliteLinesGivePositionAndHemisphere) {
  struct Case {
    const char* line;
    const char* name;
    double position;
    std::uint8_t west;
  } cases[] = {
      {":SAT \"HotBird\" 13.0 E", "HotBird", 130.0, 0},
      {":SAT \"Thor\" 0.8 W", "Thor", 8.0, 1},
      {":SAT \"A name longer than eighteen\" 19.2 E", "A name longer than", 192.0, 0},
      {":SAT \"Broken", "Broken", 0.0, 0},
  };
  for (const Case& c : cases) {
    ImportFiles files = parse_dat(std::string(c.line) + "\n");
    ASSERT_EQ(files.satellites.size(), 1u) << c.line;
    EXPECT_EQ(files.satellites[0].name, c.name) << c.line;
    EXPECT_DOUBLE_EQ(files.satellites[0].orbital_position, c.position) << c.line;
    EXPECT_EQ(files.satellites[0].west, c.west) << c.line;
  }
}

// Each transponder line follows a satellite line and ends in CRLF. The expected frequency is the
// field divided by 100 with the remainder dropped (1172000 gives 11720, 1149 gives 114), and the
// symbol rate is divided by 10 (275000 gives 27500). H, V, L and R give 0, 1, 2 and 3. A FEC of
// 3/4 gives 3, 7/8 gives 5 and unreadable text gives 0. A bare ":TRP 1" expects zeros with
// polarization 3.
TEST(LyngsatList, TransponderLinesGiveFrequencyRatePolarisationAndFec) {
  struct Case {
    const char* line;
    std::uint32_t frequency, symbol_rate, polarization;
    std::uint8_t fec;
  } cases[] = {
      {":TRP 3 1172000 275000 133 H 3/4", 11720, 27500, 0, 3},
      // A seventh field: the FEC is the last field of the line.
      {":TRP 1074 1189500 275000 1 V 0 3/4", 11895, 27500, 1, 3},
      {":TRP 1 1149 22000 1 L 7/8", 114, 2200, 2, 5},
      {":TRP 1 11493 22000 1 R odd", 1149, 2200, 3, 0},
      {":TRP 1", 0, 0, 3, 0},
  };
  for (const Case& c : cases) {
    ImportFiles files = parse_dat(":SAT \"S\" 19.2 E\n" + std::string(c.line) + "\r\n");
    ASSERT_EQ(files.carriers.size(), 1u) << c.line;
    const auto& car = files.carriers[0];
    EXPECT_EQ(car.frequency, c.frequency) << c.line;
    EXPECT_EQ(car.symbol_rate, c.symbol_rate) << c.line;
    EXPECT_EQ(car.polarization, c.polarization) << c.line;
    EXPECT_EQ(car.fec, c.fec) << c.line;
    // Every case has a single satellite with a single carrier, so each expects the same generated
    // name.
    EXPECT_EQ(car.name, "Carrier1_S1");
  }
}

// The :NET line, the garbage line and :END add nothing. The second identical "One" line is
// dropped. "Two" reuses ID 17 on the same carrier and gets 18, and type R gives service_type 2.
// All three services fall under the single carrier, which is why service_counts is {3}.
TEST(LyngsatList, ChannelsTakeIdsTypesAndSkipRepeatedLines) {
  ImportFiles files = parse_dat(
      ":SAT \"Astra\" 19.2 E\n"
      ":NET \"ignored\" 1\n"
      ":TRP 3 1172000 275000 133 H 3/4\n"
      ":CHN \"One\" 17 T\n"
      ":CHN \"One\" 17 T\n"
      ":CHN \"Two\" 17 R\n"
      ":CHN \"Three\" 5 T 160 80 8191\n"
      "garbage line\n"
      ":END\n");
  EXPECT_EQ(service_names(files), (std::vector<std::string>{"One", "Two", "Three"}));
  // The second 17 takes a new ID above the carrier's highest.
  EXPECT_EQ(service_ids(files), (std::vector<std::uint16_t>{17, 18, 5}));
  ASSERT_EQ(files.services.size(), 3u);
  EXPECT_EQ(files.services[1].service_type, 2);
  EXPECT_EQ(files.services[2].video_pid, 8192);
  EXPECT_EQ(files.service_counts, std::vector<std::uint32_t>{3});
}

// The first :TRP comes before any :SAT and is dropped. "Orphan" follows the satellite but no
// transponder of it, so only "Kept", under the second :TRP, survives.
TEST(LyngsatList, LinesWithoutTheirSatelliteOrTransponderAreIgnored) {
  ImportFiles files = parse_dat(
      ":TRP 3 1172000 275000 133 H 3/4\n"
      ":SAT \"Astra\" 19.2 E\n"
      ":CHN \"Orphan\" 1 T\n"
      ":TRP 3 1172000 275000 133 H 3/4\n"
      ":CHN \"Kept\" 2 T\n");
  EXPECT_EQ(files.carriers.size(), 1u);
  EXPECT_EQ(service_names(files), std::vector<std::string>{"Kept"});
}

// The satellite text is split at '-': "Astra" is the name and 19.2 the position, here in degrees
// rather than the tenths Lyngsat gives. Both channels share 11494/22000/1 and form one carrier,
// which takes its FEC from the radio record (6 maps to 4). Video PID 0 and audio 0x1FFF both come
// out as 8192.
TEST(Dvb2000List, RecordsGiveSatellitesCarriersAndServices) {
  DvbRecord satellite = dvb_satellite("Astra-19.2E000");
  satellite.service_id = 99;  // other bytes set: still a satellite record
  satellite.fec = 4;
  DvbRecord radio = dvb_channel(11494, 22000, 1, "Radio One", 0);
  radio.fec = 6;
  radio.video_pid = 0;
  radio.audio_pid = 0x1FFF;
  radio.service_type = 2;
  ImportFiles files = parse_dvb({satellite, radio, dvb_channel(11494, 22000, 1, "TV One", 7)});
  ASSERT_EQ(files.satellites.size(), 1u);
  EXPECT_EQ(files.satellites[0].name, "Astra");
  EXPECT_DOUBLE_EQ(files.satellites[0].orbital_position, 19.2);
  ASSERT_EQ(files.carriers.size(), 1u);
  EXPECT_EQ(files.carriers[0].fec, 4);  // value 6 is 5/6
  EXPECT_EQ(files.carriers[0].frequency, 11494u);
  ASSERT_EQ(files.services.size(), 2u);
  EXPECT_EQ(files.services[0].video_pid, 8192);  // 0 is no PID
  EXPECT_EQ(files.services[0].audio_pid, 8192);  // nor is the null PID
  EXPECT_EQ(files.services[0].service_type, 2);
  EXPECT_EQ(files.services[0].service_id, 0);
  EXPECT_EQ(files.services[1].service_id, 7);
}

// Each pair is (record value, expected carrier code). Values 5 and 9 have no code and give 0.
TEST(Dvb2000List, FecValuesMapToCodes) {
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {{2, 1}, {3, 2}, {4, 3}, {5, 0}, {6, 4}, {7, 5}, {9, 0}};
  for (auto [value, code] : cases) {
    DvbRecord channel = dvb_channel(11494, 22000, 1, "X", 1);
    channel.fec = value;
    ImportFiles files = parse_dvb({dvb_satellite("S-13.0E00"), channel});
    ASSERT_EQ(files.carriers.size(), 1u);
    EXPECT_EQ(files.carriers[0].fec, code) << int(value);
  }
}

// The two records at 13.0E collapse into one satellite named after the first, "Hot". The record at
// 19.2E starts a second satellite whose name clashes and becomes "Hot1". Channel c shares
// frequency 11000 with a but gets its own carrier, number 3.
TEST(Dvb2000List, SatelliteRecordsOfOnePositionGiveOneSatellite) {
  ImportFiles files = parse_dvb({dvb_satellite("Hot-13.0E00"), dvb_channel(11000, 27500, 0, "a", 1),
                                 dvb_satellite("Bird-13.0E00"), dvb_channel(11100, 27500, 0, "b", 2),
                                 dvb_satellite("Hot-19.2E00"), dvb_channel(11000, 27500, 0, "c", 3)});
  EXPECT_EQ(satellite_names(files), (std::vector<std::string>{"Hot", "Hot1"}));
  EXPECT_EQ(files.carrier_counts, (std::vector<std::uint32_t>{2, 1}));
  // The first satellite's last transponder does not swallow the next satellite's.
  EXPECT_EQ(files.services.back().carrier_number, 3u);
}

// The satellite record is index 0, so a1, b1, a2 and near are records 1 to 4. Grouping by carrier
// gives a1, a2, b1, whose record indexes make list_order {1, 3, 2}. The "near" record at 11001
// appears in neither list.
TEST(Dvb2000List, TranspondersInSeveralRunsAreRegrouped) {
  ImportFiles files =
      parse_dvb({dvb_satellite("S-13.0E00"), dvb_channel(11000, 27500, 0, "a1", 1),
                 dvb_channel(11100, 27500, 0, "b1", 2), dvb_channel(11000, 27500, 0, "a2", 3),
                 dvb_channel(11001, 27500, 0, "near", 4)});
  EXPECT_EQ(service_names(files), (std::vector<std::string>{"a1", "a2", "b1"}));
  EXPECT_EQ(files.list_order, (std::vector<std::uint32_t>{1, 3, 2}));
}

}  // namespace
}  // namespace ostra::test
