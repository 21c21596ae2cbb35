// Compressed image files of either form ("HWC$" with Zlib or Bin2Cod), as
// `ostra decompress` reads them.
#include <cstddef>
#include <cstdint>

#include "image/compressed_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ostra::image::DecompressResult r =
      ostra::image::decompress_image(ostra::ByteSpan(data, size), 1u << 22);
  if (r.ok() && r.data.size() != r.info.uncompressed_length) __builtin_trap();
  if (!r.ok() && r.problem.empty()) __builtin_trap();
  return 0;
}
