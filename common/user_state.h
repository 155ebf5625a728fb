// What both programs keep of the user settings file, the colour variables
// and the mouse state, under the same names. Each program's own state record
// extends it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct UserState {
  // User settings ("vx_dat.cfg").
  int16_t LinesChoice = 0;
  int16_t ColourScheme = 0;
  int32_t CpsChoice = 0;
  float ProgramVersion = 0;
  std::array<std::string, 6> ListingSlots;  // 1 to 5 used
  // The screen height the settings chose, 25, 43 or 50 (0 until read), and
  // ScreenLines, the rows it gets on the terminal: the same, or the
  // terminal's own rows when it has fewer (never under 24). The screens
  // set ChosenLines and lay themselves out for ScreenLines.
  int16_t ChosenLines = 0;
  int16_t ScreenLines = 0;

  // Colour variables, set from the colour scheme.
  int16_t MenuFg = 0, MenuBg = 0;
  int16_t DeskFg = 0, DeskBg = 0;
  int16_t BoxFg = 0, BoxBg = 0;
  int16_t ShadowFg = 0, ShadowBg = 0;

  // Mouse state at the last poll (text cell, 1-based).
  int16_t MouseCol = 0, MouseRow = 0, MouseButtons = 0;
};

// Sets the eight colour variables from ColourScheme (0 to 3); any other
// scheme leaves them as they were.
void ApplyColourScheme(UserState& s);

// Mouse routines.
void MouseShow();
void MouseHide();
void MousePoll(UserState& s);
// A button already down counts only once released: called by every menu,
// box and dialog as it is drawn, so a click never acts on two screens.
void MouseIgnoreHeld();
// The one rule for a held left button on a scroll column or arrow: true at
// the press, then after about 0.4 s held, about 12 times a second. Callers
// ask it on each pass that sees the button there and step only when true.
bool ScrollStepDue();
// A left press on the menu bar (row 1) closes a menu once `guard` seconds
// have passed since it opened at the clock reading `opened`: the press that
// opened it may still be down before that. A press held there meanwhile is
// looked at again when the guard ends.
bool BarPressCloses(const UserState& s, double opened, double guard);

// Reads "vx_dat.cfg" (17 lines), sets the settings, ChosenLines and
// ScreenLines (for LinesChoice 0 to 2 only) and applies the colour scheme.
void ReadUserSettings(UserState& s);

// ScreenLines for a LinesChoice, or 0 for a choice outside 0 to 2.
int LinesForChoice(int choice);
