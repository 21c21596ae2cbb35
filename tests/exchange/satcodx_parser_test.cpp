// The SatcoDX importer: record layouts, satellites and their names, carriers and the
// duplicate tests, service IDs, and lists in channel order.
#include <gtest/gtest.h>

#include "exchange/import_builder.h"
#include "exchange/list_fixtures.h"

namespace ostra::test {
namespace {

using exchange::ImportFiles;

// Only the name, frequency and ID vary; every other field keeps SdxRecord's defaults (Astra at
// 0192, symbol rate 22000, type T).
SdxRecord service(std::string name, std::string frequency = "011494", std::string id = "_____") {
  SdxRecord r;
  r.name = std::move(name);
  r.frequency = std::move(frequency);
  r.service_id = std::move(id);
  return r;
}

// Parses raw text instead of records, so a case can add separators, partial records or trailers.
// The check is non-fatal and failure returns empty files.
ImportFiles parse_text(const std::string& text) {
  NullProgress progress;
  exchange::ParsedList parsed = exchange::parse_satcodx(span_of(text), true, progress);
  EXPECT_TRUE(parsed.files) << parsed.error;
  return parsed.files.value_or(ImportFiles{});
}

// Two services share 011494 and one is on 012188, which gives 2 carriers. Each variant must yield
// exactly the same satellites, carriers and services. The long records are 128 + 5 = 133 bytes
// each, and the 14-character partial record at the end adds nothing.
TEST(SatcoDxRecords, RecordLengthsAndTrailingBytesGiveTheSameEntries) {
  std::vector<SdxRecord> list = {service("One", "011494", "00100"), service("Two", "011494", "00101"),
                                 service("Three", "012188", "00102")};
  ImportFiles plain = parse_text(sdx_file(list));
  ASSERT_EQ(plain.services.size(), 3u);
  EXPECT_EQ(plain.carriers.size(), 2u);
  // One separator byte after each record; a partial record at the end; the longer
  // records of protocol version 105 and a trailer of a NUL and spaces.
  std::string long_records;
  for (const SdxRecord& r : list) long_records += r.text() + "abcd\n";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"129-byte records", sdx_file(list, "\n")},
      {"partial record at the end", sdx_file(list) + "SATCODX103Astr"},
      {"133-byte records and a trailer", long_records + std::string(1, '\0') + std::string(930, ' ')},
  };
  for (const Case& c : cases) {
    ImportFiles other = parse_text(c.text);
    EXPECT_EQ(other.satellites, plain.satellites) << c.what;
    EXPECT_EQ(other.carriers, plain.carriers) << c.what;
    EXPECT_EQ(other.services, plain.services) << c.what;
  }
}

// Versions 02, 03 and 05 read the name at 10. Version 01 reads it from the tail, dropping the
// leading underscores in "____Eutelsat". A name made only of underscores, in either place, falls
// back to "Satellite0".
TEST(SatcoDxRecords, VersionSelectsWhereTheSatelliteNameIs) {
  struct Case {
    std::string version, satellite, tail, expected;
  } cases[] = {
      {"03", "Hot Bird", "", "Hot Bird"},
      {"02", "Hot Bird", "", "Hot Bird"},
      {"05", "Hot Bird", "", "Hot Bird"},
      {"01", "ignored", "____Eutelsat", "Eutelsat"},
      {"01", "ignored", "____________", "Satellite0"},
      {"03", std::string(18, '_'), "", "Satellite0"},
  };
  for (const Case& c : cases) {
    SdxRecord r;
    r.version = c.version;
    r.satellite = c.satellite;
    r.tail = c.tail;
    ImportFiles files = parse_sdx({r});
    EXPECT_EQ(satellite_names(files), std::vector<std::string>{c.expected}) << c.version << " " << c.satellite;
  }
}

