// Small channel lists built in code: SatcoDX records, DVB2000 records, and the
// import working files they give.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/progress.h"
#include "exchange/list_parsing.h"

// The real lists lie in ../shared/samples beside the checkout. Without them a test
// skips on a developer's machine but fails under CI, which must not pass by skipping.
#define OSTRA_SAMPLES_MISSING(what)                                        \
  do {                                                                     \
    if (std::getenv("CI")) FAIL() << "samples folder missing: " << (what); \
    GTEST_SKIP() << "samples folder missing: " << (what);                  \
  } while (0)

namespace ostra::test {

// One SatcoDX record with every field as text; text() lays it out in 128 characters.
struct SdxRecord {
  std::string version = "03";
  std::string satellite = "Astra 1 (19.2E)";  // extended layout: 18 characters at 10
  char type = 'T';
  std::string frequency = "011494";
  char polarization = '1';
  std::string name = "Das Erst";  // 8 characters at 43
  std::string position = "0192";
  std::string symbol_rate = "22000";
  char fec = '3';
  std::string video_pid = "____";
  std::string audio_pid = "____";
  std::string pcr_pid = "____";
  std::string service_id = "_____";
  std::string scrambling = "____";
  std::string tail =
      "";  // 12 characters at 115 (name continuation, or the basic layout's satellite)

  std::string text() const;
};

// The records joined, each followed by separator (empty: 128-byte records).
std::string sdx_file(const std::vector<SdxRecord>& records, const std::string& separator = "");

// One DVB2000 record (64 bytes, big-endian).
struct DvbRecord {
  std::uint16_t service_id = 0;
  std::uint16_t frequency = 0;
  std::uint16_t symbol_rate = 0;
  std::uint8_t fec = 0;
  std::uint8_t polarization = 0;
  std::uint16_t video_pid = 0;
  std::uint16_t audio_pid = 0;
  std::uint16_t pcr_pid = 0;
  std::uint8_t service_type = 1;
  std::string text;  // at 32: satellite "name-position" or service name

