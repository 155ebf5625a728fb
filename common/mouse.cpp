/*
 * Passes mouse calls to the console and keeps its readings in UserState, where BarPressCloses
 * looks.
 */
#include "common/term/console.h"
#include "common/user_state.h"

void MouseShow() {
  Con().MouseShowPointer();
}
void MouseHide() {
  Con().MouseHidePointer();
}

void MousePoll(UserState& s) {
  MouseState m = Con().MouseRead();
  // Cells count from 1: x 7 gives column 1, x 8 gives 2.
  s.MouseCol = static_cast<int16_t>(m.x / 8 + 1);
  s.MouseRow = static_cast<int16_t>(m.y / 8 + 1);
  s.MouseButtons = static_cast<int16_t>(m.buttons);
}

void MouseIgnoreHeld() {
  Con().MouseIgnoreHeld();
}

bool ScrollStepDue() {
  return Con().ScrollStepDue();
}

bool BarPressCloses(const UserState& s, double opened, double guard) {
  if (s.MouseButtons != 1 || s.MouseRow != 1) return false;
  if (Con().SecondsSince(opened) > guard) return true;
  // The extra 0.01 lands past guard, as the strict test above fails at exactly guard.
  Con().WakeAt(ClockAfter(opened, guard + 0.01));
  return false;
}
