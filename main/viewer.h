// The entry viewer: the entry list, the detail box and the status panel of
// the area extracted last; tagging into the tag list file.
#pragma once

void ViewEntries(float& area);
void ShowEntryDetail(float entry);
void ShowEntryStatus(float area, float entry);
