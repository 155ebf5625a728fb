// vx_vore as the user meets it: started by vorlix's "?" and Configuration
// items on vorlix's own screen, and started by hand from a shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/vorlix_fixture.h"

using e2e::PtySession;

namespace {

const char kBar[] = "  Fichier   Répertoire   Outils    Configuration   ?";
const char kRefusal[] = " Ce programme ne peut être utilisé que depuis Vorlix";

class CompanionE2E : public VorlixE2E {
 protected:
  // vorlix's menu screen drawn whole: its bar on row 1 and every other row
  // blank, the desk in its colours.
  bool MenuInFull(PtySession& s, int rows = 25) {
    return s.WaitUntil([&] {
      if (s.Row(1).rfind(kBar, 0) != 0) return false;
      for (int r = 2; r <= rows; ++r)
        if (s.Row(r).find_first_not_of(' ') != std::string::npos) return false;
      return true;
    });
  }
  e2e::PtyOptions CompanionOptions(std::vector<std::string> args) const {
    e2e::PtyOptions o = Options();
    o.program = e2e::BuildPath("vx_vore");
    o.args = std::move(args);
    return o;
  }
};

TEST_F(CompanionE2E, HelpFromTheMenuThenVorlixBackInFull) {
  PtySession& s = StartAtMenu();
  s.Send("?");
  ASSERT_TRUE(s.WaitForRowText(5, "│  Aide             │")) << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(6, "│  à Propos         │"));
  EXPECT_EQ(s.Row(1), std::string(80, ' ')) << "the companion's empty menu bar";
  s.MouseClick(5, 40);
  ASSERT_TRUE(s.WaitForRowText(1, "  Retour Menu")) << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(3, "V O R L I X   -   A I D E")) << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(24, "↓"));
  s.Send(e2e::kPgDn);
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(3).find("V O R L I X") == std::string::npos; }))
      << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(3, "↑"));
  s.Send(e2e::kEscape);
  ASSERT_TRUE(MenuInFull(s)) << s.Dump();
  EXPECT_EQ(s.Colours(12, 40).bg, 1) << "the desk of scheme 1";
  EXPECT_EQ(s.AltScreenSwitches(), 1) << "the companion drew on vorlix's screen";

  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  ExpectRestored(s);
}

TEST_F(CompanionE2E, AboutBoxAndItsButton) {
  PtySession& s = StartAtMenu();
  s.MouseClick(1, 52);  // "?"
  ASSERT_TRUE(s.WaitForRowText(6, "à Propos")) << s.Dump();
  s.MouseClick(6, 40);
  ASSERT_TRUE(s.WaitForRowText(4, "A propos de Vorlix")) << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(6, "│  Version   1.00                   │")) << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(4, "│ < O k >    A propos de Vorlix     │")) << s.Dump();
  s.MouseClick(4, 19);  // the cell right after the button
  ASSERT_TRUE(MenuInFull(s)) << s.Dump();
  s.Send("Q");
  EXPECT_EQ(s.WaitExit(), 0);
  ExpectRestored(s);
}

