/*
 * Tests conversion between Latin-1 bytes and UTF-8, and how characters outside Latin-1 and broken
 * UTF-8 are reported.
 */
#include "base/latin1.h"

#include <gtest/gtest.h>

namespace ostra {
namespace {

TEST(Latin1, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string utf8 = latin1_to_utf8(all);
  // The 128 ASCII bytes stay one byte each and the 128 upper bytes become two bytes each, 384 in
  // all.
  EXPECT_EQ(utf8.size(), 128u + 2 * 128u);
  Latin1Text back = utf8_to_latin1(utf8);
  EXPECT_TRUE(back.ok());
  EXPECT_EQ(back.bytes, all);
  EXPECT_EQ(latin1_to_utf8("K\xF6ln"), "K\xC3\xB6ln");
}

TEST(Latin1, CharactersLatin1CannotHoldAreReported) {
  struct Case {
    const char* utf8;
    const char* bytes;
    std::vector<char32_t> unencodable;
    bool malformed;
  };
  const Case cases[] = {
      {"Caf\xC3\xA9", "Caf\xE9", {}, false},
      {"5 \xE2\x82\xAC", "5 ?", {0x20AC}, false},                           // euro sign
      {"\xF0\x9F\x93\xBA TV \xC5\x81", "? TV ?", {0x1F4FA, 0x141}, false},  // emoji, Polish L
      {"a\xC3", "a?", {}, true},                                            // cut sequence
      {"\xC0\xAF", "??", {}, true},                                         // overlong form
      {"\xED\xA0\x80", "???", {}, true},                                    // surrogate
  };
  // Each unencodable character becomes one '?' whatever its UTF-8 length and is listed by code
  // point. Each byte of a malformed sequence becomes its own '?' and only sets the malformed flag.
  for (const Case& c : cases) {
    Latin1Text t = utf8_to_latin1(c.utf8);
    EXPECT_EQ(t.bytes, c.bytes) << c.utf8;
    EXPECT_EQ(t.unencodable, c.unencodable) << c.utf8;
    EXPECT_EQ(t.malformed, c.malformed) << c.utf8;
    EXPECT_EQ(t.ok(), c.unencodable.empty() && !c.malformed);
  }
  EXPECT_EQ(describe_character(0x20AC), "\xE2\x82\xAC (U+20AC)");
}

}  // namespace
}  // namespace ostra
