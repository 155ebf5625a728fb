// Provisional File menu; the real one replaces it.
#include "main/file_menu.h"

#include "common/numtext.h"
#include "common/term/console.h"
#include "main/listing.h"
#include "main/state.h"
#include "main/viewer.h"

void ShowFileMenu() {}

void LoadListing() {
  Console& c = Con();
  MouseHide();
  c.ClearScreen();
  c.Color(V.MenuFg, V.MenuBg);
  c.SetHeight(V.ScreenLines);
  c.Locate(1, 1);
  c.PrintBlanks(80);
  c.Locate(1, 1);
  c.Print("  Retour Menu Principal");
  c.Color(V.BoxFg, V.DeskBg);
  c.SetRegion(2, V.ScreenLines - 1);
  c.ClearRegion();
  c.SetRegion(1, V.ScreenLines);
  IndexAreas(V.AreaCount);
  V.AreaCountInt = ToInt32(V.AreaCount);
  V.CurrentArea = 1;
  ExtractArea(V.CurrentArea, V.EntryCount);
  V.EntryCountInt = ToInt32(V.EntryCount);
  ViewEntries(V.CurrentArea);
}
