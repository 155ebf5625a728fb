// vx_vore's command tail, its start-up and the Help/About menu.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/dos/shell.h"
#include "common/errors.h"
#include "companion/help_menu.h"
#include "test_companion_fixture.h"

using vore::CompanionAction;

namespace {

// The CompanionArg of a command line, through the platform's command tail.
std::string ArgOf(std::vector<std::string> words) {
  std::vector<char*> argv;
  std::string name = "vx_vore";
  argv.push_back(name.data());
  for (std::string& w : words) argv.push_back(w.data());
  return vore::MakeCompanionArg(CommandTail(static_cast<int>(argv.size()), argv.data()));
}

TEST(CompanionArg, CommandTailTable) {
  struct {
    std::vector<std::string> words;
    const char* arg;
    CompanionAction action;
  } const kCases[] = {
      {{"menu_aide"}, "menu_aide", CompanionAction::HelpMenu},
      {{"MENU_AIDE"}, "menu_aide", CompanionAction::HelpMenu},
      {{"  MENU_AIDE  "}, "menu_aide", CompanionAction::HelpMenu},
      {{"menu_configuration"}, "menu_configuration", CompanionAction::Configuration},
      {{"Menu_Configuration "}, "menu_configuration", CompanionAction::Configuration},
      {{}, "", CompanionAction::Refuse},
      {{"   "}, "", CompanionAction::Refuse},
      {{"", ""}, "", CompanionAction::Refuse},
      // The whole tail must match; only blanks are trimmed.
      {{"menu_aide", "x"}, "menu_aide x", CompanionAction::Nothing},
      {{"\tmenu_aide"}, "\tmenu_aide", CompanionAction::Nothing},
      {{"menu_aide\t"}, "menu_aide\t", CompanionAction::Nothing},
      {{"menu_aid"}, "menu_aid", CompanionAction::Nothing},
      {{"MENU_AIDÉ"}, "menu_aidÉ", CompanionAction::Nothing},
  };
  for (const auto& c : kCases) {
    std::string arg = ArgOf(c.words);
    EXPECT_EQ(arg, c.arg);
    EXPECT_EQ(vore::ActionFor(arg), c.action) << '"' << arg << '"';
  }
}

class CompanionEntryTest : public CompanionTest {};

// What the refusal check writes for an argument, with VORLIX_CHARSET set
// to `charset`.
std::string RefusalOutput(const std::string& arg, const char* charset) {
  const char* old = std::getenv("VORLIX_CHARSET");
  std::string saved = old ? old : "";
  ::setenv("VORLIX_CHARSET", charset, 1);
  std::FILE* out = std::tmpfile();
  if (!out) return "no temporary file";
  vore::RefuseWithoutArgument(arg, out);
  std::rewind(out);
  char buf[200] = {};
  size_t got = std::fread(buf, 1, sizeof buf, out);
  std::fclose(out);
  if (old) {
    ::setenv("VORLIX_CHARSET", saved.c_str(), 1);
  } else {
    ::unsetenv("VORLIX_CHARSET");
  }
  return std::string(buf, got);
}

// No argument: the refusal line, nothing read, nothing drawn; in the
// terminal's encoding, as the screens would be.
TEST_F(CompanionEntryTest, EmptyTailPrintsOnlyTheRefusalLine) {
  EXPECT_EQ(RefusalOutput(ArgOf({"  "}), "utf-8"),
            " Ce programme ne peut être utilisé que depuis Vorlix\n");
  EXPECT_EQ(RefusalOutput(ArgOf({"  "}), "cp437"),
            " Ce programme ne peut être utilisé que depuis Vorlix\n"_cp);
  EXPECT_EQ(RefusalOutput(ArgOf({"bonjour"}), "utf-8"), "");
  EXPECT_EQ(vore::RefusalLine(), " Ce programme ne peut être utilisé que depuis Vorlix"_cp);
  // There is no settings file here, and the console never drew a frame.
  EXPECT_EQ(script_->presents, 0);
  EXPECT_EQ(Row(1), std::string(80, ' '));
}

// Any other word: an empty menu bar and desk, the pointer shown, the end.
TEST_F(CompanionEntryTest, OtherWordDrawsTheEmptyScreenAndEnds) {
  for (int choice : {0, 1, 2}) {
    InstallScriptConsole();
    WriteSettings(choice, 2);
    EXPECT_TRUE(Run("menu_aide x"));
    int rows = LinesForChoice(choice);
    EXPECT_EQ(Con().Rows(), rows);
    EXPECT_TRUE(Con().PointerVisible());
    for (int col : {1, 80}) {
      EXPECT_EQ(Fg(1, col), 15);
      EXPECT_EQ(Bg(1, col), 11);
    }
    EXPECT_EQ(Row(1), std::string(80, ' '));
    for (int row : {2, rows}) {
      EXPECT_EQ(Row(row), std::string(80, ' '));
      EXPECT_EQ(Bg(row, 40), 13) << "desk down to the last row";
    }
  }
}

TEST_F(CompanionEntryTest, SettingsFileFailuresStopTheStartUp) {
  try {
    Run("menu_aide");
    ADD_FAILURE() << "no settings file";
  } catch (const RunError& e) {
    EXPECT_EQ(e.Report(), "File not found (vx_dat.cfg)");
  }
  // A height choice outside the table leaves ScreenLines at 0: the height
  // change refuses it before anything is drawn.
  WriteSettings(3);
  try {
    Run("menu_configuration");
    ADD_FAILURE() << "height choice 3";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, ErrCode::IllegalFunctionCall);
  }
  EXPECT_EQ(Row(1), std::string(80, ' '));
  EXPECT_EQ(Bg(1, 1), 0);
}

