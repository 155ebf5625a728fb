/*
 * Runs the message boxes, the wait for their OK button and the mouse helpers on a scripted
 * console, then checks the characters, colours, beeps and pointer left behind. A box stays open
 * until its button is used, so a script that runs out raises ScriptStop: this is how a test gets
 * control back while the box is still on screen. The fixture renews the shared state V before each
 * test and clears the screen in known colours, on which the expected attributes depend.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/cp437.h"
#include "common/errors.h"
#include "common/term/console.h"
#include "common/user_state.h"
#include "main/state.h"
#include "main/toolkit.h"
#include "support/fixtures.h"

namespace {

class ToolkitTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // V outlives a test, so without this a ListingPath set by one test would reach those that
    // expect none.
    V = VorlixState{};
    V.ColourScheme = 1;
    ApplyColourScheme(V);  // box 0 on 3, shadow 15 on 0
    // Gives the cleared cells attribute 0x17, background 1 in the high digit and foreground 7 in
    // the low one; the shadow test looks for it outside the box.
    Con().Color(7, 1);
    Con().ClearScreen();
    Con().MouseReset();
  }
  // The box rows 10 to 16 from column 35, 22 wide.
  std::vector<std::string> BoxRows() {
    std::vector<std::string> rows;
    for (int r = 10; r <= 16; ++r) rows.push_back(Row(r, 35, 22));
    return rows;
  }
};

TEST_F(ToolkitTest, ErrorBoxWithAListing) {
  V.ListingPath = "C:\\BBS\\FILES.LST";
  script_->Idle(3);
  EXPECT_THROW(ShowSystemErrorBox(), ScriptStop);
  std::vector<std::string> expected = {"┌────────────────────┐"_cp, "│                    │"_cp,
                                       "│  E R R E U R ... ! │"_cp, "│    système         │"_cp,
                                       "│                    │"_cp, "│        < O k >     │"_cp,
                                       "└────────────────────┘"_cp};
  EXPECT_EQ(BoxRows(), expected);
  EXPECT_EQ(script_->beeps, std::vector<int>{1});
  EXPECT_EQ(Con().CellAt(12, 40).attr, 0x30);  // BoxFg 0 on BoxBg 3
  EXPECT_TRUE(Con().PointerVisible());         // waiting for the button
}

TEST_F(ToolkitTest, ErrorBoxWithoutAListing) {
  script_->Idle(1);
  EXPECT_THROW(ShowSystemErrorBox(), ScriptStop);
  EXPECT_EQ(Row(13, 35, 22), "│   Pas de listing ! │"_cp);
  EXPECT_EQ(Row(12, 35, 22), "│  E R R E U R ... ! │"_cp);
  // Column 44 is 35 plus the border and eight blanks, the position the button tests also use.
  EXPECT_EQ(Row(15, 44, 7), "< O k >");
}

TEST_F(ToolkitTest, ImpossibleBoxWithAndWithoutAListing) {
  V.ListingPath = "FILES.LST";
  script_->Idle(1);
  EXPECT_THROW(ShowImpossibleBox(), ScriptStop);
  std::vector<std::string> expected = {"┌────────────────────┐"_cp, "│                    │"_cp,
                                       "│I M P O S S I B L E │"_cp, "│                    │"_cp,
                                       "│        < O k >     │"_cp, "│                    │"_cp,
                                       "└────────────────────┘"_cp};
  EXPECT_EQ(BoxRows(), expected);
  EXPECT_TRUE(script_->beeps.empty());

  V.ListingPath.clear();
  // A new console takes the first box off the screen, so the row read below can't come from it.
  // script_ must follow, or the steps would go to the old backend.
  script_ = &InstallScriptConsole();
  script_->Idle(1);
  EXPECT_THROW(ShowImpossibleBox(), ScriptStop);
  EXPECT_EQ(Row(13, 35, 22), "│   Pas de listing ! │"_cp);
}

// The shadow is the column right of the box and the row below it.
TEST_F(ToolkitTest, BoxShadowLiesBelowAndRight) {
  script_->Idle(1);
  EXPECT_THROW(ShowImpossibleBox(), ScriptStop);
  // The box covers rows 10 to 16 and columns 35 to 56, so its shadow is that rectangle moved one
  // down and one right.
  for (int r = 11; r <= 17; ++r) EXPECT_EQ(Con().CellAt(r, 57).attr, 0x0F) << r;
  for (int c = 36; c <= 57; ++c) EXPECT_EQ(Con().CellAt(17, c).attr, 0x0F) << c;
  EXPECT_EQ(Con().CellAt(17, 35).attr, 0x17);  // the screen as it was
  EXPECT_EQ(Con().CellAt(10, 57).attr, 0x17);
}

struct Press {
  // Becomes the end of the test's name, so it must be unique and hold no blanks.
  const char* name;
  // buttons is a bit mask (1 left, 2 right, 3 both); row and col are cells counted from 1.
  int buttons, row, col;
  bool closes;
};

// The button is at row 15, columns 44 to 50; column 51 counts too.
const Press kPresses[] = {
    {"CellBefore", 1, 15, 43, false},  {"FirstCell", 1, 15, 44, true},
    {"LastCell", 1, 15, 50, true},     {"CellAfter", 1, 15, 51, true},
    {"TwoAfter", 1, 15, 52, false},    {"RowAbove", 1, 14, 46, false},
    {"RowBelow", 1, 16, 46, false},    {"MenuBarLeft", 1, 1, 1, true},
    {"MenuBarRight", 1, 1, 80, true},  {"RightButton", 2, 15, 46, false},
    {"BothButtons", 3, 15, 46, false}, {"RightOnMenuBar", 2, 1, 5, false},
    {"BothOnMenuBar", 3, 1, 5, false}, {"NoButton", 0, 15, 46, false},
};

class OkButtonPress : public ToolkitTest, public ::testing::WithParamInterface<Press> {};

TEST_P(OkButtonPress, ClosesOnlyWhereItShould) {
  const Press& p = GetParam();
  // The idle steps after the press let a later poll see it; when it doesn't close the box, they
  // run out and raise ScriptStop.
  script_->Mouse(p.buttons, p.row, p.col).Idle(2);
  if (p.closes) {
    WaitOkButton(15, 44);
    EXPECT_FALSE(Con().PointerVisible());
  } else {
    EXPECT_THROW(WaitOkButton(15, 44), ScriptStop);
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, OkButtonPress, ::testing::ValuesIn(kPresses),
                         [](const auto& info) { return std::string(info.param.name); });

// The click on the menu bar that opened the box is still down when the
// button shows: it does not close the box; a new click does.
TEST_F(ToolkitTest, OkButtonIgnoresThePressThatOpenedTheBox) {
  // MouseState holds pixels: 112 / 8 + 1 is column 15, the cell that Mouse(0, 1, 15) names below.
  // Set directly, the button is already down when the wait begins.
  script_->mouse = MouseState{1, 14 * 8, 0};  // row 1, "Répertoire"
  script_->Idle(30);
  EXPECT_THROW(WaitOkButton(14, 44), ScriptStop);
  // The release needs its own idle steps so that it is seen before the second press on the same
  // cell.
  script_->Idle(30).Mouse(0, 1, 15).Idle(2).Mouse(1, 1, 15).Idle(1);
  WaitOkButton(14, 44);
  EXPECT_TRUE(script_->Done());
}

TEST_F(ToolkitTest, OkButtonKeys) {
  for (const char* key : {"\x1b", "\r"}) {
    // The letters and the blank must be passed over: had one of them ended the wait, the key would
    // be left and Done() false.
    script_->Type("ax ").Key(key);
    WaitOkButton(14, 44);
    EXPECT_TRUE(script_->Done()) << int(key[0]);
  }
  script_->Type("ax ").Ext(28).Idle(1);
  EXPECT_THROW(WaitOkButton(14, 44), ScriptStop);
}

TEST_F(ToolkitTest, OkButtonWaitsAcrossMidnightThenPrints) {
  // A tenth of a second before the day's 86400 seconds are up: 0.3 s later the clock reads 0.2,
  // not 86400.2.
  script_->clock = 86399.9;
  Con().Color(4, 6);
  script_->Key("\r");
  WaitOkButton(20, 3);
  // 0.3 s went by before the first poll, across midnight.
  EXPECT_GE(script_->clock, 0.2);
  EXPECT_LT(script_->clock, 1.0);
  EXPECT_EQ(Row(20, 3, 7), "< O k >");
  EXPECT_EQ(Con().CellAt(20, 3).attr, 0x64);  // in the colours in force
}

TEST_F(ToolkitTest, MouseResetWithADriverReturns) {
  Con().Locate(1, 1);
  Con().Print("kept");
  MouseReset();
  EXPECT_EQ(Row(1, 1, 4), "kept");
}

TEST_F(ToolkitTest, MouseResetWithoutADriverEndsTheProgram) {
  script_->mouse_present = false;
  try {
    MouseReset();
    // Reached only if MouseReset returns, which it must not do without a driver.
    FAIL();
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.text, " Vavevu\n\nErreur : SOURIS NON INSTALLEE\n\n");
  }
  // The screen carries the same text from row 1: two line ends put the error on row 3, two more
  // leave the cursor on row 5.
  EXPECT_EQ(Row(1, 1, 8), " Vavevu ");
  EXPECT_EQ(Row(2), std::string(80, ' '));
  EXPECT_EQ(Row(3, 1, 30), "Erreur : SOURIS NON INSTALLEE ");
  EXPECT_EQ(Con().CursorRow(), 5);
}

TEST_F(ToolkitTest, MousePollTurnsPixelsIntoCells) {
  // Cells are 8 pixels each way and count from 1: 7 / 8 + 1 is 1, 8 / 8 + 1 is 2, 639 / 8 + 1 is
  // 80.
  struct {
    int x, y, col, row;
  } const kPixels[] = {{0, 0, 1, 1}, {7, 7, 1, 1}, {8, 8, 2, 2}, {639, 199, 80, 25}};
  for (const auto& p : kPixels) {
    script_->mouse = MouseState{2, p.x, p.y};
    MousePoll(V);
    EXPECT_EQ(V.MouseCol, p.col) << p.x;
    EXPECT_EQ(V.MouseRow, p.row) << p.y;
    EXPECT_EQ(V.MouseButtons, 2);
  }
}

}  // namespace
