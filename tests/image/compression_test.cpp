// Checksums, the "HWC$" container and both coders.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/working_folder.h"
#include "image/checksums.h"
#include "image/compressed_image.h"
#include "image/lzari.h"
#include "image/lzari_reference.h"
#include "image/sample_images.h"

namespace ostra::image {
namespace {

// Copies the string's characters without a terminating zero.
Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Sample {
  const char* name;
  Bytes data;
};

// Every image the round trips run over (all compressible enough for both coders).
std::vector<Sample> samples() {
  // The list is rebuilt on each call, so a test may change its copies freely.
  return {
      {"one hundred spaces", Bytes(100, ' ')},
      {"zeros then one",
       [] {
         // 4096 zeros followed by one different byte, 4097 bytes in all.
         Bytes b(4096, 0);
         b.push_back(1);
         return b;
       }()},
      {"0xFF 70000", Bytes(70000, 0xFF)},
      {"text 1000", test::make_text(1000)},
      {"text 9000", test::make_text(9000)},
      {"database 64 KiB", test::make_database_image(65536)},
      {"database 256 KiB", test::make_database_image(262144, 7)},
      {"application 100 KiB", test::make_application_image(100000)},
      {"runs of 60 and 61",
       [] {
         Bytes b;
         // 200 runs, each of value i, alternating 60 and 61 bytes long: 12100 bytes.
         for (int i = 0; i < 200; ++i) b.insert(b.end(), 60 + i % 2, static_cast<std::uint8_t>(i));
         return b;
       }()},
      {"long period pattern",
       [] {
         Bytes b;
         // (i * 7) % 251 repeats only every 251 bytes.
         for (int i = 0; i < 30000; ++i) b.push_back(static_cast<std::uint8_t>((i * 7) % 251));
         return b;
       }()},
  };
}

// "123456789" is the standard check input, and 0x0376E6E7 and 0xBB3D are the published
// CRC-32/MPEG-2 and CRC-16/ARC check values. Its byte sum is 49 + ... + 57 = 477. Empty input
// returns each CRC's initial value.
TEST(Checksums, CheckValues) {
  struct Case {
    std::string input;
    std::uint32_t crc32;
    std::uint16_t crc16;
    std::uint32_t sum;
  };
  const Case cases[] = {
      {"123456789", 0x0376E6E7u, 0xBB3D, 477},
      {"", 0xFFFFFFFFu, 0x0000, 0},
      {"a", 0xE66C6494u, 0xE8C1, 97},
  };
  for (const Case& c : cases) {
    Bytes b = bytes_of(c.input);
    EXPECT_EQ(crc32_mpeg2(b), c.crc32) << c.input;
    EXPECT_EQ(crc16_arc(b), c.crc16) << c.input;
    EXPECT_EQ(byte_sum32(b), c.sum) << c.input;
  }
  // A null pointer returns 65535, a value separate from the zero that empty input gives.
  EXPECT_EQ(Crc16Arc(nullptr, 10), 65535);
  Bytes digits = bytes_of("123456789");
  EXPECT_EQ(Crc16Arc(digits.data(), 0), 0);
  EXPECT_EQ(Crc16Arc(digits.data(), digits.size()), 0xBB3D);
}

TEST(Checksums, Crc32ContinuesOverPieces) {
  Bytes all = test::make_text(1000);
  std::uint32_t whole = crc32_mpeg2(all);
  // The second call starts from the first part's CRC, so the two pieces add up to the one-pass
  // value.
  std::uint32_t pieces = crc32_mpeg2(ByteSpan(all).subspan(0, 333));
  pieces = crc32_mpeg2(ByteSpan(all).subspan(333), pieces);
  EXPECT_EQ(whole, pieces);
}

TEST(Checksums, Crc32CombineMatchesOnePass) {
  Bytes all = test::make_application_image(70000);
  // The splits cover an empty first part, an empty second part, and points in between.
  for (std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{32768}, std::size_t{69999},
                            std::size_t{70000}}) {
    ByteSpan a = ByteSpan(all).subspan(0, split), b = ByteSpan(all).subspan(split);
    EXPECT_EQ(crc32_mpeg2_combine(crc32_mpeg2(a), crc32_mpeg2(b), b.size()), crc32_mpeg2(all))
        << split;
  }
}

TEST(Checksums, ByteSumWrapsAt32Bits) {
  Bytes ff(16843010, 0xFF);  // 0xFF * 16843010 = 2^32 + 254
  EXPECT_EQ(byte_sum32(ff), 254u);
}

// The padding rounds the coded length up to a multiple of 4, never adding a whole word: 5 gets 3,
// 8 gets 0 and 0 gets 0.
TEST(Container, PaddingRule) {
  const std::pair<std::size_t, std::size_t> cases[] = {{5, 3}, {8, 0}, {6, 2},
                                                       {7, 1}, {0, 0}, {1, 3}};
  for (auto [coded, pad] : cases) EXPECT_EQ(padding_after(coded), pad) << coded;
}

// Zlib container: magic, coded length at 4, uncompressed length at 8, then the stream at 12. The
// stream is followed by 'z' bytes up to a multiple of 4.
TEST(Container, ZlibHeaderStoresTheCodedLengthFirst) {
  Bytes input = test::make_text(5000);
  CompressResult r = compress_zlib(input, 6);
  ASSERT_TRUE(r.ok()) << r.failure;
  ASSERT_GE(r.file.size(), kZlibHeaderSize);
  EXPECT_EQ(std::string(r.file.begin(), r.file.begin() + 4), "HWC$");
  std::uint32_t coded = load_u32_le(r.file, 4);
  EXPECT_EQ(load_u32_le(r.file, 8), input.size());
  EXPECT_EQ(r.file.size(), kZlibHeaderSize + coded + padding_after(coded));
  EXPECT_EQ(r.file.size() % 4, 0u);
  for (std::size_t i = kZlibHeaderSize + coded; i < r.file.size(); ++i) EXPECT_EQ(r.file[i], 'z');
  EXPECT_EQ(r.file[12], 0x78);  // zlib header: deflate, window bits 15
}

TEST(Container, ZlibStreamIsWhatCompress2GivesAtEveryLevel) {
  // compress2 uses deflate, window bits 15, memory level 8, default strategy: the same
  // parameters as ZlibCompressBuffer, so the streams agree byte for byte.
  Bytes input = test::make_database_image(65536);
  for (int level = 1; level <= 9; ++level) {
    // The output buffer is only as large as the input. That is enough here because the database
    // image compresses well.
    Bytes mine(input.size());
    unsigned long mine_length = mine.size();
    ASSERT_EQ(ZlibCompressBuffer(mine.data(), &mine_length, input.data(), input.size(), level), 0);
    Bytes theirs(compressBound(input.size()));
    uLongf theirs_length = theirs.size();
    ASSERT_EQ(compress2(theirs.data(), &theirs_length, input.data(), input.size(), level), Z_OK);
    mine.resize(mine_length);
    theirs.resize(theirs_length);
    EXPECT_EQ(mine, theirs) << "level " << level;
  }
}

// Noise does not fit in a buffer the size of the input. The call returns Z_BUF_ERROR and prints
// where it returned from on stdout.
TEST(Container, ZlibCompressBufferReportsABufferError) {
  Bytes input = test::make_noise(1000);
  Bytes out(input.size());
  unsigned long length = out.size();
  testing::internal::CaptureStdout();
  int err = ZlibCompressBuffer(out.data(), &length, input.data(), input.size(), 6);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(err, Z_BUF_ERROR);
  EXPECT_NE(printed.find("Returning from =>compressed_image.cpp ,Line =>"), std::string::npos);
}

// Bin2Cod container: magic, uncompressed length, CRC-16 of the input, coded length, then the
// CRC-16 of the coded data, each in a 32-bit little-endian field. The coded data begins with a
// 4-byte tag before the bit stream.
TEST(Container, Bin2CodHeaderStoresTheUncompressedLengthFirst) {
  Bytes input = test::make_text(5000);
  CompressResult r = compress_bin2cod(input);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_EQ(std::string(r.file.begin(), r.file.begin() + 4), "HWC$");
  EXPECT_EQ(load_u32_le(r.file, 4), input.size());
  EXPECT_EQ(load_u32_le(r.file, 8), crc16_arc(input));
  std::uint32_t coded = load_u32_le(r.file, 12);
  ByteSpan coded_data = ByteSpan(r.file).subspan(kBin2CodHeaderSize, coded);
  EXPECT_EQ(load_u32_le(r.file, 16), crc16_arc(coded_data));
  EXPECT_EQ(std::string(coded_data.begin(), coded_data.begin() + 4), "akr.");
  EXPECT_EQ(r.file.size(), kBin2CodHeaderSize + coded + padding_after(coded));
  for (std::size_t i = kBin2CodHeaderSize + coded; i < r.file.size(); ++i)
    EXPECT_EQ(r.file[i], 'z');
}

TEST(RoundTrip, ZlibEveryImageEveryLevel) {
  for (const Sample& s : samples()) {
    for (int level = 1; level <= 9; ++level) {
      CompressResult r = compress_zlib(s.data, level);
      ASSERT_TRUE(r.ok()) << s.name << " level " << level << ": " << r.failure;
      DecompressResult d = decompress_image(r.file);
      ASSERT_TRUE(d.ok()) << s.name << " level " << level << ": " << d.problem;
      EXPECT_EQ(d.info.type, CompressionType::Zlib);
      EXPECT_EQ(d.data, s.data) << s.name << " level " << level;
    }
  }
}

TEST(RoundTrip, Bin2CodEveryImage) {
  for (const Sample& s : samples()) {
    CompressResult r = compress_bin2cod(s.data);
    ASSERT_TRUE(r.ok()) << s.name << ": " << r.failure;
    DecompressResult d = decompress_image(r.file);
    ASSERT_TRUE(d.ok()) << s.name << ": " << d.problem;
    EXPECT_EQ(d.info.type, CompressionType::Bin2Cod);
    EXPECT_EQ(d.data, s.data) << s.name;
  }
}

TEST(Bin2Cod, StreamIsThePublishedSchemeByteForByte) {
  for (const Sample& s : samples()) {
    // lzari_encode's output is a 4-byte tag followed by exactly the reference coder's bytes.
    Bytes coded(s.data.size());
    std::optional<std::size_t> length = lzari_encode(s.data, coded);
    ASSERT_TRUE(length) << s.name;
    coded.resize(*length);
    Bytes reference = test::lzari_reference::encode(s.data);
    ASSERT_EQ(coded.size(), reference.size() + 4) << s.name;
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), coded.begin() + 4)) << s.name;
  }
}

