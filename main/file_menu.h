// The File menu of the main menu bar: the remembered listings, the file
// search dialog, printing the tag list file, quitting; and the listing load
// sequence that every way of opening a listing ends with.
#pragma once

void ShowFileMenu();

// Loads the listing named by ListingPath and opens the entry viewer on its
// first area; returns when the viewer returns.
void LoadListing();
