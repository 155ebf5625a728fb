// Box drawing of the main program: shadows, framed boxes and the spinner of
// the progress boxes. Nothing under a box is saved.
#pragma once

#include <initializer_list>
#include <string>

// Blank rows in ShadowFg on ShadowBg: `height` rows of `width` blanks from (top, left).
void DrawShadow(int top, int left, int height, int width);
// A framed box in BoxFg on BoxBg: fill, top border, sides, bottom border.
void DrawFrame(int top, int left, int height, int width);
// The shadow one row lower and one column further right, then the frame.
void DrawShadowedBox(int top, int left, int height, int width);
// "┌", (width - 2) × "─", "┐" and the same for the bottom and for separators.
std::string TopBorder(int width);
std::string BottomBorder(int width);

// The desk, rows 2 to ScreenLines - 1, cleared in the colours in force;
// the text region is the whole screen again after it.
void ClearDesk();

// Prints the rows of a drawn box, one under the other from (top, col), in
// BoxFg on BoxBg, each without a line feed.
void PrintBoxRows(int top, int col, std::initializer_list<std::string> rows);

// The spinner of the progress boxes: advances the step (1 to 4, wrapping
// 5 back to 1) and prints "/", "-", "\" or "|" at (row, col).
void AdvanceSpinner(int& step, int row, int col);