TEST(Bin2Cod, ThePublishedDecoderGivenTheLengthGetsTheInputBack) {
  // The original decoder reads all one bits past the end, ours zeros: both work.
  for (const Sample& s : samples()) {
    CompressResult r = compress_bin2cod(s.data);
    ASSERT_TRUE(r.ok()) << s.name;
    std::uint32_t coded = load_u32_le(r.file, 12);
    // The tag is skipped, so the reference decoder sees only the bit stream.
    Bytes bits(r.file.begin() + kBin2CodHeaderSize + 4,
               r.file.begin() + kBin2CodHeaderSize + coded);
    EXPECT_EQ(test::lzari_reference::decode(bits, load_u32_le(r.file, 4)), s.data) << s.name;
  }
}

TEST(Bin2Cod, SmallInputsMatchTheReferenceAndRoundTrip) {
  test::SampleRandom rnd(99);
  // Sizes grow by 1 + size / 8. That gives 1 to 8 one by one, then 10, 12 and so on, with 16
  // followed by 19.
  for (std::size_t size = 1; size < 300; size += 1 + size / 8) {
    Bytes data(size);
    // Letters drawn from a six-character table favour 'a' and 'b', so the data has repeats to
    // code.
    for (auto& b : data) b = static_cast<std::uint8_t>("abcab "[rnd.next() % 6]);
    Bytes coded(size + 64);  // room enough: this checks the stream, not the size rule
    std::optional<std::size_t> length = lzari_encode(data, coded);
    ASSERT_TRUE(length);
    coded.resize(*length);
    Bytes reference = test::lzari_reference::encode(data);
    EXPECT_TRUE(coded.size() == reference.size() + 4 &&
                std::equal(reference.begin(), reference.end(), coded.begin() + 4))
        << size;
    // The decoder takes the whole coded buffer, tag included, and the expected output length.
    LzariDecodeResult d = lzari_decode(coded, size);
    ASSERT_TRUE(d.problem.empty()) << size << ": " << d.problem;
    EXPECT_EQ(d.data, data) << size;
  }
}

