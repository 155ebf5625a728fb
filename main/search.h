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

// What the lists of entries found in the whole listing (the search's and
// the Nouveautés list) do with one of them.
// Tags it as the viewer's tag does, under a block for its own area unless
// the block the tag list got last (`block_area`) is that area's. TagState
// stays true for the area extracted last: 1 only while the block written
// last is that area's.
void TagFoundEntry(const SearchHit& hit, float& block_area);
// Extracts its area (its number in CurrentArea, its entries in the tables
// and EntryCount); `entry` is its index in the tables.
void OpenFoundEntry(const SearchHit& hit, int& entry);
