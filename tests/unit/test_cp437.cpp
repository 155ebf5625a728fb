/*
 * Checks the CP437 table three ways: the glyph that a byte shows, the byte that a typed character
 * gives, and the UTF-8 text of a byte or a whole string.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/cp437.h"

TEST(Cp437, EveryByteHasItsOwnPrintableGlyph) {
  std::set<char32_t> seen;
  for (int b = 1; b < 255; ++b) {
    EXPECT_GE(kCp437Glyph[b], 0x20u) << b;
    EXPECT_TRUE(seen.insert(kCp437Glyph[b]).second) << "duplicate glyph for " << b;
  }
  struct Case {
    int byte;
    char32_t glyph;
  } cases[] = {{0x1B, 0x2190}, {0x07, 0x2022}, {0x18, 0x2191}, {0x19, 0x2193}, {0x7F, 0x2302},
               {0x82, 0x00E9}, {0xB0, 0x2591}, {0xC4, 0x2500}, {0xDB, 0x2588}, {0xF9, 0x2219},
               {0xFB, 0x221A}, {0xE6, 0x00B5}, {0x9C, 0x00A3}};
  for (const Case& c : cases) EXPECT_EQ(kCp437Glyph[c.byte], c.glyph) << c.byte;
}

TEST(Cp437, TypedCharactersMapBackToTheirByte) {
  // The upper half, 255 included, must survive the trip from byte to glyph and back, which also
  // proves that no two of these glyphs are equal.
  for (int b = 128; b < 256; ++b) EXPECT_EQ(Cp437FromUnicode(kCp437Glyph[b]), b);
  EXPECT_EQ(Cp437FromUnicode(U'a'), 'a');
  EXPECT_EQ(Cp437FromUnicode(U'€'), -1);
  // Control glyphs are screen output, never typed input.
  EXPECT_EQ(Cp437FromUnicode(0x2190), -1);
}

TEST(Cp437, Utf8OfEachGlyph) {
  EXPECT_EQ(Cp437Utf8(0x82), "é");
  EXPECT_EQ(Cp437Utf8(0xC9), "╔");
  EXPECT_EQ(Cp437Utf8('A'), "A");
  EXPECT_EQ(Cp437Utf8(0x1B), "←");
  EXPECT_EQ(Cp437Utf8(0xFF), " ");
  EXPECT_EQ(Cp437ToUtf8("R\x82pertoire\n"), "Répertoire\n");
}
