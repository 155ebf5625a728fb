// The program-wide state of vx_vore: its own copies of the user settings,
// the colour variables and the mouse state (nothing is shared in memory with
// vorlix, only through "vx_dat.cfg"), its command argument and the key codes
// of the help viewer.
#pragma once

#include <cstdint>
#include <string>

#include "common/user_state.h"

namespace vore {

struct CompanionState : UserState {
  // The command tail, trimmed of blanks and in lower case.
  std::string CompanionArg;

  // Scan codes of the extended keys the help viewer moves by.
  int16_t KeyDown = 80, KeyUp = 72, KeyPageUp = 73, KeyPageDown = 81;
};

extern CompanionState VX;

}  // namespace vore
