// The two configuration files of vorlix: the site configuration
// "vorlix.cfg" (read once at start) and the main program's writer of the
// user settings file "vx_dat.cfg" (its reader is shared with vx_vore).
#pragma once

#include <string>

// Reads "vorlix.cfg" into AreaMarker, LineStart, LineLength, DoorMode,
// ListingPath (door mode only) and ListingSlots.
void ReadSiteConfig();

// Sets ProgramVersion to 1 and replaces "vx_dat.cfg" with the current
// settings and ListingSlots.
void WriteUserSettings();
