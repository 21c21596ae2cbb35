#include "config/user_settings.h"

#include <cstring>

#include "base/bytes.h"

namespace ostra {

namespace {

constexpr std::size_t kFavouriteNameOffsets[4] = {92, 101, 110, 119};
// Colour table entries 0-11 and the words that hold them (product types 1 and 3).
constexpr std::size_t kColourOffsets[12] = {60, 68, 80, 56, 72, 76, 52, 64, 84, 88, 136, 140};
constexpr std::uint32_t kDefaultColours[12] = {0x5A5A5A, 0x5A5A5A, 0x010101, 0x5A5A5A,
                                               0x010101, 0x4B4B4B, 0x010101, 0xA0A0A0,
                                               0xE10101, 0xA0A0A0, 0xDB5074, 0xDB5074};

void put_names(UserSettingsBlock& block) {
  for (int i = 0; i < 4; ++i)
    std::memcpy(block.data() + kFavouriteNameOffsets[i], kDefaultFavouriteGroupNames[i],
                std::strlen(kDefaultFavouriteGroupNames[i]) + 1);
}

}  // namespace

UserSettingsBlock default_user_settings(int product_type) {
  UserSettingsBlock block{};
  std::uint32_t u0 = 0, u1 = 0, u10 = 0;
  if (product_type == 2) {
    set_bit(u0, 10, true);       // GMT usage ON
    set_bit(u0, 17, true);       // time zone +
    set_bit(u0, 16, true);       // CVBS video output
    set_bits(u1, 7, 14, 21);     // UHF channel 21
    set_bits(u1, 15, 17, 1);     // PAL B/G
    set_bits(u1, 18, 21, 2);     // OSD time-out 3 s
  } else {
    set_bit(u0, 10, true);       // time setting Auto
    set_bit(u0, 17, true);       // time offset +
    set_bit(u0, 15, true);       // PAL BGDHI
    set_bit(u0, 27, true);       // NTSC
    set_bits(u1, 15, 17, 1);     // RF modulator PAL G
    set_bits(u1, 7, 14, 21);     // RF channel 21
    set_bits(u1, 18, 21, 4);     // numeric field 5
    set_bits(u10, 15, 21, 63);   // level 0
    std::memcpy(block.data() + 12, "ENG", 3);
    std::memcpy(block.data() + 16, "ENG", 3);
    std::memcpy(block.data() + (product_type == 3 ? 148 : 20), "ENG", 3);
    for (int i = 0; i < 12; ++i) store_u32_le(block, kColourOffsets[i], kDefaultColours[i]);
  }
  store_u32_le(block, 0, u0);
  store_u32_le(block, 4, u1);
  store_u32_le(block, 40, u10);
  put_names(block);
  block[kUserSettingsProductTypeOffset] =
      static_cast<std::uint8_t>(product_type == 2 || product_type == 3 ? product_type : 1);
  return block;
}

}  // namespace ostra
