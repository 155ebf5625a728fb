#include "companion/about_box.h"

#include "common/cp437.h"
#include "common/numtext.h"
#include "common/term/console.h"
#include "companion/state.h"

namespace vore {

namespace {

constexpr int kTop = 3, kLeft = 10, kWidth = 37;

// The inside of a row (35 columns) between the side borders.
std::string Framed(std::string inside) {
  inside.resize(kWidth - 2, ' ');
  return "│"_cp + inside + "│"_cp;
}

}  // namespace

std::string VersionRow(float version) {
  return Framed(FormatUsing("  Version ###.##", version));
}

void ShowAbout() {
  Console& c = Con();
  MouseHide();

  c.Color(VX.ShadowFg, VX.ShadowBg);
  for (int r = kTop + 1; r <= kTop + 9; ++r) {
    c.Locate(r, kLeft + 2);
    c.PrintBlanks(kWidth);
  }

  const std::string border(kWidth - 2, '\xc4');  // "─"
  const std::string blank = Framed("");
  // Row 8 prints nothing: the desk and the shadow show through the box
  // there.
  const std::string rows[9] = {
      "┌"_cp + border + "┐"_cp,
      Framed(std::string(12, ' ') + "A propos de Vorlix"),
      blank,
      VersionRow(VX.ProgramVersion),
      blank,
      "",
      blank,
      Framed("   Le navigateur des listings BBS"),
      "└"_cp + border + "┘"_cp,
  };
  c.Color(VX.BoxFg, VX.BoxBg);
  for (int i = 0; i < 9; ++i) {
    c.Locate(kTop + i, kLeft);
    if (kTop + i == 6) {
      c.PrintLn(rows[i]);
    } else {
      c.Print(rows[i]);
    }
  }

  c.Color(VX.ShadowFg, VX.BoxBg);
  // Keys typed meanwhile stay queued and count once the button is there.
  c.WaitSeconds(0.5);
  WaitOkButton(4, 12);
}

void WaitOkButton(int row, int col) {
  Console& c = Con();
  // A button still held from before counts only once released; taken
  // before the button shows, so a click on it is never lost.
  MouseIgnoreHeld();
  c.Locate(row, col);
  c.Print("< O k >");
  MouseShow();
  for (;;) {
    MousePoll(VX);
    std::string key = c.InKey();
    if (key == "\x1b" || key == "\r") return;
    if (VX.MouseButtons != 1) continue;
    if (VX.MouseRow == 1) return;
    if (VX.MouseRow == row && VX.MouseCol >= col && VX.MouseCol <= col + 7) return;
  }
}

}  // namespace vore
