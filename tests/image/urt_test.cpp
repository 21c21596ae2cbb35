// URT generation, and the reader that verifies and reassembles URT files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/working_folder.h"
#include "image/checksums.h"
#include "image/sample_images.h"
#include "image/urt_file.h"
#include "image/urt_reader.h"

namespace ostra::image {
namespace {

// Reads a 24-bit big-endian value, the width the URT framing uses for packet lengths, block
// offsets, partition indices and counts. The bytes are promoted to int before shifting, so the top
// byte lands in bits 16-23 intact.
std::uint32_t u24(ByteSpan b, std::size_t at) {
  return (b[at] << 16) | (b[at + 1] << 8) | b[at + 2];
}

// Test parameters with a fixed generation time, so every URT and information block is
// byte-for-byte repeatable. The kilobyte count is multiplied out and cast to 16 bits, so 64 KB
// wraps to 0, which the failure test relies on.
UrtParameters parameters(unsigned partition_kb = 32, std::uint16_t block_size = 2048,
                         std::uint8_t info = 0, std::uint8_t groups = 0) {
  UrtParameters p;
  p.partition_size = static_cast<std::uint16_t>(partition_kb * 1024);
  p.block_size = block_size;
  p.info_block_flag = info;
  p.address_group_flag = groups;
  p.generated = DateTime{2024, 3, 9, 14, 5, 59};
  return p;
}

// The version, manufacturer and address values are all distinct, so the field test can tell which
// one landed at which header offset.
ImageDescription description(std::uint16_t type = kImageTypeApplication,
                             std::uint32_t start = 0x7F800000, std::uint32_t end = 0x7FA00000) {
  ImageDescription d;
  d.image_type = type;
  d.destination = kPartitionApplication;
  d.manufacture_id = 0xA2;
  d.loader_text = "Application";
  d.start_address = start;
  d.end_address = end;
  d.software_major = 3;
  d.software_minor = 7;
  d.hardware_major = 1;
  d.hardware_minor = 2;
  return d;
}

// Prepares, then builds. EXPECT is used instead of ASSERT because gtest's fatal assertions only
// work in functions returning void. An empty buffer is returned so the calling test goes on to its
// own checks.
Bytes urt_of(Bytes image, const UrtParameters& p, const ImageDescription& d) {
  std::optional<PreparedImage> prepared = prepare_image(std::move(image), p, d);
  EXPECT_TRUE(prepared);
  std::optional<Bytes> urt = build_urt(*prepared, p, d);
  EXPECT_TRUE(urt);
  return urt ? *urt : Bytes{};
}

// The packets of a URT file, split by the framing alone (not by the reader under test).
std::vector<ByteSpan> payloads(const Bytes& urt) {
  std::vector<ByteSpan> out;
  // The file opens with two magic bytes and a 4-byte big-endian packet count, so the first packet
  // is at 6. Each packet is a start byte, a 24-bit payload length, the payload, a 4-byte sum and
  // an end byte, so length + 9 reaches the next one. For example, a 1036-byte payload takes 1045
  // bytes.
  for (std::size_t at = 6; at < urt.size();) {
    std::uint32_t length = u24(urt, at + 1);
    out.push_back(ByteSpan(urt).subspan(at + 4, length));
    at += length + 9;
  }
  return out;
}

TEST(UrtLayout, PartitionCountAtTheBoundary) {
  struct Case {
    std::size_t size;
    std::uint32_t partitions;
    std::uint32_t last_length;
    std::uint32_t packets;
  };
  // A 32 KB partition holds 16 blocks of 2048 bytes. 32768 bytes fill exactly one partition (17
  // packets with the header). One more byte opens a second partition of length 1 with one block
  // (18 packets). 2048*3+5 bytes need four blocks, the last holding 5 bytes.
  const Case cases[] = {
      {32768, 1, 32768, 1 + 16},
      {32769, 2, 1, 1 + 16 + 1},
      {1, 1, 1, 2},
      {65536, 2, 32768, 1 + 32},
      {2048 * 3 + 5, 1, 2048 * 3 + 5, 1 + 4},
  };
  for (const Case& c : cases) {
    Bytes urt = urt_of(test::make_application_image(c.size), parameters(), description());
    std::vector<ByteSpan> packets = payloads(urt);
    ByteSpan header = packets[0];
    // The low nibble of header byte 8 is the loader text length. Every later header field shifts
    // by it, so offsets are written as a fixed number plus t.
    std::size_t t = header[8] & 0x0F;
    // The partition count follows the end address at 29 + t. The 14-byte partition entries start
    // three bytes later, at 32 + t.
    std::uint32_t p = u24(header, 29 + t);
    EXPECT_EQ(p, c.partitions) << c.size;
    // Entry of the last partition. Its 24-bit length sits at entry offset 5, after the 4-byte
    // offset and the 1-byte block count.
    std::size_t last = 32 + t + 14 * (p - 1);
    EXPECT_EQ(u24(header, last + 5), c.last_length) << c.size;
    // The stored count must equal the number of packets the framing alone finds.
    EXPECT_EQ(load_u32_be(urt, 2), c.packets) << c.size;
    EXPECT_EQ(packets.size(), c.packets) << c.size;
    // The packet count equals 1 plus the sum of the per-partition block counts.
    std::uint32_t blocks = 0;
    // Byte 4 of each partition entry is that partition's block count.
    for (std::uint32_t i = 0; i < p; ++i) blocks += header[32 + t + 14 * i + 4];
    EXPECT_EQ(load_u32_be(urt, 2), 1 + blocks) << c.size;
  }
}

TEST(UrtLayout, A1024ByteBlockGivesA1045BytePacket) {
  // A 1024-byte image with 1024-byte blocks gives one block packet. Its payload is 12 bytes of
  // block header plus the data (1036), and framing adds 9 (1045).
  Bytes urt = urt_of(test::make_application_image(1024), parameters(32, 1024), description());
  std::vector<ByteSpan> packets = payloads(urt);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[1].size(), 1036u);
  std::size_t block_packet_start = 6 + packets[0].size() + 9;
  EXPECT_EQ(urt.size() - block_packet_start, 1045u);
  // The block packet opens with 0x02, and the file's last byte is the 0x03 that closes it.
  EXPECT_EQ(urt[block_packet_start], 0x02);
  EXPECT_EQ(urt.back(), 0x03);
}

TEST(UrtLayout, HeaderLengthFieldFollows47Plus14PWhateverTheLoaderText) {
  struct Case {
    std::string text;
    std::size_t size;
  };
  const Case cases[] = {
      {"Fourteen chars", 100000}, {"Fourteen chars", 1000}, {"", 5000}, {"Fifteen chars..", 70000}};
  for (const Case& c : cases) {
    ImageDescription d = description();
    d.loader_text = c.text;
    Bytes urt = urt_of(test::make_application_image(c.size), parameters(), d);
    ByteSpan header = payloads(urt)[0];
    std::uint16_t field = load_u16_be(header, 1);
    // Number of 32 KB partitions, rounded up: 100000 bytes give 4, 1000 give 1, 70000 give 3.
    std::size_t p = (c.size + 32767) / 32768;
    // The top bit is set, and the count behaves as if the loader text always had 14 characters: 47
    // + 14p. It equals the payload size minus 3 only for a 14-character text, since 36 + 14 + 14p
    // - 3 = 47 + 14p. Other text lengths leave the field unchanged.
    EXPECT_EQ(field, 0x8000 | (47 + 14 * p)) << c.text;
    // The header payload is 36 fixed bytes, the text and 14 bytes per partition. For example, an
    // empty text with 5000 bytes gives 36 + 0 + 14 = 50.
    EXPECT_EQ(header.size(), 36 + c.text.size() + 14 * p) << c.text;
    if (c.text.size() == 14) {
      EXPECT_EQ(field & 0x0FFF, header.size() - 3) << c.size;
    }
  }
}

TEST(UrtLayout, HeaderFieldsAtTheirOffsets) {
  // 1 KB partitions and 256-byte blocks split the 1500-byte image into partitions of 1024 and 476
  // bytes, the second holding blocks of 256 and 220. Both a full and a short partition therefore
  // appear in the table.
  UrtParameters p = parameters(1, 256);
  p.header_table_id = 0xF1;
  p.block_table_id = 0xF2;
  p.header_flag = 0x5A;
  ImageDescription d = description();
  d.loader_text = "Boot";
  d.hardware_minor = 0x12;  // only the low 4 bits are written
  Bytes image = test::make_application_image(1500);
  Bytes urt = urt_of(image, p, d);
  ASSERT_EQ(std::string(urt.begin(), urt.begin() + 2), "MZ");
  std::vector<ByteSpan> packets = payloads(urt);
  ByteSpan h = packets[0];
  EXPECT_EQ(h[0], 0xF1);
  // The high nibble carries hardware_minor cut to its low 4 bits (0x12 gives 2).
  EXPECT_EQ(h[3], (2 << 4) | 5);
  EXPECT_EQ(h[4], (2 << 4) | 7);
  EXPECT_EQ(h[5], 0xA2);
  EXPECT_EQ(h[6], 1);
  EXPECT_EQ(h[7], 3);
  // Byte 8 is the text length (4 for "Boot"), the text fills 9-12, and the 32-bit image size
  // follows at 9 + t.
  EXPECT_EQ(h[8], 4);
  EXPECT_EQ(std::string(h.begin() + 9, h.begin() + 13), "Boot");
  EXPECT_EQ(load_u32_be(h, 13), 1500u);
  // The date is stored as day, month and a two-byte year, then the header flag byte, then hour,
  // minute and second. With t = 4 the start and end addresses follow at 25 and 29, and the
  // partition count at 33.
  EXPECT_EQ(h[17], 9);
  EXPECT_EQ(h[18], 3);
  EXPECT_EQ(h[19], 2024 >> 8);
  EXPECT_EQ(h[20], 2024 & 0xFF);
  EXPECT_EQ(h[21], 0x5A);
  EXPECT_EQ(h[22], 14);
  EXPECT_EQ(h[23], 5);
  EXPECT_EQ(h[24], 59);
  EXPECT_EQ(load_u32_be(h, 25), 0x7F800000u);
  EXPECT_EQ(load_u32_be(h, 29), 0x7FA00000u);
  EXPECT_EQ(u24(h, 33), 2u);
  // Partition 1: offset 1024, 2 blocks (256 + 220), length 476.
  ByteSpan e = h.subspan(36 + 14, 14);
  EXPECT_EQ(load_u32_be(e, 0), 1024u);
  EXPECT_EQ(e[4], 2);
  EXPECT_EQ(u24(e, 5), 476u);
  EXPECT_EQ(load_u16_be(e, 8), 256);
  // A partition's CRC covers only its own bytes, here the image from 1024 on. The whole-image CRC
  // comes right after the two entries, at 36 + 28.
  EXPECT_EQ(load_u32_be(e, 10), crc32_mpeg2(ByteSpan(image).subspan(1024)));
  EXPECT_EQ(load_u32_be(h, 36 + 28), crc32_mpeg2(image));
  // The last block: partition 1, block 1, offset 256 in its partition, 220 bytes.
  ByteSpan b = packets.back();
  // A block payload holds the table id, a length field (0x8000 | data + 9, the payload size minus
  // 3), the 24-bit offset inside the partition, the 24-bit partition index, the block index, the
  // 16-bit data length, and then the data from byte 12.
  EXPECT_EQ(b[0], 0xF2);
  EXPECT_EQ(load_u16_be(b, 1), 0x8000 | (220 + 9));
  EXPECT_EQ(u24(b, 3), 256u);
  EXPECT_EQ(u24(b, 6), 1u);
  EXPECT_EQ(b[9], 1);
  EXPECT_EQ(load_u16_be(b, 10), 220);
  EXPECT_TRUE(std::equal(b.begin() + 12, b.end(), image.end() - 220));
  // Every packet's checksum is the byte sum of its payload.
  for (std::size_t at = 6; at < urt.size();) {
    std::uint32_t length = u24(urt, at + 1);
    // The big-endian sum sits directly after the payload, at at + 4 + length.
    EXPECT_EQ(load_u32_be(urt, at + 4 + length), byte_sum32(ByteSpan(urt).subspan(at + 4, length)));
    at += length + 9;
  }
}

TEST(UrtLayout, BlockOffsetKeeps18BitsAndTheBlockSizeItsTwelve) {
  // Partition of 63 KB with 4000-byte blocks: offsets up to 64000 need 16 bits, and the
  // block size field keeps its high nibble clear.
  Bytes urt = urt_of(test::make_application_image(63 * 1024), parameters(63, 4000), description());
  std::vector<ByteSpan> packets = payloads(urt);
  ByteSpan last = packets.back();
  EXPECT_EQ(u24(last, 3), 64000u);
  EXPECT_EQ(last[9], 16);
  // The reader must accept this file, so its decoding of the wide offset and the 12-bit size
  // agrees with the builder's.
  EXPECT_EQ(read_urt(urt).problems, std::vector<std::string>{});
}

// ---- preparation: padding and information blocks ----------------------------------------

TEST(UrtPrepare, PaddingAndInformationBlocks) {
  struct Case {
    const char* name;
    std::uint16_t type;
    std::uint8_t info, groups, compressed;
    std::size_t image;
    std::size_t prepared;
    std::uint32_t start, end;  // as finally used
  };
  const std::uint32_t s = 0x1000, e = 0x1400;  // a 1024-byte area
  // A database is padded with 0xFF to the area length. When a 20-byte information block follows
  // (28 with address groups), it is padded only to area - 32. An application is never padded, gets
  // 28 or 52 bytes appended, and its start moves to end - image size - 64. With groups, a
  // database's end becomes start plus image size.
  const Case cases[] = {
      {"database, no info: padded to the area", 0, 0, 0, 0, 100, 1024, s, e},
      {"database, no info, already longer", 0, 0, 0, 0, 1100, 1100, s, e},
      {"application, no info: never padded", 2, 0, 0, 0, 100, 100, s, e},
      {"database, info: padded to area - 32, plus 20", 0, 1, 0, 0, 100, 1024 - 32 + 20, s, e},
      {"database, info, groups: plus 28", 0, 1, 1, 0, 100, 1024 - 32 + 28, s, s + 100},
      {"database, info, exactly area - 32: no padding", 0, 1, 0, 0, 992, 992 + 20, s, e},
      {"resource, info, compressed", 1, 1, 0, 1, 10, 1024 - 32 + 20, s, e},
      {"application, info: plus 28", 2, 1, 0, 0, 100, 128, e - 100 - 64, e},
      {"application, info, groups: plus 52", 2, 1, 1, 0, 100, 152, e - 100 - 64, e},
  };
  for (const Case& c : cases) {
    ImageDescription d = description(c.type, s, e);
    d.compressed = c.compressed;
    // The range and decompress fields get distinct values so the layout checks can tell which one
    // was written where. Only the compressed and grouped cases read them.
    d.decompress_address = 0x80001000;
    d.resource_start = 0x11;
    d.resource_end = 0x22;
    d.sdb_start = 0x33;
    d.sdb_end = 0x44;
    d.adb_start = 0x55;
    d.adb_end = 0x66;
    Bytes image = test::make_text(c.image);
    std::optional<PreparedImage> p =
        prepare_image(image, parameters(32, 2048, c.info, c.groups), d);
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(p->data.size(), c.prepared) << c.name;
    EXPECT_EQ(p->start_address, c.start) << c.name;
    EXPECT_EQ(p->end_address, c.end) << c.name;
    // The image bytes always come first and unchanged; padding and the information block only
    // follow them.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), p->data.begin())) << c.name;
    ByteSpan data(p->data);
    if (!c.info) {
      // Without an information block, every byte added after the image is 0xFF padding.
      for (std::size_t i = c.image; i < c.prepared; ++i) ASSERT_EQ(data[i], 0xFF) << c.name;
      continue;
    }
    // The signature fills bytes 12-15 of the block: 0xAC for a compressed image, 0xAB otherwise.
    std::uint8_t sig = c.compressed ? 0xAC : 0xAB;
    if (c.type == 2) {
      // An application's block follows the image directly. Bytes 16-27 hold the moved start
      // address, the original image size, and zero when uncompressed. Groups add six 32-bit
      // resource, sdb and adb bounds from byte 28.
      ByteSpan block = data.subspan(c.image);
      const std::uint8_t first[12] = {(2 << 4) | 7, 0xA2,        1,  3, 9,  3,
                                      2024 >> 8,    2024 & 0xFF, 14, 5, 59, 0};
      EXPECT_TRUE(std::equal(first, first + 12, block.begin())) << c.name;
      for (int i = 12; i < 16; ++i) EXPECT_EQ(block[i], sig) << c.name;
      EXPECT_EQ(load_u32_be(block, 16), c.start) << c.name;
      EXPECT_EQ(load_u32_be(block, 20), c.image) << c.name;
      EXPECT_EQ(load_u32_be(block, 24), 0u) << c.name;
      if (c.groups) {
        const std::uint32_t groups[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(load_u32_be(block, 28 + 4 * i), groups[i]) << c.name;
      }
    } else {
      // For database and resource images, padding runs to area - 32 unless the image is already
      // longer, and then the block begins. Its first two bytes differ from the application layout,
      // but the date sits at the same offsets 4-10. Byte 16 holds the decompress address only when
      // compressed, and groups give the data's start and end.
      std::size_t padded = std::max<std::size_t>(c.image, 1024 - 32);
      for (std::size_t i = c.image; i < padded; ++i) ASSERT_EQ(data[i], 0xFF) << c.name;
      ByteSpan block = data.subspan(padded);
      const std::uint8_t first[12] = {3, 7 << 4, 0, 0, 9, 3, 2024 >> 8, 2024 & 0xFF, 14, 5, 59, 0};
      EXPECT_TRUE(std::equal(first, first + 12, block.begin())) << c.name;
      for (int i = 12; i < 16; ++i) EXPECT_EQ(block[i], sig) << c.name;
      EXPECT_EQ(load_u32_be(block, 16), c.compressed ? 0x80001000u : 0u) << c.name;
      if (c.groups) {
        EXPECT_EQ(load_u32_be(block, 20), s) << c.name;
        EXPECT_EQ(load_u32_be(block, 24), s + c.image) << c.name;
      }
    }
  }
}

TEST(UrtPrepare, CompressedApplicationCarriesTheDecompressAddress) {
  ImageDescription d = description();
  d.compressed = 1;
  d.decompress_address = 0x80400000;
  // The block follows the 10 unpadded bytes. The signature marks the image compressed, and the
  // decompress address takes the place of the zero an uncompressed application carries.
  std::optional<PreparedImage> p = prepare_image(Bytes(10, 1), parameters(32, 2048, 1), d);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->data[10 + 12], 0xAC);
  EXPECT_EQ(load_u32_be(p->data, 10 + 24), 0x80400000u);
}

TEST(UrtPrepare, AnEnormousAreaIsRefused) {
  // A database is padded to its whole area, here almost 4 GB, and the test expects preparation to
  // return nothing for it.
  ImageDescription d = description(kImageTypeDatabase, 0x1, 0xFFFFFFF0);
  EXPECT_FALSE(prepare_image(Bytes(10, 1), parameters(), d));
}

// ---- GenerateUrtFile and its temporary files ------------------------------------------

struct Folders {
  // Two separate temporary folders. Working is handed to the generator as its temporary folder, so
  // finding it empty shows nothing was left behind. User holds inputs and outputs, so they never
  // count as leftovers.
  std::optional<WorkingFolder> working = WorkingFolder::create_temporary();
  std::optional<WorkingFolder> user = WorkingFolder::create_temporary();
  std::filesystem::path in_user(const char* name) const { return user->path() / name; }
  bool working_is_empty() const { return std::filesystem::is_empty(working->path()); }
};

TEST(GenerateUrtFile, WritesTheFileAndRemovesItsTemporaryFiles) {
  Folders f;
  UrtParameters p = SetUrtParameters(0xF1, 0xF2, 32, 2048, 0, 1, 0, f.working->path());
  EXPECT_EQ(p.partition_size, 32768);
  EXPECT_EQ(p.temporary_folder, f.working->path());
  Bytes image = test::make_application_image(100000);
  ASSERT_TRUE(write_file(f.in_user("app.bin"), image));
  // Counting the current directory's entries before and after shows no temporary file went there
  // instead of into the temporary folder.
  auto cwd_before =
      std::distance(std::filesystem::directory_iterator(std::filesystem::current_path()),
                    std::filesystem::directory_iterator());
  ASSERT_EQ(GenerateUrtFile(p, f.in_user("app.bin"), f.in_user("app.urt"), description()),
            kUrtSuccess);
  EXPECT_TRUE(f.working_is_empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::current_path()),
                          std::filesystem::directory_iterator()),
            cwd_before);
  std::optional<Bytes> urt = read_file(f.in_user("app.urt"));
  ASSERT_TRUE(urt);
  UrtFile read = read_urt(*urt);
  EXPECT_TRUE(read.ok()) << read.problems.front();
  // Preparing again with the same p must reproduce what the reader reassembled. This holds only
  // because p is reused, since its generation time can enter the prepared data.
  EXPECT_EQ(read.image, prepare_image(image, p, description())->data);
}

