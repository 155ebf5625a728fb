#include "main/startup.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "common/cp437.h"
#include "common/dos/dosfs.h"
#include "common/dos/shell.h"
#include "common/dos/textfile.h"
#include "common/errors.h"
#include "common/numtext.h"
#include "common/term/console.h"
#include "common/text.h"
#include "main/area_chooser.h"
#include "main/boxes.h"
#include "main/download.h"
#include "main/file_menu.h"
#include "main/listing.h"
#include "main/news_list.h"
#include "main/search.h"
#include "main/site_config.h"
#include "main/sorting.h"
#include "main/state.h"
#include "main/sysop_log.h"
#include "main/toolkit.h"
#include "main/viewer.h"

namespace {

// Row 1 in the menu colours with `text` on it, at the current ScreenLines.
void DrawBar(const std::string& text) {
  Console& c = Con();
  c.Color(V.MenuFg, V.MenuBg);
  c.SetHeight(V.ChosenLines);
  c.Locate(1, 1);
  c.PrintBlanks(80);
  c.Locate(1, 1);
  c.Print(text);
}

}  // namespace

// ---------------------------------------------------------------------------
// Tag list file

void InitTagList() {
  // "VORLIX" in block letters, 47 columns, then the credit line.
  static const std::string kLines[4] = {
      "█     █ ▄▀▀▀▀▀▄ █▀▀▀▀▀▄ █        ▀▀█▀▀  ▀▄   ▄▀"_cp,
      " █   █  █     █ █▄▄▄▄▄▀ █          █      █ █  "_cp,
      "  ▀▄▀   ▀▄▄▄▄▄▀ █    ▀▄ █▄▄▄▄▄▄  ▄▄█▄▄  ▄▀   ▀▄"_cp,
      "  Fichiers marqués avec Vorlix, le navigateur de listings BBS"_cp,
  };
  TextFile f = TextFile::Open(V.TagListName, FileMode::Output);
  for (const std::string& line : kLines) f.WriteLine(line);
  f.Close();
}

namespace {

// Restart point, tag list part. After a trapped failure the tags of the run
// are kept: the file is left as it is and the next tag starts a fresh area
// block. A file with nothing tagged (or not yet made) is started anew.
void PrepareTagList(bool& tag_list_made) {
  if (tag_list_made && V.TagState >= 0) {
    V.TagState = 0;
    return;
  }
  InitTagList();
  V.TagState = -1;
  tag_list_made = true;
}

// ---------------------------------------------------------------------------
// Start sequence

void SetKeyCodes() {
  V.KeyDown = 80;
  V.KeyUp = 72;
  V.KeyPageUp = 73;
  V.KeyPageDown = 81;
}

// Everything before the restart point, after the trap is armed.
void StartSequence() {
  Console& c = Con();
  c.ClearScreen();
  ProbeCurrentDirectory(V.HomeDir);
  c.Locate(1, 1);
  c.PrintLn(" Chargement programme ...");
  ReadSiteConfig();
  // The tables exist from the start; the listing engine resizes them.
  V.AreaNames.assign(2, "");
  V.EntryNames.assign(3, "");
  V.EntrySizes.assign(3, 0.0);
  V.EntryCountInt = 2;
  MouseReset();
  ReadUserSettings(V);
}

// Door mode: the door listing at its first area, straight into the viewer,
// by the same steps as any listing load.
void DoorStart() {
  LoadListing();
}

// The tag list file is ready before a door viewing, so the tags made there
// stay in it.
[[noreturn]] void RestartPoint(bool& tag_list_made) {
  PrepareTagList(tag_list_made);
  if (V.DoorMode == 1) DoorStart();
  MainMenu();
}

// A failure inside the file search dialog leaves the current drive and
// directory where the user had walked; the tag list file and the
// configuration files are opened by bare name in the home directory.
void PutBackHomeDirectory() {
  if (V.HomeDir.size() < 2 || V.HomeDir[1] != ':') return;
  dos::ChangeDrive(V.HomeDir[0]);
  dos::ChangeDir(V.HomeDir);
}

// The first failure of a run: close everything and tell the user. The
// caller goes on at the restart point.
void ErrorTrap() {
  V.TrapArmed = false;
  CloseAllFiles();
  PutBackHomeDirectory();
  ShowSystemErrorBox();
}

}  // namespace

void StartUp() {
  SetKeyCodes();
  Con().TrackScreenLines(&V.ScreenLines);
  V.TrapArmed = true;
  bool restarting = false;
  bool tag_list_made = false;
  for (;;) {
    try {
      if (!restarting) StartSequence();
      RestartPoint(tag_list_made);
    } catch (const RunError& e) {
      // A failure before the menu is reached again is not served: it ends
      // the program with the platform's error report.
      if (!V.TrapArmed) throw;
      SysopLog("erreur : " + SysopText(e.Report()) + ", boîte d'erreur système et reprise");
      ErrorTrap();
      restarting = true;
    }
  }
}

// ---------------------------------------------------------------------------
// Main menu

namespace {

// The item a left click on the menu bar points at, or "" between items.
// The zones are the same in both modes.
std::string BarItemAt(int col) {
  if (col >= 3 && col <= 9) return "F";
  if (col >= 13 && col <= 22) return "R";
  if (col >= 26 && col <= 31) return "O";
  if (col >= 36 && col <= 48) return "C";
  if (col == 52) return "?";
  return "";
}

}  // namespace

