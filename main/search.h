// The search of the whole listing: "/" in the main menu, the entry viewer
// and the area chooser. A search line asks for the text; the entries found
// fill a list as the listing is read.
#pragma once

#include <string>

#include "main/listing_search.h"

// True when the user opened an entry found: its area is extracted (its
// number in CurrentArea, its entries in the tables and EntryCount) and
// `entry` is that entry's index in the tables. False when the user left
// with Escape: nothing has changed but the tags written meanwhile.
bool SearchListing(int& entry);

// A row of the list of entries found: the area, the name, the size and the
// start of the description, cut to the row.
std::string HitRow(const SearchHit& hit);