// 43 rows, colour scheme 2 and speed 5 chosen: vorlix redraws at 43 rows in
// the new colours at once, and the listing opened next shows the new rate
// in its status panel.
TEST_F(CompanionE2E, ConfigurationAppliesInVorlix) {
  e2e::PtyOptions o = Options();
  o.rows = 50;
  PtySession& s = Launch(o);
  ASSERT_TRUE(s.WaitForRowText(1, kBar)) << s.Dump();
  s.Send("c");
  ASSERT_TRUE(s.WaitForRowText(4, "CONFIGURATION          < O K >")) << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(6, "[√] 25 Lignes Mode Texte"));
  s.MouseClick(7, 9);
  s.MouseClick(8, 39);
  s.MouseClick(12, 45);
  ASSERT_TRUE(s.WaitForRowText(12, "[√]4200")) << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(7, "[√] 43 Lignes Mode Texte"));
  EXPECT_TRUE(s.WaitForRowText(8, "[√] Couleurs Type 2"));
  s.MouseClick(4, 33);
  ASSERT_TRUE(MenuInFull(s, 43)) << s.Dump();
  // Scheme 2: bar 15 on 11, desk 12 on 13, the last row in the bar colours.
  ASSERT_TRUE(s.WaitUntil([&] { return s.Colours(1, 1).bg == 11; })) << s.Dump();
  EXPECT_EQ(s.Colours(1, 3).fg, 15);
  EXPECT_EQ(s.Colours(2, 40).bg, 13);
  EXPECT_EQ(s.Colours(42, 40).bg, 13);
  EXPECT_EQ(s.Colours(43, 40).bg, 11);
  EXPECT_NE(s.Colours(44, 40).bg, 11) << "nothing below row 43";
  std::string cfg = ReadFile("vx_dat.cfg");
  EXPECT_NE(cfg.find("\r\n 1 \r\n 2 \r\n 5 \r\n 0 \r\n 0 \r\n 0 \r\n 1 \r\nFICHIERS.LST\r\n"),
            std::string::npos)
      << cfg;

  s.Send("f");
  ASSERT_TRUE(s.WaitForText("1 FICHIERS.LST")) << s.Dump();
  s.Send("1");
  ASSERT_TRUE(s.WaitForRowText(5, "CATDISK3.ZIP : 61234 octets =-> 15s / 4200 CPS")) << s.Dump();
  EXPECT_EQ(s.Colours(1, 1).bg, 11);
  s.Send(e2e::kEscape);
  ASSERT_TRUE(MenuInFull(s, 43)) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  ExpectRestored(s);
}

// 43 rows chosen in a 25-row terminal: the screens use the terminal's 25
// rows, and 43 as soon as it has them; vx_dat.cfg keeps the choice. A
// terminal made too small for any screen shows the notice, which says how
// to leave: Escape ends vorlix as a quit does, status 0, the terminal
// restored, the area file erased and the tags kept.
TEST_F(CompanionE2E, AHeightTheTerminalCannotShowCanStillBeLeft) {
  PtySession& s = StartAtMenu();
  s.Send("f");
  ASSERT_TRUE(s.WaitForText("1 FICHIERS.LST")) << s.Dump();
  s.Send("1");
  ASSERT_TRUE(s.WaitForRowText(5, "CATDISK3.ZIP : 61234 octets")) << s.Dump();
  s.Send("m");
  s.Send(e2e::kEscape);
  ASSERT_TRUE(MenuInFull(s)) << s.Dump();
  ASSERT_TRUE(Exists("tmp"));
  s.Send("c");
  ASSERT_TRUE(s.WaitForRowText(6, "[√] 25 Lignes Mode Texte")) << s.Dump();
  s.MouseClick(7, 9);
  ASSERT_TRUE(s.WaitForRowText(7, "[√] 43 Lignes Mode Texte")) << s.Dump();
  s.MouseClick(4, 33);
  ASSERT_TRUE(MenuInFull(s, 25)) << s.Dump();
  // Line 3, LinesChoice: 1 is 43 rows.
  std::string cfg = ReadFile("vx_dat.cfg");
  size_t line3 = cfg.find("\r\n", cfg.find("\r\n") + 2) + 2;
  EXPECT_EQ(cfg.substr(line3, 5), " 1 \r\n") << cfg;
  // The viewer's list box ends on row ScreenLines - 2.
  const char kListBottom[] = "└─────────────┘";
  s.Send("f");
  ASSERT_TRUE(s.WaitForText("1 FICHIERS.LST")) << s.Dump();
  s.Send("1");
  ASSERT_TRUE(s.WaitForRowText(23, kListBottom)) << s.Dump();
  s.Resize(43, 80);
  ASSERT_TRUE(s.WaitForRowText(41, kListBottom)) << s.Dump();
  EXPECT_EQ(s.Row(23).find(kListBottom), std::string::npos) << s.Dump();
  s.Resize(20, 80);
  ASSERT_TRUE(s.WaitForText("80 × 24 nécessaires, 80 × 20 actuellement")) << s.Dump();
  EXPECT_TRUE(s.WaitForText("Échap : quitter")) << s.Dump();
  s.Send("f");  // still dropped
  s.Pump(0.2);
  EXPECT_FALSE(s.Exited()) << s.Dump();
  s.Send(e2e::kEscape);
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  ExpectRestored(s);
  EXPECT_FALSE(Exists("tmp"));
  EXPECT_NE(ReadFile("tagList").find("  CATDISK3.ZIP  61234 soit"), std::string::npos)
      << ReadFile("tagList");
}