// A scheme outside 0 to 3 leaves every colour at 0: black on black.
TEST_F(CompanionEntryTest, UnknownSchemeDrawsBlackOnBlack) {
  WriteSettings(0, 9);
  EXPECT_TRUE(Run("autre"));
  EXPECT_EQ(Fg(1, 1), 0);
  EXPECT_EQ(Bg(1, 1), 0);
  EXPECT_EQ(Bg(12, 40), 0);
}

// ---------------------------------------------------------------------------
// The Help/About menu

class HelpMenuTest : public CompanionTest {
 protected:
  void SetUp() override {
    CompanionTest::SetUp();
    WriteSettings(0, 1);
    WriteHelp(30);
  }
  bool HelpShown() { return Row(1, 1, 13) == "  Retour Menu"; }
  bool AboutShown() { return Row(4, 23, 18) == "A propos de Vorlix"; }
  bool MenuShown() { return Row(5, 35, 21) == "│  Aide             │"_cp; }
};

TEST_F(HelpMenuTest, BoxAtTheSamePlaceForEveryHeight) {
  for (int choice : {0, 1, 2}) {
    InstallScriptConsole();
    WriteSettings(choice, 1);
    EXPECT_FALSE(Run("menu_aide"));
    EXPECT_EQ(Row(3, 35, 21), std::string(21, ' '));
    EXPECT_EQ(Row(4, 35, 21), "┌───────────────────┐"_cp);
    EXPECT_EQ(Row(5, 35, 21), "│  Aide             │"_cp);
    EXPECT_EQ(Row(6, 35, 21), "│  à Propos         │"_cp);
    EXPECT_EQ(Row(7, 35, 21), "└───────────────────┘"_cp);
    EXPECT_EQ(Row(8, 35, 21), std::string(21, ' ')) << "no shadow";
    EXPECT_EQ(Bg(5, 40), 3);
    EXPECT_EQ(Bg(5, 56), 1);
    EXPECT_TRUE(Con().PointerVisible());
  }
}

// Columns 35 to 53 of rows 5 and 6 choose; the last two columns of the
// box, its frame rows and a right or double click do nothing.
TEST_F(HelpMenuTest, ClickZones) {
  struct {
    int buttons, row, col;
    char opens;  // 'H' help, 'A' about, '-' nothing
  } const kCases[] = {
      {1, 5, 35, 'H'}, {1, 5, 53, 'H'}, {1, 5, 54, '-'}, {1, 5, 55, '-'},
      {1, 5, 34, '-'}, {1, 6, 35, 'A'}, {1, 6, 53, 'A'}, {1, 6, 54, '-'},
      {1, 4, 40, '-'}, {1, 7, 40, '-'}, {2, 5, 40, '-'}, {3, 6, 40, '-'},
  };
  for (const auto& k : kCases) {
    ScriptBackend& s = InstallScriptConsole();
    s.Idle().Mouse(k.buttons, k.row, k.col).Idle().Mouse(0, k.row, k.col).Idle();
    EXPECT_FALSE(Run("menu_aide"));
    std::string where = std::to_string(k.row) + "," + std::to_string(k.col);
    EXPECT_EQ(HelpShown(), k.opens == 'H') << where;
    EXPECT_EQ(AboutShown(), k.opens == 'A') << where;
    if (k.opens == '-') {
      EXPECT_TRUE(MenuShown()) << where;
    }
  }
}

TEST_F(HelpMenuTest, Keys) {
  struct {
    std::string key;
    char opens;
  } const kCases[] = {
      {"a", 'H'}, {"A", 'H'}, {" a ", 'H'},
      {"p", 'A'}, {"P", 'A'}, {"\r", '-'},
      {"x", '-'}, {" ", '-'}, {std::string("\0P", 2), '-'},
  };
  for (const auto& k : kCases) {
    ScriptBackend& s = InstallScriptConsole();
    s.Key(k.key).Idle();
    EXPECT_FALSE(Run("menu_aide"));
    EXPECT_EQ(HelpShown(), k.opens == 'H') << '"' << k.key << '"';
    EXPECT_EQ(AboutShown(), k.opens == 'A') << '"' << k.key << '"';
  }
  // Escape closes the menu: the program ends with the box on screen and
  // the pointer hidden.
  InstallScriptConsole().Key("\x1b");
  EXPECT_TRUE(Run("menu_aide"));
  EXPECT_TRUE(MenuShown());
  EXPECT_FALSE(Con().PointerVisible());
}

