// The file search dialog "Recherche du fichier à charger": walks drives and
// folders, filters names with a mask, opens the chosen listing.
#pragma once

void SearchListingFile();
