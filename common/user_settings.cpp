/*
 * Loads the settings file strictly by line position into the shared state, then derives the screen
 * height and the colours from it.
 */
#include "common/dos/textfile.h"
#include "common/numtext.h"
#include "common/term/console.h"
#include "common/user_state.h"

int LinesForChoice(int choice) {
  switch (choice) {
    case 0:
      return 25;
    case 1:
      return 43;
    case 2:
      return 50;
    default:
      return 0;
  }
}

void ReadUserSettings(UserState& s) {
  TextFile f = TextFile::Open("vx_dat.cfg", FileMode::Input);
  f.ReadLine();
  f.ReadLine();
  s.LinesChoice = ToInt16(ReadNumberField(f.ReadLine()));
  s.ColourScheme = ToInt16(ReadNumberField(f.ReadLine()));
  s.CpsChoice = ToInt32(ReadNumberField(f.ReadLine()));
  // These three values are dropped, but their lines must be consumed to reach the version;
  // WriteCompanionSettings writes them as 0.
  for (int i = 0; i < 3; ++i) ReadNumberField(f.ReadLine());
  s.ProgramVersion = ToSingle(ReadNumberField(f.ReadLine()));
  for (int i = 1; i <= 5; ++i) s.ListingSlots[i] = f.ReadLine();
  for (int i = 0; i < 3; ++i) f.ReadLine();
  f.Close();
  if (int lines = LinesForChoice(s.LinesChoice); lines != 0) {
    s.ChosenLines = static_cast<int16_t>(lines);
    s.ScreenLines = static_cast<int16_t>(HaveConsole() ? Con().RowsFor(lines) : lines);
  }
  // Comes after the reads because it works from the ColourScheme just loaded.
  ApplyColourScheme(s);
}
