/*
 * Paints boxes straight onto the shared console, with colours and screen height taken from V.
 * Later output covers earlier output, so the order of calls decides what shows. ClearDesk and
 * AdvanceSpinner set no colour and work in the one last set.
 */
#include "main/boxes.h"

#include "common/cp437.h"
#include "common/term/console.h"
#include "main/state.h"

void ClearDesk() {
  Console& c = Con();
  c.SetRegion(2, V.ScreenLines - 1);
  c.ClearRegion();
  c.SetRegion(1, V.ScreenLines);
}

void DrawShadow(int top, int left, int height, int width) {
  Console& c = Con();
  c.Color(V.ShadowFg, V.ShadowBg);
  for (int r = top; r < top + height; ++r) {
    c.Locate(r, left);
    c.PrintBlanks(width);
  }
}

// Needs a width of at least 2: a negative width - 2 would turn into a huge unsigned count.
std::string TopBorder(int width) {
  std::string s = "┌"_cp;
  s.append(width - 2, '\xC4');
  return s + "┐"_cp;
}

std::string BottomBorder(int width) {
  std::string s = "└"_cp;
  s.append(width - 2, '\xC4');
  return s + "┘"_cp;
}

void DrawFrame(int top, int left, int height, int width) {
  Console& c = Con();
  c.Color(V.BoxFg, V.BoxBg);
  for (int r = top; r < top + height; ++r) {
    c.Locate(r, left);
    c.PrintBlanks(width);
  }
  c.Locate(top, left);
  c.Print(TopBorder(width));
  for (int r = top + 1; r < top + height - 1; ++r) {
    c.Locate(r, left);
    c.Print("│"_cp);
    c.Locate(r, left + width - 1);
    c.Print("│"_cp);
  }
  c.Locate(top + height - 1, left);
  c.Print(BottomBorder(width));
}

// The shadow goes first so that the frame covers their overlap. At (5, 10), 4 by 20, only row 9
// and column 30 keep shadow.
void DrawShadowedBox(int top, int left, int height, int width) {
  DrawShadow(top + 1, left + 1, height, width);
  DrawFrame(top, left, height, width);
}

void PrintBoxRows(int top, int col, std::initializer_list<std::string> rows) {
  Console& c = Con();
  c.Color(V.BoxFg, V.BoxBg);
  for (const std::string& text : rows) {
    c.Locate(top++, col);
    c.Print(text);
  }
}

void AdvanceSpinner(int& step, int row, int col) {
  static const char kGlyph[] = {'/', '-', '\\', '|'};
  // Advances before printing, so a step of 0 starts at "/".
  if (++step > 4) step = 1;
  Con().Locate(row, col);
  Con().Print(std::string(1, kGlyph[step - 1]));
  Con().ShowProgress();
}
