// The about box: its place, the version field and its "< O k >" button.
#include <string>

#include "companion/about_box.h"
#include "test_companion_fixture.h"

namespace {

class AboutBoxTest : public CompanionTest {
 protected:
  void SetUp() override {
    CompanionTest::SetUp();
    WriteSettings(0, 1);
  }
  // Opens the box from the menu (key P), then runs `script`; true when the
  // box was closed.
  bool Open(void (*script)(ScriptBackend&)) {
    ScriptBackend& s = InstallScriptConsole();
    script_ = &s;
    s.Type("p");
    script(s);
    return Run("menu_aide");
  }
};

TEST_F(AboutBoxTest, VersionField) {
  struct {
    const char* line;
    const char* field;
  } const kCases[] = {{" 1 ", "  1.00"}, {" 12.5 ", " 12.50"}, {" 2.346 ", "  2.35"},
                      {" 0 ", "  0.00"}, {"-3.5 ", " -3.50"},  {" 999.994 ", "999.99"}};
  for (const auto& k : kCases) {
    WriteSettings(0, 1, 3, k.line);
    EXPECT_FALSE(Open([](ScriptBackend& s) { s.Idle(); }));
    EXPECT_EQ(Row(6, 10, 37), "│  Version "_cp + k.field + std::string(19, ' ') + "│"_cp) << k.line;
  }
  // A version too wide for the field keeps the frame.
  EXPECT_EQ(vore::VersionRow(1000), "│  Version %1000.00"_cp + std::string(17, ' ') + "│"_cp);
  EXPECT_EQ(vore::VersionRow(1e30f).size(), 37u);
}

// Rows 3 to 11, columns 10 to 46, whatever the height; the shadow shows on
// columns 47 and 48 and on row 12.
TEST_F(AboutBoxTest, BoxAndShadowAtEveryHeight) {
  for (int choice : {0, 1, 2}) {
    WriteSettings(choice, 1);
    EXPECT_FALSE(Open([](ScriptBackend& s) { s.Idle(); }));
    ASSERT_EQ(Con().Rows(), LinesForChoice(choice));
    std::string blank = "│"_cp + std::string(35, ' ') + "│"_cp;
    EXPECT_EQ(Row(3, 10, 37), "┌"_cp + std::string(35, '\xc4') + "┐"_cp);
    EXPECT_EQ(Row(4, 10, 37), "│ < O k >    A propos de Vorlix     │"_cp);
    for (int r : {5, 7, 9}) EXPECT_EQ(Row(r, 10, 37), blank) << r;
    // Row 8 is left as it was: the desk, then the shadow, no frame.
    EXPECT_EQ(Row(8, 10, 37), std::string(37, ' '));
    EXPECT_EQ(Bg(8, 10), 1);
    EXPECT_EQ(Bg(8, 11), 1);
    for (int col : {12, 30, 46}) EXPECT_EQ(Bg(8, col), 0) << col;
    EXPECT_EQ(Row(10, 10, 1), "│"_cp);
    EXPECT_EQ(Row(10, 46, 1), "│"_cp);
    EXPECT_EQ(Row(11, 10, 37), "└"_cp + std::string(35, '\xc4') + "┘"_cp);
    for (int r : {3, 4, 5, 6, 7, 9, 10, 11}) EXPECT_EQ(Bg(r, 20), 3) << r;
    // Scheme 1: ShadowBg 0 beside and below, the desk beyond.
    for (int r = 4; r <= 11; ++r) {
      EXPECT_EQ(Bg(r, 47), 0) << r;
      EXPECT_EQ(Bg(r, 48), 0) << r;
    }
    EXPECT_EQ(Bg(3, 47), 1);
    EXPECT_EQ(Bg(12, 11), 1);
    EXPECT_EQ(Bg(12, 12), 0);
    EXPECT_EQ(Bg(12, 48), 0);
    EXPECT_EQ(Bg(12, 49), 1);
    // The button in ShadowFg on BoxBg.
    EXPECT_EQ(Fg(4, 12), 15);
    EXPECT_EQ(Bg(4, 12), 3);
  }
}

// The button closes on Escape, Enter, a left click on its seven cells and
// the one after them, or anywhere on row 1.
TEST_F(AboutBoxTest, ButtonCloses) {
  struct {
    int buttons, row, col;
    bool closes;
  } const kClicks[] = {
      {1, 4, 12, true},  {1, 4, 18, true},  {1, 4, 19, true},  {1, 4, 20, false},
      {1, 4, 11, false}, {1, 5, 15, false}, {1, 1, 1, true},   {1, 1, 80, true},
      {2, 4, 15, false}, {3, 4, 15, false}, {2, 1, 40, false},
  };
  for (const auto& k : kClicks) {
    ScriptBackend& s = InstallScriptConsole();
    s.Type("p").Idle().Mouse(k.buttons, k.row, k.col).Idle().Mouse(0, k.row, k.col).Idle();
    EXPECT_EQ(Run("menu_aide"), k.closes) << k.buttons << " at " << k.row << "," << k.col;
  }
  EXPECT_TRUE(Open([](ScriptBackend& s) { s.Key("\x1b"); }));
  EXPECT_TRUE(Open([](ScriptBackend& s) { s.Key("\r"); }));
  // The key string as it comes: no trimming, no case.
  EXPECT_FALSE(Open([](ScriptBackend& s) { s.Key(" \r").Key("q").Key("Q").Idle(); }));
}

// The half-second pause takes no key: one typed meanwhile waits and closes
// the box once the button is printed.
TEST_F(AboutBoxTest, PauseBeforeTheButton) {
  ScriptBackend& s = InstallScriptConsole();
  s.Type("p").Key("\r");
  double before = s.clock;
  EXPECT_TRUE(Run("menu_aide"));
  EXPECT_GE(s.clock - before, 0.5);
  EXPECT_FALSE(Con().PointerVisible()) << "the menu hides it";
}

// A button still held when "< O k >" appears (the click on "à Propos", or
// one on the button cells) counts only once released and pressed again.
TEST_F(AboutBoxTest, HeldButtonDoesNotClose) {
  for (auto [row, col] : {std::pair{4, 15}, std::pair{1, 40}}) {
    InstallScriptConsole().Mouse(1, row, col).Type("p").Idle(5);
    EXPECT_FALSE(Run("menu_aide")) << row << "," << col;
    EXPECT_EQ(Row(4, 23, 18), "A propos de Vorlix");
    InstallScriptConsole().Mouse(1, row, col).Type("p").Idle(5).Mouse(0, row, col).Click(row, col);
    EXPECT_TRUE(Run("menu_aide")) << "pressed again";
  }
  // The click on "à Propos" held while the pointer moves onto row 1.
  ScriptBackend& s = InstallScriptConsole();
  s.Mouse(1, 6, 40).Idle(3).Mouse(1, 1, 40).Idle(3);
  EXPECT_FALSE(Run("menu_aide"));
  EXPECT_EQ(Row(4, 23, 18), "A propos de Vorlix");
}

}  // namespace