TEST(GenerateUrtFile, ResultCodesAndNoTemporaryFilesLeftOnFailure) {
  Folders f;
  UrtParameters p = parameters();
  p.temporary_folder = f.working->path();
  ASSERT_TRUE(write_file(f.in_user("db.bin"), Bytes(5000, 7)));
  ImageDescription d = description(kImageTypeDatabase, 0x1000, 0x3000);
  // After each failure the working folder must still be empty. A missing input gives
  // kUrtOpenFailed, and an output path in a missing folder gives kUrtWriteFailed.
  EXPECT_EQ(GenerateUrtFile(p, f.in_user("missing.bin"), f.in_user("x.urt"), d), kUrtOpenFailed);
  EXPECT_TRUE(f.working_is_empty());
  EXPECT_EQ(GenerateUrtFile(p, f.in_user("db.bin"), f.user->path() / "no" / "such" / "x.urt", d),
            kUrtWriteFailed);
  EXPECT_TRUE(f.working_is_empty());
  UrtParameters no_folder = p;
  no_folder.temporary_folder = f.working->path() / "gone";
  // A temporary folder that does not exist is reported as an open failure, not a write failure.
  EXPECT_EQ(GenerateUrtFile(no_folder, f.in_user("db.bin"), f.in_user("x.urt"), d), kUrtOpenFailed);
  UrtParameters zero = p;
  zero.partition_size = 0;  // 64 KB kept in 16 bits
  // 64 KB passed to SetUrtParameters also wraps to 0 in the 16-bit field. A zero partition size
  // then makes generation return kUrtWriteFailed and leaves no output file.
  EXPECT_EQ(SetUrtParameters(1, 2, 64, 2048, 0, 0, 0, f.working->path()).partition_size, 0);
  EXPECT_EQ(GenerateUrtFile(zero, f.in_user("db.bin"), f.in_user("x.urt"), d), kUrtWriteFailed);
  EXPECT_TRUE(f.working_is_empty());
  EXPECT_FALSE(std::filesystem::exists(f.in_user("x.urt")));
}

