// The "Bin2Cod" coder: LZSS with adaptive arithmetic coding in the published
// LZARI scheme (ring buffer 4096 with the first 4036 bytes spaces, look-ahead 60,
// threshold 2, 314 symbols, binary-tree longest match, 17-bit coder, frequencies halved
// at 32767, static position frequencies 10000 / (i + 200), a closing bit and seven 0
// bits, most significant bit first). The coded data begins with the four bytes "akr.".
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "base/bytes.h"

namespace ostra::image {

inline constexpr char kLzariPrefix[4] = {'a', 'k', 'r', '.'};

// Lzari encoder: codes source into destination ("akr." and the bit stream) and returns
// the coded length, or nullopt when the coded data would not fit destination's size.
std::optional<std::size_t> lzari_encode(ByteSpan source, MutableByteSpan destination);

struct LzariDecodeResult {
  Bytes data;           // the decoded bytes when problem is empty
  std::string problem;  // why the coded data cannot be decoded
};

// Decodes coded data ("akr." and the bit stream) into exactly length bytes. Coded data
// that is damaged gives a problem instead of data; the decoder never reads or writes
// outside its buffers and stops once the stream is clearly exhausted.
LzariDecodeResult lzari_decode(ByteSpan coded, std::size_t length);

}  // namespace ostra::image
