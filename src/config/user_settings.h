// The receiver's 196-byte user settings record (time, TV output, on-screen display,
// languages, locks, favourite group names, colours) as it travels in database files
// and receiver images.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ostra {

inline constexpr std::size_t kUserSettingsSize = 196;
inline constexpr std::size_t kUserSettingsProductTypeOffset = 193;
using UserSettingsBlock = std::array<std::uint8_t, kUserSettingsSize>;

// The factory settings: one set for product type 2, another for types 1 and 3.
UserSettingsBlock default_user_settings(int product_type);

// The favourite group names the receiver starts with.
inline constexpr const char* kDefaultFavouriteGroupNames[4] = {"Group 1", "Group 2", "Group 3",
                                                               "Group 4"};

}  // namespace ostra

// The fields of the record as the "User Settings" dialogs edit them. List fields hold
// the zero-based position in their list; bits no field names are kept as read.

namespace ostra {

// Product type 2 (record at E2P offset 80).
struct UserSettingsType2 {
  int gmt_usage = 0;          // "OFF", "ON"
  int time_zone_sign = 0;     // "-", "+"
  int time_zone_hours = 0;    // "00:00" ... "12:00"
  int screen_mode = 0;        // "4:3 Full Screen", "4:3 Letter Box", "16:9"
  int tv_mode = 0;            // "Multi", "PAL", "NTSC"
  int video_output = 0;       // "CVBS", "RGB"
  int uhf_mode = 0;           // "Auto", "STB"
  int uhf_channel = 21;       // 21..69
  int tv_on_off = 0;          // "OFF", "ON"
  int tv_standard = 0;        // "PAL B/G", "PAL I", "PAL D/K"
  int colour_theme = 0;       // "Basic", "Color1", "Color2"
  int osd_timeout = 0;        // "1", "2", "3", "4", "5", "6", "10", "20", "30"
  int osd_numeric = 0;        // U1 bits 0-3
  int numeric_u10 = 0;        // U10 bits 15-21
  int menu_language = 0;      // list A
  int audio_language_1 = 0;   // list B
  int audio_language_2 = 0;   // list B
  int subtitle_language = 0;  // list C
  int parent_lock = 0;        // "Unlock", "Lock"
  std::string lock_code = "0000";
  std::array<std::string, 4> favourite_groups;
  bool operator==(const UserSettingsType2&) const = default;
};

// Product types 1 and 3 (record at E2P offset 92).
struct UserSettingsType13 {
  int time_setting = 0;      // "Auto", "Manual"
  int on_off = 0;            // "OFF", "ON" (U0 bit 30)
  int time_zone_city = 0;    // "User", "Eniwetok", ...
  int time_offset_sign = 0;  // "-", "+"
  int time_offset = 0;       // "00:00", "00:30", ... "12:00"
  int screen_format = 0;     // "4:3 Pan Scan", "4:3 Letter Box", "16:9"
  int pal_secam = 0;         // "PAL BGDHI", "PAL N", "SECAM"
  int ntsc = 0;              // "NTSC", "PAL M"
  int video_output = 0;      // "RGB", "Composite"
  int yes_no = 0;            // "Yes", "No"
  int rf_standard = 0;       // "NTSCM", "PAL G", "PAL I", "PAL K"
  int rf_channel = 21;
  int slide_level = 0;                        // "No Slide", "Level 1" ... "Level 4"
  int level_tens = 0;                         // 0, 10, ... 60 (the value)
  int numeric = 1;                            // U1 bits 18-21 hold n - 1
  int menu_language = 0;                      // the first 11 languages
  std::array<int, 3> language_preferences{};  // positions in the language list
  int two_way_u10 = 0;
  int two_way_u12 = 0;
  std::string lock_code = "0000";
  std::array<std::string, 8> favourite_groups;  // 5-8 on product type 3 only
  int list_u33 = 0;
  std::array<std::uint32_t, 12> colours{};  // 0xBBGGRR
  bool operator==(const UserSettingsType13&) const = default;
};

inline constexpr const char* kInvalidLockCode =
    "Invalid lock code, should enter 4 character as lock code";
inline constexpr const char* kRfChannelOutOfRange =
    " RF Channel No is not with in the allowed range";

// The language list of the product types 1 and 3 dialog and its three-letter codes.
extern const std::array<const char*, 17> kUserSettingsLanguages;
extern const std::array<const char*, 17> kLanguageCodes;
extern const std::array<const char*, 17> kLanguageCodesAlternative;

// The RF channel range of an RF modulator standard (0 NTSCM, 1 PAL G, 2 PAL I, 3 PAL K),
// and the channel the dialog sets when the standard is chosen.
struct ChannelRange {
  int low, high, initial;
};
ChannelRange rf_channel_range(int rf_standard);

UserSettingsType2 decode_user_settings_type2(const UserSettingsBlock& block);
UserSettingsType13 decode_user_settings_type13(const UserSettingsBlock& block, int product_type);

// The dialogs' OK: checks the input and writes it into the block. Returns the message
// to show, or an empty string when the block was written (nothing is written otherwise).
std::string encode_user_settings_type2(const UserSettingsType2& fields, bool database_has_services,
                                       UserSettingsBlock& block);
std::string encode_user_settings_type13(const UserSettingsType13& fields, int product_type,
                                        UserSettingsBlock& block);

// The favourite group names of a block: 4 on product types 1 and 2, 8 on product type 3.
std::vector<std::string> favourite_group_names(const UserSettingsBlock& block, int product_type);

}  // namespace ostra