TEST(GenerateUrtFile, DateAndTimeHonourSourceDateEpoch) {
  Folders f;
  ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);  // 2023-11-14 22:13:20 UTC
  // The variable is set only around this call and removed right after, so the fixed date must be
  // captured here, not during generation.
  UrtParameters p = SetUrtParameters(0xF1, 0xF2, 32, 2048, 0, 1, 0, f.working->path());
  ::unsetenv("SOURCE_DATE_EPOCH");
  ASSERT_TRUE(write_file(f.in_user("db.bin"), Bytes(100, 1)));
  ASSERT_EQ(
      GenerateUrtFile(p, f.in_user("db.bin"), f.in_user("a.urt"), description(0, 0x1000, 0x1400)),
      0);
  UrtFile u = read_urt(*read_file(f.in_user("a.urt")));
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u.header.year, 2023);
  EXPECT_EQ(u.header.month, 11);
  EXPECT_EQ(u.header.day, 14);
  EXPECT_EQ(u.header.hour, 22);
  EXPECT_EQ(u.header.minute, 13);
  EXPECT_EQ(u.header.second, 20);
  // The information block carries the same date: day, month, year at bytes 4-7.
  ByteSpan block = ByteSpan(u.image).subspan(1024 - 32);
  EXPECT_EQ(block[4], 14);
  EXPECT_EQ(block[5], 11);
  EXPECT_EQ(block[8], 22);
}

