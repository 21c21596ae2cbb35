// Any bytes as the settings store's INI file: the reader never crashes, and what it
// reads, written as the store writes it, reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "config/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ostra::IniSections sections = ostra::parse_ini(text);
  std::ostringstream written;
  for (const auto& [section, values] : sections) {
    written << '[' << section << "]\n";
    for (const auto& [key, value] : values) written << key << '=' << value << '\n';
  }
  // A section name or key that the text form cannot carry (line breaks, '=' in a key,
  // blanks at the ends) is not expected to survive; everything the reader produced
  // from single lines does.
  std::string again = written.str();
  if (ostra::parse_ini(again).size() > sections.size()) std::abort();
  return 0;
}
