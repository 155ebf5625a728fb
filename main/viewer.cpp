// Provisional entry viewer; the real one replaces it.
#include "main/viewer.h"

void ViewEntries(float&) {}
void ShowEntryDetail(float) {}
void ShowEntryStatus(float, float) {}