// The PIDs are read as decimal digits ("0160" gives 160), and a PCR of underscores gives 8192. The
// name is the 8-character slot "ORF1 HD " followed by the tail "e Extra". The LCKD scrambling
// marks the service scrambled and the carrier not free to air. The position "0192" gives 192.0.
TEST(SatcoDxRecords, FieldsAreDecodedIntoTheEntries) {
  SdxRecord r = service("ORF1 HD", "011303", "04911");
  r.polarization = '0';
  r.fec = '5';
  r.video_pid = "0160";
  r.audio_pid = "0080";
  r.scrambling = "LCKD";
  r.type = 'R';
  r.tail = "e Extra";
  ImportFiles files = parse_sdx({r});
  ASSERT_EQ(files.services.size(), 1u);
  const auto& car = files.carriers[0];
  EXPECT_EQ(car.frequency, 11303u);
  EXPECT_EQ(car.symbol_rate, 22000u);
  EXPECT_EQ(car.polarization, 1u);  // digit 0 is vertical
  EXPECT_EQ(car.fec, 4u);           // digit 5 is 5/6
  EXPECT_EQ(car.free_to_air, 0);
  EXPECT_EQ(car.name, "Carrier1_S1");
  const auto& svc = files.services[0];
  EXPECT_EQ(svc.name, "ORF1 HD e Extra");
  EXPECT_EQ(svc.video_pid, 160);
  EXPECT_EQ(svc.audio_pid, 80);
  EXPECT_EQ(svc.pcr_pid, 8192);
  EXPECT_EQ(svc.service_id, 4911);
  EXPECT_EQ(svc.scrambled, 1);
  EXPECT_EQ(svc.service_type, 2);
  EXPECT_EQ(files.satellites[0].orbital_position, 192.0);
  EXPECT_EQ(files.carrier_counts, std::vector<std::uint32_t>{1});
  EXPECT_EQ(files.service_counts, std::vector<std::uint32_t>{1});
}

// The third record is at the first one's position, but "Hot" comes between them, so it starts a
// new satellite whose name clashes and becomes "Astra1". The Hot satellite keeps 0 carriers, which
// gives carrier_counts {1, 0, 1}.
TEST(SatcoDxSatellites, PositionAndThenNameDecideWhereASatelliteStarts) {
  auto on = [](std::string satellite, std::string position, std::string frequency) {
    SdxRecord r = service("X", std::move(frequency));
    r.satellite = std::move(satellite);
    r.position = std::move(position);
    return r;
  };
  // Same position, different names: one satellite.
  EXPECT_EQ(parse_sdx({on("Astra", "0192", "011494"), on("Other", "0192", "011494")}).satellites.size(), 1u);
  // Position 0000: the name decides.
  EXPECT_EQ(parse_sdx({on("Astra", "0000", "011494"), on("Astra", "0000", "011494")}).satellites.size(), 1u);
  EXPECT_EQ(parse_sdx({on("Astra", "0000", "011494"), on("Hot", "0000", "011494")}).satellites.size(), 2u);
  // A record without symbol rate still starts a satellite, but gives nothing else.
  SdxRecord empty = on("Hot", "0130", "011000");
  empty.symbol_rate = "00000";
  ImportFiles files = parse_sdx({on("Astra", "0192", "011494"), empty, on("Astra", "0192", "011494")});
  EXPECT_EQ(satellite_names(files), (std::vector<std::string>{"Astra", "Hot", "Astra1"}));
  EXPECT_EQ(files.carrier_counts, (std::vector<std::uint32_t>{1, 0, 1}));
  EXPECT_EQ(files.services.size(), 2u);
}

