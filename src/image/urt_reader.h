// Reading and verifying URT files: the header packet with its partition
// table, the block packets, every packet sum, every length and every CRC, and the
// reassembled prepared image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace ostra::image {

struct UrtPartition {
  std::uint32_t offset = 0;
  std::uint8_t block_count = 0;  // as written (low 8 bits)
  std::uint32_t length = 0;
  std::uint16_t block_size = 0;  // 12 bits
  std::uint32_t crc = 0;
};

struct UrtHeader {
  std::uint8_t table_id = 0;
  std::uint16_t length_field = 0;  // 0x8000 | (47 + 14 P) & 0xFFF
  std::uint8_t image_type = 0;     // 4 bits
  std::uint8_t destination = 0;    // 4 bits
  std::uint8_t hardware_minor = 0, software_minor = 0;
  std::uint8_t manufacture_id = 0, hardware_major = 0, software_major = 0;
  std::string loader_text;
  std::uint32_t image_size = 0;
  std::uint8_t day = 0, month = 0;
  std::uint16_t year = 0;
  std::uint8_t flag = 0;
  std::uint8_t hour = 0, minute = 0, second = 0;
  std::uint32_t start_address = 0, end_address = 0;
  std::uint32_t partition_count = 0;
  std::vector<UrtPartition> partitions;
  std::uint32_t image_crc = 0;
};

struct UrtBlock {
  std::uint32_t packet = 0;     // packet number, the header packet being 0
  std::size_t file_offset = 0;  // where the packet starts in the file
  std::uint8_t table_id = 0;
  std::uint16_t length_field = 0;
  std::uint32_t offset = 0;  // within the partition, 18 bits
  std::uint32_t partition = 0;
  std::uint8_t number = 0;
  std::uint16_t data_length = 0;  // D, 12 bits as written
  std::size_t data_size = 0;      // bytes of data actually in the packet
  std::uint32_t checksum = 0;     // as written in the packet
};

struct UrtFile {
  std::uint32_t packet_count = 0;  // N of bytes 2-5
  std::uint32_t header_checksum = 0;
  UrtHeader header;
  std::vector<UrtBlock> blocks;
  Bytes image;  // the reassembled prepared image (complete only when there are no problems)
  // Every problem found, in file order; empty for a file that passes verification. A
  // problem that stops the reading (broken framing) is the last one.
  std::vector<std::string> problems;
  bool header_read = false;  // the header packet could be read (its fields are valid)
  bool complete = false;     // the framing could be read to the end of the file
  bool ok() const { return problems.empty(); }
};

// Reads a URT file and checks it: framing (0x02, 24-bit length, 0x03), every packet's
// byte sum, the packet count, the header's length fields and partition table, every
// block's header fields against the partition table, every partition CRC and the image
// CRC. Never reads outside data.
UrtFile read_urt(ByteSpan data);

}  // namespace ostra::image
