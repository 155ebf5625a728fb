#include "companion/help_menu.h"

#include <string>

#include "common/cp437.h"
#include "common/term/console.h"
#include "common/text.h"
#include "companion/about_box.h"
#include "companion/help_viewer.h"
#include "companion/state.h"

namespace vore {

namespace {

void DrawHelpAboutBox() {
  static const std::string kRows[4] = {
      "┌───────────────────┐"_cp,
      "│  Aide             │"_cp,
      "│  à Propos         │"_cp,
      "└───────────────────┘"_cp,
  };
  Console& c = Con();
  c.Color(VX.BoxFg, VX.BoxBg);
  for (int i = 0; i < 4; ++i) {
    c.Locate(4 + i, 35);
    c.PrintLn(kRows[i]);
  }
}

}  // namespace

void HelpAboutMenu() {
  Console& c = Con();
  double opened = c.Timer();
  // The click on vorlix's "?", if still held, counts only once released.
  // Taken before the box shows, so a click aimed at it is never settled
  // away with the old one.
  MouseIgnoreHeld();
  DrawHelpAboutBox();
  MouseShow();
  for (;;) {
    MousePoll(VX);
    std::string key = UpperAscii(TrimBlanks(c.InKey()));
    if (key == "\x1b") break;
    bool left = VX.MouseButtons == 1;
    // The items answer on columns 35 to 53, not on the last two of the box.
    if (left && VX.MouseCol >= 35 && VX.MouseCol <= 53) {
      if (VX.MouseRow == 5) key = "A";
      if (VX.MouseRow == 6) key = "P";
    }
    if (BarPressCloses(VX, opened, kMenuBarGuard)) break;
    if (key == "A") {
      ViewHelp();
      break;
    }
    if (key == "P") {
      ShowAbout();
      break;
    }
  }
  MouseHide();
}

}  // namespace vore
