// The Répertoire drop-down of the main menu bar and the area chooser.
#pragma once

// The drop-down: C chooses an area, A shows the area extracted last; both
// end in the entry viewer.
void ShowAreaMenu();

// The scrollable list of the listing's areas. A choice extracts the chosen
// area and leaves its index in `current`; a cancel gives `current` back the
// value it had on entry.
// "/" searches the listing: an entry opened there ends the chooser with
// its area extracted and its index in `open_entry`.
void ChooseArea(float& current, int* open_entry = nullptr);
