// Explicit little/big-endian access to byte buffers and bit fields of words.
// File and wire formats are read and written only through these helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ostra {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;
using MutableByteSpan = std::span<std::uint8_t>;

// Raw accessors; the caller has checked that offset + width fits.
inline std::uint16_t load_u16_le(ByteSpan b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t load_u32_le(ByteSpan b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
inline std::uint16_t load_u16_be(ByteSpan b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
inline std::uint32_t load_u32_be(ByteSpan b, std::size_t at) {
  return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16) |
         (static_cast<std::uint32_t>(b[at + 2]) << 8) | static_cast<std::uint32_t>(b[at + 3]);
}
inline void store_u16_le(MutableByteSpan b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void store_u32_le(MutableByteSpan b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void store_u16_be(MutableByteSpan b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
inline void store_u32_be(MutableByteSpan b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Bits lo..hi (inclusive, bit 0 least significant) of a word.
constexpr std::uint32_t bit_mask(unsigned lo, unsigned hi) {
  return (hi - lo >= 31 ? 0xFFFFFFFFu : ((1u << (hi - lo + 1)) - 1u)) << lo;
}
constexpr std::uint32_t get_bits(std::uint32_t word, unsigned lo, unsigned hi) {
  return (word & bit_mask(lo, hi)) >> lo;
}
// Stores value (truncated to the field's width) into bits lo..hi of word.
constexpr void set_bits(std::uint32_t& word, unsigned lo, unsigned hi, std::uint32_t value) {
  word = (word & ~bit_mask(lo, hi)) | ((value << lo) & bit_mask(lo, hi));
}
constexpr bool get_bit(std::uint32_t word, unsigned bit) { return ((word >> bit) & 1u) != 0; }
constexpr void set_bit(std::uint32_t& word, unsigned bit, bool on) {
  set_bits(word, bit, bit, on ? 1u : 0u);
}

// Thrown by ByteReader when a read would pass the end; parsers catch it at their
// boundary and turn it into the program's own message.
class TruncatedInput : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Sequential, bounds-checked reading of a byte buffer.
class ByteReader {
 public:
  explicit ByteReader(ByteSpan data) : data_(data) {}

  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return data_.size() - pos_; }
  bool can_read(std::size_t n) const { return n <= remaining(); }
  void seek(std::size_t pos);
  void skip(std::size_t n) { take(n); }

  std::uint8_t u8() { return take(1)[0]; }
  std::uint16_t u16_le() { return load_u16_le(take(2), 0); }
  std::uint32_t u32_le() { return load_u32_le(take(4), 0); }
  std::uint16_t u16_be() { return load_u16_be(take(2), 0); }
  std::uint32_t u32_be() { return load_u32_be(take(4), 0); }
  ByteSpan bytes(std::size_t n) { return take(n); }

 private:
  ByteSpan take(std::size_t n);
  ByteSpan data_;
  std::size_t pos_ = 0;
};

// Sequential writing into a growing buffer.
class ByteWriter {
 public:
  ByteWriter() = default;
  explicit ByteWriter(std::size_t reserve) { data_.reserve(reserve); }

  // Each field grows the buffer once and is stored in place (no per-byte appends);
  // with a reserve that covers the whole output nothing is reallocated.
  void u8(std::uint8_t v) { data_.push_back(v); }
  // The buffer is grown before it is viewed: the arguments of one call may be evaluated
  // in any order, and a view taken first would point into the storage a growth frees.
  void u16_le(std::uint16_t v) {
    std::size_t at = extend(2);
    store_u16_le(data_, at, v);
  }
  void u32_le(std::uint32_t v) {
    std::size_t at = extend(4);
    store_u32_le(data_, at, v);
  }
  void u16_be(std::uint16_t v) {
    std::size_t at = extend(2);
    store_u16_be(data_, at, v);
  }
  void u32_be(std::uint32_t v) {
    std::size_t at = extend(4);
    store_u32_be(data_, at, v);
  }
  void bytes(ByteSpan b) { data_.insert(data_.end(), b.begin(), b.end()); }
  void fill(std::size_t n, std::uint8_t value) { data_.insert(data_.end(), n, value); }
  // A text in a fixed-size field: copied up to width bytes, the rest filled with pad.
  void fixed_text(std::string_view text, std::size_t width, std::uint8_t pad = 0);

  std::size_t size() const { return data_.size(); }
  Bytes& data() { return data_; }
  Bytes take() { return std::move(data_); }

 private:
  // Grows the buffer by n bytes; returns where they start.
  std::size_t extend(std::size_t n) {
    std::size_t at = data_.size();
    data_.resize(at + n);
    return at;
  }
  Bytes data_;
};

// The text of a NUL-terminated fixed-size field (stops at the first NUL or the end).
std::string text_of_field(ByteSpan field);

}  // namespace ostra
