// The entry viewer: the entry list, the detail box and the status panel of
// the area extracted last; tagging into the tag list file.
#pragma once

// Opens on `entry` (the first one unless a search found another).
void ViewEntries(float& area, int entry = 1);
void ShowEntryDetail(float entry);
void ShowEntryStatus(float area, float entry);
