// The three checksums of the firmware image tools.
#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace ostra::image {

// CRC-32/MPEG-2: polynomial 0x04C11DB7, initial value 0xFFFFFFFF, no reflection, no
// final inversion, computed four bits at a time with a 16-entry table. An empty buffer
// gives 0xFFFFFFFF. Pass a previous result as crc to continue over a further buffer.
std::uint32_t crc32_mpeg2(ByteSpan data, std::uint32_t crc = 0xFFFFFFFFu);

// The CRC-32/MPEG-2 of a buffer A followed by a buffer B of length_b bytes, from the CRCs
// of A and of B alone: lets the image CRC be had from the partition CRCs without a second
// pass over the image.
std::uint32_t crc32_mpeg2_combine(std::uint32_t crc_a, std::uint32_t crc_b, std::uint64_t length_b);

// CRC-16/ARC: polynomial 0x8005 processed bit-reflected with a 256-entry table, initial
// value 0, no final inversion. Length 0 gives 0 (which the compressor treats as a failed
// calculation).
std::uint16_t crc16_arc(ByteSpan data);

// Crc16Arc as the compressor calls it: 65535 for a missing buffer, else crc16_arc.
std::uint16_t Crc16Arc(const std::uint8_t* buffer, std::size_t length);

// The 32-bit sum of all bytes (URT packet checksum), wrapping modulo 2^32.
std::uint32_t byte_sum32(ByteSpan data, std::uint32_t sum = 0);

}  // namespace ostra::image
