// How vx_vore starts: its command tail, the refusal when it has none, and
// the start-up shared by both actions (settings, empty menu bar and desk).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vore {

// The command tail (as the platform delivers it: upper case, leading blanks
// removed) with blanks trimmed at both ends and A to Z in lower case.
std::string MakeCompanionArg(std::string_view tail);

// What a CompanionArg asks for: "" is refused; "menu_aide" and
// "menu_configuration" are the two actions; anything else starts up and
// ends at once.
enum class CompanionAction { Refuse, HelpMenu, Configuration, Nothing };
CompanionAction ActionFor(std::string_view arg);

// " Ce programme ne peut être utilisé que depuis Vorlix" (cp437).
std::string RefusalLine();

// For an empty `arg`: writes the refusal line and a line break on `out` (in
// UTF-8, or in cp437 for a cp437 terminal) and returns true. It runs before the terminal
// is set up and before any file is read, so the terminal stays as it was.
bool RefuseWithoutArgument(std::string_view arg, std::FILE* out);

// The start-up after the refusal check, then the action of `arg`: reads
// "vx_dat.cfg", sets the screen height and colours, draws an empty menu bar
// and desk, shows the pointer and runs the menu or the dialog.
void CompanionStartUp(std::string_view arg);

}  // namespace vore
