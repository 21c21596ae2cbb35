// URT files as `ostra urt-info --verify` reads them: framing, header, partition table,
// blocks, sums and CRCs, and the reassembly of the image.
#include <cstddef>
#include <cstdint>

#include "image/urt_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ostra::image::UrtFile f = ostra::image::read_urt(ostra::ByteSpan(data, size));
  if (f.ok() && f.image.size() != f.header.image_size) __builtin_trap();
  if (f.ok() && f.blocks.size() + 1 != f.packet_count) __builtin_trap();
  return 0;
}
