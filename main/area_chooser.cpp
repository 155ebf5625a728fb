// Provisional Répertoire drop-down; the real one replaces it.
#include "main/area_chooser.h"

void ShowAreaMenu() {}
