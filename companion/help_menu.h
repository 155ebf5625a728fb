// The Help/About menu of vx_vore: "Aide" opens the help viewer, "à Propos"
// the about box.
#pragma once

namespace vore {

// Draws the menu box (rows 4 to 7, columns 35 to 55), waits for A, P, a
// click on an item, Escape or a click on row 1 (after its first second), and
// runs the chosen screen. Leaves the pointer hidden.
void HelpAboutMenu();

// How long a click on row 1 is ignored after the menu opens: the click on
// vorlix's menu bar that started the companion must not close it at once.
constexpr double kMenuBarGuard = 1.0;

}  // namespace vore
