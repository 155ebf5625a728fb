// The File menu of the main menu bar: the remembered listings, the file
// search dialog, printing the tag list file, quitting; and the listing load
// sequence that every way of opening a listing ends with.
#pragma once

// Returns when the menu closes; does not return when the user quits.
void ShowFileMenu();

// Sends every line of the tag list file to the printer "LPT1", then the
// closing line of the byte 255; the file stays as it is.
void PrintTagList();

// Loads the listing named by ListingPath and opens the entry viewer on its
// first area; returns when the viewer returns.
void LoadListing();
