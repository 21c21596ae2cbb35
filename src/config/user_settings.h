// The receiver's 196-byte user settings record (time, TV output, on-screen display,
// languages, locks, favourite group names, colours) as it travels in database files
// and receiver images.
#pragma once

#include <array>
#include <cstdint>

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
