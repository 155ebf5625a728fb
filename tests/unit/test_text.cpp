/*
 * Pins down small helpers that work on byte strings: upper-casing, trimming, splitting, escaping
 * control bytes and counting lines in French.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"

TEST(Text, UpperCaseAndTrimTouchOnlyLettersAndBlanks) {
  // Byte 0x82 lies outside ASCII and must pass through unchanged.
  EXPECT_EQ(UpperAscii("menu_aide \x82"), "MENU_AIDE \x82");
  // Only spaces are trimmed; the tab stops the trim and is kept.
  EXPECT_EQ(TrimBlanks("  a b\t "), "a b\t");
  EXPECT_EQ(TrimBlanks("   "), "");
}

TEST(Text, SplitKeepsEmptyPieces) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitOn("C=/a;D=/b", ';'), (V{"C=/a", "D=/b"}));
  // Three separators give four pieces, the last one empty because the text ends with a separator.
  EXPECT_EQ(SplitOn("a;;b;", ';'), (V{"a", "", "b", ""}));
  EXPECT_EQ(SplitOn("", ':'), (V{""}));
  EXPECT_EQ(SplitOn("/usr/bin", ':'), (V{"/usr/bin"}));
}

TEST(Text, ControlBytesOfANameBecomeVisibleEscapes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"C:\\BBS\\FILES.LST", "C:\\BBS\\FILES.LST"},  // backslashes stay as they are
      {"a\nb", "a\\nb"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {"x\x1b[31my", "x\\x1b[31my"},
      {std::string("\0\a\x7f", 3), "\\x00\\x07\\x7f"},
      {"R\x82pertoire \xdb", "R\x82pertoire \xdb"},  // cp437 letters and glyphs
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleEscapes(c.in), c.out);
}

TEST(Text, LinesTextIsSingularUpToOne) {
  // French uses the singular for zero as well as for one.
  EXPECT_EQ(LinesText(0), "0 ligne");
  EXPECT_EQ(LinesText(1), "1 ligne");
  EXPECT_EQ(LinesText(2), "2 lignes");
  EXPECT_EQ(LinesText(17), "17 lignes");
}
