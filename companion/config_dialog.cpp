#include "companion/config_dialog.h"

#include <string>

#include "common/cp437.h"
#include "common/dos/textfile.h"
#include "common/numtext.h"
#include "common/term/console.h"
#include "common/text.h"
#include "companion/state.h"

namespace vore {

namespace {

constexpr int kTop = 3, kLeft = 6, kRows = 13, kWidth = 60;
constexpr int kOkRow = 4, kOkFirst = 31, kOkLast = 37;
// Mark cells: the blank between the brackets of each "[ ]".
constexpr int kLinesCol = 9, kLinesRow0 = 6;     // heights 0 to 2 on rows 6 to 8
constexpr int kSchemeCol = 39, kSchemeRow0 = 6;  // schemes 0 to 3 on rows 6 to 9
constexpr int kSpeedRow = 12;                    // speed k at column 9 + 9 * (k - 1)

int SpeedCol(int k) {
  return 9 + 9 * (k - 1);
}

const std::string* DialogRows() {
  static const std::string kRowsText[kRows] = {
      "┌──────────────────────────────────────────────────────────┐"_cp,
      "│ CONFIGURATION          < O K >                           │"_cp,
      "│                                                          │"_cp,
      "│ [ ] 25 Lignes Mode Texte      [ ] Monochrome             │"_cp,
      "│ [ ] 43 Lignes Mode Texte      [ ] Couleurs Type 1        │"_cp,
      "│ [ ] 50 Lignes Mode Texte      [ ] Couleurs Type 2        │"_cp,
      "│                               [ ] Couleurs Type 3        │"_cp,
      "│                                                          │"_cp,
      "│ Vitesse de transfert en Caracteres Par Secondes ( CPS )  │"_cp,
      "│ [ ]1200  [ ]1800  [ ]2400  [ ]3600  [ ]4200  [ ]14400    │"_cp,
      "│    9.6kb    14.4     19.2     28.8     33.6     115.2    │"_cp,
      "│                                                          │"_cp,
      "└──────────────────────────────────────────────────────────┘"_cp,
  };
  return kRowsText;
}

void PutAt(int row, int col, const std::string& text) {
  Console& c = Con();
  c.Locate(row, col);
  c.Print(text);
}

const std::string& Mark() {
  static const std::string kMark = "√"_cp;
  return kMark;
}

// The marks of one group: blanks on all its cells, the mark on the chosen
// one (none when the choice is outside the group).
void MarkLines(int choice) {
  for (int i = 0; i <= 2; ++i) PutAt(kLinesRow0 + i, kLinesCol, i == choice ? Mark() : " ");
}
void MarkScheme(int choice) {
  for (int i = 0; i <= 3; ++i) PutAt(kSchemeRow0 + i, kSchemeCol, i == choice ? Mark() : " ");
}
void MarkSpeed(int choice) {
  for (int k = 1; k <= 6; ++k) PutAt(kSpeedRow, SpeedCol(k), k == choice ? Mark() : " ");
}

// Redraws a group's marks with the pointer out of the way.
void Remark(void (*mark)(int), int choice) {
  MouseHide();
  mark(choice);
  MouseShow();
}

void DrawDialog(int16_t& pending_lines) {
  Console& c = Con();
  MouseHide();
  // The click on vorlix's "Configuration", if still held, counts only once
  // released; taken before the dialog shows, so a click on it counts.
  MouseIgnoreHeld();
  c.Color(VX.ShadowFg, VX.ShadowBg);
  for (int r = kTop + 1; r <= kTop + kRows; ++r) {
    c.Locate(r, kLeft + 1);
    c.PrintBlanks(kWidth);
  }
  c.Color(VX.BoxFg, VX.BoxBg);
  const std::string* rows = DialogRows();
  for (int i = 0; i < kRows; ++i) PutAt(kTop + i, kLeft, rows[i]);

  // The marks and everything printed after them.
  c.Color(VX.ShadowFg, VX.BoxBg);
  if (VX.LinesChoice >= 0 && VX.LinesChoice <= 2)
    PutAt(kLinesRow0 + VX.LinesChoice, kLinesCol, Mark());
  pending_lines = static_cast<int16_t>(LinesForChoice(VX.LinesChoice));
  if (VX.ColourScheme >= 0 && VX.ColourScheme <= 3)
    PutAt(kSchemeRow0 + VX.ColourScheme, kSchemeCol, Mark());
  if (VX.CpsChoice >= 1 && VX.CpsChoice <= 6) PutAt(kSpeedRow, SpeedCol(VX.CpsChoice), Mark());
  MouseShow();
}

// The standard text of an integer with its trailing blank (" 3 ", "-1 "):
// every digit of a 32-bit value, so a speed outside the table goes back as
// it was read.
std::string IntLine(int32_t v) {
  std::string digits = std::to_string(v);
  return (v < 0 ? digits : " " + digits) + " ";
}

}  // namespace

void ConfigDialog() {
  int16_t pending_lines = 0;
  DrawDialog(pending_lines);
  Console& c = Con();
  for (;;) {
    MousePoll(VX);
    std::string key = UpperAscii(TrimBlanks(c.InKey()));
    if (key == "\x1b" || key == "\r") break;
    if (VX.MouseButtons != 1) continue;
    int row = VX.MouseRow, col = VX.MouseCol;
    if (row == 1) break;
    if (row == kOkRow && col >= kOkFirst && col <= kOkLast) {
      // ScreenLines follows: the rows the chosen height gets.
      VX.ChosenLines = pending_lines;
      MouseHide();
      c.SetHeight(VX.ChosenLines);
      WriteCompanionSettings();
      MouseShow();
      break;
    }
    if (row == kSpeedRow) {
      for (int k = 1; k <= 6; ++k) {
        if (col != SpeedCol(k)) continue;
        VX.CpsChoice = k;
        Remark(MarkSpeed, k);
      }
    }
    if (col == kSchemeCol && row >= kSchemeRow0 && row <= kSchemeRow0 + 3) {
      // The dialog keeps the colours it was drawn with.
      VX.ColourScheme = static_cast<int16_t>(row - kSchemeRow0);
      Remark(MarkScheme, VX.ColourScheme);
    }
    if (col == kLinesCol && row >= kLinesRow0 && row <= kLinesRow0 + 2) {
      // The height itself changes only on OK.
      VX.LinesChoice = static_cast<int16_t>(row - kLinesRow0);
      pending_lines = static_cast<int16_t>(LinesForChoice(VX.LinesChoice));
      Remark(MarkLines, VX.LinesChoice);
    }
  }
  MouseHide();
}

void WriteCompanionSettings() {
  // Written beside and renamed over the old file: a failure on the way
  // leaves the old settings and listing paths whole.
  TextFile f = TextFile::Open("vx_dat.cfg", FileMode::Replace);
  f.WriteLine("  Fichier de configuration courante de VORLIX");
  f.WriteLine(" " + std::string(47, '-'));
  f.WriteLine(IntLine(VX.LinesChoice));
  f.WriteLine(IntLine(VX.ColourScheme));
  f.WriteLine(IntLine(VX.CpsChoice));
  for (int i = 0; i < 3; ++i) f.WriteLine(" 0 ");
  f.WriteLine(NumText(VX.ProgramVersion) + " ");
  for (int i = 1; i <= 5; ++i) f.WriteLine(VX.ListingSlots[i]);
  for (int i = 0; i < 3; ++i) f.WriteLine("");
  f.Close();
}

}  // namespace vore
