// Round trips that must hold for every input: both coders, and URT files of any image
// with any partition and block size.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "image/compressed_image.h"
#include "image/urt_file.h"
#include "image/urt_reader.h"

namespace ostra::image {
namespace {

// Bytes drawn from a small alphabet, so that matches occur and most inputs compress.
rc::Gen<Bytes> compressible_bytes() {
  return rc::gen::container<Bytes>(rc::gen::element<std::uint8_t>(0, 1, 2, ' ', 'a', 0xFF));
}

RC_GTEST_PROP(Properties, CompressedImagesDecompressToTheSameBytes, ()) {
  const Bytes data = *compressible_bytes();
  const int level = *rc::gen::inRange(1, 10);
  for (CompressionType type : {CompressionType::Zlib, CompressionType::Bin2Cod}) {
    testing::internal::CaptureStdout();  // zlib's "Returning from" line on a refusal
    CompressResult r = compress_image(data, type, level);
    testing::internal::GetCapturedStdout();
    if (!r.ok()) {
      // Refusals are the documented ones only.
      RC_ASSERT(r.failure == kCompressionFailedMessage || r.failure == kCrcFailedMessage);
      continue;
    }
    RC_ASSERT(r.file.size() % 4 == 0);
    DecompressResult d = decompress_image(r.file);
    RC_ASSERT(d.ok());
    RC_ASSERT(d.info.type == type);
    RC_ASSERT(d.data == data);
  }
}

RC_GTEST_PROP(Properties, UrtFilesVerifyAndGiveThePreparedImageBack, ()) {
  const Bytes image = *rc::gen::container<Bytes>(rc::gen::arbitrary<std::uint8_t>());
  UrtParameters p;
  p.partition_size = static_cast<std::uint16_t>(*rc::gen::inRange(1, 64) * 1024);
  p.block_size = static_cast<std::uint16_t>(*rc::gen::inRange(1, 4096));
  p.info_block_flag = *rc::gen::element<std::uint8_t>(0, 1);
  p.address_group_flag = *rc::gen::element<std::uint8_t>(0, 1);
  ImageDescription d;
  d.image_type = *rc::gen::inRange<std::uint16_t>(0, 6);
  d.loader_text =
      *rc::gen::container<std::string>(*rc::gen::inRange(0, 16), rc::gen::inRange('A', 'Z'));
  d.start_address = *rc::gen::inRange<std::uint32_t>(0x1000, 0x2000);
  d.end_address = d.start_address + *rc::gen::inRange<std::uint32_t>(0, 0x8000);
  std::optional<PreparedImage> prepared = prepare_image(image, p, d);
  RC_ASSERT(prepared.has_value());
  std::optional<Bytes> urt = build_urt(*prepared, p, d);
  RC_ASSERT(urt.has_value());
  UrtFile f = read_urt(*urt);
  RC_ASSERT(f.problems.empty());
  RC_ASSERT(f.image == prepared->data);
  RC_ASSERT(f.header.loader_text == d.loader_text);
}

}  // namespace
}  // namespace ostra::image
