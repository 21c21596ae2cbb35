/*
 * Builds the factory 196-byte user settings block and converts between that block and two dialog
 * field sets, one for product type 2 and one shared by types 1 and 3. Every decoder and encoder
 * goes through Words, which loads six little-endian words, reads or edits bit fields in them and
 * stores the same six words back, so bits that no field touches survive an encode. Language codes,
 * favourite group names and colours sit at fixed byte offsets outside those words and are handled
 * directly on the block. The product type decides the offset of the third language and whether
 * four or eight names are used.
 */
#include "config/user_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/bytes.h"

namespace ostra {

namespace {

// Four 9-byte name slots, each holding 8 characters and a terminating zero.
constexpr std::size_t kFavouriteNameOffsets[4] = {92, 101, 110, 119};
// Colour table entries 0-11 and the words that hold them (product types 1 and 3).
constexpr std::size_t kColourOffsets[12] = {60, 68, 80, 56, 72, 76, 52, 64, 84, 88, 136, 140};
// Entry i is written to the word at kColourOffsets[i].
constexpr std::uint32_t kDefaultColours[12] = {0x5A5A5A, 0x5A5A5A, 0x010101, 0x5A5A5A,
                                               0x010101, 0x4B4B4B, 0x010101, 0xA0A0A0,
                                               0xE10101, 0xA0A0A0, 0xDB5074, 0xDB5074};

// Copies each name with its terminating zero: "Group 1" takes 8 of the slot's 9 bytes.
void put_names(UserSettingsBlock& block) {
  for (int i = 0; i < 4; ++i)
    std::memcpy(block.data() + kFavouriteNameOffsets[i], kDefaultFavouriteGroupNames[i],
                std::strlen(kDefaultFavouriteGroupNames[i]) + 1);
}

}  // namespace

UserSettingsBlock default_user_settings(int product_type) {
  // Starts all-zero, so every byte not set below stays zero.
  UserSettingsBlock block{};
  // The words at offsets 0, 4 and 40 are built up from zero and written whole at the end,
  // replacing whatever the zeroed block held there.
  std::uint32_t u0 = 0, u1 = 0, u10 = 0;
  if (product_type == 2) {
    set_bit(u0, 10, true);    // GMT usage ON
    set_bit(u0, 17, true);    // time zone +
    set_bit(u0, 16, true);    // CVBS video output
    set_bits(u1, 7, 14, 21);  // UHF channel 21
    set_bits(u1, 15, 17, 1);  // PAL B/G
    set_bits(u1, 18, 21, 2);  // OSD time-out 3 s
  } else {
    set_bit(u0, 10, true);      // time setting Auto
    set_bit(u0, 17, true);      // time offset +
    set_bit(u0, 15, true);      // PAL BGDHI
    set_bit(u0, 27, true);      // NTSC
    set_bits(u1, 15, 17, 1);    // RF modulator PAL G
    set_bits(u1, 7, 14, 21);    // RF channel 21
    set_bits(u1, 18, 21, 4);    // numeric field 5
    set_bits(u10, 15, 21, 63);  // level 0
    std::memcpy(block.data() + 12, "ENG", 3);
    std::memcpy(block.data() + 16, "ENG", 3);
    // The third language code sits at 148 on product type 3 and at 20 otherwise, matching
    // third_language_offset below.
    std::memcpy(block.data() + (product_type == 3 ? 148 : 20), "ENG", 3);
    // Colours are written only for types other than 2; a type 2 block keeps zeros there.
    for (int i = 0; i < 12; ++i) store_u32_le(block, kColourOffsets[i], kDefaultColours[i]);
  }
  store_u32_le(block, 0, u0);
  store_u32_le(block, 4, u1);
  store_u32_le(block, 40, u10);
  put_names(block);
  // Byte 193 holds 2 or 3 as given; any other product type, for example 0 or 5, is stored as 1.
  block[kUserSettingsProductTypeOffset] =
      static_cast<std::uint8_t>(product_type == 2 || product_type == 3 ? product_type : 1);
  return block;
}

}  // namespace ostra

