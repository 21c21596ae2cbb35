/*
 * Unit tests for the bit-field helpers, the little- and big-endian ByteWriter and ByteReader, and
 * fixed-width text fields.
 */
#include "base/bytes.h"

#include <gtest/gtest.h>

namespace ostra {
namespace {

TEST(BitFields, GetAndSetRespectFieldWidth) {
  std::uint32_t word = 0xFFFFFFFF;
  // Bit ranges are inclusive: bits 2 to 4 form the mask 0x1C, so clearing them turns 0xFFFFFFFF
  // into 0xFFFFFFE3.
  set_bits(word, 2, 4, 0);
  EXPECT_EQ(word, 0xFFFFFFE3u);
  set_bits(word, 2, 4, 0xFF);  // wider than the field: truncated
  EXPECT_EQ(word, 0xFFFFFFFFu);
  set_bits(word, 0, 31, 0x12345678);
  EXPECT_EQ(get_bits(word, 0, 31), 0x12345678u);
  // Worked values: the low 14 bits of 0xAA5A2616 are 0x2616 = 9750, bits 14 to 27 are 0x2968 =
  // 10600, and the top nibble 0xA gives 2 for bits 28 to 29 and a set bit 31.
  EXPECT_EQ(get_bits(0xAA5A2616u, 0, 13), 9750u);
  EXPECT_EQ(get_bits(0xAA5A2616u, 14, 27), 10600u);
  EXPECT_EQ(get_bits(0xAA5A2616u, 28, 29), 2u);
  EXPECT_TRUE(get_bit(0xAA5A2616u, 31));
}

TEST(ByteOrder, LittleAndBigEndianRoundTrip) {
  ByteWriter w;
  w.u16_le(0x1234);
  w.u32_le(0xA1B2C3D4);
  w.u16_be(0x1234);
  w.u32_be(0xA1B2C3D4);
  Bytes expected = {0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1, 0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4};
  EXPECT_EQ(w.data(), expected);
  ByteReader r(w.data());
  EXPECT_EQ(r.u16_le(), 0x1234);
  EXPECT_EQ(r.u32_le(), 0xA1B2C3D4u);
  EXPECT_EQ(r.u16_be(), 0x1234);
  EXPECT_EQ(r.u32_be(), 0xA1B2C3D4u);
  EXPECT_THROW(r.u8(), TruncatedInput);
}

TEST(ByteReader, RefusesReadsPastTheEnd) {
  Bytes three = {1, 2, 3};
  ByteReader r(three);
  EXPECT_THROW(r.u32_le(), TruncatedInput);
  EXPECT_EQ(r.position(), 0u);  // a refused read consumes nothing
  EXPECT_THROW(r.seek(4), TruncatedInput);
  EXPECT_EQ(r.bytes(3).size(), 3u);
}

TEST(FixedText, PadsAndCuts) {
  ByteWriter w;
  w.fixed_text("lnb", 8);
  w.fixed_text("ABCDE", 3);
  EXPECT_EQ(text_of_field(ByteSpan(w.data()).subspan(0, 8)), "lnb");
  EXPECT_EQ(text_of_field(ByteSpan(w.data()).subspan(8, 3)), "ABC");
}

}  // namespace
}  // namespace ostra
