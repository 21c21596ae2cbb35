#include "image/checksums.h"

#include <array>

namespace ostra::image {

namespace {

constexpr std::array<std::uint32_t, 16> make_crc32_nibble_table() {
  std::array<std::uint32_t, 16> table{};
  for (std::uint32_t i = 0; i < 16; ++i) {
    std::uint32_t c = i << 28;
    for (int bit = 0; bit < 4; ++bit) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> make_crc16_table() {
  std::array<std::uint16_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? (c >> 1) ^ 0xA001u : c >> 1;
    table[i] = static_cast<std::uint16_t>(c);
  }
  return table;
}

constexpr auto kCrc32Table = make_crc32_nibble_table();
constexpr auto kCrc16Table = make_crc16_table();

}  // namespace

std::uint32_t crc32_mpeg2(ByteSpan data, std::uint32_t crc) {
  for (std::uint8_t b : data) {
    crc = (crc << 4) ^ kCrc32Table[((crc >> 28) ^ (b >> 4)) & 0x0Fu];
    crc = (crc << 4) ^ kCrc32Table[((crc >> 28) ^ (b & 0x0Fu)) & 0x0Fu];
  }
  return crc;
}

namespace {

// a * b modulo the CRC polynomial, bit 31 being the highest power (no reflection).
std::uint32_t multiply_modulo(std::uint32_t a, std::uint32_t b) {
  std::uint32_t r = 0;
  for (int i = 31; i >= 0; --i) {
    r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    if ((a >> i) & 1u) r ^= b;
  }
  return r;
}

}  // namespace

std::uint32_t crc32_mpeg2_combine(std::uint32_t crc_a, std::uint32_t crc_b,
                                  std::uint64_t length_b) {
  // Running the register over B from state s gives s * x^(8 length_b) xor (B from state 0);
  // crc_b is B from state 0xFFFFFFFF, so only the start states differ.
  std::uint32_t power = 1, base = 0x100;  // x^0 and x^8
  for (std::uint64_t n = length_b; n; n >>= 1) {
    if (n & 1u) power = multiply_modulo(power, base);
    base = multiply_modulo(base, base);
  }
  return crc_b ^ multiply_modulo(crc_a ^ 0xFFFFFFFFu, power);
}

std::uint16_t crc16_arc(ByteSpan data) {
  std::uint16_t crc = 0;
  for (std::uint8_t b : data)
    crc = static_cast<std::uint16_t>(kCrc16Table[(crc ^ b) & 0xFFu] ^ (crc >> 8));
  return crc;
}

std::uint16_t Crc16Arc(const std::uint8_t* buffer, std::size_t length) {
  if (buffer == nullptr) return 65535;
  return crc16_arc(ByteSpan(buffer, length));
}

std::uint32_t byte_sum32(ByteSpan data, std::uint32_t sum) {
  for (std::uint8_t b : data) sum += b;
  return sum;
}

}  // namespace ostra::image
