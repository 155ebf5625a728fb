#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"

TEST(Text, UpperCaseAndTrimTouchOnlyLettersAndBlanks) {
  EXPECT_EQ(UpperAscii("menu_aide \x82"), "MENU_AIDE \x82");
  EXPECT_EQ(TrimBlanks("  a b\t "), "a b\t");
  EXPECT_EQ(TrimBlanks("   "), "");
}

TEST(Text, SplitKeepsEmptyPieces) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitOn("C=/a;D=/b", ';'), (V{"C=/a", "D=/b"}));
  EXPECT_EQ(SplitOn("a;;b;", ';'), (V{"a", "", "b", ""}));
  EXPECT_EQ(SplitOn("", ':'), (V{""}));
  EXPECT_EQ(SplitOn("/usr/bin", ':'), (V{"/usr/bin"}));
}
