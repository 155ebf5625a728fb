// vx_vore's boxes at fixed rows (the Help/About menu, the about box, the
// configuration dialog) at 24 rows: each stays where it is at 25 rows; the
// desk, which goes down to the last row, ends on row 24.
#include <gtest/gtest.h>

#include <string>

#include "screen/test_companion_fixture.h"

namespace {

class CompanionHeights : public CompanionTest {
 protected:
  // The screen of `arg` after `keys`, with 25 rows chosen on a terminal of
  // `rows` rows; the box waits when the script runs out.
  Screen Shown(int rows, const std::string& arg, const std::string& keys) {
    ScriptBackend& s = InstallScriptConsole();
    script_ = &s;
    s.terminal_rows = rows;
    WriteSettings(0, 1);
    s.Type(keys);
    EXPECT_FALSE(Run(arg));
    return Con().screen();
  }
};

TEST_F(CompanionHeights, EveryBoxStaysWhereItIsAt25Rows) {
  struct {
    const char* arg;
    const char* keys;
    const char* text;  // a text of the box
  } const kBoxes[] = {
      {"menu_aide", "", "Aide"},
      {"menu_aide", "p", "< O k >    A propos de Vorlix"},
      {"menu_configuration", "", "25 Lignes Mode Texte"},
  };
  for (const auto& box : kBoxes) {
    SCOPED_TRACE(std::string(box.arg) + " " + box.keys);
    Screen tall = Shown(25, box.arg, box.keys);
    Screen small = Shown(24, box.arg, box.keys);
    ASSERT_EQ(tall.rows, 25);
    ASSERT_EQ(small.rows, 24);
    std::string text;
    for (int r = 1; r <= 24; ++r)
      for (int c = 1; c <= kCols; ++c) text += static_cast<char>(small.At(r, c).ch);
    EXPECT_NE(text.find(box.text), std::string::npos) << text;
    for (int r = 1; r <= 24; ++r) {
      for (int c = 1; c <= kCols; ++c)
        ASSERT_EQ(small.At(r, c), tall.At(r, c)) << "row " << r << ", column " << c;
    }
    for (int c = 1; c <= kCols; ++c) EXPECT_EQ(tall.At(25, c), tall.At(24, c)) << "desk, " << c;
  }
}

}  // namespace
