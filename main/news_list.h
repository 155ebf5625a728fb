// What is new ("Nouveautés"): N in the main menu, the entry viewer and the
// area chooser lists the entries of every area first seen since the user's
// last look, in listing order, in the list box of the search's results; D
// there asks for another day. The notice of the last row tells of them
// when a listing opens.
#pragma once

#include <string>

#include "main/catalogue.h"

// True when the user opened an entry of the list: its area is extracted
// (its number in CurrentArea, its entries in the tables and EntryCount) and
// `entry` is that entry's index in the tables. False when the user left
// with Escape: nothing has changed but the tags written meanwhile.
bool ShowNews(int& entry);

// The list's title: "Nouveautés depuis le 12/11/2026 : 42 fichiers". What
// was there at the first look (`first`, the catalogue's first moment) is
// never new, its age unknown: a day before it counts from it, and the
// title says so ("depuis la première visite, le 12/11/2026").
std::string NewsTitle(uint32_t since, int64_t count, uint32_t first);
// A row of the list: the area's name, the entry's name, its size, the
// updated mark and the start of its description, cut to the row.
std::string NewsRow(const NewEntry& e);

// The notice (NewsNotice) on the last row, over whatever screen is there,
// until EndNewsNotice; nothing when there is none.
void ShowNewsNotice();
bool NewsNoticeShown();
// A key or a click came: the row is as it was before, the notice spent.
// The notice that follows it (NewsNoticeNext), if any, is then the one to
// show, once that key has acted (NewsNoticeFollows).
void EndNewsNotice();
bool NewsNoticeFollows();
