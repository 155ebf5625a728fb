/*
 * Does a scrolling list's arithmetic on numbers the caller holds: `top` counts the rows hidden
 * above, so rows top + 1 to top + visible show, and a jump may overshoot until BringIntoRange
 * runs.
 */
#include "main/scroll_list.h"

#include "common/term/console.h"
#include "main/state.h"

void BringIntoRange(int& top, int& current, int count, int visible) {
  if (top < 0) top = 0;
  if (current < 1) current = 1;
  // Comes after the lower bound, so an empty list ends with current 0.
  if (current > count) current = count;
  if (top > count - visible) top = count - visible;
}

void KeepInView(int& top, int current, int visible) {
  // With 10 visible rows and top 0, current 15 gives top 5.
  if (current > top + visible) top = current - visible;
  if (current <= top) top = current - 1;
}

int ListStep(int code, int page) {
  if (code == 0) return 0;
  if (code == V.KeyDown) return 1;
  if (code == V.KeyUp) return -1;
  if (code == V.KeyPageDown) return page;
  if (code == V.KeyPageUp) return -page;
  return 0;
}

int ScrollColumnKey(int row, int thumb, int up_row, int down_row, int key) {
  if (row > thumb) key = V.KeyPageDown;
  if (row < thumb) key = V.KeyPageUp;
  if (row == up_row) key = V.KeyUp;
  if (row == down_row) key = V.KeyDown;
  return key;
}

void JumpList(int jump, int& top, int& current, int count) {
  if (jump < 0) {
    top = 0;
    current = 1;
  } else if (jump > 0) {
    top = count;
    current = count;
  }
}

bool ListDoubleClicked(double now, bool left, double& down_at, int& clicks) {
  double since = ClockSince(down_at, now);
  if (left && since > 0.1 && since < 0.3) ++clicks;
  // Stored after the test above, which needs the earlier time; kept unchanged once a click has
  // counted.
  if (left && clicks == 0) down_at = now;
  return clicks == 1;
}
