// Images built in code for the image tests and the bench: a database-like image of
// fixed-size records, an application-like image of instruction words and tables, text,
// noise and runs. Deterministic for a given size and seed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace ostra::test {

// A small linear congruential generator, the same on every platform.
struct SampleRandom {
  std::uint32_t state;
  explicit SampleRandom(std::uint32_t seed) : state(seed * 2654435761u + 1u) {}
  std::uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

// Records of 64 bytes: a name, frequencies, PIDs, flags, the unused tail 0xFF.
inline Bytes make_database_image(std::size_t size, std::uint32_t seed = 1) {
  Bytes out;
  out.reserve(size);
  SampleRandom rnd(seed);
  int n = 0;
  while (out.size() < size) {
    char name[21] = {};
    std::snprintf(name, sizeof name, "%s %04d", (n % 3) ? "Service" : "Radio", n % 1000);
    Bytes record(64, 0xFF);
    for (int i = 0; i < 20; ++i) record[i] = static_cast<std::uint8_t>(name[i]);
    std::uint32_t frequency = 10700 + (rnd.next() % 2000);
    store_u32_le(record, 20, frequency * 1000);
    store_u16_le(record, 24, static_cast<std::uint16_t>(rnd.next() % 0x1FFF));
    store_u16_le(record, 26, static_cast<std::uint16_t>(rnd.next() % 0x1FFF));
    store_u16_le(record, 28, static_cast<std::uint16_t>(n));
    record[30] = static_cast<std::uint8_t>(rnd.next() % 4);
    record[31] = static_cast<std::uint8_t>(n / 7);
    out.insert(out.end(), record.begin(), record.end());
    ++n;
  }
  out.resize(size);
  return out;
}

// 32-bit instruction-like words drawn from a small vocabulary with varying operands, a
// string table and a zero-filled data section.
inline Bytes make_application_image(std::size_t size, std::uint32_t seed = 2) {
  Bytes out;
  out.reserve(size);
  SampleRandom rnd(seed);
  static const std::uint32_t opcodes[] = {0x27BDFFE0, 0xAFBF001C, 0x8FBF001C, 0x03E00008,
                                          0x24020001, 0x00801021, 0x0C000000, 0x3C040000,
                                          0x10400000, 0x00000000, 0x8C820000, 0xAC820000};
  static const char* strings[] = {"Searching...", "No signal",   "Channel list", "Scan complete",
                                  "Frequency",    "Symbol rate", "Polarity",     "LNB power"};
  while (out.size() < size) {
    std::uint32_t kind = rnd.next() % 16;
    if (kind < 12) {
      for (int i = 0; i < 32; ++i) {
        std::uint32_t w = opcodes[rnd.next() % 12];
        if (w & 0x0C000000u || (w >> 26) == 0x0F) w |= rnd.next() & 0x3FFu;
        Bytes word(4);
        store_u32_be(word, 0, w);
        out.insert(out.end(), word.begin(), word.end());
      }
    } else if (kind < 14) {
      std::string s = strings[rnd.next() % 8];
      out.insert(out.end(), s.begin(), s.end());
      out.push_back(0);
    } else {
      out.insert(out.end(), 64 + rnd.next() % 192, 0x00);
    }
  }
  out.resize(size);
  return out;
}

inline Bytes make_noise(std::size_t size, std::uint32_t seed = 3) {
  Bytes out(size);
  SampleRandom rnd(seed);
  for (auto& b : out) b = static_cast<std::uint8_t>(rnd.next());
  return out;
}

inline Bytes make_text(std::size_t size) {
  static const std::string text =
      "The receiver's loader accepts one packet at a time and answers each with a single "
      "byte; a URT file is a header followed by packets framed with start and end bytes. ";
  Bytes out;
  out.reserve(size);
  while (out.size() < size) out.insert(out.end(), text.begin(), text.end());
  out.resize(size);
  return out;
}

}  // namespace ostra::test