// A click on row 1 closes the menu only after its first second.
TEST_F(HelpMenuTest, OneSecondGuardOnTheMenuBar) {
  struct {
    double opened_at, wait;
    bool closes;
  } const kCases[] = {
      {36000.0, 0.5, false}, {36000.0, 0.9, false},
      {36000.0, 1.05, true}, {86399.6, 1.2, true},  // across midnight
      {86399.6, 0.3, false},                        // across midnight, too soon
  };
  for (const auto& k : kCases) {
    ScriptBackend& s = InstallScriptConsole();
    s.clock = k.opened_at;
    s.Wait(k.wait).Click(1, 70).Idle(2);
    EXPECT_EQ(Run("menu_aide"), k.closes) << k.opened_at << " + " << k.wait;
    EXPECT_TRUE(MenuShown());
  }
}

// The click on vorlix's "?" may still be held as the box appears: it counts
// only once released and pressed again.
TEST_F(HelpMenuTest, ButtonHeldWhenDrawnDoesNotChoose) {
  ScriptBackend& s = InstallScriptConsole();
  s.mouse = MouseState{1, (40 - 1) * 8, (5 - 1) * 8};
  s.Idle(3).Mouse(0, 5, 40).Idle();
  EXPECT_FALSE(Run("menu_aide"));
  EXPECT_TRUE(MenuShown());
  s.Click(5, 40).Idle();
  EXPECT_FALSE(Run("menu_aide"));
  EXPECT_TRUE(HelpShown());
}

// A terminal that sends frames as the program prints (as the real one does
// once its last frame is old enough), and a user who presses the left button
// on a cell as soon as a text shows on screen.
class QuickUserBackend : public ScriptBackend {
 public:
  QuickUserBackend(int row, int col, std::string text, int press_row, int press_col)
      : row_(row),
        col_(col),
        text_(std::move(text)),
        press_row_(press_row),
        press_col_(press_col) {}
  void Printed(const Screen& screen) override { Look(screen); }
  void Present(const Screen& screen) override {
    Look(screen);
    ScriptBackend::Present(screen);
  }

 private:
  void Look(const Screen& screen) {
    if (pressed_ || row_ > screen.rows) return;
    for (size_t i = 0; i < text_.size(); ++i)
      if (screen.At(row_, col_ + static_cast<int>(i)).ch != static_cast<uint8_t>(text_[i])) return;
    mouse = MouseState{1, (press_col_ - 1) * 8, (press_row_ - 1) * 8};
    pressed_ = true;
  }
  int row_, col_;
  std::string text_;
  int press_row_, press_col_;
  bool pressed_ = false;
};

// Each screen ignores only a button already down before it shows: a press
// that comes as soon as it is on screen counts.
TEST_F(HelpMenuTest, PressAsSoonAsTheScreenShowsCounts) {
  WriteHelp(100);
  struct {
    const char* what;
    const char* arg;
    const char* keys;
    int row, col;
    std::string text;
    int press_row, press_col;
  } const kCases[] = {
      {"menu", "menu_aide", "", 5, 35, "│  Aide             │"_cp, 5, 40},
      {"viewer", "menu_aide", "a", 24, 79, "\x19", 24, 79},
      {"about box", "menu_aide", "p", 4, 12, "< O k >", 4, 15},
      {"dialog", "menu_configuration", "", 7, 8, "[ ] 43", 7, 9},
  };
  for (const auto& k : kCases) {
    auto backend =
        std::make_unique<QuickUserBackend>(k.row, k.col, k.text, k.press_row, k.press_col);
    ScriptBackend& s = *backend;
    InstallConsole(std::move(backend));
    s.Type(k.keys).Idle(3);
    bool left = Run(k.arg);
    std::string what = k.what;
    bool took = what == "menu"     ? HelpShown()
                : what == "viewer" ? Row(3, 3, 8) == "ligne 2 "
                : what == "dialog" ? Row(7, 9, 1) == "√"_cp
                                   : left;  // the about box closed
    EXPECT_TRUE(took) << what;
  }
}

// After the help viewer or the about box the menu hides the pointer and
// the program ends with that screen left as it is.
TEST_F(HelpMenuTest, EndsAfterTheChosenScreen) {
  InstallScriptConsole().Type("a").Key("\x1b");
  EXPECT_TRUE(Run("menu_aide"));
  EXPECT_TRUE(HelpShown());
  EXPECT_FALSE(Con().PointerVisible());

  InstallScriptConsole().Type("p").Key("\r");
  EXPECT_TRUE(Run("menu_aide"));
  EXPECT_TRUE(AboutShown());
  EXPECT_FALSE(Con().PointerVisible());
}

}  // namespace
