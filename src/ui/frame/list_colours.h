// The six list colours (text colours of satellite, carrier and service rows) and
// their place in the settings store ("Color" section, decimal RGB numbers with red in
// the low byte).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "config/settings_store.h"

namespace ostra::ui {

enum class ListColour { ActSatellite, InactSatellite, ActCarrier, InactCarrier, TvService, RadioService };

inline constexpr std::array<std::string_view, 6> kColourNames = {
    "ActSatellite", "InactSatellite", "ActCarrier", "InactCarrier", "TVService", "RadioService"};

constexpr std::uint32_t rgb_value(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return r | (g << 8) | (std::uint32_t{b} << 16);
}

struct ListColours {
  std::array<std::uint32_t, 6> values = {rgb_value(1, 1, 1), rgb_value(0, 145, 0), rgb_value(1, 1, 1),
                                         rgb_value(0, 0, 255), rgb_value(1, 1, 1), rgb_value(1, 1, 1)};
  std::uint32_t& operator[](ListColour c) { return values[static_cast<std::size_t>(c)]; }
  std::uint32_t operator[](ListColour c) const { return values[static_cast<std::size_t>(c)]; }
};

// A stored value replaces the default only when it reads as a number other than 0
// (pure black counts as missing); a section that had to be created leaves the defaults.
void ReadColours(SettingsStore& store, ListColours& colours);
// Writes the six values, only when the section exists.
void WriteColours(SettingsStore& store, const ListColours& colours);

}  // namespace ostra::ui
