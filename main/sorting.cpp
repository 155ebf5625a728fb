// Provisional Outils drop-down; the real one replaces it.
#include "main/sorting.h"

void ShowSortMenu() {}
