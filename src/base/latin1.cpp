/*
 * Converts between Latin-1 bytes and UTF-8. Latin-1 to UTF-8 cannot fail, since every byte is a
 * code point below U+0100. The way back decodes each UTF-8 sequence with decode_utf8 and writes
 * '?' for anything malformed or above U+00FF, recording which case happened so the caller can
 * report it.
 */
#include "base/latin1.h"

#include <cstdint>
#include <cstdio>

namespace ostra {

namespace {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // Two bytes carry 11 bits: U+00E9 becomes 0xC3 0xA9.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at text[at]; returns its length, or 0 when it is malformed
// (bad lead byte, missing or bad continuation, overlong form, surrogate, above U+10FFFF).
std::size_t decode_utf8(std::string_view text, std::size_t at, char32_t& c) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::uint8_t lead = byte(at);
  std::size_t length;
  char32_t min;
  if (lead < 0x80) {
    c = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // The length is checked before any continuation byte is read, so a sequence cut off by the end
  // of the text is malformed rather than read past it.
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  // The min test rejects overlong forms: 0xC0 0x80 decodes to 0, below 0x80.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string latin1_to_utf8(std::string_view latin1) {
  std::string out;
  // Each Latin-1 byte becomes one or two UTF-8 bytes.
  out.reserve(latin1.size() * 2);
  for (char b : latin1) append_utf8(out, static_cast<std::uint8_t>(b));
  return out;
}

Latin1Text utf8_to_latin1(std::string_view utf8) {
  Latin1Text out;
  out.bytes.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t c = 0;
    std::size_t length = decode_utf8(utf8, at, c);
    if (length == 0) {
      out.malformed = true;
      out.bytes.push_back('?');
      // Only one byte is skipped, so a valid sequence after a bad byte is still decoded.
      ++at;
      continue;
    }
    if (c > 0xFF) {
      out.unencodable.push_back(c);
      out.bytes.push_back('?');
    } else {
      out.bytes.push_back(static_cast<char>(c));
    }
    at += length;
  }
  return out;
}

std::string describe_character(char32_t c) {
  std::string out;
  append_utf8(out, c);
  char code[16];
  std::snprintf(code, sizeof code, " (U+%04X)", static_cast<unsigned>(c));
  return out + code;
}

}  // namespace ostra