TEST(GenerateMultiImageUrtFile, PlacesTheImagesAtTheirStartAddresses) {
  Folders f;
  // The three areas are 0x1000-0x2000 for the resource, 0x2000-0x3000 for the application and
  // 0x3000-0x3400 for the database. They are passed out of address order: application, resource,
  // database.
  UrtParameters p = parameters(16, 1024);
  p.temporary_folder = f.working->path();
  Bytes app = test::make_application_image(3000), res = test::make_text(500),
        sdb = test::make_database_image(700);
  ASSERT_TRUE(write_file(f.in_user("app.bin"), app));
  ASSERT_TRUE(write_file(f.in_user("res.bin"), res));
  ASSERT_TRUE(write_file(f.in_user("sdb.bin"), sdb));
  MultiImageEntry a{true, f.in_user("app.bin"), description(kImageTypeApplication, 0x2000, 0x3000)};
  MultiImageEntry r{true, f.in_user("res.bin"), description(kImageTypeResource, 0x1000, 0x2000)};
  MultiImageEntry s{true, f.in_user("sdb.bin"), description(kImageTypeDatabase, 0x3000, 0x3400)};
  RecordingMessageSink sink;
  Messenger messages(sink);
  ASSERT_EQ(GenerateMultiImageUrtFile(p, messages, f.in_user("all.urt"), a, r, s), kUrtSuccess);
  EXPECT_TRUE(f.working_is_empty());
  UrtFile u = read_urt(*read_file(f.in_user("all.urt")));
  ASSERT_TRUE(u.ok()) << u.problems.front();
  EXPECT_EQ(u.header.start_address, 0x1000u);
  EXPECT_EQ(u.header.end_address, 0x3400u);
  EXPECT_EQ(u.header.image_type, kImageTypeResource);
  // The combined image starts at the lowest start address, and each image lands at its start minus
  // that base, with 0xFF filling the gaps. The 500 resource bytes are padded to 0x1000, the 3000
  // application bytes to 0x2000, and the 700 database bytes follow.
  Bytes expected = res;
  expected.resize(0x1000, 0xFF);
  expected.insert(expected.end(), app.begin(), app.end());
  expected.resize(0x2000, 0xFF);
  expected.insert(expected.end(), sdb.begin(), sdb.end());
  EXPECT_EQ(u.image, expected);

  // Without the resource image the application comes first.
  r.chosen = false;
  ASSERT_EQ(GenerateMultiImageUrtFile(p, messages, f.in_user("two.urt"), a, r, s), kUrtSuccess);
  u = read_urt(*read_file(f.in_user("two.urt")));
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u.header.start_address, 0x2000u);
  // Without the resource image the base becomes 0x2000, giving 0x1000 bytes of padded application
  // followed by the database.
  EXPECT_EQ(u.image.size(), 0x1000u + sdb.size());
  // The successful runs sent nothing to the sink.
  EXPECT_TRUE(sink.empty());

  // A missing image file.
  s.file = f.in_user("missing.bin");
  EXPECT_EQ(GenerateMultiImageUrtFile(p, messages, f.in_user("bad.urt"), a, r, s), kUrtWriteFailed);
  // The failure is reported exactly once, captioned "Test", while the messenger's own caption
  // stays "Ostra Editor".
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].text, " File Open Error :- 002 ");
  EXPECT_EQ(sink.messages[0].caption, "Test");
  EXPECT_EQ(sink.messages[0].icon, MessageIcon::Error);
  EXPECT_EQ(messages.caption(), "Ostra Editor");
  EXPECT_TRUE(f.working_is_empty());

  // Image data running into the next image's start.
  s.file = f.in_user("sdb.bin");
  // The 3000-byte application starts at 0x2000, so the database now starts on its last byte. That
  // one-byte overlap makes generation fail without writing bad.urt.
  s.description.start_address = 0x2000 + 2999;
  EXPECT_EQ(GenerateMultiImageUrtFile(p, messages, f.in_user("bad.urt"), a, r, s), kUrtWriteFailed);
  EXPECT_FALSE(std::filesystem::exists(f.in_user("bad.urt")));
}