MenuAction PickMenuAction(std::string_view key, int buttons, int row, int col, bool door,
                          bool downloads) {
  std::string k = UpperAscii(TrimBlanks(std::string(key)));
  if (k == "\x1b" || k == "Q") return MenuAction::Quit;
  if (buttons == 1 && row == 1) {
    std::string item = BarItemAt(col);
    if (!item.empty()) k = item;
  }
  if (k == "?") return MenuAction::Help;
  if (k == "/") return MenuAction::Search;
  if (k == "N") return MenuAction::News;
  if (k == "F") return door ? MenuAction::Quit : MenuAction::File;
  if (door && downloads && (k == "T" || k == "C")) return MenuAction::Download;
  if (k == "C") return door ? MenuAction::None : MenuAction::Config;
  if (k == "R") return MenuAction::Area;
  if (k == "O") return MenuAction::Tools;
  return MenuAction::None;
}

void DrawMainMenu() {
  // The click that closed the screen before (or left the viewer) must not
  // pick an item here: a button still down counts once released. Taken
  // before anything shows, so a click aimed at this menu is never settled
  // away with the old one.
  MouseIgnoreHeld();
  // Setting the height clears the screen, also when that height is already
  // in force, so no row keeps the colours of an earlier screen.
  Con().Color(V.MenuFg, V.MenuBg);
  Con().SetHeight(V.ChosenLines);
  Con().ClearScreen();
  if (V.DoorMode != 1) {
    DrawBar("  Fichier   Répertoire   Outils    Configuration   ?"_cp);
  } else if (DownloadsOffered()) {
    DrawBar("  Quitter   Répertoire   Outils    Télécharger     ?"_cp);
  } else {
    DrawBar("  Quitter   Répertoire   Outils                    ?"_cp);
  }
  Con().Color(V.DeskFg, V.DeskBg);
  ClearDesk();
  MouseShow();
}

namespace {

MenuAction WaitMenuAction() {
  for (;;) {
    MousePoll(V);
    std::string key = Con().InKey();
    MenuAction a = PickMenuAction(key, V.MouseButtons, V.MouseRow, V.MouseCol, V.DoorMode == 1,
                                  DownloadsOffered());
    if (a != MenuAction::None) return a;
  }
}

// The companion's own report of a failure (or the shell's, when it could
// not start); the menu is drawn again after it.
void RunCompanion(const char* command) {
  MouseHide();
  RunCommand(command);
  if (std::string report = TakeProgramReport(); !report.empty()) {
    SysopLog("erreur : " + SysopText(report));
    ShowLastRowReport(report);
  }
}

// An entry found (or opened in the Nouveautés list) opens in the viewer,
// as after the chooser.
void FindFromMenu(bool (*find)(int&)) {
  int entry = 1;
  if (!find(entry)) return;
  Con().Color(V.DeskFg, V.DeskBg);
  ClearDesk();
  ViewEntries(V.CurrentArea, entry);
}

void SearchFromMenu() {
  FindFromMenu(SearchListing);
}

void NewsFromMenu() {
  FindFromMenu(ShowNews);
}

// Répertoire, Outils, the search and the Nouveautés need a loaded listing.
void RunListingMenu(void (*menu)()) {
  if (V.ListingPath.empty()) {
    ShowImpossibleBox();
    return;
  }
  MouseHide();
  menu();
}

void RunMenuAction(MenuAction a) {
  switch (a) {
    case MenuAction::Quit:
      QuitProgram();
    case MenuAction::Help:
      RunCompanion("vx_vore.exe menu_aide");
      break;
    case MenuAction::File:
      ShowFileMenu();
      break;
    case MenuAction::Config:
      RunCompanion("vx_vore.exe menu_configuration");
      // The companion may have changed the height and the colours.
      ReadUserSettings(V);
      ApplyColourScheme(V);
      break;
    case MenuAction::Area:
      RunListingMenu(ShowAreaMenu);
      break;
    case MenuAction::Tools:
      RunListingMenu(ShowSortMenu);
      break;
    case MenuAction::Search:
      RunListingMenu(SearchFromMenu);
      break;
    case MenuAction::News:
      RunListingMenu(NewsFromMenu);
      break;
    case MenuAction::Download:
      ShowDownloads();
      break;
    case MenuAction::None:
      break;
  }
}

}  // namespace

void MainMenu() {
  for (;;) {
    DrawMainMenu();
    // Back at the menu the trap serves again, so a second slip of the user
    // (another bad mask, another failed print) does not end the run. Armed
    // only once the menu is drawn: a failure again on the way here (the door
    // listing still missing, a height the screen cannot take) still ends it.
    V.TrapArmed = true;
    RunMenuAction(WaitMenuAction());
  }
}

// ---------------------------------------------------------------------------
// Quitting

void QuitProgram(int status) {
  Console& c = Con();
  MouseHide();
  RunCommand("if exist " + V.AreaFileName + " erase " + V.AreaFileName);
  c.ClearScreen();
  c.SetHeight(25);
  c.Color(7, 0);
  c.ClearScreen();
  RunCommand("vx_logo");
  c.Locate(12, 1);
  throw ProgramEnd{status, "", false};
}

void EraseAreaFile() {
  if (V.HomeDir.empty()) return;
  // On the way out after a signal nothing may stop the exit: a missing
  // area file, or one that cannot be resolved, is simply left.
  try {
    std::string host = dos::ResolveExisting(AreaFilePath());
    ::unlink(host.c_str());
  } catch (const RunError&) {
  }
}
