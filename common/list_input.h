// The poll of every list screen of both programs (the area chooser, the
// search results, the file dialog, the entry viewer and the help viewer):
// each pass reads the mouse and one key the same way, and the steps every
// list takes alike (the scroll column's beat, Home and End) are here. Each
// screen keeps its own geometry, actions and scroll-bar formula.
#pragma once

#include <string>
#include <string_view>

#include "common/user_state.h"

// The input of one pass.
struct ListInput {
  std::string key;    // as the keyboard gave it, "" for none
  int code = 0;       // its last byte, upper-cased: an extended key's scan code
  bool left = false;  // the left button is down
};

// Shows the pointer, reads the mouse into `s` and takes a key.
ListInput ReadListInput(UserState& s);

// Whether this pass steps the list from its scroll column `col`: the left
// button held on it, at the press and then at the console's repeat beat.
bool ScrollColumnStep(const ListInput& in, const UserState& s, int col);

// Home (-1) or End (+1) for the key texts of those keys alone (NUL and
// scan code 71 or 79), 0 for any other: a typed "G" or "O" ends with the
// same code and must not jump.
int ListJump(std::string_view key);
