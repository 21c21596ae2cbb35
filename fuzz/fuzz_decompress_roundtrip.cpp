// Both coders on any input: what compresses must decompress to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "image/compressed_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ostra::ByteSpan input(data, size);
  for (auto type : {ostra::image::CompressionType::Zlib, ostra::image::CompressionType::Bin2Cod}) {
    // The level runs from 1 to 9 and comes from the input size; a 20-byte input gets level 3.
    ostra::image::CompressResult c =
        ostra::image::compress_image(input, type, 1 + static_cast<int>(size % 9));
    // Only compressions that succeed are checked.
    if (!c.ok()) continue;
    ostra::image::DecompressResult d = ostra::image::decompress_image(c.file);
    // The size is compared first because std::equal reads data for as many bytes as d.data holds.
    if (!d.ok() || d.data.size() != size || !std::equal(d.data.begin(), d.data.end(), data))
      __builtin_trap();
  }
  return 0;
}
