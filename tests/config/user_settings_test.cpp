// The receiver's user settings record: the dialogs' fields written and read back, and
// the checks of their OK buttons.
#include "config/user_settings.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "base/bytes.h"

namespace ostra {
namespace {

// A block set to one byte throughout shows which bytes an encoder leaves untouched.
UserSettingsBlock filled(std::uint8_t byte) {
  UserSettingsBlock b;
  b.fill(byte);
  return b;
}

// Each field gets a random value in its range (inRange excludes its upper bound), and the block
// starts as a random fill byte. An empty result means the encoder accepted the fields, and
// decoding must return them unchanged.
RC_GTEST_PROP(UserSettings, Type2FieldsRoundTrip, ()) {
  UserSettingsType2 f;
  f.gmt_usage = *rc::gen::inRange(0, 2);
  f.time_zone_sign = *rc::gen::inRange(0, 2);
  f.time_zone_hours = *rc::gen::inRange(0, 13);
  f.screen_mode = *rc::gen::inRange(0, 3);
  f.tv_mode = *rc::gen::inRange(0, 3);
  f.video_output = *rc::gen::inRange(0, 2);
  f.uhf_mode = *rc::gen::inRange(0, 2);
  f.uhf_channel = *rc::gen::inRange(21, 70);
  f.tv_on_off = *rc::gen::inRange(0, 2);
  f.tv_standard = *rc::gen::inRange(0, 3);
  f.colour_theme = *rc::gen::inRange(0, 3);
  f.osd_timeout = *rc::gen::inRange(0, 9);
  f.osd_numeric = *rc::gen::inRange(0, 10);
  f.numeric_u10 = *rc::gen::inRange(0, 100);
  f.menu_language = *rc::gen::inRange(0, 16);
  f.audio_language_1 = *rc::gen::inRange(0, 15);
  f.audio_language_2 = *rc::gen::inRange(0, 15);
  f.subtitle_language = *rc::gen::inRange(0, 12);
  f.parent_lock = *rc::gen::inRange(0, 2);
  // Four-digit lock codes, from 1000 to 9999.
  f.lock_code = std::to_string(*rc::gen::inRange(1000, 10000));
  // "12345678" has eight characters; with its terminating zero it fills the 9 bytes a name gets.
  f.favourite_groups = {"News", "Sport", "Kids", "12345678"};
  UserSettingsBlock block = filled(*rc::gen::arbitrary<std::uint8_t>());
  RC_ASSERT(encode_user_settings_type2(f, true, block).empty());
  RC_ASSERT(decode_user_settings_type2(block) == f);
}

RC_GTEST_PROP(UserSettings, Type13FieldsRoundTrip, ()) {
  // Type 1 or type 3; the two differ in the number of favourite groups.
  const int type = *rc::gen::element(1, 3);
  UserSettingsType13 f;
  f.time_setting = *rc::gen::inRange(0, 2);
  f.on_off = *rc::gen::inRange(0, 2);
  f.time_zone_city = *rc::gen::inRange(0, 36);
  f.time_offset_sign = *rc::gen::inRange(0, 2);
  f.time_offset = *rc::gen::inRange(0, 25);
  f.screen_format = *rc::gen::inRange(0, 3);
  f.pal_secam = *rc::gen::inRange(0, 3);
  f.ntsc = *rc::gen::inRange(0, 2);
  f.video_output = *rc::gen::inRange(0, 2);
  f.yes_no = *rc::gen::inRange(0, 2);
  f.rf_standard = *rc::gen::inRange(0, 4);
  ChannelRange range = rf_channel_range(f.rf_standard);
  // The channel is drawn from the chosen standard's own range; the + 1 is needed because inRange
  // excludes its upper bound.
  f.rf_channel = *rc::gen::inRange(range.low, range.high + 1);
  f.slide_level = *rc::gen::inRange(0, 5);
  // Multiples of ten from 0 to 60.
  f.level_tens = 10 * *rc::gen::inRange(0, 7);
  f.numeric = *rc::gen::inRange(1, 17);
  f.menu_language = *rc::gen::inRange(0, 11);
  f.language_preferences = {*rc::gen::inRange(0, 17), *rc::gen::inRange(0, 17),
                            *rc::gen::inRange(0, 17)};
  f.two_way_u10 = *rc::gen::inRange(0, 2);
  f.two_way_u12 = *rc::gen::inRange(0, 2);
  f.lock_code = "0042";
  // Type 3 has eight favourite groups, type 1 has four.
  for (int i = 0; i < (type == 3 ? 8 : 4); ++i) f.favourite_groups[i] = "Fav" + std::to_string(i);
  f.list_u33 = *rc::gen::inRange(0, 16);
  // Colours are 24-bit values.
  for (auto& c : f.colours) c = *rc::gen::inRange(0u, 0x1000000u);
  // Starts from that type's default block, not from a fill byte.
  UserSettingsBlock block = default_user_settings(type);
  RC_ASSERT(encode_user_settings_type13(f, type, block).empty());
  RC_ASSERT(decode_user_settings_type13(block, type) == f);
}

// Lock codes of 3, 5 or 0 digits are refused by both encoders with kInvalidLockCode. The block is
// compared afterwards, so the check must come before any byte is written.
TEST(UserSettings, OkChecksRefuseAndWriteNothing) {
  for (const char* code : {"123", "12345", ""}) {
    UserSettingsBlock block = filled(0xA5), before = block;
    UserSettingsType2 f2;
    f2.lock_code = code;
    EXPECT_EQ(encode_user_settings_type2(f2, true, block), kInvalidLockCode);
    UserSettingsType13 f13;
    f13.lock_code = code;
    EXPECT_EQ(encode_user_settings_type13(f13, 1, block), kInvalidLockCode);
    EXPECT_EQ(block, before);
  }
  // The RF channel must lie in its standard's range, at both ends.
  struct Case {
    int standard, channel;
    bool ok;
  };
  // Standard 0 accepts 14 to 83. Standard 1 accepts 21, standard 2 refuses 70, and standard 3
  // accepts 57 but not 58.
  for (Case c : {Case{0, 14, true}, Case{0, 13, false}, Case{0, 83, true}, Case{0, 84, false},
                 Case{1, 21, true}, Case{2, 70, false}, Case{3, 57, true}, Case{3, 58, false}}) {
    UserSettingsBlock block = default_user_settings(1);
    UserSettingsType13 f;
    f.rf_standard = c.standard;
    f.rf_channel = c.channel;
    EXPECT_EQ(encode_user_settings_type13(f, 1, block).empty(), c.ok)
        << c.standard << "/" << c.channel;
  }
}

TEST(UserSettings, EncodingsOfTheBitFields) {
  // Filled with 0xFF, so any bit the encoder does not clear stays set.
  UserSettingsBlock block = filled(0xFF);
  UserSettingsType2 f;
  f.lock_code = "0000";
  f.screen_mode = 2;
  f.tv_mode = 2;
  ASSERT_EQ(encode_user_settings_type2(f, true, block), "");
  std::uint32_t u0 = load_u32_le(block, 0);
  // screen_mode 2 sets bit 12 and clears bit 11.
  EXPECT_TRUE(get_bit(u0, 12));
  EXPECT_FALSE(get_bit(u0, 11));
  EXPECT_EQ(get_bits(u0, 13, 15), 1u) << "NTSC is bit 13 alone";
  EXPECT_FALSE(get_bit(u0, 24)) << "cleared when the database has services";
  EXPECT_TRUE(get_bit(u0, 0)) << "bits no field names are kept";
  EXPECT_EQ(load_u32_le(block, 32), 0u) << "\"0000\" is stored as 0";
  EXPECT_EQ(block[92 + 8], 0) << "names end within their 9 bytes";

  UserSettingsBlock b13 = default_user_settings(3);
  UserSettingsType13 g = decode_user_settings_type13(b13, 3);
  g.pal_secam = 1;
  g.ntsc = 1;
  g.level_tens = 30;
  g.language_preferences = {16, 1, 2};
  ASSERT_EQ(encode_user_settings_type13(g, 3, b13), "");
  std::uint32_t w0 = load_u32_le(b13, 0);
  // For type 3, pal_secam 1 with ntsc 1 pack into this field as 5, where type 2 packed tv_mode 2
  // as 1.
  EXPECT_EQ(get_bits(w0, 13, 15), 5u);
  // level_tens 30 is stored as 3, the number of tens.
  EXPECT_EQ(get_bits(w0, 27, 29), 3u);
  EXPECT_EQ(get_bits(load_u32_le(b13, 40), 15, 21), 48u);
  // Language preferences are stored as three-letter text ending in a zero byte.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b13.data() + 12)), "CRO");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b13.data() + 148)), "DEU");
}

// The default blocks carry the group names "Group 1" to "Group 4", the colours and RF channel 21.
// Each default block also holds its own product type.
TEST(UserSettings, DefaultsCarryTheFactoryNamesAndColours) {
  EXPECT_EQ(favourite_group_names(default_user_settings(2), 2),
            (std::vector<std::string>{"Group 1", "Group 2", "Group 3", "Group 4"}));
  UserSettingsType13 f = decode_user_settings_type13(default_user_settings(1), 1);
  EXPECT_EQ(f.colours[0], 0x5A5A5Au);
  EXPECT_EQ(f.colours[8], 0xE10101u);
  EXPECT_EQ(f.rf_channel, 21);
  EXPECT_EQ(f.language_preferences, (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(default_user_settings(3)[kUserSettingsProductTypeOffset], 3);
}

}  // namespace
}  // namespace ostra
