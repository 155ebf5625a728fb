#include "main/toolkit.h"

#include "common/cp437.h"
#include "common/errors.h"
#include "common/term/console.h"
#include "main/boxes.h"
#include "main/state.h"

void MouseReset() {
  Console& c = Con();
  if (c.MouseReset() == -1) return;
  static const char* const kLines[] = {" Vavevu", "", "Erreur : SOURIS NON INSTALLEE", ""};
  std::string text;
  c.ClearScreen();
  for (const char* line : kLines) {
    c.PrintLn(line);
    text += line;
    text += '\n';
  }
  // The screen is about to go away with the terminal: the same lines are
  // printed again on the user's own terminal once it is restored.
  throw ProgramEnd{1, text, true};
}

namespace {

// The two message boxes share their frame, their place (rows 10 to 16,
// columns 35 to 56) and the "Pas de listing !" line.
void DrawMessageBox(const std::string& row12, const std::string& row13) {
  const std::string blank_row = "│                    │"_cp;
  DrawShadow(11, 36, 7, 22);
  PrintBoxRows(10, 35,
               {"┌────────────────────┐"_cp, blank_row, row12, row13, blank_row, blank_row,
                "└────────────────────┘"_cp});
  Console& c = Con();
  if (V.ListingPath.empty()) {
    c.Locate(13, 39);
    c.PrintLn("Pas de listing !");
  }
}

}  // namespace

void ShowSystemErrorBox() {
  Con().Beep(1);
  DrawMessageBox("│  E R R E U R ... ! │"_cp, "│    système         │"_cp);
  WaitOkButton(15, 44);
}

void ShowImpossibleBox() {
  DrawMessageBox("│I M P O S S I B L E │"_cp, "│                    │"_cp);
  WaitOkButton(14, 44);
}

namespace {

// A left click on the button or the cell after it, or anywhere on the menu bar.
bool ClosesOkButton(int row, int col) {
  if (V.MouseButtons != 1) return false;
  if (V.MouseRow == 1) return true;
  return V.MouseRow == row && V.MouseCol >= col && V.MouseCol <= col + 7;
}

}  // namespace

void ShowLastRowReport(const std::string& report) {
  Console& c = Con();
  std::string row = report.substr(0, 80);
  row.resize(80, ' ');
  c.Color(15, 4);
  c.Locate(c.Rows(), 1);
  c.Print(row);
  MouseIgnoreHeld();
  MouseShow();
  for (;;) {
    MousePoll(V);
    if (!c.InKey().empty() || V.MouseButtons != 0) break;
  }
  MouseHide();
}

void WaitOkButton(int row, int col) {
  Console& c = Con();
  // The pause keeps the key or click that opened the box from closing it.
  c.WaitSeconds(0.3);
  // The click that opened the box, if still held, does not close it; taken
  // before the button shows, so a click on the button is never lost.
  MouseIgnoreHeld();
  c.Locate(row, col);
  c.Print("< O k >");
  MouseShow();
  for (;;) {
    MousePoll(V);
    std::string key = c.InKey();
    if (key == "\x1b" || key == "\r") break;
    if (ClosesOkButton(row, col)) break;
  }
  MouseHide();
}
