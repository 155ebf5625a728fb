// The Répertoire drop-down of the main menu bar and the area chooser.
#pragma once

void ShowAreaMenu();