// A failure of the companion is its one-line report, shown by vorlix on
// the last row in white on red until a key; then vorlix repaints in full
// and goes on.
TEST_F(CompanionE2E, CompanionFailureAndVorlixCarriesOn) {
  std::filesystem::remove(dir_ + "/vx_aide.txt");
  PtySession& s = StartAtMenu();
  s.Send("?");
  ASSERT_TRUE(s.WaitForRowText(5, "Aide")) << s.Dump();
  s.Send("a");
  const std::string report = "vx_vore: File not found (vx_aide.txt)";
  ASSERT_TRUE(s.WaitForRowText(25, report)) << s.Dump();
  EXPECT_EQ(s.Colours(25, 1).fg, 15);
  EXPECT_EQ(s.Colours(25, 1).bg, 4);
  EXPECT_EQ(s.Colours(25, 80).bg, 4);
  s.Pump(0.3);
  EXPECT_TRUE(s.WaitForRowText(25, report, 0)) << "it stays until a key\n" << s.Dump();
  s.Send("x");
  ASSERT_TRUE(MenuInFull(s)) << s.Dump();
  s.Send("?");
  ASSERT_TRUE(s.WaitForRowText(5, "Aide")) << s.Dump();
  s.Send(e2e::kEscape);
  ASSERT_TRUE(MenuInFull(s)) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  ExpectRestored(s);
}

// A companion that cannot be found: the shell's "Bad command or file name"
// on the last row until a click.
TEST_F(CompanionE2E, ACompanionThatCannotStartIsReported) {
  e2e::PtyOptions o = Options();
  std::filesystem::create_directory(dir_ + "/BIN");
  std::filesystem::copy_file(o.program, dir_ + "/BIN/vorlix");
  o.program = dir_ + "/BIN/vorlix";  // no vx_vore beside it
  o.env.push_back("PATH=/nonexistent");
  PtySession& s = Launch(o);
  ASSERT_TRUE(s.WaitForRowText(1, kBar)) << s.Dump();
  s.Send("c");
  ASSERT_TRUE(s.WaitForRowText(25, "Bad command or file name")) << s.Dump();
  EXPECT_EQ(s.Colours(25, 1).bg, 4);
  s.MouseClick(12, 40);
  ASSERT_TRUE(MenuInFull(s)) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  ExpectRestored(s);
}

// By hand, without an argument: the refusal line, no file read, the
// terminal never touched.
TEST_F(CompanionE2E, FromAShellWithoutArgument) {
  std::filesystem::remove(dir_ + "/vx_dat.cfg");
  for (auto args : {std::vector<std::string>{}, std::vector<std::string>{"  "}}) {
    PtySession& s = Launch(CompanionOptions(args));
    ASSERT_TRUE(s.Started()) << s.Error();
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_EQ(s.Raw(), std::string(kRefusal) + "\r\n");
    EXPECT_TRUE(s.WaitForRowText(1, kRefusal, 1.0)) << s.Dump();
    EXPECT_EQ(s.AltScreenSwitches(), 0);
    ExpectRestored(s);
  }
}

// By hand with an action word: it sets the terminal up itself and puts it
// back; a long help text opens and pages.
TEST_F(CompanionE2E, FromAShellWithAnAction) {
  std::string help;
  for (int i = 1; i <= 100000; ++i) help += "ligne " + std::to_string(i) + "\r\n";
  WriteFile("vx_aide.txt", help);
  PtySession& s = Launch(CompanionOptions({"MENU_AIDE"}));
  ASSERT_TRUE(s.WaitForRowText(5, "Aide")) << s.Dump();
  EXPECT_TRUE(s.AltScreen());
  s.Send("a");
  ASSERT_TRUE(s.WaitForRowText(3, "ligne 1 ")) << s.Dump();
  for (int i = 0; i < 3; ++i) s.Send(e2e::kPgDn);
  ASSERT_TRUE(s.WaitForRowText(3, "ligne 64 ")) << s.Dump();
  s.Send("m");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  ExpectRestored(s);
  EXPECT_EQ(s.AltScreenSwitches(), 2);
}

}  // namespace