// The clash test ignores case but the stored name keeps its own, and the suffix counts up: ASTRA1,
// then astra2. An 18-character name gives up its last character to the suffix.
TEST(SatcoDxSatellites, NamesAreMadeUniqueIgnoringCase) {
  auto at = [](std::string satellite, std::string position) {
    SdxRecord r;
    r.satellite = std::move(satellite);
    r.position = std::move(position);
    return r;
  };
  ImportFiles files = parse_sdx({at("Astra", "0192"), at("ASTRA", "0235"), at("astra", "0282")});
  EXPECT_EQ(satellite_names(files), (std::vector<std::string>{"Astra", "ASTRA1", "astra2"}));
  // A name of 18 characters makes room for its suffix instead of looping forever.
  std::string long_name = "Eighteen-character";
  ASSERT_EQ(long_name.size(), 18u);
  files = parse_sdx({at(long_name, "0100"), at(long_name, "0200"), at(long_name, "0300")});
  EXPECT_EQ(satellite_names(files), (std::vector<std::string>{long_name, "Eighteen-characte1", "Eighteen-characte2"}));
}

// The carrier-only record at 011495 lies next to the carrier that A opened at 011494, so it is
// dropped together with B and C, which follow on 011495. D at 011500 opens the second carrier.
// Changing only the polarisation keeps 011495 as a separate carrier.
TEST(SatcoDxCarriers, NearDuplicateCarrierIsDroppedWithItsServices) {
  SdxRecord carrier_only = service("Tp Name");
  carrier_only.type = '_';
  carrier_only.frequency = "011495";
  ImportFiles files = parse_sdx({service("A", "011494"), carrier_only, service("B", "011495"),
                                 service("C", "011495"), service("D", "011500")});
  EXPECT_EQ(files.carriers.size(), 2u);
  EXPECT_EQ(service_names(files), (std::vector<std::string>{"A", "D"}));
  // A different symbol rate or polarisation is another carrier.
  SdxRecord other = service("E", "011495");
  other.polarization = '0';
  EXPECT_EQ(parse_sdx({service("A", "011494"), other}).carriers.size(), 2u);
}

// The carrier-only record names the carrier from its name and tail, giving "TpExtra". It adds no
// service, so only A is listed.
TEST(SatcoDxCarriers, CarrierOnlyRecordNamesTheCarrier) {
  SdxRecord carrier_only = service("Tp_____");
  carrier_only.type = '_';
  carrier_only.tail = "Extra";
  ImportFiles files = parse_sdx({carrier_only, service("A")});
  ASSERT_EQ(files.carriers.size(), 1u);
  EXPECT_EQ(files.carriers[0].name, "TpExtra");
  EXPECT_EQ(service_names(files), std::vector<std::string>{"A"});
}

// A, C and D have no ID. On 011494 the highest given ID is 100, so they get 101, 102 and 103 in
// list order, even though A comes before B. Carrier 012000 has no IDs at all, so E and F start
// from 1.
TEST(SatcoDxServices, MissingIdsFollowTheHighestOfTheCarrier) {
  ImportFiles files = parse_sdx({service("A"), service("B", "011494", "00100"), service("C"), service("D"),
                                 service("E", "012000"), service("F", "012000")});
  EXPECT_EQ(service_ids(files), (std::vector<std::uint16_t>{101, 100, 102, 103, 1, 2}));
}

// The first service has ID 7, video 0100 and audio 0101. A match on ID together with either PID
// drops the second record. A new ID comes from the carrier's highest, 7, so it is 8.
TEST(SatcoDxServices, DuplicateRulesCompareTheCarriersServicesOfTheSameId) {
  auto with = [](std::string id, std::string video, std::string audio) {
    SdxRecord r = service("S" + video + audio, "011494", std::move(id));
    r.video_pid = std::move(video);
    r.audio_pid = std::move(audio);
    return r;
  };
  struct Case {
    const char* what;
    SdxRecord second;
    std::size_t services;
    std::uint16_t second_id;
  } cases[] = {
      {"same ID and video PID: duplicate", with("00007", "0100", "0200"), 1, 0},
      {"same ID and audio PID, other video: duplicate", with("00007", "0300", "0101"), 1, 0},
      {"same ID, both PIDs differ: new ID", with("00007", "0300", "0301"), 2, 8},
      {"another ID: kept", with("00009", "0100", "0101"), 2, 9},
      {"no ID: never a duplicate", with("_____", "0100", "0101"), 2, 8},
  };
  for (const Case& c : cases) {
    ImportFiles files = parse_sdx({with("00007", "0100", "0101"), c.second});
    ASSERT_EQ(files.services.size(), c.services) << c.what;
    if (c.services == 2) {
      EXPECT_EQ(files.services[1].service_id, c.second_id) << c.what;
    }
  }
  // Radio services share the absent video PID: a second one with the ID is renumbered.
  ImportFiles radio = parse_sdx({with("00005", "____", "0101"), with("00005", "____", "0102")});
  EXPECT_EQ(service_ids(radio), (std::vector<std::uint16_t>{5, 6}));
}