  Bytes bytes() const;
};
DvbRecord dvb_satellite(const std::string& text);
DvbRecord dvb_channel(std::uint16_t frequency, std::uint16_t symbol_rate, std::uint8_t polarization,
                      const std::string& name, std::uint16_t service_id);
Bytes dvb_file(const std::vector<DvbRecord>& records);

inline ByteSpan span_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Parses and insists on success.
exchange::ImportFiles parse_sdx(const std::vector<SdxRecord>& records, bool select_all = true);
exchange::ImportFiles parse_dat(const std::string& text, bool select_all = true);
exchange::ImportFiles parse_dvb(const std::vector<DvbRecord>& records, bool select_all = true);

// Names of the entries, for compact expectations.
std::vector<std::string> satellite_names(const exchange::ImportFiles& files);
std::vector<std::string> service_names(const exchange::ImportFiles& files);
std::vector<std::uint16_t> service_ids(const exchange::ImportFiles& files);

// --- implementation -------------------------------------------------------------

namespace fixture_detail {

// Cuts value to width, pads it on the right with pad, and overwrites exactly width characters
// starting at at. For example, put(t, 43, "ORF1 HD", 8, ' ') writes "ORF1 HD " into 43..50. The
// string keeps its length only while at + width stays within it; otherwise replace inserts past
// the end and the string grows. text() keeps every field inside its 128 characters.
inline void put(std::string& text, std::size_t at, const std::string& value, std::size_t width,
                char pad) {
  std::string field = value.substr(0, width);
  field.resize(width, pad);
  text.replace(at, width, field);
}

}  // namespace fixture_detail

// Starts from 128 spaces and overwrites the fields left to right, so the fields cover 0..126 with
// no gaps and character 127 stays a space. Numeric fields pad with '_' and text fields with ' '. A
// value longer than its slot is cut, so an 18-character satellite name fills 10..27 exactly. The
// constant pieces ("SATCODX1", "MPG2" and the runs of underscores) are the same in every record.
inline std::string SdxRecord::text() const {
  std::string t(128, ' ');
  // Together with the version at 8, these characters form the header that the merger test checks,
  // for example "SATCODX103".
  fixture_detail::put(t, 0, "SATCODX1", 8, ' ');
  fixture_detail::put(t, 8, version, 2, '_');
  fixture_detail::put(t, 10, satellite, 18, ' ');
  t[28] = type;
  fixture_detail::put(t, 29, "MPG2", 4, ' ');
  fixture_detail::put(t, 33, frequency, 6, '_');
  fixture_detail::put(t, 39, "000", 3, ' ');
  t[42] = polarization;
  fixture_detail::put(t, 43, name, 8, ' ');
  fixture_detail::put(t, 51, position, 4, '_');
  fixture_detail::put(t, 55, "AST     ______", 14, ' ');
  fixture_detail::put(t, 69, symbol_rate, 5, '_');
  t[74] = fec;
  fixture_detail::put(t, 75, video_pid, 4, '_');
  fixture_detail::put(t, 79, audio_pid, 4, '_');
  fixture_detail::put(t, 83, pcr_pid, 4, '_');
  fixture_detail::put(t, 87, service_id, 5, '_');
  fixture_detail::put(t, 92, "____at_____________", 19, '_');
  fixture_detail::put(t, 111, scrambling, 4, '_');
  fixture_detail::put(t, 115, tail, 12, ' ');
  return t;
}

// The separator goes after every record, the last one included. With "\n", three records give 3 ×
// 129 = 387 bytes; with the default empty separator they give 384.
inline std::string sdx_file(const std::vector<SdxRecord>& records, const std::string& separator) {
  std::string out;
  for (const SdxRecord& r : records) out += r.text() + separator;
  return out;
}

// Starts from 64 zero bytes, so any offset not written below (0..3, 6..7, 13, 15, 22..26, 28..31)
// stays zero. The 16-bit fields are stored big-endian at fixed offsets, and the single-byte fields
// go straight in.
inline Bytes DvbRecord::bytes() const {
  Bytes b(64, 0);
  store_u16_be(b, 4, service_id);
  store_u16_be(b, 8, frequency);
  store_u16_be(b, 10, symbol_rate);
  b[12] = fec;
  b[14] = polarization;
  store_u16_be(b, 16, video_pid);
  store_u16_be(b, 18, audio_pid);
  store_u16_be(b, 20, pcr_pid);
  b[27] = service_type;
  // Copies at most 32 characters into 32..63. A shorter text leaves zeros after it, and a longer
  // one is cut.
  for (std::size_t i = 0; i < text.size() && i < 32; ++i)
    b[32 + i] = static_cast<std::uint8_t>(text[i]);
  return b;
}

// Only service_type 0 and the text set this record apart from a channel. All numeric fields stay
// zero unless the caller changes them, as the satellite in
// RecordsGiveSatellitesCarriersAndServices does.
inline DvbRecord dvb_satellite(const std::string& text) {
  DvbRecord r;
  r.service_type = 0;
  r.text = text;
  return r;
}

// FEC stays 0 and service_type stays at its default of 1. Video and PCR both get PID 100 and audio
// gets 101, so callers change these fields afterwards when a case needs other values.
inline DvbRecord dvb_channel(std::uint16_t frequency, std::uint16_t symbol_rate,
                             std::uint8_t polarization, const std::string& name,
                             std::uint16_t service_id) {
  DvbRecord r;
  r.frequency = frequency;
  r.symbol_rate = symbol_rate;
  r.polarization = polarization;
  r.text = name;
  r.service_id = service_id;
  r.video_pid = 100;
  r.audio_pid = 101;
  r.pcr_pid = 100;
  return r;
}

// The file has no header or count: it is just the 64-byte records back to back, so n records give
// 64 × n bytes in input order.
inline Bytes dvb_file(const std::vector<DvbRecord>& records) {
  Bytes out;
  for (const DvbRecord& r : records) {
    Bytes b = r.bytes();
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

namespace fixture_detail {

// Uses the non-fatal EXPECT so the calling test carries on, and prints the parser's error text
// when there are no files. On failure it returns an empty ImportFiles, so the test's own size
// assertions fail instead of dereferencing an empty optional.
inline exchange::ImportFiles expect_parsed(exchange::ParsedList parsed) {
  EXPECT_TRUE(parsed.files.has_value()) << parsed.error;
  return parsed.files ? *parsed.files : exchange::ImportFiles{};
}

}  // namespace fixture_detail

// Joins the records with no separator, giving plain 128-byte records. The local text must outlive
// the parse, because span_of only points into it.
inline exchange::ImportFiles parse_sdx(const std::vector<SdxRecord>& records, bool select_all) {
  NullProgress progress;
  std::string text = sdx_file(records);
  return fixture_detail::expect_parsed(
      exchange::parse_satcodx(span_of(text), select_all, progress));
}

// Takes raw text rather than records, so Lyngsat tests write the DAT lines themselves, including
// line endings.
inline exchange::ImportFiles parse_dat(const std::string& text, bool select_all) {
  NullProgress progress;
  return fixture_detail::expect_parsed(
      exchange::parse_lyngsat(span_of(text), select_all, progress));
}

// The Bytes buffer stays alive in this frame for the whole parse.
inline exchange::ImportFiles parse_dvb(const std::vector<DvbRecord>& records, bool select_all) {
  NullProgress progress;
  Bytes data = dvb_file(records);
  return fixture_detail::expect_parsed(exchange::parse_dvb2000(data, select_all, progress));
}

// Keeps the order of files.satellites, so expectations also check the order.
inline std::vector<std::string> satellite_names(const exchange::ImportFiles& files) {
  std::vector<std::string> out;
  for (const auto& s : files.satellites) out.push_back(s.name);
  return out;
}

// Keeps the order of files.services, which tests use to check grouping by carrier.
inline std::vector<std::string> service_names(const exchange::ImportFiles& files) {
  std::vector<std::string> out;
  for (const auto& s : files.services) out.push_back(s.name);
  return out;
}

inline std::vector<std::uint16_t> service_ids(const exchange::ImportFiles& files) {
  std::vector<std::uint16_t> out;
  for (const auto& s : files.services) out.push_back(s.service_id);
  return out;
}

}  // namespace ostra::test
