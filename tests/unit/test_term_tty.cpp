#include <gtest/gtest.h>

#include <string>

#include "common/term/term_tty.h"

namespace {

size_t Pos(const std::string& s, const char* what) {
  size_t p = s.find(what);
  EXPECT_NE(p, std::string::npos) << what;
  return p;
}

TEST(TtySequences, RestoreUndoesTheMouseModesInReverseOrder) {
  TtyModes modes;
  std::string setup = TtySetupSequence(modes, true);
  EXPECT_LT(Pos(setup, "\x1b[?1049h"), Pos(setup, "\x1b[?1000h"));
  EXPECT_LT(Pos(setup, "\x1b[?1000h"), Pos(setup, "\x1b[?1002h"));
  EXPECT_LT(Pos(setup, "\x1b[?1002h"), Pos(setup, "\x1b[?1006h"));
  EXPECT_LT(Pos(setup, "\x1b[?1006h"), Pos(setup, "\x1b[?2004h"));
  Pos(setup, "\x1b[?25l");

  std::string restore = TtyRestoreSequence(modes, true);
  EXPECT_LT(Pos(restore, "\x1b[?2004l"), Pos(restore, "\x1b[?1006l"));
  EXPECT_LT(Pos(restore, "\x1b[?1006l"), Pos(restore, "\x1b[?1002l"));
  EXPECT_LT(Pos(restore, "\x1b[?1002l"), Pos(restore, "\x1b[?1000l"));
  EXPECT_LT(Pos(restore, "\x1b[?1000l"), Pos(restore, "\x1b[?1049l"));
  EXPECT_LT(Pos(restore, "\x1b[?1049l"), Pos(restore, "\x1b[?25h"));
  EXPECT_LT(Pos(restore, "\x1b[?25h"), Pos(restore, "\x1b[0m"));
}

TEST(TtySequences, SharedScreenAndNoMouseLeaveThoseModesAlone) {
  TtyModes shared;
  shared.shared_screen = true;
  TtyModes no_mouse;
  no_mouse.mouse = false;
  for (bool screen : {true, false}) {
    for (const std::string& s :
         {TtySetupSequence(shared, screen), TtyRestoreSequence(shared, screen)})
      EXPECT_EQ(s.find("1049"), std::string::npos);
    for (const std::string& s :
         {TtySetupSequence(no_mouse, screen), TtyRestoreSequence(no_mouse, screen)})
      EXPECT_EQ(s.find("100"), std::string::npos);
  }
  // Bracketed paste is on without a mouse too, and off at every restore.
  EXPECT_NE(TtySetupSequence(no_mouse, true).find("\x1b[?2004h"), std::string::npos);
  EXPECT_NE(TtyRestoreSequence(no_mouse, false).find("\x1b[?2004l"), std::string::npos);
  // Handing over to a child keeps the alternate screen.
  EXPECT_EQ(TtyRestoreSequence(TtyModes{}, false).find("1049"), std::string::npos);
  EXPECT_NE(TtyRestoreSequence(TtyModes{}, false).find("\x1b[?1000l"), std::string::npos);
}

}  // namespace