TEST(Compress, FailureMessages) {
  struct Case {
    const char* name;
    Bytes input;
    CompressionType type;
    const char* failure;
  };
  // Appending the CRC low byte first makes the CRC-16/ARC of the longer text 0, as the assert
  // checks.
  Bytes with_zero_crc = test::make_text(500);
  std::uint16_t crc = crc16_arc(with_zero_crc);
  with_zero_crc.push_back(static_cast<std::uint8_t>(crc));
  with_zero_crc.push_back(static_cast<std::uint8_t>(crc >> 8));
  ASSERT_EQ(crc16_arc(with_zero_crc), 0);
  // Empty input has CRC-16 0 (see CheckValues), so Bin2Cod reports a CRC failure for it, while
  // zlib reports a compression failure.
  const Case cases[] = {
      {"noise, zlib", test::make_noise(5000), CompressionType::Zlib, kCompressionFailedMessage},
      {"noise, bin2cod", test::make_noise(5000), CompressionType::Bin2Cod,
       kCompressionFailedMessage},
      {"three bytes, bin2cod", bytes_of("abc"), CompressionType::Bin2Cod,
       kCompressionFailedMessage},
      {"empty, bin2cod", {}, CompressionType::Bin2Cod, kCrcFailedMessage},
      {"empty, zlib", {}, CompressionType::Zlib, kCompressionFailedMessage},
      {"CRC-16 of 0, bin2cod", with_zero_crc, CompressionType::Bin2Cod, kCrcFailedMessage},
      // Every all-zero image has CRC-16/ARC 0, which the compressor counts as a failed calculation.
      {"zeros, bin2cod", Bytes(4096, 0), CompressionType::Bin2Cod, kCrcFailedMessage},
  };
  for (const Case& c : cases) {
    // A failing coder may print to stdout, so that output is captured and thrown away.
    testing::internal::CaptureStdout();
    CompressResult r = compress_image(c.input, c.type, 6);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.failure, c.failure) << c.name;
    EXPECT_TRUE(r.file.empty()) << c.name;
  }
}

