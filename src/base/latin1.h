// Receiver names are single-byte Latin-1 text. These turn them into UTF-8 for people
// and JSON files, and UTF-8 typed by a person back into Latin-1 bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ostra {

// Each byte is the Unicode character of the same number (U+0000 to U+00FF), as UTF-8.
std::string latin1_to_utf8(std::string_view latin1);

struct Latin1Text {
  std::string bytes;                  // the Latin-1 bytes; '?' stands for what does not fit
  std::vector<char32_t> unencodable;  // characters above U+00FF, in their order
  bool malformed = false;             // the input was not valid UTF-8 (each bad byte became '?')
  bool ok() const { return unencodable.empty() && !malformed; }
};

// UTF-8 into Latin-1, reporting the characters Latin-1 cannot hold.
Latin1Text utf8_to_latin1(std::string_view utf8);

// A character as a person reads it in a message: the character itself and its code,
// for example "€ (U+20AC)".
std::string describe_character(char32_t c);

}  // namespace ostra