// ---- the reader ------------------------------------------------------------------------

TEST(UrtReader, EveryGeneratedFilePassesAndGivesThePreparedImageBack) {
  struct Case {
    std::size_t size;
    unsigned kb;
    std::uint16_t block;
    std::uint8_t info, groups;
    std::uint16_t type;
    const char* text;
  };
  // The cases cover an empty image, a single byte, an exact and a one-past partition boundary,
  // information blocks with and without groups, a 15-character text, 4095-byte blocks, eight 32 KB
  // partitions and 7-byte blocks.
  const Case cases[] = {
      {0, 32, 2048, 0, 0, 2, "empty"},
      {1, 32, 2048, 0, 0, 2, "x"},
      {32768, 32, 2048, 0, 0, 2, "exact"},
      {32769, 32, 2048, 0, 0, 2, "one more"},
      {100000, 32, 2048, 1, 0, 2, "App"},
      {100000, 32, 2048, 1, 1, 2, "App groups"},
      {5000, 1, 100, 1, 1, 0, "Database"},
      {70000, 63, 4095, 1, 0, 1, "Fifteen chars.."},
      {262144, 32, 2048, 0, 0, 0, "Active Database"},
      {40000, 2, 7, 0, 0, 2, "tiny blocks"},
  };
  for (const Case& c : cases) {
    UrtParameters p = parameters(c.kb, c.block, c.info, c.groups);
    ImageDescription d = description(c.type, 0x100000, 0x200000);
    d.loader_text = c.text;
    // Database-like bytes are used for every type, since the type and flags alone decide padding
    // and the block layout.
    std::optional<PreparedImage> prepared = prepare_image(test::make_database_image(c.size), p, d);
    ASSERT_TRUE(prepared);
    std::optional<Bytes> urt = build_urt(*prepared, p, d);
    ASSERT_TRUE(urt);
    UrtFile u = read_urt(*urt);
    EXPECT_TRUE(u.ok()) << c.text << ": " << (u.ok() ? "" : u.problems.front());
    EXPECT_TRUE(u.complete);
    EXPECT_EQ(u.image, prepared->data) << c.text;
    EXPECT_EQ(u.header.loader_text, c.text);
    EXPECT_EQ(u.header.start_address, prepared->start_address);
    EXPECT_EQ(u.header.end_address, prepared->end_address);
    // Every packet except the header carries exactly one block.
    EXPECT_EQ(u.blocks.size() + 1, u.packet_count);
  }
}

