// The Outils drop-down of the main menu bar and sorting of the entries.
#pragma once

void ShowSortMenu();
