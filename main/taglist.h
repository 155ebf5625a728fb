// Tagging: the area block and the entry lines of the tag list file.
#pragma once

// Beeps and appends the entry's line, after an area block when the file has
// none yet for the area extracted last.
void TagEntry(float area, float entry);
