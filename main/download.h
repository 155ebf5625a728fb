// The door's download screen ("Télécharger"): the tagged files with their
// sizes, transfer times at the caller's speed and whether each was found
// in the site's download folders; the total against the time left; the
// transfer by ZMODEM (the sz program) on the caller's own link.
#pragma once

#include <functional>

#include "common/term/link_child.h"

// Door mode with at least one download folder in vorlix.cfg: the menu bar
// has "Télécharger" and T opens the screen in the viewer.
bool DownloadsOffered();

// The screen; returns when the caller leaves it. The caller redraws.
void ShowDownloads();

// The whole minutes that a transfer of `seconds` lacks in `minutes_left`
// (< 0: no time limit): 0 when it fits.
int MinutesShort(double seconds, double minutes_left);

// Tests: runs the transfer in place of the caller's link.
void SetDownloadRunner(std::function<LinkChildResult(const LinkChild&)> runner);
