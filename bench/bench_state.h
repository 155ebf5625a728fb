// The state record as a benchmark starts it: one of gen's listings, the
// configuration's usual line slice, speed and colours, nothing tagged.
#pragma once

#include <string>

#include "common/user_state.h"
#include "listing_gen.h"
#include "main/state.h"

inline void ResetBenchState(const std::string& listing, const std::string& home, int lines) {
  V = VorlixState{};
  V.AreaMarker = gen::kMarker;
  V.ListingPath = listing;
  V.HomeDir = home;
  V.ScreenLines = lines;
  V.LineStart = 1;
  V.LineLength = 78;
  V.CpsChoice = 3;
  V.ColourScheme = 1;
  ApplyColourScheme(V);
  V.TagState = -1;
}
