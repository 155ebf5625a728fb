// What the scrolling lists share (the area chooser, the entry viewer and the
// file search dialog): the selection and the first visible row move
// together, come back into range in one order, and the scroll column
// stands for keys.
#pragma once

#include "common/list_input.h"

// Brings the values back in this order, so the list stops at its ends and
// the selection then moves within the last (or first) screenful: top below
// 0, current below 1, current above count, top above count - visible.
void BringIntoRange(int& top, int& current, int count, int visible);

// After the list's visible rows changed (a new screen height): the top row
// moves just as far as it takes to keep the selection on view.
void KeepInView(int& top, int current, int visible);

// The move a key code (the scan code of Down, Up, Page Down, Page Up, or a
// letter with that code) asks of a list that pages by `page` rows; 0 for
// any other code.
int ListStep(int code, int page);

// The key a left press on a scroll column stands for: Page Down below the
// thumb, Page Up above it, Up on the top arrow row and Down on the bottom
// one (the arrow rows win); on the thumb's own row, `key` (the one typed).
int ScrollColumnKey(int row, int thumb, int up_row, int down_row, int key);

// Takes a list to its first row (jump -1) or its last (jump +1); the next
// bringing into range puts the last row at the bottom.
void JumpList(int jump, int& top, int& current, int count);

// A list's double click: a press that comes more than 0.1 s and less than
// 0.3 s after the last poll that saw the left button down (`down_at`). A
// held button refreshes that time on every poll, so holding it never
// counts. `clicks` is the list's count since its last redraw.
bool ListDoubleClicked(double now, bool left, double& down_at, int& clicks);
