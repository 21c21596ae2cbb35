// Old-layout files built byte by byte from the receiver's record tables, one per
// record type, without our converter: opening them gives the fields the tables say,
// and saving what was opened gives the same bytes back.
#include <gtest/gtest.h>

#include "base/file_io.h"
#include "sdb/bin_file.h"
#include "sdb/sdb_test_support.h"

namespace ostra {
namespace {

// One field of a record word: bits lo..hi hold value.
struct Field {
  // Bit positions are inclusive, so {16, 28} is a 13-bit field.
  unsigned lo, hi;
  std::uint32_t value;
};

// A word whose unnamed bits are ones, as the old layout writes them.
std::uint32_t word(std::initializer_list<Field> fields) {
  // Starting from all ones leaves every bit no field names set.
  std::uint32_t w = 0xFFFFFFFF;
  for (const Field& f : fields) {
    // For a full 32-bit field the mask is built directly, because shifting 1u by 32 is undefined;
    // {16, 28} gives 0x1FFF << 16.
    std::uint32_t mask = (f.hi - f.lo == 31 ? 0xFFFFFFFFu : ((1u << (f.hi - f.lo + 1)) - 1u))
                         << f.lo;
    // Value bits wider than the field are masked off, and a later field overwrites an earlier one
    // where they overlap.
    w = (w & ~mask) | ((f.value << f.lo) & mask);
  }
  return w;
}

// Appends an old-layout file piece by piece; callers must add sections in file order and fill them
// with exactly the records their counts promise.
class OldFile {
 public:
  // A 16-byte header. Bytes 8 to 10 hold the user initial XYZ that open_and_save expects, and the
  // word at offset 12 says six sections follow: four record sections plus the two written by tail.
  OldFile() { bytes_ = {'S', 'B', 0xFF, 0xFF, 4, 0, 0, 0, 'X', 'Y', 'Z', 0xFF, 6, 0, 0xFF, 0xFF}; }
  // Each section header is 16 bytes: the tag padded with zeros to 8, record size, a 0xFFFF filler,
  // count, another filler.
  void section(const char* tag, std::uint16_t record_size, std::uint16_t count) {
    std::string t(tag);
    t.resize(8, '\0');
    bytes_.insert(bytes_.end(), t.begin(), t.end());
    u16(record_size);
    u16(0xFFFF);
    u16(count);
    u16(0xFFFF);
  }
  // Little-endian, low byte first.
  void u16(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Names take a fixed 20-byte field, padded with zeros; longer text would be cut to 20.
  void name(const std::string& text) {
    std::string field = text;
    field.resize(20, '\0');
    bytes_.insert(bytes_.end(), field.begin(), field.end());
  }
  void raw(const Bytes& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// Small records of the other types, so that each file is a whole database.
void lnb(OldFile& f, std::uint32_t type, bool power, std::uint32_t reserved, std::uint32_t d10,
         std::uint32_t d11, std::uint32_t tone, std::uint32_t repeat, std::uint32_t low,
         std::uint32_t high) {
  // 12-byte LNB record: one packed word whose bits 0 to 1 are zero and bits 20 to 31 stay ones,
  // then the two frequencies as whole 32-bit words.
  f.u32(word({{0, 1, 0},
              {2, 3, type},
              {4, 4, power},
              {5, 6, reserved},
              {7, 9, d10},
              {10, 14, d11},
              {15, 16, tone},
              {17, 19, repeat}}));
  f.u32(low);
  f.u32(high);
}
void satellite(OldFile& f, std::uint32_t first_carrier, std::uint32_t carriers,
               std::uint32_t position, bool factory, std::uint32_t lnb_index, bool west,
               std::uint32_t angle, const std::string& n) {
  // 28-byte satellite record: two packed words and the 20-byte name.
  f.u32(word({{0, 15, first_carrier}, {16, 28, carriers}, {29, 31, 0}}));
  f.u32(word(
      {{0, 7, position}, {8, 8, factory}, {9, 15, lnb_index}, {16, 16, west}, {17, 28, angle}}));
  f.name(n);
}
// 36-byte carrier record: three packed words, the name, then the frequency as a full 32-bit word.
void carrier(OldFile& f, std::uint32_t symbol_rate, std::uint32_t first_service,
             std::uint32_t services, std::uint32_t satellite_index, std::uint32_t polarization,
             std::uint32_t fec, bool factory, const std::string& n, std::uint32_t frequency) {
  f.u32(word({{0, 23, symbol_rate}, {24, 31, 0}}));
  f.u32(word({{0, 15, first_service}, {16, 31, services}}));
  // Bits 18 to 31 of this word are left as ones.
  f.u32(word({{0, 9, satellite_index},
              {10, 11, polarization},
              {12, 13, 0},
              {14, 16, fec},
              {17, 17, factory}}));
  f.name(n);
  f.u32(frequency);
}
// 32-byte service record: two packed words, the name, and a third packed word.
void service(OldFile& f, std::uint32_t carrier_index, std::uint32_t video, bool factory,
             bool flag_e, std::uint32_t groups, const std::string& n, std::uint32_t audio,
             std::uint32_t pcr, bool free, bool preference, std::uint32_t type) {
  f.u32(word({{0, 15, carrier_index}, {16, 29, video}, {30, 30, factory}, {31, 31, flag_e}}));
  f.u32(word({{0, 3, groups}, {4, 31, 0}}));
  f.name(n);
  // The free bit set means not scrambled, preference is stored inverted, and the 2-bit type holds
  // service_type minus 1, so radio type 2 is stored as 1.
  f.u32(word(
      {{0, 13, audio}, {14, 27, pcr}, {28, 28, free}, {29, 29, !preference}, {30, 31, type - 1}}));
}
void tail(OldFile& f, std::vector<std::uint16_t> osl) {
  f.section("OSL", 2, static_cast<std::uint16_t>(osl.size()));
  for (std::uint16_t e : osl) f.u16(e);
  f.section("UserBox", 196, 1);
  Bytes box(196);
  // The i * 7 pattern, wrapped by the byte cast, makes every byte differ from its neighbours, so a
  // shifted or dropped UserBox byte breaks the byte-for-byte comparison.
  for (std::size_t i = 0; i < box.size(); ++i) box[i] = static_cast<std::uint8_t>(i * 7);
  box[193] = 1;
  f.raw(box);
}

// Opens the hand-built file, then saves what was opened in the old layout again.
struct Opened {
  Database db;
  Bytes saved;
};
// Each call uses a fresh session, so nothing carries over between tests. If the saved file cannot
// be read, saved is empty and the caller's byte comparison fails.
Opened open_and_save(const OldFile& f) {
  test::TestSession t;
  const auto path = t.scratch->path() / "hand.bin", again = t.scratch->path() / "again.bin";
  EXPECT_TRUE(write_file(path, f.bytes()));
  Opened out;
  // On failure the last message sent to the sink is shown.
  EXPECT_TRUE(sdb::OpenBinFile(*t.context, path)) << (t.sink.empty() ? "" : t.sink.texts().back());
  out.db = t.context->store.snapshot();
  EXPECT_EQ(t.context->sdb.user_initial, "XYZ");
  EXPECT_TRUE(sdb::SaveBinFile(*t.context, again, sdb::save_options_for(sdb::SdbLayout::Old)));
  out.saved = read_file(again).value_or(Bytes{});
  return out;
}

TEST(OldLayoutRecords, LnbRecords) {
  OldFile f;
  f.section("lnb", 12, 3);
  // The largest values each field holds: 3 in reserved and 15 in the 5-bit DiSEqC 1.1 field, with
  // a low frequency of 16383 and a high frequency of 0.
  lnb(f, 0, false, 0, 4, 16, 2, 0, 9750, 10600);
  lnb(f, 2, true, 1, 3, 9, 1, 2, 5150, 5750);
  lnb(f, 3, true, 3, 0, 15, 0, 1, 16383, 0);
  f.section("Satelli", 28, 1);
  satellite(f, 0, 0, 0, false, 2, false, 0, "S");
  f.section("Carrier", 36, 0);
  f.section("Service", 32, 0);
  tail(f, {});
  Opened o = open_and_save(f);
  ASSERT_EQ(o.db.lnbs.size(), 3u);
  const LnbRecord& b = o.db.lnbs[1];
  EXPECT_EQ(b.lnb_type, 2);
  EXPECT_TRUE(b.power);
  EXPECT_TRUE(b.present);
  EXPECT_EQ(b.low_frequency, 5150);
  EXPECT_EQ(b.high_frequency, 5750);
  EXPECT_EQ(b.switches,
            (SwitchSettings{1, 3, 9, 1, 2, 3, 255, 255}));  // no 22 kHz in the old record
  EXPECT_EQ(o.db.lnbs[0].lnb_type, 0);
  EXPECT_FALSE(o.db.lnbs[0].power);
  EXPECT_EQ(o.db.lnbs[0].switches, (SwitchSettings{0, 4, 16, 2, 0, 3, 255, 255}));
  EXPECT_EQ(o.db.lnbs[2].low_frequency, 16383);
  // The reserved field is read back rather than dropped, which the byte-for-byte check below also
  // needs.
  EXPECT_EQ(o.db.lnbs[2].switches.reserved_code, 3);
  EXPECT_EQ(o.db.lnbs[2].switches.diseqc11, 15);
  // Index 2 is in range with three LNBs and is kept.
  EXPECT_EQ(o.db.satellites[0].lnb_index, 2);
  // Saving gives back every byte, including the all-ones bits no field names.
  EXPECT_EQ(o.saved, f.bytes());
}

TEST(OldLayoutRecords, SatelliteRecords) {
  OldFile f;
  f.section("lnb", 12, 2);
  lnb(f, 3, false, 0, 4, 16, 2, 0, 9750, 10600);
  lnb(f, 3, false, 0, 4, 16, 2, 0, 9750, 10600);
  f.section("Satelli", 28, 3);
  // Position 200, the largest 12-bit angle 4095, and the west flag all set.
  satellite(f, 0, 0, 200, true, 1, true, 4095, "West end");
  // An all-zero name must read back as an empty name.
  satellite(f, 0, 0, 0, false, 0, false, 0, "");
  // A Latin-1 byte in the name is kept as a single byte.
  satellite(f, 0, 0, 7, false, 1, false, 192, "K\xF6ln");
  f.section("Carrier", 36, 0);
  f.section("Service", 32, 0);
  tail(f, {});
  Opened o = open_and_save(f);
  ASSERT_EQ(o.db.satellites.size(), 3u);
  const SatelliteRecord& s = o.db.satellites[0];
  EXPECT_EQ(s.position, 200);
  EXPECT_EQ(s.factory_default, 1);
  EXPECT_EQ(s.lnb_index, 1);
  EXPECT_EQ(s.east_west, 1);
  EXPECT_EQ(s.angle, 4095);
  EXPECT_EQ(s.name.text(), "West end");
  EXPECT_EQ(s.carrier_count, 0);
  EXPECT_TRUE(o.db.satellites[1].name.empty());
  EXPECT_EQ(o.db.satellites[2].angle, 192);
  EXPECT_EQ(o.db.satellites[2].name.text(), "K\xF6ln");
  EXPECT_EQ(o.saved, f.bytes());
}

TEST(OldLayoutRecords, CarrierRecords) {
  OldFile f;
  f.section("lnb", 12, 1);
  lnb(f, 3, false, 0, 4, 16, 2, 0, 9750, 10600);
  f.section("Satelli", 28, 2);
  // Satellite A owns carrier 0 and satellite B owns carriers 1 and 2.
  satellite(f, 0, 1, 1, true, 0, false, 130, "A");
  satellite(f, 1, 2, 2, false, 0, true, 50, "B");
  f.section("Carrier", 36, 3);
  carrier(f, 27500, 0, 0, 0, 1, 3, true, "TP 1", 11953);
  // The largest 24-bit symbol rate and 32-bit frequency.
  carrier(f, 0xFFFFFF, 0, 0, 1, 3, 5, false, "Max", 4294967295u);
  carrier(f, 1000, 0, 0, 1, 0, 0, false, "", 3700);
  f.section("Service", 32, 0);
  tail(f, {});
  Opened o = open_and_save(f);
  ASSERT_EQ(o.db.carriers.size(), 3u);
  const CarrierRecord& c = o.db.carriers[0];
  EXPECT_EQ(c.symbol_rate, 27500u);
  EXPECT_EQ(c.satellite_index, 0);
  EXPECT_EQ(c.polarization, 1);
  EXPECT_EQ(c.fec, 3);
  EXPECT_EQ(c.factory_default, 1);
  EXPECT_EQ(c.name.text(), "TP 1");
  EXPECT_EQ(c.frequency, 11953u);
  EXPECT_EQ(c.skew_code, 255);  // the old record has none
  EXPECT_EQ(o.db.carriers[1].symbol_rate, 0xFFFFFFu);
  EXPECT_EQ(o.db.carriers[1].polarization, 3);
  EXPECT_EQ(o.db.carriers[1].fec, 5);
  EXPECT_EQ(o.db.carriers[1].frequency, 4294967295u);
  EXPECT_EQ(o.db.carriers[2].satellite_index, 1);
  // The carrier count is taken from the satellite record.
  EXPECT_EQ(o.db.satellites[1].carrier_count, 2);
  EXPECT_EQ(o.saved, f.bytes());
}

TEST(OldLayoutRecords, ServiceRecords) {
  OldFile f;
  f.section("lnb", 12, 1);
  lnb(f, 3, false, 0, 4, 16, 2, 0, 9750, 10600);
  f.section("Satelli", 28, 1);
  satellite(f, 0, 2, 1, false, 0, false, 192, "Astra");
  f.section("Carrier", 36, 2);
  carrier(f, 27500, 0, 2, 0, 0, 0, false, "T1", 11000);
  carrier(f, 22000, 2, 1, 0, 1, 2, false, "T2", 12000);
  f.section("Service", 32, 3);
  // The free bit is set, so this service reads back as not scrambled; preference false is stored
  // as a set bit.
  service(f, 0, 512, true, false, 0x5, "Caf\xE9", 650, 8190, true, false, 1);
  // Video and PCR of 8192 read back as kPidNone while audio 8191 stays a real PID. Since the saved
  // bytes match, kPidNone is written back as 8192.
  service(f, 0, 8192, false, true, 0xA, "Radio \xC5", 8191, 8192, false, true, 2);
  // PID 0 is a real PID, not kPidNone.
  service(f, 1, 0, false, false, 0, "Zero", 0, 0, true, false, 1);
  tail(f, {2, 0, 1});
  Opened o = open_and_save(f);
  ASSERT_EQ(o.db.services.size(), 3u);
  const ServiceRecord& tv = o.db.services[0];
  EXPECT_EQ(tv.name.text(), "Caf\xE9");
  EXPECT_EQ(tv.service_type, 1);
  EXPECT_EQ(tv.video_pid, 512u);
  EXPECT_EQ(tv.audio_pid, 650u);
  EXPECT_EQ(tv.pcr_pid, 8190u);
  EXPECT_EQ(tv.favourite_groups, 0x5);
  EXPECT_EQ(tv.scrambled, 0);
  EXPECT_EQ(tv.preference, 0);
  EXPECT_EQ(tv.factory_default, 1);
  EXPECT_EQ(tv.flag_e, 0);
  EXPECT_EQ(tv.program_number, 3);  // none in the old record: counted down
  const ServiceRecord& radio = o.db.services[1];
  EXPECT_EQ(radio.service_type, 2);
  EXPECT_EQ(radio.video_pid, kPidNone);
  EXPECT_EQ(radio.pcr_pid, kPidNone);
  EXPECT_EQ(radio.audio_pid, 8191u);
  EXPECT_EQ(radio.favourite_groups, 0xA);
  EXPECT_EQ(radio.scrambled, 1);
  EXPECT_EQ(radio.preference, 1);
  EXPECT_EQ(radio.flag_e, 1);
  // With three services, program numbers count down in storage order: 3, 2, 1.
  EXPECT_EQ(radio.program_number, 2);
  EXPECT_EQ(o.db.services[2].video_pid, 0u);
  EXPECT_EQ(o.db.carriers[1].service_count, 1);
  // The OSL order from the file is kept, not rebuilt.
  EXPECT_EQ(o.db.osl, (std::vector<std::uint16_t>{2, 0, 1}));
  EXPECT_EQ(o.saved, f.bytes());
}

}  // namespace
}  // namespace ostra
