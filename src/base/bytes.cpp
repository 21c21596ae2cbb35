/*
 * Out-of-line parts of the bounds-checked reader and the growing writer, plus reading
 * NUL-terminated text fields.
 */
#include "base/bytes.h"

#include <algorithm>

namespace ostra {

void ByteReader::seek(std::size_t pos) {
  // Seeking to exactly the end is allowed and leaves zero bytes remaining.
  if (pos > data_.size()) throw TruncatedInput("seek past the end of the data");
  pos_ = pos;
}

ByteSpan ByteReader::take(std::size_t n) {
  if (!can_read(n)) throw TruncatedInput("the data ends early");
  ByteSpan out = data_.subspan(pos_, n);
  pos_ += n;
  return out;
}

void ByteWriter::fixed_text(std::string_view text, std::size_t width, std::uint8_t pad) {
  std::size_t n = std::min(text.size(), width);
  std::size_t at = extend(width);
  for (std::size_t i = 0; i < n; ++i) data_[at + i] = static_cast<std::uint8_t>(text[i]);
  // extend has just grown the buffer by width, so the end is at + width: "AB" at width 5 gives
  // 'A', 'B' and three pad bytes.
  std::fill(data_.begin() + static_cast<std::ptrdiff_t>(at + n), data_.end(), pad);
}

std::string text_of_field(ByteSpan field) {
  // A field with no NUL gives its whole length as text.
  auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  return std::string(field.begin(), end);
}

}  // namespace ostra
