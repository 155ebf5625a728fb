// The configuration dialog of vx_vore: screen height, colour scheme and
// transfer speed, chosen with the mouse and saved in "vx_dat.cfg" on OK.
#pragma once

namespace vore {

// Draws the dialog (rows 3 to 15, columns 6 to 65, with its shadow) with
// the marks of the current choices and runs it until OK or a cancel
// (Escape, Enter, a click on row 1). Leaves the pointer hidden.
void ConfigDialog();

// Replaces "vx_dat.cfg" with the companion's 17 lines: its header, the three
// choices, the version and the five listing paths as read at start.
void WriteCompanionSettings();

}  // namespace vore