// 3000 bytes in 1 KB partitions of 256-byte blocks give partitions of 1024, 1024 and 952 bytes,
// four blocks each. The file has 13 packets (0 to 12). Packets 1-4 are partition 0, blocks 0-3,
// and packet 5 starts partition 1.
Bytes sample_urt() {
  UrtParameters p = parameters(1, 256);
  return urt_of(test::make_application_image(3000), p, description());
}

// The file offset of packet n (0 = header).
std::size_t packet_at(const Bytes& urt, std::size_t n) {
  std::size_t at = 6;
  // Skips n packets, using each one's 24-bit length plus 9 framing bytes.
  for (std::size_t i = 0; i < n; ++i) at += u24(urt, at + 1) + 9;
  return at;
}

TEST(UrtReader, NamesTheFirstBadPacketOrCrc) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* first_problem;  // the start of the first problem
  };
  // Recomputes a packet's payload sum after a deliberate change. The reader then passes the sum
  // check and reports the inconsistency the case is about.
  auto fix_sum = [](Bytes& u, std::size_t packet) {
    std::size_t at = packet_at(u, packet);
    std::uint32_t length = u24(u, at + 1);
    store_u32_be(u, at + 4 + length, byte_sum32(ByteSpan(u).subspan(at + 4, length)));
  };
  // The "end byte" case overwrites the byte just before packet 3, which closes packet 2.
  // Truncation breaks the last packet, 12. One trailing byte looks like the start of a packet 13.
  const Case cases[] = {
      {"magic", [](Bytes& u) { u[1] = 'X'; }, "not a URT file"},
      {"too short", [](Bytes& u) { u.resize(4); }, "not a URT file"},
      {"packet sum", [](Bytes& u) { u[packet_at(u, 3) + 20] ^= 1; },
       "packet 3 (partition 0, block 2): payload sum"},
      {"header sum", [](Bytes& u) { u[packet_at(u, 0) + 4 + 9] ^= 1; },
       "header packet (packet 0): payload sum"},
      {"start byte", [](Bytes& u) { u[packet_at(u, 2)] = 0x01; }, "packet 2 at byte"},
      {"end byte", [](Bytes& u) { u[packet_at(u, 3) - 1] = 0x04; }, "packet 2 at byte"},
      {"truncated", [](Bytes& u) { u.resize(u.size() - 1); }, "packet 12 at byte"},
      {"extra bytes", [](Bytes& u) { u.push_back(0); }, "packet 13 at byte"},
      {"packet count", [](Bytes& u) { u[5] ^= 1; }, "the file says"},
      {"partition CRC",
       [&](Bytes& u) {
         // Payload byte 12 is the first data byte of partition 1's block 0. With the sum repaired,
         // only that partition's CRC disagrees.
         u[packet_at(u, 5) + 4 + 12] ^= 0x10;
         fix_sum(u, 5);
       },
       "partition 1: CRC is"},
      {"image CRC",
       [&](Bytes& u) {
         std::size_t at = packet_at(u, 0);
         std::size_t length = u24(u, at + 1);
         // The header payload's last byte is the low byte of the whole-image CRC.
         u[at + 4 + length - 1] ^= 1;
         fix_sum(u, 0);
       },
       "image: CRC is"},
      {"block order",
       [&](Bytes& u) {
         // Payload byte 9 is the block index, and packet 2 must hold block 1.
         u[packet_at(u, 2) + 4 + 9] = 7;
         fix_sum(u, 2);
       },
       "packet 2 (partition 0, block 7): expected partition 0, block 1"},
      {"block length field",
       [&](Bytes& u) {
         // Payload bytes 1-2 are the length field, so this flips its low bit.
         u[packet_at(u, 2) + 4 + 2] ^= 1;
         fix_sum(u, 2);
       },
       "packet 2 (partition 0, block 1): length field"},
      {"header length field",
       [&](Bytes& u) {
         u[packet_at(u, 0) + 4 + 2] ^= 1;
         fix_sum(u, 0);
       },
       "header packet (packet 0): length field"},
      {"partition block count",
       [&](Bytes& u) {
         std::size_t t = u[packet_at(u, 0) + 4 + 8] & 0xF;
         // Entry 0's block count sits at 32 + t + 4 in the header payload. Setting it to 9
         // contradicts the four block packets that follow.
         u[packet_at(u, 0) + 4 + 32 + t + 4] = 9;
         fix_sum(u, 0);
       },
       "partition 0: 9 blocks in the table"},
      {"image size",
       [&](Bytes& u) {
         std::size_t t = u[packet_at(u, 0) + 4 + 8] & 0xF;
         // The image size is the 32-bit field at 9 + t, so 12 + t is its lowest byte.
         u[packet_at(u, 0) + 4 + 12 + t] ^= 1;
         fix_sum(u, 0);
       },
       "the partitions add up to"},
  };
  for (const Case& c : cases) {
    Bytes urt = sample_urt();
    c.damage(urt);
    UrtFile u = read_urt(urt);
    ASSERT_FALSE(u.ok()) << c.name;
    // rfind from position 0 can only match at the start, so this checks that the first problem
    // begins with the expected text.
    EXPECT_EQ(u.problems.front().rfind(c.first_problem, 0), 0u)
        << c.name << ": " << u.problems.front();
  }
}

TEST(UrtReader, RandomDamageNeverCrashes) {
  Bytes original = sample_urt();
  test::SampleRandom rnd(21);
  // A fixed seed makes the 2000 damaged files the same on every run. Each round overwrites one to
  // three random bytes, and one round in eight also cuts the file to a random shorter length,
  // possibly empty. The overwrites come before the cut, so u.size() is never zero in the modulo.
  for (int round = 0; round < 2000; ++round) {
    Bytes u = original;
    int changes = 1 + static_cast<int>(rnd.next() % 3);
    for (int i = 0; i < changes; ++i)
      u[rnd.next() % u.size()] = static_cast<std::uint8_t>(rnd.next());
    if (rnd.next() % 8 == 0) u.resize(rnd.next() % u.size());
    UrtFile f = read_urt(u);
    if (f.ok()) {
      // Whenever a damaged file still passes, the reassembled image must have the size its header
      // states.
      EXPECT_EQ(f.image.size(), f.header.image_size);
    }
  }
}

}  // namespace
}  // namespace ostra::image