TEST(Compress, Bin2CodOutputThatJustFitsOrJustDoesNot) {
  // The coded length is compared with the input's length exactly.
  Bytes data = test::make_text(400);
  Bytes big(data.size() * 2);
  std::size_t needed = *lzari_encode(data, big);
  // The exact length succeeds and one byte less fails, so a coded result as long as its input
  // still counts as fitting.
  Bytes exact(needed), short_by_one(needed - 1);
  EXPECT_EQ(lzari_encode(data, exact), needed);
  EXPECT_FALSE(lzari_encode(data, short_by_one));
}

// ---- decoding damaged containers ------------------------------------------------------

Bytes zlib_file() { return compress_zlib(test::make_text(3000), 6).file; }
// The text is 3000 bytes, the length the damage cases below edit around.
Bytes bin2cod_file() { return compress_bin2cod(test::make_text(3000)).file; }

TEST(Decompress, DamagedContainersGiveAClearProblem) {
  struct Case {
    const char* name;
    Bytes file;
    const char* expected;  // a part of the problem text
  };
  // Takes the file by value, applies the edit to that copy and returns it.
  auto edit = [](Bytes b, auto f) {
    f(b);
    return b;
  };
  std::vector<Case> cases = {
      {"empty", {}, "does not begin with \"HWC$\""},
      {"other magic", edit(zlib_file(), [](Bytes& b) { b[0] = 'X'; }),
       "does not begin with \"HWC$\""},
      {"header only", bytes_of("HWC$"), "shorter than"},
      {"zlib truncated", edit(zlib_file(), [](Bytes& b) { b.resize(b.size() - 4); }),
       "coded length"},
      {"zlib longer", edit(zlib_file(), [](Bytes& b) { b.insert(b.end(), 4, 'z'); }),
       "coded length"},
      {"zlib bad padding",
       edit(zlib_file(),
            [](Bytes& b) {
              // When the coded length is already a multiple of 4 there is no padding, so the
              // stored coded length is cut by one, making the last stream byte the single padding
              // byte. That byte is then set to something other than 'z'.
              if (padding_after(load_u32_le(b, 4)) == 0) {
                store_u32_le(b, 4, load_u32_le(b, 4) - 1);
              }
              b.back() = 'y';
            }),
       ""},
      {"zlib stream damaged", edit(zlib_file(), [](Bytes& b) { b[14] ^= 0x55; }), ""},
      {"zlib adler damaged",
       edit(zlib_file(), [](Bytes& b) { b[12 + load_u32_le(b, 4) - 1] ^= 1; }), "damaged"},
      {"zlib longer than said", edit(zlib_file(), [](Bytes& b) { store_u32_le(b, 8, 2999); }),
       "more than the header's uncompressed length"},
      {"zlib shorter than said", edit(zlib_file(), [](Bytes& b) { store_u32_le(b, 8, 3001); }),
       "holds 3000 bytes"},
      {"zlib huge length", edit(zlib_file(), [](Bytes& b) { store_u32_le(b, 8, 0xFFFFFFFFu); }),
       "larger than"},
      {"zlib length past deflate's ratio",
       edit(zlib_file(), [](Bytes& b) { store_u32_le(b, 8, 5000000); }),
       "bytes of zlib stream can hold"},
      {"bin2cod coded CRC", edit(bin2cod_file(), [](Bytes& b) { b[16] ^= 1; }),
       "CRC-16 of the coded data"},
      {"bin2cod data CRC", edit(bin2cod_file(), [](Bytes& b) { b[8] ^= 1; }),
       "CRC-16 of the decompressed data"},
      {"bin2cod CRC high bits", edit(bin2cod_file(), [](Bytes& b) { b[19] = 1; }),
       "CRC-16 of the coded data"},
      {"bin2cod bad padding",
       edit(bin2cod_file(),
            [](Bytes& b) {
              // If there is no padding, a full word of 'z' is added so there is a last byte to
              // spoil.
              if (padding_after(load_u32_le(b, 12)) == 0) b.insert(b.end(), 4, 'z');
              b.back() = 0;
            }),
       ""},
  };
  for (const Case& c : cases) {
    DecompressResult d = decompress_image(c.file);
    EXPECT_FALSE(d.ok()) << c.name;
    EXPECT_NE(d.problem.find(c.expected), std::string::npos) << c.name << ": " << d.problem;
  }
}

