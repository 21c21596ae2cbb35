/*
 * Reads and writes the six list colours as decimal numbers under the store's "Color" section,
 * keyed by kColourNames.
 */
#include "ui/frame/list_colours.h"

#include <string>

namespace ostra::ui {

namespace {
constexpr const char* kSection = "Color";
}

void ReadColours(SettingsStore& store, ListColours& colours) {
  if (store.create_section(kSection)) return;  // first run: the defaults stay
  for (std::size_t i = 0; i < kColourNames.size(); ++i) {
    auto text = store.get(kSection, std::string(kColourNames[i]));
    if (!text) continue;
    unsigned long value = std::strtoul(text->c_str(), nullptr, 10);
    // Text that does not parse reads as 0 and keeps the default. Other values are masked to 24
    // bits, so "16777471" keeps only 255, pure red.
    if (value != 0) colours.values[i] = static_cast<std::uint32_t>(value & 0xFFFFFFu);
  }
}

void WriteColours(SettingsStore& store, const ListColours& colours) {
  if (!store.has_section(kSection)) return;
  for (std::size_t i = 0; i < kColourNames.size(); ++i)
    store.set(kSection, std::string(kColourNames[i]), std::to_string(colours.values[i]));
  store.save();
}

}  // namespace ostra::ui
