// The about box of vx_vore: title, version and credit line, then an
// "< O k >" button.
#pragma once

#include <string>

namespace vore {

// Draws the box (rows 3 to 11, columns 10 to 46, shadow two columns right
// and one row down), pauses half a second and waits for its button.
void ShowAbout();

// Row 6 of the box for a version: "│  Version   1.00 ... │", 37 columns. A
// version too wide for "###.##" is shown as the number format gives it
// ("%1000.00"), still inside the frame.
std::string VersionRow(float version);

// The companion's button wait: prints "< O k >" at (row, col) and returns on
// Escape, Enter, a left click on columns col to col + 7 of that row or
// anywhere on row 1. The pointer is left shown.
void WaitOkButton(int row, int col);

}  // namespace vore
