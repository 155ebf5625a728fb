// The configuration dialog: its box, marks and click cells, OK and cancel,
// and the settings file it writes.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/errors.h"
#include "companion/config_dialog.h"
#include "main/entry_tables.h"
#include "main/state.h"
#include "main/transfer.h"
#include "test_companion_fixture.h"

namespace {

const std::string kMark = "√"_cp;

class ConfigDialogTest : public CompanionTest {
 protected:
  void SetUp() override {
    CompanionTest::SetUp();
    original_ = Settings(0, 1, 3, " 2.346 ", {"C:\\BBS\\FICHIERS.LST  ", "", "D:\\X.LST"});
    WriteFile("vx_dat.cfg", original_);
  }
  // Runs the dialog with `script`; true when it was left.
  bool Open(void (*script)(ScriptBackend&)) {
    ScriptBackend& s = InstallScriptConsole();
    script_ = &s;
    script(s);
    return Run("menu_configuration");
  }
  // Which cells of a group show the mark.
  std::string Marks(const std::vector<std::pair<int, int>>& cells) {
    std::string s;
    for (auto [row, col] : cells) s += Row(row, col, 1) == kMark ? 'X' : '.';
    return s;
  }
  std::string HeightMarks() { return Marks({{6, 9}, {7, 9}, {8, 9}}); }
  std::string SchemeMarks() { return Marks({{6, 39}, {7, 39}, {8, 39}, {9, 39}}); }
  std::string SpeedMarks() {
    return Marks({{12, 9}, {12, 18}, {12, 27}, {12, 36}, {12, 45}, {12, 54}});
  }
  // The file the companion writes for these choices, slots and version.
  std::string Written(int lines, int scheme, int cps) {
    std::string s =
        "  Fichier de configuration courante de VORLIX\r\n " + std::string(47, '-') + "\r\n";
    for (int v : {lines, scheme, cps}) s += " " + std::to_string(v) + " \r\n";
    s += " 0 \r\n 0 \r\n 0 \r\n 2.346 \r\n";
    s += "C:\\BBS\\FICHIERS.LST  \r\n\r\nD:\\X.LST\r\n\r\n\r\n";
    return s + "\r\n\r\n\r\n";
  }
  std::string original_;
};

TEST_F(ConfigDialogTest, BoxShadowAndMarks) {
  EXPECT_FALSE(Open([](ScriptBackend& s) { s.Idle(); }));
  const std::string kRows[] = {
      "┌──────────────────────────────────────────────────────────┐"_cp,
      "│ CONFIGURATION          < O K >                           │"_cp,
      "│                                                          │"_cp,
      "│ [√] 25 Lignes Mode Texte      [ ] Monochrome             │"_cp,
      "│ [ ] 43 Lignes Mode Texte      [√] Couleurs Type 1        │"_cp,
      "│ [ ] 50 Lignes Mode Texte      [ ] Couleurs Type 2        │"_cp,
      "│                               [ ] Couleurs Type 3        │"_cp,
      "│                                                          │"_cp,
      "│ Vitesse de transfert en Caracteres Par Secondes ( CPS )  │"_cp,
      "│ [ ]1200  [ ]1800  [√]2400  [ ]3600  [ ]4200  [ ]14400    │"_cp,
      "│    9.6kb    14.4     19.2     28.8     33.6     115.2    │"_cp,
      "│                                                          │"_cp,
      "└──────────────────────────────────────────────────────────┘"_cp,
  };
  for (int i = 0; i < 13; ++i) EXPECT_EQ(Row(3 + i, 6, 60), kRows[i]) << "row " << 3 + i;
  // Scheme 1: box 0 on 3, marks in ShadowFg 15 on BoxBg, shadow ShadowBg 0
  // on column 66 and row 16, the desk (1) around.
  EXPECT_EQ(Fg(4, 10), 0);
  EXPECT_EQ(Bg(4, 10), 3);
  EXPECT_EQ(Fg(6, 9), 15);
  EXPECT_EQ(Bg(6, 9), 3);
  for (int r = 4; r <= 16; ++r) EXPECT_EQ(Bg(r, 66), 0) << r;
  EXPECT_EQ(Bg(3, 66), 1);
  EXPECT_EQ(Bg(16, 6), 1);
  EXPECT_EQ(Bg(16, 7), 0);
  EXPECT_EQ(Bg(16, 67), 1);
  EXPECT_TRUE(Con().PointerVisible());
}

// Only the blank between the brackets takes a click: labels, brackets and
// the cells beside them do nothing.
TEST_F(ConfigDialogTest, ClickCells) {
  struct {
    int row, col;
    const char *heights, *schemes, *speeds;
  } const kCases[] = {
      {6, 9, "X..", ".X..", "..X..."},   {7, 9, ".X.", ".X..", "..X..."},
      {8, 9, "..X", ".X..", "..X..."},   {9, 9, "X..", ".X..", "..X..."},
      {6, 39, "X..", "X...", "..X..."},  {9, 39, "X..", "...X", "..X..."},
      {10, 39, "X..", ".X..", "..X..."}, {12, 9, "X..", ".X..", "X....."},
      {12, 18, "X..", ".X..", ".X...."}, {12, 54, "X..", ".X..", ".....X"},
      {7, 8, "X..", ".X..", "..X..."},   {7, 10, "X..", ".X..", "..X..."},
      {7, 12, "X..", ".X..", "..X..."},  {8, 38, "X..", ".X..", "..X..."},
      {8, 40, "X..", ".X..", "..X..."},  {6, 45, "X..", ".X..", "..X..."},
      {12, 28, "X..", ".X..", "..X..."}, {12, 26, "X..", ".X..", "..X..."},
      {13, 27, "X..", ".X..", "..X..."}, {12, 63, "X..", ".X..", "..X..."},
      {4, 30, "X..", ".X..", "..X..."},  {4, 38, "X..", ".X..", "..X..."},
  };
  for (const auto& k : kCases) {
    ScriptBackend& s = InstallScriptConsole();
    s.Click(k.row, k.col).Idle();
    EXPECT_FALSE(Run("menu_configuration")) << k.row << "," << k.col;
    EXPECT_EQ(HeightMarks(), k.heights) << k.row << "," << k.col;
    EXPECT_EQ(SchemeMarks(), k.schemes) << k.row << "," << k.col;
    EXPECT_EQ(SpeedMarks(), k.speeds) << k.row << "," << k.col;
    EXPECT_EQ(Con().Rows(), 25);
  }
  // Right clicks and both buttons choose nothing.
  ScriptBackend& s = InstallScriptConsole();
  s.Mouse(2, 7, 9).Idle().Mouse(3, 8, 39).Idle().Mouse(0, 8, 39).Idle();
  EXPECT_FALSE(Run("menu_configuration"));
  EXPECT_EQ(HeightMarks(), "X..");
  EXPECT_EQ(SchemeMarks(), ".X..");
}

// OK at the height in force: the dialog stays on screen, the file is
// written all the same, with the companion's header and empty last lines.
TEST_F(ConfigDialogTest, OkAtTheSameHeight) {
  EXPECT_TRUE(Open([](ScriptBackend& s) { s.Click(9, 39).Click(12, 45).Click(4, 31); }));
  EXPECT_EQ(ReadFile("vx_dat.cfg"), Written(0, 3, 5));
  EXPECT_EQ(Con().Rows(), 25);
  EXPECT_EQ(Row(4, 6, 15), "│ CONFIGURATION"_cp);
  EXPECT_EQ(SchemeMarks(), "...X");
  EXPECT_EQ(Bg(4, 10), 3) << "the dialog keeps the colours it was drawn with";
  EXPECT_FALSE(Con().PointerVisible());
}

// OK with a new height: the screen is set to it and cleared before the
// file is written.
TEST_F(ConfigDialogTest, OkAtANewHeight) {
  for (auto [row, rows] : {std::pair{7, 43}, std::pair{8, 50}}) {
    WriteFile("vx_dat.cfg", original_);
    ScriptBackend& s = InstallScriptConsole();
    s.Click(row, 9).Click(8, 39).Click(4, 37);
    EXPECT_TRUE(Run("menu_configuration"));
    EXPECT_EQ(Con().Rows(), rows);
    EXPECT_EQ(vore::VX.ScreenLines, rows);
    for (int r : {1, 4, 12, rows}) EXPECT_EQ(Row(r), std::string(80, ' ')) << r;
    EXPECT_EQ(ReadFile("vx_dat.cfg"), Written(row - 6, 2, 3));
  }
}

// Escape, Enter and a click on row 1 leave without saving, after any number
// of choices; the file stays byte for byte as it was.
TEST_F(ConfigDialogTest, CancelLeavesTheFileAsItWas) {
  auto choose = [](ScriptBackend& s) { s.Click(8, 9).Click(6, 39).Click(12, 54).Click(4, 30); };
  struct {
    const char* what;
    void (*close)(ScriptBackend&);
  } const kCases[] = {
      {"Escape", [](ScriptBackend& s) { s.Key("\x1b"); }},
      {"Enter", [](ScriptBackend& s) { s.Key("\r"); }},
      {"Enter among blanks", [](ScriptBackend& s) { s.Key(" \r "); }},
      {"row 1", [](ScriptBackend& s) { s.Click(1, 80); }},
  };
  for (const auto& k : kCases) {
    ScriptBackend& s = InstallScriptConsole();
    choose(s);
    k.close(s);
    EXPECT_TRUE(Run("menu_configuration")) << k.what;
    EXPECT_EQ(ReadFile("vx_dat.cfg"), original_) << k.what;
    EXPECT_EQ(Con().Rows(), 25) << k.what;
    EXPECT_FALSE(Con().PointerVisible());
  }
  // Other keys do not close it.
  EXPECT_FALSE(Open([](ScriptBackend& s) { s.Type("qo").Ext(80).Idle(); }));
}

// Values outside the tables show no mark and go back unchanged on OK.
TEST_F(ConfigDialogTest, ValuesOutsideTheTables) {
  WriteFile("vx_dat.cfg",
            Settings(2, 7, 123456, " 2.346 ", {"C:\\BBS\\FICHIERS.LST  ", "", "D:\\X.LST"}));
  EXPECT_TRUE(Open([](ScriptBackend& s) { s.Idle().Click(4, 33); }));
  EXPECT_EQ(ReadFile("vx_dat.cfg"), Written(2, 7, 123456));
  WriteFile("vx_dat.cfg",
            Settings(0, -1, 0, " 2.346 ", {"C:\\BBS\\FICHIERS.LST  ", "", "D:\\X.LST"}));
  EXPECT_FALSE(Open([](ScriptBackend& s) { s.Idle(); }));
  EXPECT_EQ(SchemeMarks(), "....");
  EXPECT_EQ(SpeedMarks(), "......");
  EXPECT_EQ(Bg(1, 1), 0) << "scheme -1 leaves every colour at 0";
}

// A held button on a choice redraws the same mark and nothing else; the
// click on vorlix's "Configuration" still held when the dialog appears
// does nothing.
TEST_F(ConfigDialogTest, HeldButtons) {
  ScriptBackend& s = InstallScriptConsole();
  s.Idle().Mouse(1, 7, 9).Idle(20);
  EXPECT_FALSE(Run("menu_configuration"));
  EXPECT_EQ(HeightMarks(), ".X.");
  ScriptBackend& t = InstallScriptConsole();
  t.mouse = MouseState{1, (33 - 1) * 8, (4 - 1) * 8};  // on "< O K >"
  t.Idle(20).Mouse(1, 1, 40).Idle(5);
  EXPECT_FALSE(Run("menu_configuration"));
  EXPECT_EQ(ReadFile("vx_dat.cfg"), original_);
}

// A settings file that cannot be written (no room left) stops the companion
// with the platform's report; the old file is still whole.
TEST_F(ConfigDialogTest, FailedWriteKeepsTheOldFile) {
  // This test's process may grow no file past 10 bytes: the write fails.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  struct Restore {
    rlimit limit;
    void (*handler)(int);
    ~Restore() {
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::signal(SIGXFSZ, handler);
    }
  } restore{old, ::signal(SIGXFSZ, SIG_IGN)};
  rlimit tiny{10, old.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  try {
    Open([](ScriptBackend& s) { s.Click(7, 9).Click(4, 31); });
    ADD_FAILURE() << "the write must fail";
  } catch (const RunError& e) {
    EXPECT_EQ(e.Report(), "Device fault (vx_dat.cfg)");
  }
  EXPECT_EQ(Con().Rows(), 43) << "the height was set before the write";
  EXPECT_EQ(ReadFile("vx_dat.cfg"), original_);
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    EXPECT_NE(e.path().filename().string()[0], '.') << "left beside: " << e.path();
}

// What vorlix makes of the file: read again after the command, it gives
// the new height, colours and, in the status panel, the new rate.
TEST_F(ConfigDialogTest, VorlixReadsTheNewChoices) {
  EXPECT_TRUE(
      Open([](ScriptBackend& s) { s.Click(7, 9).Click(8, 39).Click(12, 45).Click(4, 31); }));
  V = VorlixState{};
  ReadUserSettings(V);
  EXPECT_EQ(V.ScreenLines, 43);
  EXPECT_EQ(V.MenuBg, 11);
  EXPECT_EQ(V.DeskBg, 13);
  EXPECT_EQ(V.ListingSlots[1], "C:\\BBS\\FICHIERS.LST  ");
  EXPECT_FLOAT_EQ(V.ProgramVersion, 2.346f);
  V.EntryNames = {"", "GROS.ZIP"};
  V.EntrySizes = {0, 42000};
  V.EntryCount = 1;
  V.EntryCountInt = 1;
  float entry = 1, rate = 0;
  std::string time;
  TransferTimeText(entry, time, rate);
  EXPECT_EQ(rate, 4200);
  EXPECT_EQ(time, " 11s");
}

}  // namespace
