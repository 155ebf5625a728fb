// The Outils drop-down of the main menu bar and sorting of the entries.
#pragma once

// The drop-down: F sorts by size, A by name, then the viewer opens on the
// sorted area.
void ShowSortMenu();

// Sort modes.
constexpr int kSortBySize = 1;
constexpr int kSortByName = 2;

// Sorts EntryNames and EntrySizes together behind the "Classement en cours"
// box, and returns once the box has been up for at least one second.
void SortEntries(int mode);

// The shell sort itself on the first EntryCount entries, one spinner step
// per exchange; returns the number of exchanges.
long ShellSortEntries(int mode);