TEST(Decompress, Bin2CodStreamDamageIsCaughtEvenWithMatchingCrcs) {
  // Damage the bits, then write the damaged stream's CRC into the header: the decoder
  // must end with a problem (or a CRC mismatch of the data), never run wild.
  Bytes file = bin2cod_file();
  std::uint32_t coded = load_u32_le(file, 12);
  test::SampleRandom rnd(5);
  for (int round = 0; round < 300; ++round) {
    Bytes damaged = file;
    // Positions are drawn only from the bit stream after the 4-byte tag.
    std::size_t at = kBin2CodHeaderSize + 4 + rnd.next() % (coded - 4);
    damaged[at] ^= static_cast<std::uint8_t>(1 + rnd.next() % 255);
    // The coded-data CRC is rewritten to match the damage, so the decoder itself must catch the
    // change.
    store_u32_le(damaged, 16, crc16_arc(ByteSpan(damaged).subspan(kBin2CodHeaderSize, coded)));
    DecompressResult d = decompress_image(damaged);
    // A decode that succeeds after damage must still return the original text.
    if (d.ok()) {
      EXPECT_EQ(d.data, test::make_text(3000));
    }
  }
}

TEST(Decompress, TruncatedBin2CodStreamEndsTooEarly) {
  Bytes data = test::make_database_image(20000);
  Bytes coded(data.size());
  std::size_t length = *lzari_encode(data, coded);
  // Half of the stream runs out before the expected 20000 bytes, and no partial data is returned.
  coded.resize(length / 2);
  LzariDecodeResult d = lzari_decode(coded, data.size());
  EXPECT_FALSE(d.problem.empty());
  EXPECT_TRUE(d.data.empty());
}

