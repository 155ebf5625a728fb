/*
 * Checks the main menu at two levels. PickMenuAction is called directly with a key, a mouse
 * button, a row, a column and the door flag, while MainMenu runs whole against a console whose
 * input is queued beforehand. Control comes back from MainMenu by exception: ScriptStop once the
 * queue is used up, ProgramEnd when the user quits. After that the tests read the screen cells and
 * the commands recorded by the shell, so input and command hooks have to be in place before the
 * call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/dos/dosfs.h"
#include "common/dos/shell.h"
#include "common/errors.h"
#include "common/term/console.h"
#include "common/user_state.h"
#include "main/startup.h"
#include "main/state.h"
#include "support/fixtures.h"

namespace {

// Row 1 of the menu screen, all 80 columns.
std::string NormalBar() {
  // The text is turned into cp437 first, so the accented letter takes one byte and size() equals
  // the number of columns. In UTF-8 the padding would come out one blank short.
  std::string s = "  Fichier   Répertoire   Outils    Configuration   ?"_cp;
  return s + std::string(80 - s.size(), ' ');
}
std::string DoorBar() {
  // Blanks fill the place of "Configuration", which keeps "?" in column 52 in both modes, so its
  // click zone needs no door variant.
  std::string s = "  Quitter   Répertoire   Outils                    ?"_cp;
  return s + std::string(80 - s.size(), ' ');
}

class MenuTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    dos::InitDrives();
    // V is shared by the whole program, so values left by an earlier test are wiped here. This
    // must come before the scheme is chosen and applied, or the reset would undo both.
    V = VorlixState{};
    V.ColourScheme = 1;
    ApplyColourScheme(V);
    V.ChosenLines = V.ScreenLines = 25;
    Con().MouseReset();
  }
  // Runs the menu until the script runs out.
  void RunMenuToEnd() { EXPECT_THROW(MainMenu(), ScriptStop); }
  // Records each command line in order; a test may set on_command to act as the called program
  // would, or to look at the screen at that moment.
  ShellRecorder shell_;
};

// Compared as a whole vector, so the order counts and an additional command fails the test.
const std::vector<std::string> kQuitCommands = {"if exist tmp erase tmp", "vx_logo"};

// ---------------------------------------------------------------------------
// Which item a pass picks

struct ClickCase {
  // Screen column counted from 1, as in the bar: "Fichier" covers 3 to 9.
  int col;
  MenuAction normal, door;
};

// Every edge of the click zones of row 1.
const ClickCase kClicks[] = {
    {1, MenuAction::None, MenuAction::None},    {2, MenuAction::None, MenuAction::None},
    {3, MenuAction::File, MenuAction::Quit},    {9, MenuAction::File, MenuAction::Quit},
    {10, MenuAction::None, MenuAction::None},   {12, MenuAction::None, MenuAction::None},
    {13, MenuAction::Area, MenuAction::Area},   {22, MenuAction::Area, MenuAction::Area},
    {23, MenuAction::None, MenuAction::None},   {25, MenuAction::None, MenuAction::None},
    {26, MenuAction::Tools, MenuAction::Tools}, {31, MenuAction::Tools, MenuAction::Tools},
    {32, MenuAction::None, MenuAction::None},   {35, MenuAction::None, MenuAction::None},
    {36, MenuAction::Config, MenuAction::None}, {48, MenuAction::Config, MenuAction::None},
    {49, MenuAction::None, MenuAction::None},   {51, MenuAction::None, MenuAction::None},
    {52, MenuAction::Help, MenuAction::Help},   {53, MenuAction::None, MenuAction::None},
    {80, MenuAction::None, MenuAction::None},
};

TEST(MenuPick, LeftClickZonesOfTheBar) {
  for (const ClickCase& c : kClicks) {
    // The key is empty, so the click alone decides. Column 9 still gives File and column 10 gives
    // None.
    EXPECT_EQ(PickMenuAction("", 1, 1, c.col, false), c.normal) << "normal, column " << c.col;
    EXPECT_EQ(PickMenuAction("", 1, 1, c.col, true), c.door) << "door, column " << c.col;
  }
}

TEST(MenuPick, OnlyALeftClickOnTheBarCounts) {
  for (bool door : {false, true}) {
    // Each of these columns lies inside an item, so None can only be due to the button (2 or 3) or
    // to row 2.
    for (int col : {5, 15, 28, 52}) {
      EXPECT_EQ(PickMenuAction("", 2, 1, col, door), MenuAction::None) << col;
      EXPECT_EQ(PickMenuAction("", 3, 1, col, door), MenuAction::None) << col;
      EXPECT_EQ(PickMenuAction("", 1, 2, col, door), MenuAction::None) << col;
    }
  }
}

// Button 0 means no click, so position 5,5 plays no part. Blanks around a letter are ignored (" q
// " quits), but the rest must match whole: "FF" is not "F".
TEST(MenuPick, KeyTable) {
  struct {
    const char* key;
    MenuAction normal, door;
  } const kKeys[] = {
      {"\x1b", MenuAction::Quit, MenuAction::Quit}, {"q", MenuAction::Quit, MenuAction::Quit},
      {"Q", MenuAction::Quit, MenuAction::Quit},    {" q ", MenuAction::Quit, MenuAction::Quit},
      {"f", MenuAction::File, MenuAction::Quit},    {"F", MenuAction::File, MenuAction::Quit},
      {"c", MenuAction::Config, MenuAction::None},  {"r", MenuAction::Area, MenuAction::Area},
      {"O", MenuAction::Tools, MenuAction::Tools},  {"?", MenuAction::Help, MenuAction::Help},
      {" ", MenuAction::None, MenuAction::None},    {"", MenuAction::None, MenuAction::None},
      {"x", MenuAction::None, MenuAction::None},    {"\r", MenuAction::None, MenuAction::None},
      {"\0Q", MenuAction::None, MenuAction::None},  // Page Down is not "Q"
      {"FF", MenuAction::None, MenuAction::None},   {"/", MenuAction::Search, MenuAction::Search},
  };
  for (const auto& k : kKeys) {
    std::string key = k.key[0] == '\0' ? std::string("\0Q", 2) : std::string(k.key);
    EXPECT_EQ(PickMenuAction(key, 0, 5, 5, false), k.normal) << '"' << k.key << '"';
    EXPECT_EQ(PickMenuAction(key, 0, 5, 5, true), k.door) << '"' << k.key << '"';
  }
}

// A quit key wins over a click; a click on an item replaces any other key;
// a click between items leaves the key as it was.
TEST(MenuPick, KeyAndClickInOnePass) {
  EXPECT_EQ(PickMenuAction("q", 1, 1, 15, false), MenuAction::Quit);
  EXPECT_EQ(PickMenuAction("r", 1, 1, 4, false), MenuAction::File);
  EXPECT_EQ(PickMenuAction("r", 1, 1, 11, false), MenuAction::Area);
  // Column 40 is blank in the door bar and "c" has no action there, so neither the click nor the
  // key left in place yields an item.
  EXPECT_EQ(PickMenuAction("c", 1, 1, 40, true), MenuAction::None);
}

// ---------------------------------------------------------------------------
// The menu screen

TEST_F(MenuTest, DrawsTheBarAndTheDeskInBothModes) {
  for (int door : {0, 1}) {
    V.DoorMode = static_cast<int16_t>(door);
    V.ChosenLines = V.ScreenLines = 43;
    // Fills the screen with attribute 0x47 (7 on 4) first, so a cell that DrawMainMenu failed to
    // paint would show up in the checks below.
    Con().Color(7, 4);
    Con().ClearScreen();
    DrawMainMenu();
    EXPECT_EQ(Con().Rows(), 43);
    EXPECT_EQ(Row(1), door ? DoorBar() : NormalBar());
    EXPECT_EQ(Con().CellAt(1, 80).attr, 0x07);  // MenuFg 7 on MenuBg 0
    for (int r = 2; r <= 42; ++r) EXPECT_EQ(Con().CellAt(r, 40).attr, 0x10) << r;  // 0 on 1
    EXPECT_TRUE(Con().PointerVisible());
    // Hidden again so that the second pass has to see the pointer shown by its own drawing.
    MouseHide();
  }
  // The items sit in their click zones.
  EXPECT_EQ(Row(1, 52, 1), "?");
}

TEST_F(MenuTest, HelpRunsTheCompanionThenRedraws) {
  bool pointer_hidden = false;
  // Leaves text on row 5 as a failing program would; the row is blank at the end only if the menu
  // is redrawn after the command. The pointer is sampled here because it matters while the command
  // runs.
  shell_.on_command = [&](const std::string&) {
    pointer_hidden = !Con().PointerVisible();
    Con().Locate(5, 1);
    Con().Print("Bad command or file name");
  };
  script_->Click(1, 52).Idle(1);
  RunMenuToEnd();
  EXPECT_EQ(shell_.commands, std::vector<std::string>{"vx_vore.exe menu_aide"});
  EXPECT_TRUE(pointer_hidden);
  EXPECT_EQ(Row(5, 1, 24), std::string(24, ' '));
  EXPECT_EQ(Row(1), NormalBar());
}

TEST_F(MenuTest, ConfigurationReadsTheSettingsAgain) {
  // The file is written during the command, so the new values can reach V only if the menu reads
  // the settings after the command returns.
  shell_.on_command = [&](const std::string&) {
    std::string bytes = "t\r\nu\r\n 1 \r\n 3 \r\n 2 \r\n 0 \r\n 0 \r\n 0 \r\n 1 \r\n";
    for (int i = 0; i < 8; ++i) bytes += "\r\n";
    WriteFile("vx_dat.cfg", bytes);
  };
  script_->Key("c").Idle(1);
  RunMenuToEnd();
  EXPECT_EQ(shell_.commands, std::vector<std::string>{"vx_vore.exe menu_configuration"});
  EXPECT_EQ(V.CpsChoice, 2);
  EXPECT_EQ(Con().Rows(), 43);
  // Background in the high four bits, text colour in the low: 1 * 16 + 13 = 0x1D.
  EXPECT_EQ(Con().CellAt(1, 1).attr, 0x1D);   // scheme 3: 13 on 1
  EXPECT_EQ(Con().CellAt(42, 1).attr, 0x7F);  // desk 15 on 7
}

TEST_F(MenuTest, AreaAndToolsWithoutAListingShowImpossible) {
  for (const char* key : {"R", "o"}) {
    // Each pass needs a new console because the last one ended with its script used up; script_
    // must follow it, or the keys would be queued on the old one.
    script_ = &InstallScriptConsole();
    Con().MouseReset();
    script_->Key(key).Idle(2);
    RunMenuToEnd();
    EXPECT_EQ(Row(12, 35, 22), "│I M P O S S I B L E │"_cp) << key;
    EXPECT_EQ(Row(13, 35, 22), "│   Pas de listing ! │"_cp) << key;
  }
  // Closed by a click on row 1: the menu is drawn again without the box.
  script_ = &InstallScriptConsole();
  Con().MouseReset();
  script_->Click(1, 15).Wait(1).Click(1, 1).Idle(1);
  RunMenuToEnd();
  EXPECT_EQ(Row(12, 35, 22), std::string(22, ' '));
  EXPECT_TRUE(shell_.commands.empty());
}

// Each run ends on the poll right after the item: a box shown by mistake
// would still be on the screen, waiting.
TEST_F(MenuTest, AreaAndToolsWithAListingOpenTheirMenus) {
  V.ListingPath = "C:\\BBS\\FILES.LST";
  struct {
    const char* key;
    int click_col;  // 0: the key
  } const kItems[] = {{"r", 0}, {"o", 0}, {"", 15}, {"", 28}};
  for (const auto& item : kItems) {
    script_ = &InstallScriptConsole();
    Con().MouseReset();
    if (item.click_col) {
      script_->Click(1, item.click_col);
    } else {
      script_->Key(item.key);
    }
    script_->Idle(1);
    RunMenuToEnd();
    EXPECT_EQ(Row(12, 35, 22), std::string(22, ' ')) << item.key << item.click_col;
    EXPECT_EQ(Row(1), NormalBar());
  }
}

TEST_F(MenuTest, DoorModeIgnoresConfigurationAndOtherButtons) {
  V.DoorMode = 1;
  // Columns 36 and 48 are the two ends of the "Configuration" zone, blank in door mode. Buttons 2
  // and 3 are then pressed on "Quitter", where only button 1 may quit, and the last event releases
  // them.
  script_->Key("c").Mouse(1, 1, 36).Mouse(1, 1, 48).Mouse(2, 1, 4).Mouse(3, 1, 4).Mouse(0, 1, 4);
  script_->Idle(1);
  RunMenuToEnd();
  EXPECT_TRUE(shell_.commands.empty());
  EXPECT_EQ(Row(1), DoorBar());
}

// The press on "Retour Menu Principal" that left the door viewer is still
// down on "Quitter" as the menu is drawn: it does not quit; a new one does.
TEST_F(MenuTest, DoorMenuIgnoresTheButtonHeldFromTheViewer) {
  V.DoorMode = 1;
  // Set directly instead of queued, so the button is already down at the first poll. Positions are
  // in pixels, 8 to a column: 4 * 8 is column 5, inside "Quitter".
  script_->mouse = MouseState{1, 4 * 8, 0};
  script_->Idle(20).Mouse(0, 1, 5).Idle(3);
  RunMenuToEnd();
  EXPECT_TRUE(shell_.commands.empty());
  script_->Mouse(1, 1, 5).Idle(1);
  try {
    MainMenu();
  } catch (const ProgramEnd&) {
  }
  EXPECT_EQ(shell_.commands, kQuitCommands);
}

// ---------------------------------------------------------------------------
// Quitting

struct QuitCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  int door;
  std::string key;
  int click_col;  // 0: no click
};

const QuitCase kQuits[] = {
    {"Escape", 0, "\x1b", 0},
    {"SmallQ", 0, "q", 0},
    {"BigQ", 0, "Q", 0},
    {"DoorEscape", 1, "\x1b", 0},
    {"DoorSmallQ", 1, "q", 0},
    {"DoorSmallF", 1, "f", 0},
    {"DoorClickQuitter", 1, "", 3},
    {"DoorClickQuitterEnd", 1, "", 9},
};

class MenuQuit : public MenuTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(MenuQuit, EndsTheProgramCleanly) {
  const QuitCase& q = GetParam();
  V.DoorMode = static_cast<int16_t>(q.door);
  // Starts at 43 rows so that the 25 found at vx_logo proves that the screen mode was put back
  // before that command.
  V.ChosenLines = V.ScreenLines = 43;
  int rows_at_logo = 0, fg_at_logo = -1, bg_at_logo = -1;
  std::string row1_at_logo;
  shell_.on_command = [&](const std::string& line) {
    // The hook also runs for the erase command that comes first; the screen is sampled only when
    // the logo is about to appear.
    if (line != "vx_logo") return;
    rows_at_logo = Con().Rows();
    fg_at_logo = Con().Fg();
    bg_at_logo = Con().Bg();
    row1_at_logo = Row(1);
  };
  if (q.click_col) {
    script_->Click(1, q.click_col);
  } else {
    script_->Key(q.key);
  }
  try {
    MainMenu();
    // Reached only if MainMenu returns normally, which a quit must not do.
    FAIL();
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.status, 0);
    EXPECT_TRUE(e.text.empty());
  }
  EXPECT_EQ(shell_.commands, kQuitCommands);
  EXPECT_EQ(rows_at_logo, 25);
  EXPECT_EQ(fg_at_logo, 7);
  EXPECT_EQ(bg_at_logo, 0);
  EXPECT_EQ(row1_at_logo, std::string(80, ' '));
  EXPECT_EQ(Con().CellAt(25, 80).attr, 0x07);
  EXPECT_EQ(Con().CursorRow(), 12);
  EXPECT_EQ(Con().CursorCol(), 1);
  EXPECT_FALSE(Con().PointerVisible());
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuQuit, ::testing::ValuesIn(kQuits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
