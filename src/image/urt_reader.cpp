/*
 * Parses a URT loader file back into its header, block list and image, collecting problem texts
 * instead of stopping at the first one. read_urt checks "MZ" and the packet count, reads the
 * header packet with read_packet, decodes it with parse_header and checks the partition table with
 * check_partitions. Only a usable table lets it place each block's data into the rebuilt image,
 * walking partitions and blocks in the order build_section writes them. Broken framing or a
 * too-short payload ends the read early, while other mismatches are recorded and reading goes on.
 * When every partition is filled, the partition and image CRCs are recomputed and compared.
 */
#include "image/urt_reader.h"

#include <algorithm>

#include "base/text_format.h"
#include "image/checksums.h"

namespace ostra::image {

namespace {

// The caller guarantees three bytes at at; the value is big-endian.
std::uint32_t u24(ByteSpan b, std::size_t at) {
  return (std::uint32_t{b[at]} << 16) | (std::uint32_t{b[at + 1]} << 8) | b[at + 2];
}

std::size_t ceil_div(std::size_t a, std::size_t b) { return (a + b - 1) / b; }

std::string packet_name(std::uint32_t packet) {
  return packet == 0 ? std::string("header packet (packet 0)") : format_text("packet %u", packet);
}

std::string block_name(const UrtBlock& b) {
  return format_text("packet %u (partition %u, block %u)", b.packet, b.partition, b.number);
}

// at is the file offset of the packet's 0x02 byte; payload and checksum come from the framing.
struct Packet {
  std::size_t at = 0;
  ByteSpan payload;
  std::uint32_t checksum = 0;
};

// Reads one framed packet at pos; a problem text when the framing is broken.
bool read_packet(ByteSpan data, std::size_t& pos, std::uint32_t number, Packet& packet,
                 std::string& problem) {
  std::string name = packet_name(number);
  // pos never exceeds data.size() (it starts at 6 after that size was checked and only advances
  // inside the data), so this subtraction cannot wrap.
  if (data.size() - pos < 4) {
    problem =
        format_text("%s at byte %zu: the file ends inside the packet's start", name.c_str(), pos);
    return false;
  }
  if (data[pos] != 0x02) {
    problem =
        format_text("%s at byte %zu: starts with 0x%02X, not 0x02", name.c_str(), pos, data[pos]);
    return false;
  }
  std::uint32_t length = u24(data, pos + 1);
  // A packet needs length + 9 bytes from pos. Four are already counted, so length + 5 must remain;
  // a length of 100 needs 109 bytes from pos.
  if (data.size() - pos - 4 < std::size_t{length} + 5) {
    problem = format_text("%s at byte %zu: its length %u runs past the end of the file",
                          name.c_str(), pos, length);
    return false;
  }
  packet.at = pos;
  packet.payload = data.subspan(pos + 4, length);
  packet.checksum = load_u32_be(data, pos + 4 + length);
  std::uint8_t end = data[pos + 8 + length];
  if (end != 0x03) {
    problem = format_text("%s at byte %zu: ends with 0x%02X, not 0x03", name.c_str(), pos, end);
    return false;
  }
  pos += std::size_t{length} + 9;
  return true;
}

// Parses the header payload; false (with a problem) when its layout is broken.
bool parse_header(ByteSpan p, UrtHeader& h, std::vector<std::string>& problems) {
  const char* name = "header packet (packet 0)";
  // Nine bytes reach the text-length nibble; the rest of the minimum depends on that length.
  if (p.size() < 9) {
    problems.push_back(
        format_text("%s: payload of %zu bytes is too short for a header", name, p.size()));
    return false;
  }
  h.table_id = p[0];
  h.length_field = load_u16_be(p, 1);
  h.image_type = p[3] >> 4;
  h.destination = p[3] & 0x0F;
  h.hardware_minor = p[4] >> 4;
  h.software_minor = p[4] & 0x0F;
  h.manufacture_id = p[5];
  h.hardware_major = p[6];
  h.software_major = p[7];
  std::size_t t = p[8] & 0x0F;
  // 36 + t is a header with an empty partition table, so every fixed field can now be read.
  if (p.size() < 36 + t) {
    problems.push_back(
        format_text("%s: payload of %zu bytes is too short for a header with a %zu-character "
                    "loader text",
                    name, p.size(), t));
    return false;
  }
  h.loader_text.assign(p.begin() + 9, p.begin() + 9 + static_cast<std::ptrdiff_t>(t));
  std::size_t at = 9 + t;
  h.image_size = load_u32_be(p, at);
  h.day = p[at + 4];
  h.month = p[at + 5];
  h.year = static_cast<std::uint16_t>((p[at + 6] << 8) | p[at + 7]);
  h.flag = p[at + 8];
  h.hour = p[at + 9];
  h.minute = p[at + 10];
  h.second = p[at + 11];
  h.start_address = load_u32_be(p, at + 12);
  h.end_address = load_u32_be(p, at + 16);
  h.partition_count = u24(p, at + 20);
  std::size_t expected = 36 + t + 14 * std::size_t{h.partition_count};
  // The size must match exactly, which also bounds the table loop below to the payload.
  if (p.size() != expected) {
    problems.push_back(
        format_text("%s: payload is %zu bytes, a header with %u partitions and a %zu-character "
                    "loader text has %zu",
                    name, p.size(), h.partition_count, t, expected));
    return false;
  }
  std::uint16_t length_field =
      static_cast<std::uint16_t>(0x8000u | ((47u + 14u * h.partition_count) & 0x0FFFu));
  // A wrong length field is only recorded; the header is still used.
  if (h.length_field != length_field)
    problems.push_back(format_text("%s: length field is 0x%04X, expected 0x%04X", name,
                                   h.length_field, length_field));
  // Skips the 23 fixed bytes after the text, from the image size through the partition count.
  at += 23;
  for (std::uint32_t i = 0; i < h.partition_count; ++i, at += 14) {
    UrtPartition part;
    part.offset = load_u32_be(p, at);
    part.block_count = p[at + 4];
    part.length = u24(p, at + 5);
    // Read as a full 16 bits so that check_partitions can spot bits set above the 12-bit size.
    part.block_size = load_u16_be(p, at + 8);
    part.crc = load_u32_be(p, at + 10);
    h.partitions.push_back(part);
  }
  // The image CRC follows the last table entry.
  h.image_crc = load_u32_be(p, at);
  return true;
}

// Checks the partition table against the image size; false when it cannot be used to
// place the blocks.
bool check_partitions(const UrtHeader& h, std::vector<std::string>& problems) {
  // 64 bits, so summing many 24-bit lengths cannot overflow before the comparison.
  std::uint64_t next = 0;
  for (std::size_t i = 0; i < h.partitions.size(); ++i) {
    const UrtPartition& part = h.partitions[i];
    if (part.offset != next) {
      problems.push_back(format_text("partition %zu: offset %u, expected %llu", i, part.offset,
                                     static_cast<unsigned long long>(next)));
      return false;
    }
    if (part.length == 0) {
      problems.push_back(format_text("partition %zu: length 0", i));
      return false;
    }
    if (part.block_size & 0xF000u || part.block_size == 0) {
      problems.push_back(format_text("partition %zu: block size field 0x%04X is not a 12-bit size",
                                     i, part.block_size));
      return false;
    }
    // Differing block sizes, and a non-last partition of a different length, are reported but
    // still leave the table usable.
    if (i > 0 && part.block_size != h.partitions[0].block_size)
      problems.push_back(format_text("partition %zu: block size %u differs from partition 0's %u",
                                     i, part.block_size, h.partitions[0].block_size));
    if (i + 1 < h.partitions.size() && part.length != h.partitions[0].length)
      problems.push_back(format_text("partition %zu: length %u differs from partition 0's %u", i,
                                     part.length, h.partitions[0].length));
    // Compared in 8 bits because the block count in the table is one byte.
    std::uint8_t blocks = static_cast<std::uint8_t>(ceil_div(part.length, part.block_size));
    if (part.block_count != blocks)
      problems.push_back(
          format_text("partition %zu: %u blocks in the table, its length and block size give %u", i,
                      part.block_count, blocks));
    next += part.length;
  }
  if (next != h.image_size) {
    problems.push_back(
        format_text("the partitions add up to %llu bytes, the header's image size is %u",
                    static_cast<unsigned long long>(next), h.image_size));
    return false;
  }
  return true;
}

}  // namespace

UrtFile read_urt(ByteSpan data) {
  UrtFile f;
  std::vector<std::string>& problems = f.problems;
  if (data.size() < 6 || data[0] != 'M' || data[1] != 'Z') {
    problems.push_back("not a URT file: it does not begin with \"MZ\" and a packet count");
    return f;
  }
  // Only compared afterwards; the packets are read until the data ends, whatever this count says.
  f.packet_count = load_u32_be(data, 2);
  std::size_t pos = 6;
  Packet packet;
  std::string problem;
  if (!read_packet(data, pos, 0, packet, problem)) {
    problems.push_back(problem);
    return f;
  }
  f.header_checksum = packet.checksum;
  // A sum mismatch is recorded and the header is still parsed.
  if (std::uint32_t sum = byte_sum32(packet.payload); sum != packet.checksum)
    problems.push_back(
        format_text("header packet (packet 0): payload sum is 0x%08X, the packet says 0x%08X", sum,
                    packet.checksum));
  if (!parse_header(packet.payload, f.header, problems)) return f;
  f.header_read = true;
  const UrtHeader& h = f.header;
  bool placeable = check_partitions(h, problems);

  // Which block comes next: partition by partition, block by block.
  std::size_t expected_blocks = 0;
  if (placeable)
    for (const UrtPartition& part : h.partitions)
      expected_blocks += ceil_div(part.length, part.block_size);
  if (placeable && f.packet_count != 1 + expected_blocks)
    problems.push_back(format_text("the file says %u packets, the partition table gives %zu",
                                   f.packet_count, 1 + expected_blocks));
  // The image is allocated only when the file is at least as large as it, since the file must hold
  // all of its data; this keeps a bad size field from forcing a huge allocation.
  if (placeable && h.image_size <= data.size()) f.image.assign(h.image_size, 0);

  std::size_t partition = 0, block_in_partition = 0;
  for (std::uint32_t number = 1; pos < data.size(); ++number) {
    if (!read_packet(data, pos, number, packet, problem)) {
      problems.push_back(problem);
      return f;
    }
    UrtBlock b;
    b.packet = number;
    b.file_offset = packet.at;
    b.checksum = packet.checksum;
    ByteSpan p = packet.payload;
    // Twelve bytes are the block head, so anything shorter cannot be decoded and reading stops.
    if (p.size() < 12) {
      problems.push_back(format_text("%s: payload of %zu bytes is too short for a block",
                                     packet_name(number).c_str(), p.size()));
      return f;
    }
    b.table_id = p[0];
    b.length_field = load_u16_be(p, 1);
    // Masked to 18 bits, as the writer does.
    b.offset = u24(p, 3) & 0x3FFFFu;
    b.partition = u24(p, 6);
    b.number = p[9];
    b.data_length = load_u16_be(p, 10);
    b.data_size = p.size() - 12;
    f.blocks.push_back(b);
    std::string name = block_name(b);
    if (std::uint32_t sum = byte_sum32(p); sum != packet.checksum)
      problems.push_back(format_text("%s: payload sum is 0x%08X, the packet says 0x%08X",
                                     name.c_str(), sum, packet.checksum));
    if (!f.blocks.empty() && b.table_id != f.blocks.front().table_id)
      problems.push_back(
          format_text("%s: block table ID 0x%02X differs from the first block's 0x%02X",
                      name.c_str(), b.table_id, f.blocks.front().table_id));
    // The data length must be a 12-bit value equal to the data byte count taken mod 4096.
    if ((b.data_length & 0xF000u) || b.data_length != (b.data_size & 0x0FFFu))
      problems.push_back(
          format_text("%s: data length field 0x%04X, the packet holds %zu data bytes", name.c_str(),
                      b.data_length, b.data_size));
    std::uint16_t length_field =
        static_cast<std::uint16_t>(0x8000u | ((b.data_size + 9) & 0x0FFFu));
    if (b.length_field != length_field)
      problems.push_back(format_text("%s: length field 0x%04X, expected 0x%04X", name.c_str(),
                                     b.length_field, length_field));
    // Without a usable table, blocks are still listed and checked one by one but not placed.
    if (!placeable) continue;
    if (partition >= h.partitions.size()) {
      problems.push_back(
          format_text("%s: more blocks than the partition table holds", name.c_str()));
      continue;
    }
    const UrtPartition& part = h.partitions[partition];
    std::size_t at = block_in_partition * part.block_size;
    std::size_t d = std::min<std::size_t>(part.block_size, part.length - at);
    // On a mismatch the data is not copied, but the counters below still advance, so one misplaced
    // block does not shift what is expected of the ones after it.
    if (b.partition != partition || b.number != static_cast<std::uint8_t>(block_in_partition) ||
        b.offset != (at & 0x3FFFFu)) {
      problems.push_back(format_text("%s: expected partition %zu, block %zu at offset %zu",
                                     name.c_str(), partition, block_in_partition, at));
    } else if (b.data_size != d) {
      problems.push_back(
          format_text("%s: holds %zu data bytes, expected %zu", name.c_str(), b.data_size, d));
    } else if (!f.image.empty()) {
      std::copy(p.begin() + 12, p.end(),
                f.image.begin() + static_cast<std::ptrdiff_t>(part.offset + at));
    }
    // For example, with 4464 bytes and 2048-byte blocks, the third block brings 3 × 2048 = 6144,
    // which is at least 4464, and the next partition begins.
    if (++block_in_partition * part.block_size >= part.length) {
      ++partition;
      block_in_partition = 0;
    }
  }
  // Reached only when the packet stream ran to the end of the data without a framing or head
  // error.
  f.complete = true;
  if (f.blocks.size() + 1 != f.packet_count)
    problems.push_back(format_text("the file holds %zu packets, its packet count says %u",
                                   f.blocks.size() + 1, f.packet_count));
  if (!placeable) return f;
  if (partition < h.partitions.size()) {
    problems.push_back(format_text("partition %zu: blocks are missing", partition));
    return f;
  }
  // Without an allocated image there is nothing to check the CRCs on.
  if (f.image.size() != h.image_size) return f;
  ByteSpan image(f.image);
  std::uint32_t image_crc = crc32_mpeg2({});
  // Recomputed with the same chaining as build_header_payload, so both the partition CRCs and the
  // image CRC can be compared.
  for (std::size_t i = 0; i < h.partitions.size(); ++i) {
    const UrtPartition& part = h.partitions[i];
    std::uint32_t crc = crc32_mpeg2(image.subspan(part.offset, part.length));
    image_crc = i == 0 ? crc : crc32_mpeg2_combine(image_crc, crc, part.length);
    if (crc != part.crc)
      problems.push_back(
          format_text("partition %zu: CRC is 0x%08X, the header says 0x%08X", i, crc, part.crc));
  }
  if (std::uint32_t crc = image_crc; crc != h.image_crc)
    problems.push_back(
        format_text("image: CRC is 0x%08X, the header says 0x%08X", crc, h.image_crc));
  return f;
}

}  // namespace ostra::image
