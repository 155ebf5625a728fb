// The help viewer: the frame, the pages, the scroll bar, its keys and clicks.
#include <string>

#include "common/errors.h"
#include "companion/help_viewer.h"
#include "test_companion_fixture.h"

namespace {

constexpr int kScrollCol = 79;

class HelpViewerTest : public CompanionTest {
 protected:
  void SetUp() override {
    CompanionTest::SetUp();
    WriteSettings(0, 1);
  }
  // Opens the viewer from the menu (key A) at a height choice, then runs
  // the script given by `script` until it runs out. True when the viewer
  // was left.
  // `terminal_rows`: the rows the terminal shows (0: as many as chosen).
  bool Open(int choice, void (*script)(ScriptBackend&) = nullptr, int terminal_rows = 0) {
    ScriptBackend& s = InstallScriptConsole();
    script_ = &s;
    s.terminal_rows = terminal_rows;
    WriteSettings(choice, 1);
    s.Type("a");
    if (script) script(s);
    return Run("menu_aide");
  }
  // The text of a help row (columns 3 to 78).
  std::string Text(int row) { return Row(row, 3, 76); }
  static std::string Line(int k) {
    std::string s = "ligne " + std::to_string(k);
    return s + std::string(76 - s.size(), ' ');
  }
  int Rows() { return Con().Rows(); }
  // Column 79 from row 3 to the row above the bottom border.
  std::string ScrollColumn() {
    std::string s;
    for (int r = 3; r < Rows(); ++r) s += static_cast<char>(Ch(r, kScrollCol));
    return s;
  }
  // The column as it is for `v` lines shown with the thumb on `thumb`.
  std::string Bar(int v, int thumb) {
    std::string s = "\x18" + std::string(v - 1, '\xb0') + "\x19";
    s[thumb - 3] = '\xdb';
    return s;
  }
};

// The frame fills rows 2 to ScreenLines between columns 2 and 79, in
// DeskFg on BoxBg; columns 1 and 80 keep the desk.
TEST_F(HelpViewerTest, FrameAndRowOne) {
  WriteHelp(5);
  EXPECT_FALSE(Open(0));
  std::string bar = "  Retour Menu";
  EXPECT_EQ(Row(1), bar + std::string(80 - bar.size(), ' '));
  EXPECT_EQ(Fg(1, 80), 7);
  EXPECT_EQ(Bg(1, 80), 0);
  EXPECT_EQ(Row(2, 2, 78), "┌"_cp + std::string(76, '\xc4') + "┐"_cp);
  EXPECT_EQ(Row(25, 2, 78), "└"_cp + std::string(76, '\xc4') + "┘"_cp);
  EXPECT_EQ(Row(20, 2, 78), "│"_cp + std::string(76, ' ') + "│"_cp);
  for (int row : {2, 12, 25}) {
    EXPECT_EQ(Fg(row, 40), 0);
    EXPECT_EQ(Bg(row, 40), 3) << "BoxBg";
    EXPECT_EQ(Bg(row, 1), 1) << "desk";
    EXPECT_EQ(Bg(row, 80), 1) << "desk";
  }
  EXPECT_EQ(Con().Rows(), 25) << "the last row did not scroll the screen";
  EXPECT_EQ(Row(2, 1, 1), " ");
  EXPECT_TRUE(Con().PointerVisible());
}

TEST_F(HelpViewerTest, EmptyFileShowsTheFrameOnly) {
  WriteFile("vx_aide.txt", "");
  EXPECT_FALSE(Open(
      0, [](ScriptBackend& s) { s.Ext(80).Ext(81).Ext(73).Ext(72).Click(10, kScrollCol).Idle(); }));
  EXPECT_EQ(ScrollColumn(), std::string(22, '\xb3'));
  for (int r = 3; r <= 24; ++r) EXPECT_EQ(Text(r), std::string(76, ' '));
  // Escape, M and a click on "Retour Menu" leave.
  EXPECT_TRUE(Open(0, [](ScriptBackend& s) { s.Key("\x1b"); }));
  EXPECT_TRUE(Open(0, [](ScriptBackend& s) { s.Type("m"); }));
  EXPECT_TRUE(Open(0, [](ScriptBackend& s) { s.Click(1, 3); }));
}

// All lines fit: no arrows and no thumb; the track on the text rows, the
// frame below them; every move redraws the same page.
TEST_F(HelpViewerTest, AllLinesFit) {
  WriteHelp(10);
  EXPECT_FALSE(Open(0, [](ScriptBackend& s) {
    s.Ext(80).Type("q").Click(12, kScrollCol).Click(4, kScrollCol).Idle();
  }));
  EXPECT_EQ(ScrollColumn(), std::string(10, '\xb0') + std::string(12, '\xb3'));
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(Text(2 + k), Line(k));
  EXPECT_EQ(Text(13), std::string(76, ' '));
}

// One line more than fits: one step down shows lines 2 to v + 1 with the
// thumb on the last track row; a further step changes nothing.
TEST_F(HelpViewerTest, OneLineMoreThanFits) {
  WriteHelp(22);
  EXPECT_FALSE(Open(0));
  EXPECT_EQ(ScrollColumn(), Bar(21, 4));
  EXPECT_EQ(Text(3), Line(1));
  EXPECT_EQ(Text(23), Line(21));

  EXPECT_FALSE(Open(0, [](ScriptBackend& s) { s.Type("p").Idle(); }));
  EXPECT_EQ(Text(3), Line(2));
  EXPECT_EQ(Text(23), Line(22));
  EXPECT_EQ(ScrollColumn(), Bar(21, 23));

  EXPECT_FALSE(Open(0, [](ScriptBackend& s) { s.Type("pp").Ext(80).Idle(); }));
  EXPECT_EQ(Text(3), Line(2));
  EXPECT_EQ(ScrollColumn(), Bar(21, 23));
}

// A file far beyond what one memory block once held: every line is there,
// the thumb follows the formula and ends on row 2 + v.
// Only the real Home and End keys go to the first and the last page.
TEST_F(HelpViewerTest, HomeAndEnd) {
  WriteHelp(5000);
  EXPECT_FALSE(Open(0, [](ScriptBackend& s) { s.Ext(79).Idle(); }));
  EXPECT_EQ(Text(3), Line(4980));
  EXPECT_EQ(Text(23), Line(5000));
  EXPECT_EQ(ScrollColumn(), Bar(21, 23));
  EXPECT_FALSE(Open(0, [](ScriptBackend& s) { s.Ext(81).Ext(79).Ext(71).Idle(); }));
  EXPECT_EQ(Text(3), Line(1));
  EXPECT_EQ(ScrollColumn(), Bar(21, 4));
  EXPECT_FALSE(Open(0, [](ScriptBackend& s) { s.Ext(81).Type("GgOo").Idle(); }));
  EXPECT_EQ(Text(3), Line(22));
}

TEST_F(HelpViewerTest, LongFileShowsEveryLine) {
  WriteHelp(5000);
  EXPECT_FALSE(Open(0, [](ScriptBackend& s) { s.Ext(81).Ext(81).Idle(); }));
  EXPECT_EQ(Text(3), Line(43));
  EXPECT_EQ(ScrollColumn(), Bar(21, 4 + 19 * 42 / 4979));

  EXPECT_FALSE(Open(0, [](ScriptBackend& s) {
    for (int i = 0; i < 300; ++i) s.Ext(81);
    s.Type("pI").Idle();
  }));
  EXPECT_EQ(Text(3), Line(4980 - 21));
  EXPECT_EQ(Text(23), Line(4979));
  EXPECT_EQ(ScrollColumn(), Bar(21, 4 + 19 * (4980 - 22) / 4979));

  EXPECT_FALSE(Open(0, [](ScriptBackend& s) {
    for (int i = 0; i < 300; ++i) s.Ext(81);
    s.Idle();
  }));
  EXPECT_EQ(Text(3), Line(4980));
  EXPECT_EQ(Text(23), Line(5000));
  EXPECT_EQ(ScrollColumn(), Bar(21, 23));
}

TEST(HelpThumb, RowFormula) {
  struct {
    int64_t n, v, first;
    int row;
  } const kCases[] = {
      {22, 21, 1, 4},
      {22, 21, 2, 23},
      {100, 21, 1, 4},
      {100, 21, 80, 23},
      {100, 21, 40, 4 + 19 * 39 / 79},
      {50, 46, 5, 48},
      {100000, 46, 99955, 48},
      {100000, 46, 50000, 4 + 44 * 49999 / 99954},
      {3000000000, 46, 2, 4},
      {3000000000, 46, 2999999955, 48},
  };
  for (const auto& k : kCases)
    EXPECT_EQ(vore::ThumbRowFor(k.n, k.v, k.first), k.row) << k.n << " " << k.first;
}

// Lines are shown in 76 columns: 76 characters whole, 80 cut after 76,
// tabs to the next multiple of 8.
TEST_F(HelpViewerTest, LineWidths) {
  std::string l76(76, 'x'), l80 = std::string(76, 'y') + "ZZZZ";
  l76[75] = 'E';
  WriteFile("vx_aide.txt", l76 + "\r\n" + l80 + "\r\n" + "a\tb\r\n\r\nfin");
  EXPECT_FALSE(Open(0));
  EXPECT_EQ(Text(3), l76);
  EXPECT_EQ(Text(4), std::string(76, 'y'));
  EXPECT_EQ(Text(5), "a       b" + std::string(67, ' '));
  EXPECT_EQ(Text(7), "fin" + std::string(73, ' '));
  for (int r = 3; r <= 7; ++r) EXPECT_EQ(Ch(r, kScrollCol), 0xB0);
  EXPECT_EQ(Ch(3, 2), 0xB3) << "the frame's left border";

  EXPECT_EQ(vore::HelpRecord("ab"), "ab" + std::string(74, ' ') + "\xb0");
  EXPECT_EQ(vore::HelpRecord(l80).size(), 77u);
  EXPECT_EQ(vore::HelpRecord(std::string(75, 'x') + "\tQ"), std::string(75, 'x') + " \xb0");
}

// v is ScreenLines - 4: the down arrow on the row above the bottom border.
TEST_F(HelpViewerTest, HeightsSetTheVisibleRows) {
  WriteHelp(200);
  struct {
    int choice, rows, v, terminal_rows;
  } const kCases[] = {{0, 25, 21, 0},  {1, 43, 39, 0},  {2, 50, 46, 0},
                      {0, 24, 20, 24}, {2, 24, 20, 24}, {2, 30, 26, 30}};
  for (const auto& k : kCases) {
    EXPECT_FALSE(Open(
        k.choice, [](ScriptBackend& s) { s.Ext(81).Idle(); }, k.terminal_rows));
    ASSERT_EQ(Rows(), k.rows);
    EXPECT_EQ(Text(3), Line(1 + k.v));
    EXPECT_EQ(Text(2 + k.v), Line(2 * k.v));
    EXPECT_EQ(ScrollColumn(), Bar(k.v, 4 + (k.v - 2) * k.v / (200 - k.v))) << k.rows;
    EXPECT_EQ(Ch(3 + k.v, kScrollCol), 0x19);
    EXPECT_EQ(Row(k.rows, 2, 1), "└"_cp);
  }
}

// A resize lays the frame and the page out again at once; the first line
// shown stays.
TEST_F(HelpViewerTest, AResizeRedrawsTheFrameAndThePage) {
  WriteHelp(200);
  struct {
    int from, to;
  } const kCases[] = {{24, 43}, {43, 24}, {24, 25}, {25, 24}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(std::to_string(k.from) + " to " + std::to_string(k.to));
    ScriptBackend& s = InstallScriptConsole();
    script_ = &s;
    s.terminal_rows = k.from;
    WriteSettings(1, 1);  // 43 rows chosen
    s.Type("a").Type("pp").Resize(k.to);
    EXPECT_FALSE(Run("menu_aide"));
    const int v = k.to - 4;
    ASSERT_EQ(Rows(), k.to);
    EXPECT_EQ(vore::VX.ScreenLines, k.to);
    EXPECT_EQ(Text(3), Line(3));
    EXPECT_EQ(Text(2 + v), Line(2 + v));
    EXPECT_EQ(Ch(3 + v, kScrollCol), 0x19);
    EXPECT_EQ(Row(k.to, 2, 1), "└"_cp);
    EXPECT_EQ(Row(k.to - 1, 2, 1), "│"_cp);
  }
}

TEST_F(HelpViewerTest, KeysMoveAndLeave) {
  WriteHelp(100);
  struct {
    std::string keys;
    int first;  // line on row 3 afterwards
  } const kCases[] = {
      {"p", 2},
      {"PPP", 4},
      {std::string("\0P", 2), 2},
      {"ppH", 2},
      {"h", 1},
      {"q", 22},
      {"Qi", 1},
      {"qqqqqq", 80},
      {"qqqqqqI", 59},
      {"x", 1},
      {std::string("\0K", 2), 1},  // Left: "K" is no move
  };
  for (const auto& k : kCases) {
    ScriptBackend& s = InstallScriptConsole();
    s.Type("a");
    // Extended keys go in whole; plain letters one key each.
    if (k.keys[0] == '\0') {
      s.Key(k.keys);
    } else {
      s.Type(k.keys);
    }
    s.Idle();
    EXPECT_FALSE(Run("menu_aide"));
    EXPECT_EQ(Text(3), Line(k.first)) << k.keys;
  }
  EXPECT_TRUE(Open(0, [](ScriptBackend& s) { s.Ext(77); }));  // Right
  EXPECT_TRUE(Open(0, [](ScriptBackend& s) { s.Type("M"); }));
}

// The scroll column is read back from the screen: the arrows step a line,
// the track pages towards the click, the thumb and the frame do nothing.
TEST_F(HelpViewerTest, ClicksOnTheScrollColumn) {
  WriteHelp(100);
  struct {
    int row;
    int first;
  } const kCases[] = {
      {24, 2},   // down arrow
      {3, 1},    // up arrow on the first page
      {10, 22},  // track below the thumb
      {4, 1},    // the thumb itself
      {2, 1},    // the frame's corner
      {25, 1},   // the bottom corner
      {1, 1},    // row 1
  };
  for (const auto& k : kCases) {
    ScriptBackend& s = InstallScriptConsole();
    s.Type("a").Click(k.row, kScrollCol).Idle();
    EXPECT_FALSE(Run("menu_aide"));
    EXPECT_EQ(Text(3), Line(k.first)) << "row " << k.row;
  }
  // From the last page: a click on the track above the thumb pages up, the
  // up arrow steps back one line.
  for (auto [row, first] : {std::pair{10, 59}, std::pair{3, 79}}) {
    ScriptBackend& s = InstallScriptConsole();
    s.Type("a");
    for (int i = 0; i < 5; ++i) s.Ext(81);
    s.Click(row, kScrollCol).Idle();
    EXPECT_FALSE(Run("menu_aide"));
    EXPECT_EQ(Text(3), Line(first)) << "row " << row;
  }
  // Clicks in the text, on the left border, on row 1 outside the words and
  // right clicks change nothing.
  ScriptBackend& s = InstallScriptConsole();
  s.Type("a").Click(10, 40).Click(10, 2).Click(1, 2).Click(1, 14).Click(1, 79);
  s.Mouse(2, 24, kScrollCol).Idle().Mouse(3, 24, kScrollCol).Idle().Mouse(0, 1, 1).Idle();
  EXPECT_FALSE(Run("menu_aide"));
  EXPECT_EQ(Text(3), Line(1));
  // "Retour Menu" answers on columns 3 to 13.
  for (int col : {3, 13}) {
    InstallScriptConsole().Type("a").Click(1, col);
    EXPECT_TRUE(Run("menu_aide")) << col;
  }
}

// A held button on an arrow steps at the press, then after 0.4 s about 12
// times a second.
TEST_F(HelpViewerTest, HeldArrowRepeatsAfterAPause) {
  WriteHelp(200);
  ScriptBackend& s = InstallScriptConsole();
  s.Type("a").Idle().Mouse(1, 24, kScrollCol).Idle(30);
  EXPECT_FALSE(Run("menu_aide"));
  EXPECT_EQ(Text(3), Line(2)) << "one step in the first 0.3 s";

  ScriptBackend& t = InstallScriptConsole();
  t.Type("a").Idle().Mouse(1, 24, kScrollCol).Idle(100);
  EXPECT_FALSE(Run("menu_aide"));
  // 1 at the press, then 0.4, 0.48, ... 0.98 s: 8 more.
  EXPECT_EQ(Text(3), Line(10));
}

// A held button on the track pages, with the 0.08 s pause after each page,
// until the thumb reaches the pointer.
TEST_F(HelpViewerTest, HeldTrackPagesToThePointer) {
  WriteHelp(1000);
  ScriptBackend& s = InstallScriptConsole();
  s.Type("a").Idle().Mouse(1, 14, kScrollCol).Idle(400);
  EXPECT_FALSE(Run("menu_aide"));
  int thumb = 0;
  for (int r = 4; r <= 23; ++r)
    if (Ch(r, kScrollCol) == 0xDB) thumb = r;
  EXPECT_EQ(thumb, 14);
  EXPECT_EQ(Text(3), Line(1 + 21 * 25)) << "the first page with the thumb on row 14";
}

TEST_F(HelpViewerTest, PagePauseAfterPageMovesOnly) {
  WriteHelp(100);
  auto clock_after = [&](int scan) {
    ScriptBackend& s = InstallScriptConsole();
    s.Type("a").Ext(scan).Idle();
    EXPECT_FALSE(Run("menu_aide"));
    return s.clock;
  };
  double line = clock_after(80), page_down = clock_after(81), page_up = clock_after(73);
  EXPECT_NEAR(page_down - line, 0.08, 0.011);
  EXPECT_NEAR(page_up - line, 0.08, 0.011);
}

// The click on "Aide" may still be held as the viewer opens: it does not
// reach the scroll column.
TEST_F(HelpViewerTest, ButtonHeldFromTheMenuDoesNotScroll) {
  WriteHelp(100);
  ScriptBackend& s = InstallScriptConsole();
  s.Mouse(1, 5, 40).Idle().Mouse(1, 24, kScrollCol).Idle(60).Mouse(0, 24, kScrollCol).Idle();
  EXPECT_FALSE(Run("menu_aide"));
  EXPECT_EQ(Text(3), Line(1));
}

TEST_F(HelpViewerTest, MissingFileStopsAfterRowOne) {
  WriteSettings(0, 1);
  InstallScriptConsole().Type("a");
  try {
    Run("menu_aide");
    ADD_FAILURE() << "no help file";
  } catch (const RunError& e) {
    EXPECT_EQ(e.Report(), "File not found (vx_aide.txt)");
  }
  EXPECT_EQ(Row(1, 1, 13), "  Retour Menu");
}

}  // namespace
