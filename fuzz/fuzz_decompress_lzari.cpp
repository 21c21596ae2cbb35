// The Bin2Cod stream decoder on its own, past the container's CRC checks that stop most
// mutated files: bytes 0-2 give the length to decode (little-endian, up to 16 MiB), the
// rest is the coded data ("akr." and the bit stream).
#include <cstddef>
#include <cstdint>

#include "image/lzari.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  std::size_t length = data[0] | (data[1] << 8) | (data[2] << 16);
  ostra::image::LzariDecodeResult r =
      ostra::image::lzari_decode(ostra::ByteSpan(data + 3, size - 3), length);
  if (r.problem.empty() && r.data.size() != length) __builtin_trap();
  return 0;
}
