// What the user's terminal sends, end to end: ordinary clicks act once and
// where they were meant, Alt chords, pastes and old mouse reports are never
// commands, the wheel scrolls, and a terminal too small for the screen says so.
#include <gtest/gtest.h>

#include <string>

#include "e2e/vorlix_fixture.h"

using e2e::PtySession;

namespace {

constexpr const char* kNormalBar = "Fichier   Répertoire   Outils    Configuration   ?";
constexpr const char* kDoorBar = "Quitter   Répertoire   Outils";
constexpr const char* kFirstEntry = "Fichier    : CATDISK3.ZIP : 61234 octets";
constexpr const char* kSecondEntry = "Fichier    : ANNUDOS.ZIP";

// A press and, `seconds` later, its release, as a hand makes them.
void Click(PtySession& s, int row, int col, double seconds) {
  s.MousePress(row, col);
  s.Pump(seconds);  // the button is held meanwhile
  s.MouseRelease(row, col);
}

std::string Paste(const std::string& text) {
  return "\x1b[200~" + text + "\x1b[201~";
}

}  // namespace

using InputE2E = VorlixE2E;

// The click on "Répertoire" that opens the box is still being read when the
// box is up: it must not close it.
TEST_F(InputE2E, ImpossibleBoxFromAClickStaysUntilOk) {
  PtySession& s = StartAtMenu();
  for (double held : {0.0, 0.15}) {
    SCOPED_TRACE(held);
    if (held == 0) {
      s.MouseClick(1, 15);  // press and release in one write
    } else {
      Click(s, 1, 15, held);
    }
    ASSERT_TRUE(s.WaitForText("I M P O S S I B L E")) << s.Dump();
    ASSERT_TRUE(s.WaitForRowText(14, "< O k >")) << s.Dump();
    s.Pump(0.5);
    EXPECT_TRUE(s.WaitForText("I M P O S S I B L E", 0)) << "the box stays\n" << s.Dump();
    Click(s, 14, 46, 0.1);
    ASSERT_TRUE(s.WaitUntil([&] {
      return s.ScreenText().find("I M P O S S") == std::string::npos;
    })) << s.Dump();
    EXPECT_TRUE(s.WaitForRowText(1, kNormalBar)) << s.Dump();
  }
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
}

// The press on "Retour Menu Principal" lies over "Quitter" of the menu that
// replaces the viewer: the user who meant "back" stays in the program.
TEST_F(InputE2E, DoorClickOnRetourLeavesTheViewerAndTheMenuStays) {
  PtySession& s = StartInViewer();
  Click(s, 1, 5, 0.15);
  ASSERT_TRUE(s.WaitForRowText(1, kDoorBar)) << s.Dump();
  s.Pump(0.5);
  EXPECT_FALSE(s.Exited()) << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(1, kDoorBar, 0)) << s.Dump();
  Click(s, 1, 5, 0.1);  // a new click on "Quitter" does quit
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  ExpectRestored(s);
}

TEST_F(InputE2E, OrdinaryClickOnTheDownArrowMovesOneEntry) {
  PtySession& s = StartInViewer();
  ASSERT_TRUE(s.WaitUntil([&] { return s.RowCp437(22)[74] == '\x19'; })) << s.Dump();  // ↓
  Click(s, 22, 75, 0.08);
  ASSERT_TRUE(s.WaitForRowText(5, kSecondEntry)) << s.Dump();
  s.Pump(0.3);
  EXPECT_TRUE(s.WaitForRowText(5, kSecondEntry, 0)) << "one entry, not more\n" << s.Dump();
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitForRowText(1, kDoorBar)) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0);
}

// xterm sends Alt+F as ESC f: neither Escape (quit) nor "F" (File, or quit
// in door mode).
TEST_F(InputE2E, AltChordsDoNothing) {
  PtySession& s = StartAtMenu();
  std::string before = s.ScreenText();
  s.Send(
      "\x1b"
      "f");
  s.Send(
      "\x1b"
      "q");
  s.Pump(0.3);
  EXPECT_FALSE(s.Exited()) << s.Dump();
  EXPECT_EQ(s.ScreenText(), before);
  s.Send("r");  // still listening
  ASSERT_TRUE(s.WaitForText("I M P O S S I B L E")) << s.Dump();
  s.Send(e2e::kEnter);
  ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText() == before; })) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0);
}