TEST(Decompress, RandomBitFlipsNeverCrash) {
  test::SampleRandom rnd(11);
  for (const Bytes& original : {zlib_file(), bin2cod_file()}) {
    for (int round = 0; round < 500; ++round) {
      Bytes damaged = original;
      int flips = 1 + static_cast<int>(rnd.next() % 4);
      for (int f = 0; f < flips; ++f)
        damaged[rnd.next() % damaged.size()] ^= static_cast<std::uint8_t>(1u << (rnd.next() % 8));
      // 1 << 20 is passed as the second argument in every round.
      DecompressResult d = decompress_image(damaged, 1 << 20);
      if (d.ok()) {
        // Any success must return exactly the length the header states.
        EXPECT_EQ(d.data.size(), d.info.uncompressed_length);
      } else {
        EXPECT_FALSE(d.problem.empty());
      }
    }
  }
}

// ---- the file coders of the dialog ------------------------------------------------------

TEST(CompressFiles, WritesTheContainerAndReportsFailuresWithTheCompressionCaption) {
  auto folder = WorkingFolder::create_temporary();
  ASSERT_TRUE(folder);
  RecordingMessageSink sink;
  Messenger messages(sink);
  auto in = folder->path() / "image.bin";
  auto out = folder->path() / "image.hwc";
  Bytes data = test::make_database_image(30000);
  ASSERT_TRUE(write_file(in, data));

  // Level 9 and Bin2Cod both write to the same output, which is overwritten each time.
  ASSERT_TRUE(CompressZlib(messages, in, out, 9));
  EXPECT_EQ(decompress_image(*read_file(out)).data, data);
  ASSERT_TRUE(CompressBin2Cod(messages, in, out));
  EXPECT_EQ(decompress_image(*read_file(out)).data, data);
  // Successful runs send no messages.
  EXPECT_TRUE(sink.empty());

  // A missing input gets a message from each coder, with slightly different texts.
  EXPECT_FALSE(CompressZlib(messages, folder->path() / "missing.bin", out, 6));
  EXPECT_FALSE(CompressBin2Cod(messages, folder->path() / "missing.bin", out));
  ASSERT_TRUE(write_file(in, test::make_noise(2000)));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(CompressZlib(messages, in, out, 6));
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(sink.messages.size(), 3u);
  EXPECT_EQ(sink.messages[0].text, "Unable to open input file.");
  EXPECT_EQ(sink.messages[1].text, "Unable to open inputfile.");
  EXPECT_EQ(sink.messages[2].text, "Compression failed.");
  for (const Message& m : sink.messages) {
    EXPECT_EQ(m.caption, "Compression");
    EXPECT_EQ(m.icon, MessageIcon::Error);
  }
  // Each message carries its own "Compression" caption, and the messenger's own caption stays
  // unchanged.
  EXPECT_EQ(messages.caption(), "Ostra Editor");
  // The failed run left the previous (Bin2Cod) output in place.
  EXPECT_EQ(decompress_image(*read_file(out)).data, data);
}

TEST(CompressionType, NamesBothWays) {
  // The lowercase name "zlib" is accepted. An unknown name gives an empty result.
  EXPECT_EQ(compression_type_from_name("zlib"), CompressionType::Zlib);
  EXPECT_EQ(compression_type_from_name("Bin2Cod"), CompressionType::Bin2Cod);
  EXPECT_FALSE(compression_type_from_name("lzma"));
  EXPECT_STREQ(compression_type_name(CompressionType::Bin2Cod), "Bin2Cod");
}

}  // namespace
}  // namespace ostra::image
