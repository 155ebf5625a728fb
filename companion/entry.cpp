#include "companion/entry.h"

#include <cstdlib>

#include "common/cp437.h"
#include "common/term/console.h"
#include "common/term/terminal.h"
#include "common/text.h"
#include "companion/config_dialog.h"
#include "companion/help_menu.h"
#include "companion/state.h"

namespace vore {

std::string MakeCompanionArg(std::string_view tail) {
  std::string arg = TrimBlanks(tail);
  for (char& ch : arg)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return arg;
}

CompanionAction ActionFor(std::string_view arg) {
  if (arg.empty()) return CompanionAction::Refuse;
  if (arg == "menu_aide") return CompanionAction::HelpMenu;
  if (arg == "menu_configuration") return CompanionAction::Configuration;
  return CompanionAction::Nothing;
}

std::string RefusalLine() {
  return " Ce programme ne peut être utilisé que depuis Vorlix"_cp;
}

bool RefuseWithoutArgument(std::string_view arg, std::FILE* out) {
  if (ActionFor(arg) != CompanionAction::Refuse) return false;
  // In the encoding the screens would use: a cp437 terminal gets the bytes.
  bool cp437 = UserTermProfile().charset == Charset::kCp437;
  std::fputs(((cp437 ? RefusalLine() : Cp437ToUtf8(RefusalLine())) + "\n").c_str(), out);
  std::fflush(out);
  return true;
}

void CompanionStartUp(std::string_view arg) {
  VX.CompanionArg = std::string(arg);
  Con().TrackScreenLines(&VX.ScreenLines);
  ReadUserSettings(VX);

  // An empty menu bar; a LinesChoice outside 0 to 2 left ChosenLines at 0,
  // which the height change refuses before anything is drawn.
  Console& c = Con();
  c.Color(VX.MenuFg, VX.MenuBg);
  c.SetHeight(VX.ChosenLines);
  c.Locate(1, 1);
  c.PrintBlanks(80);
  c.Locate(1, 1);

  // The desk goes down to the last row.
  c.Color(VX.DeskFg, VX.DeskBg);
  c.SetRegion(2, VX.ScreenLines);
  c.ClearRegion();
  c.SetRegion(1, VX.ScreenLines);
  MouseShow();

  if (ActionFor(VX.CompanionArg) == CompanionAction::HelpMenu) HelpAboutMenu();
  if (ActionFor(VX.CompanionArg) == CompanionAction::Configuration) ConfigDialog();
}

}  // namespace vore