namespace ostra {

// The three lists are parallel: position i names one language, its code and its alternative code.
const std::array<const char*, 17> kUserSettingsLanguages = {
    "English", "French", "German", "Russian", "Arabic", "Portugese", "Turkish", "Spanish", "Polish",
    "Italian", "Dutch",  "Czech",  "Finnish", "Slovak", "Slovenien", "Swedish", "Crotian"};
const std::array<const char*, 17> kLanguageCodes = {"ENG", "FRA", "DEU", "RUS", "ARA", "POR",
                                                    "TUR", "ESL", "POL", "ITA", "DUT", "CES",
                                                    "FIN", "SLK", "SLV", "SVE", "CRO"};
const std::array<const char*, 17> kLanguageCodesAlternative = {
    "ENG", "FRE", "GER", "RUS", "ARA", "POR", "TUR", "SPA", "POL",
    "ITA", "NLA", "CZE", "FIN", "SLO", "SLV", "SWE", "CRO"};

namespace {

// Names 1-4 use the slots of kFavouriteNameOffsets; names 5-8 start at 152, again 9 bytes apart.
constexpr std::size_t kFavouriteOffsets[8] = {92, 101, 110, 119, 152, 161, 170, 179};

// Each member is named after its word index, which is the offset divided by 4: offset 132 is word
// 33. Construct it from the block, edit it, then store it; members that are not edited are written
// back as they were read.
struct Words {
  explicit Words(const UserSettingsBlock& b)
      : u0(load_u32_le(b, 0)),
        u1(load_u32_le(b, 4)),
        u8(load_u32_le(b, 32)),
        u10(load_u32_le(b, 40)),
        u12(load_u32_le(b, 48)),
        u33(load_u32_le(b, 132)) {}
  void store(UserSettingsBlock& b) const {
    store_u32_le(b, 0, u0);
    store_u32_le(b, 4, u1);
    store_u32_le(b, 32, u8);
    store_u32_le(b, 40, u10);
    store_u32_le(b, 48, u12);
    store_u32_le(b, 132, u33);
  }
  std::uint32_t u0, u1, u8, u10, u12, u33;
};

// Returns the field from bit lo to bit hi as an int; pos(w, 17, 17) reads a single bit.
int pos(std::uint32_t word, unsigned lo, unsigned hi) {
  return static_cast<int>(get_bits(word, lo, hi));
}
std::uint32_t val(int v) { return static_cast<std::uint32_t>(v); }

// A lock code is accepted when it has exactly four characters.
bool lock_code_valid(const std::string& code) { return code.size() == 4; }
std::uint32_t lock_code_value(const std::string& code) {
  return static_cast<std::uint32_t>(std::strtoul(code.c_str(), nullptr, 10));
}
// Shows the stored number as four digits: 42 gives "0042", and 123456 is reduced modulo 10000 to
// "3456".
std::string lock_code_text(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04u", value % 10000);
  return text;
}

std::string name_at(const UserSettingsBlock& b, std::size_t at) {
  std::string name;
  // Reads up to the first zero within the 9-byte slot; the substr caps a slot that has no zero at
  // 8 characters.
  for (std::size_t i = 0; i < 9 && b[at + i] != 0; ++i)
    name.push_back(static_cast<char>(b[at + i]));
  return name.substr(0, 8);
}
void put_name_at(UserSettingsBlock& b, std::size_t at, const std::string& name) {
  std::size_t n = std::min<std::size_t>(name.size(), 8);
  // The whole slot is cleared first and at most 8 characters are copied, so the ninth byte is
  // always zero and no tail of a longer old name remains.
  std::memset(b.data() + at, 0, 9);
  std::memcpy(b.data() + at, name.data(), n);
}

// Screen mode: position 0 -> 00, 1 -> bit 11, 2 -> bit 12.
void set_screen(std::uint32_t& u0, int p) { set_bits(u0, 11, 12, p == 0 ? 0u : p == 1 ? 1u : 2u); }
// Bit 12 is tested first, so a word with bits 11 and 12 both set reads as position 2.
int get_screen(std::uint32_t u0) { return get_bit(u0, 12) ? 2 : get_bit(u0, 11) ? 1 : 0; }

}  // namespace

// For example, standard 1 allows channels 21 to 69 and starts at 39. Any value other than 0, 1 or
// 2 takes the 13-57 range.
ChannelRange rf_channel_range(int rf_standard) {
  switch (rf_standard) {
    case 0:
      return {14, 83, 14};
    case 1:
      return {21, 69, 39};
    case 2:
      return {21, 69, 21};
    default:
      return {13, 57, 13};
  }
}

UserSettingsType2 decode_user_settings_type2(const UserSettingsBlock& block) {
  Words w(block);
  UserSettingsType2 f;
  // Only bit 10 is read back; the encoder keeps bit 9 as its opposite.
  f.gmt_usage = get_bit(w.u0, 10) ? 1 : 0;
  f.time_zone_sign = pos(w.u0, 17, 17);
  f.time_zone_hours = pos(w.u0, 18, 22);
  f.screen_mode = get_screen(w.u0);
  // Bit 15 means position 1 and bit 13 means position 2. The encoder writes 4 or 1 into bits 13-15
  // to set exactly one of them, so the value round-trips.
  f.tv_mode = get_bit(w.u0, 15) ? 1 : get_bit(w.u0, 13) ? 2 : 0;
  // A set bit 16 means position 0.
  f.video_output = get_bit(w.u0, 16) ? 0 : 1;
  f.uhf_mode = pos(w.u0, 23, 23);
  f.uhf_channel = pos(w.u1, 7, 14);
  f.tv_on_off = pos(w.u0, 31, 31);
  // The stored standard is one above the list position. A stored 0 is clamped to position 0, and
  // the encoder writes the position plus one back.
  f.tv_standard = std::max(0, pos(w.u1, 15, 17) - 1);
  f.colour_theme = pos(w.u1, 4, 6);
  f.osd_timeout = pos(w.u1, 18, 21);
  f.osd_numeric = pos(w.u1, 0, 3);
  f.numeric_u10 = pos(w.u10, 15, 21);
  f.menu_language = pos(w.u1, 22, 27);
  f.audio_language_1 = pos(w.u33, 6, 9);
  f.audio_language_2 = pos(w.u33, 10, 13);
  f.subtitle_language = pos(w.u33, 14, 17);
  f.parent_lock = pos(w.u10, 22, 22);
  f.lock_code = lock_code_text(w.u8);
  for (int i = 0; i < 4; ++i) f.favourite_groups[i] = name_at(block, kFavouriteOffsets[i]);
  return f;
}

std::string encode_user_settings_type2(const UserSettingsType2& f, bool database_has_services,
                                       UserSettingsBlock& block) {
  // This check runs before Words loads anything, so an invalid code leaves the block untouched.
  if (!lock_code_valid(f.lock_code)) return kInvalidLockCode;
  Words w(block);
  set_bit(w.u0, 9, f.gmt_usage == 0);
  set_bit(w.u0, 10, f.gmt_usage != 0);
  set_bits(w.u0, 17, 17, val(f.time_zone_sign));
  set_bits(w.u0, 18, 22, val(f.time_zone_hours));
  set_screen(w.u0, f.screen_mode);
  set_bits(w.u0, 13, 15, f.tv_mode == 1 ? 4u : f.tv_mode == 2 ? 1u : 0u);
  set_bit(w.u0, 16, f.video_output == 0);
  set_bits(w.u0, 23, 23, val(f.uhf_mode));
  set_bits(w.u1, 7, 14, val(f.uhf_channel));
  set_bits(w.u0, 31, 31, val(f.tv_on_off));
  set_bits(w.u1, 15, 17, val(f.tv_standard + 1));
  set_bits(w.u1, 4, 6, val(f.colour_theme));
  set_bits(w.u1, 18, 21, val(f.osd_timeout));
  set_bits(w.u1, 0, 3, val(f.osd_numeric));
  set_bits(w.u10, 15, 21, val(f.numeric_u10));
  set_bits(w.u1, 22, 27, val(f.menu_language));
  set_bits(w.u33, 6, 9, val(f.audio_language_1));
  set_bits(w.u33, 10, 13, val(f.audio_language_2));
  set_bits(w.u33, 14, 17, val(f.subtitle_language));
  set_bits(w.u10, 22, 22, val(f.parent_lock));
  w.u8 = lock_code_value(f.lock_code);
  // Bit 24 is cleared when the database has services; otherwise it is kept as read.
  if (database_has_services) set_bit(w.u0, 24, false);
  w.store(block);
  for (int i = 0; i < 4; ++i) put_name_at(block, kFavouriteOffsets[i], f.favourite_groups[i]);
  return {};
}

namespace {

std::size_t third_language_offset(int product_type) { return product_type == 3 ? 148 : 20; }

// Accepts a code from either list; a code found in neither maps to position 0.
int language_at(const UserSettingsBlock& b, std::size_t at) {
  std::string code(reinterpret_cast<const char*>(b.data() + at), 3);
  for (std::size_t i = 0; i < kLanguageCodes.size(); ++i)
    if (code == kLanguageCodes[i] || code == kLanguageCodesAlternative[i])
      return static_cast<int>(i);
  return 0;
}

}  // namespace

UserSettingsType13 decode_user_settings_type13(const UserSettingsBlock& block, int product_type) {
  Words w(block);
  UserSettingsType13 f;
  // Bit 9 set means Manual; the encoder sets bit 9 or bit 10, never both.
  f.time_setting = get_bit(w.u0, 9) ? 1 : 0;
  f.on_off = pos(w.u0, 30, 30);
  f.time_zone_city = pos(w.u0, 3, 8);
  f.time_offset_sign = pos(w.u0, 17, 17);
  f.time_offset = pos(w.u0, 18, 22);
  f.screen_format = get_screen(w.u0);
  // The encoder writes 4, 5 or 6 into bits 13-15. A 4 sets neither bit 13 nor bit 14 and reads as
  // 0, a 5 adds bit 13 and reads as 1, and a 6 adds bit 14 and reads as 2.
  f.pal_secam = get_bit(w.u0, 14) ? 2 : get_bit(w.u0, 13) ? 1 : 0;
  // The encoder writes 1 or 3 into bits 27-29, so only bit 28 tells the two apart.
  f.ntsc = get_bit(w.u0, 28) ? 1 : 0;
  f.video_output = pos(w.u0, 16, 16);
  f.yes_no = get_bit(w.u0, 31) ? 0 : 1;
  f.rf_standard = pos(w.u1, 15, 17);
  f.rf_channel = pos(w.u1, 7, 14);
  f.slide_level = pos(w.u1, 28, 31);
  // The field counts down from 63. A field of 53 gives (63 - 53) * 2 = 20, and the encoder writes
  // 63 - 20 / 2 = 53 back; fields above 63 clamp to 0.
  f.level_tens = std::max(0, (63 - pos(w.u10, 15, 21)) * 2);
  // The stored value is one below the shown number: a field of 4 gives 5.
  f.numeric = pos(w.u1, 18, 21) + 1;
  f.menu_language = pos(w.u1, 22, 27);
  f.language_preferences = {language_at(block, 12), language_at(block, 16),
                            language_at(block, third_language_offset(product_type))};
  f.two_way_u10 = get_bit(w.u10, 22) ? 0 : 1;
  f.two_way_u12 = get_bit(w.u12, 30) ? 0 : 1;
  f.lock_code = lock_code_text(w.u8);
  int names = product_type == 3 ? 8 : 4;
  for (int i = 0; i < names; ++i) f.favourite_groups[i] = name_at(block, kFavouriteOffsets[i]);
  f.list_u33 = pos(w.u33, 0, 3);
  // Only the low 24 bits are the colour; the encoder keeps each word's top byte as read.
  for (int i = 0; i < 12; ++i) f.colours[i] = load_u32_le(block, kColourOffsets[i]) & 0xFFFFFF;
  return f;
}

std::string encode_user_settings_type13(const UserSettingsType13& f, int product_type,
                                        UserSettingsBlock& block) {
  // Both checks run before anything is written, so rejected input leaves the block as it was.
  if (!lock_code_valid(f.lock_code)) return kInvalidLockCode;
  ChannelRange range = rf_channel_range(f.rf_standard);
  // For example, with standard 0 the range is 14-83, so channel 10 is rejected.
  if (f.rf_channel < range.low || f.rf_channel > range.high) return kRfChannelOutOfRange;
  Words w(block);
  set_bit(w.u0, 9, f.time_setting == 1);
  set_bit(w.u0, 10, f.time_setting == 0);
  set_bits(w.u0, 30, 30, val(f.on_off));
  set_bits(w.u0, 3, 8, val(f.time_zone_city));
  set_bits(w.u0, 17, 17, val(f.time_offset_sign));
  set_bits(w.u0, 18, 22, val(f.time_offset));
  set_screen(w.u0, f.screen_format);
  set_bits(w.u0, 13, 15, f.pal_secam == 0 ? 4u : f.pal_secam == 1 ? 5u : 6u);
  set_bits(w.u0, 27, 29, f.ntsc == 0 ? 1u : 3u);
  set_bits(w.u0, 16, 16, val(f.video_output));
  set_bit(w.u0, 31, f.yes_no == 0);
  set_bits(w.u1, 15, 17, val(f.rf_standard));
  set_bits(w.u1, 7, 14, val(f.rf_channel));
  set_bits(w.u1, 28, 31, val(f.slide_level));
  set_bits(w.u10, 15, 21, val(63 - f.level_tens / 2));
  set_bits(w.u1, 18, 21, val(f.numeric - 1));
  set_bits(w.u1, 22, 27, val(f.menu_language));
  set_bit(w.u10, 22, f.two_way_u10 == 0);
  set_bit(w.u12, 30, f.two_way_u12 == 0);
  w.u8 = lock_code_value(f.lock_code);
  set_bits(w.u33, 0, 3, val(f.list_u33));
  w.store(block);
  const std::size_t language_at_[3] = {12, 16, third_language_offset(product_type)};
  for (int i = 0; i < 3; ++i) {
    // Positions wrap modulo 17, for example 18 becomes 1. The code is always taken from the first
    // list, so a block read with "FRE" is written back as "FRA".
    std::size_t p = static_cast<std::size_t>(f.language_preferences[i]) % kLanguageCodes.size();
    // Clears the fourth byte too, so each code slot holds three letters and a zero.
    std::memset(block.data() + language_at_[i], 0, 4);
    std::memcpy(block.data() + language_at_[i], kLanguageCodes[p], 3);
  }
  int names = product_type == 3 ? 8 : 4;
  for (int i = 0; i < names; ++i) put_name_at(block, kFavouriteOffsets[i], f.favourite_groups[i]);
  for (int i = 0; i < 12; ++i) {
    std::uint32_t word = load_u32_le(block, kColourOffsets[i]);
    set_bits(word, 0, 23, f.colours[i]);
    store_u32_le(block, kColourOffsets[i], word);
  }
  return {};
}

std::vector<std::string> favourite_group_names(const UserSettingsBlock& block, int product_type) {
  std::vector<std::string> names;
  for (int i = 0; i < (product_type == 3 ? 8 : 4); ++i)
    names.push_back(name_at(block, kFavouriteOffsets[i]));
  return names;
}

}  // namespace ostra