// A paste, a mouse report cut across reads on a slow link, an old-style
// report with its space byte: nothing of it tags or moves. A door's link may
// join Escape and the next key in one read: there they are Escape, then the
// key, never an Alt chord dropped whole.
TEST_F(InputE2E, PastesAndReportsInTheViewerAreNeverCommands) {
  PtySession& s = StartInViewer();
  std::string tags = ReadFile("tagList");
  std::string text;
  while (text.size() < 1000) text += "m M  p\r\nq\tP ";
  s.Send(Paste(text));
  s.Send("\x1b[<0;30;5");
  s.Pump(0.12);
  s.Send("M\x1b[<0;30;5m");
  s.Send("\x1b[M >%\x1b[M#>%");  // X10 press and release at row 5, column 30
  s.Send(e2e::kDown);            // the first command after all that
  ASSERT_TRUE(s.WaitForRowText(5, kSecondEntry)) << s.Dump();
  s.Pump(0.2);
  EXPECT_TRUE(s.WaitForRowText(5, kSecondEntry, 0)) << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(1, "Retour Menu Principal", 0)) << s.Dump();
  EXPECT_EQ(s.Bells(), 0);
  EXPECT_EQ(ReadFile("tagList"), tags);
  s.Send(
      "\x1b"
      "m");  // Escape leaves the viewer; "m" is no command of the menu
  ASSERT_TRUE(s.WaitForRowText(1, kDoorBar)) << s.Dump();
  s.Pump(0.2);
  EXPECT_FALSE(s.Exited()) << s.Dump();
  EXPECT_EQ(ReadFile("tagList"), tags);
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0);
}

// tmux holds a lone Escape for its escape-time and sends it with the next
// key in one read: inside tmux that is Escape, then the key. From the
// viewer, Escape and R together leave it and open the Répertoire menu.
TEST_F(InputE2E, InsideTmuxEscapeAndAKeyInOneReadAreBoth) {
  e2e::PtyOptions o = Options();
  o.env.push_back("TMUX=/tmp/tmux-1000/default,4242,0");
  PtySession& s = Launch(o);
  ASSERT_TRUE(s.WaitForRowText(1, kNormalBar)) << s.Dump();
  s.MouseClick(1, 5);  // "Fichier"
  ASSERT_TRUE(s.WaitForRowText(6, "│1 FICHIERS.LST")) << s.Dump();
  s.MouseClick(6, 10);  // slot 1: the viewer
  ASSERT_TRUE(s.WaitForRowText(5, kFirstEntry)) << s.Dump();
  s.Send(
      "\x1b"
      "r");
  ASSERT_TRUE(s.WaitForRowText(5, "│ Choisir    │")) << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(1, kNormalBar, 0)) << s.Dump();
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(5).find("Choisir") == std::string::npos; }))
      << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
}

TEST_F(InputE2E, WheelMovesTheViewer) {
  PtySession& s = StartInViewer();
  s.Send("\x1b[<65;30;12M");  // one notch down
  ASSERT_TRUE(s.WaitForRowText(5, kSecondEntry)) << s.Dump();
  s.Send("\x1b[<64;30;12M");  // one notch up
  ASSERT_TRUE(s.WaitForRowText(5, kFirstEntry)) << s.Dump();
  s.Send("\x1b[Ma>,");  // down again, in the old report form
  ASSERT_TRUE(s.WaitForRowText(5, kSecondEntry)) << s.Dump();
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitForRowText(1, kDoorBar)) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0);
}

// 80 x 24, the usual default, shows every screen; one row fewer is too
// small for any.
TEST_F(InputE2E, SmallTerminalShowsTheNoticeUntilLargeEnough) {
  e2e::PtyOptions o = Options();
  o.rows = 23;
  PtySession& s = Launch(o);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForText("Agrandissez la fenêtre : 80 × 24 nécessaires, 80 × 23 actuellement"))
      << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(11, "Agrandissez", 0)) << "centred\n" << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(12, "Échap : quitter", 0)) << s.Dump();
  s.Send("f");  // dropped: the user cannot see what it would act on
  s.MouseClick(1, 15);
  s.Pump(0.3);
  EXPECT_FALSE(s.Exited()) << s.Dump();
  s.Resize(24, 80);
  ASSERT_TRUE(s.WaitForRowText(1, kNormalBar)) << s.Dump();
  EXPECT_EQ(s.ScreenText().find("Agrandissez"), std::string::npos) << s.Dump();
  EXPECT_EQ(s.ScreenText().find("I M P O S S"), std::string::npos) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  ExpectRestored(s);
}
