#include "base/bytes.h"

#include <algorithm>

namespace ostra {

void ByteReader::seek(std::size_t pos) {
  if (pos > data_.size()) throw TruncatedInput("seek past the end of the data");
  pos_ = pos;
}

ByteSpan ByteReader::take(std::size_t n) {
  if (!can_read(n)) throw TruncatedInput("the data ends early");
  ByteSpan out = data_.subspan(pos_, n);
  pos_ += n;
  return out;
}

void ByteWriter::u16_le(std::uint16_t v) {
  data_.push_back(static_cast<std::uint8_t>(v));
  data_.push_back(static_cast<std::uint8_t>(v >> 8));
}
void ByteWriter::u32_le(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) data_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void ByteWriter::u16_be(std::uint16_t v) {
  data_.push_back(static_cast<std::uint8_t>(v >> 8));
  data_.push_back(static_cast<std::uint8_t>(v));
}
void ByteWriter::u32_be(std::uint32_t v) {
  for (int i = 3; i >= 0; --i) data_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::fixed_text(std::string_view text, std::size_t width, std::uint8_t pad) {
  std::size_t n = std::min(text.size(), width);
  for (std::size_t i = 0; i < n; ++i) data_.push_back(static_cast<std::uint8_t>(text[i]));
  data_.insert(data_.end(), width - n, pad);
}

std::string text_of_field(ByteSpan field) {
  auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  return std::string(field.begin(), end);
}

}  // namespace ostra