// None of the 300 services has an ID, so they are numbered 1 to 300 in order on the one carrier.
TEST(SatcoDxServices, MoreThan256ServicesOnOneCarrierAreAllKept) {
  std::vector<SdxRecord> list;
  for (int i = 0; i < 300; ++i) list.push_back(service("S" + std::to_string(i)));
  ImportFiles files = parse_sdx(list);
  ASSERT_EQ(files.services.size(), 300u);
  EXPECT_EQ(files.service_counts, std::vector<std::uint32_t>{300});
  EXPECT_EQ(files.services[299].service_id, 300);
}

// "Sky Spor" plus the tail "ts_1" gives "Sky Sports_1". For "Sport___" with a tail of underscores
// only, all trailing underscores go, leaving "Sport".
TEST(SatcoDxServices, NameKeepsUnderscoresFollowedByText) {
  SdxRecord r = service("Sky Spor");
  r.tail = "ts_1";
  SdxRecord plain = service("Sport___");
  plain.tail = "____________";
  ImportFiles files = parse_sdx({r, plain});
  EXPECT_EQ(service_names(files), (std::vector<std::string>{"Sky Sports_1", "Sport"}));
}

// Services are grouped by carrier in the order each carrier first appears, which gives 2, 2 and 1
// per carrier. Their record indexes, counted from 0, are a1 0, a2 2, b1 1, b2 4 and c1 3.
TEST(SatcoDxChannelOrder, TranspondersVisitedInSeveralRunsKeepEveryService) {
  // Channel order: transponders A, B, A, C, B.
  ImportFiles files = parse_sdx({service("a1", "011000", "00001"), service("b1", "011100", "00002"),
                                 service("a2", "011000", "00003"), service("c1", "011200", "00004"),
                                 service("b2", "011100", "00005")});
  EXPECT_EQ(service_names(files), (std::vector<std::string>{"a1", "a2", "b1", "b2", "c1"}));
  EXPECT_EQ(files.service_counts, (std::vector<std::uint32_t>{2, 2, 1}));
  // The list position of each entry, for the channel order of the database.
  EXPECT_EQ(files.list_order, (std::vector<std::uint32_t>{0, 2, 1, 4, 3}));

  // A list that is grouped already needs no order of its own.
  ImportFiles grouped = parse_sdx({service("a1", "011000"), service("a2", "011000"), service("b1", "011100")});
  EXPECT_TRUE(grouped.list_order.empty());
}

// Each record gets a frequency of its own, from 100000 in steps of 3, so the one satellite gets
// 10000 entries. The parse then fails, and its error text names 9999.
TEST(SatcoDxLimits, CountsBeyondTheFourDigitSlotsAreRefused) {
  std::vector<SdxRecord> list;
  for (int i = 0; i < 10000; ++i) {
    SdxRecord r = service("S", std::to_string(100000 + 3 * i));
    list.push_back(r);
  }
  NullProgress progress;
  std::string text = sdx_file(list);
  exchange::ParsedList parsed = exchange::parse_satcodx(span_of(text), true, progress);
  EXPECT_FALSE(parsed.files);
  EXPECT_NE(parsed.error.find("9999"), std::string::npos) << parsed.error;
}

}  // namespace
}  // namespace ostra::test
