/*
 * Draws a scrolling list and turns each poll of input into an action. DrawListBoxScroll records
 * the thumb's row in the ListBox, and ListBoxPoll later passes it on to interpret a press on the
 * scroll column. ListBoxPoll draws nothing: after kMove the caller must bring top and current into
 * range and redraw.
 */
#include "main/list_box.h"

#include <algorithm>
#include <cmath>

#include "common/cp437.h"
#include "common/term/console.h"
#include "main/boxes.h"
#include "main/scroll_list.h"
#include "main/state.h"

namespace {
constexpr int kScrollCol = 73;
constexpr int kOkCol = 18, kCancelCol = 45, kButtonWidth = 15;
}  // namespace

int ListBoxRows() {
  // Rows 4 to ScreenLines - 6, so 16 on a 25-line screen; the row below them is blanked too and
  // takes the down arrow.
  return V.ScreenLines - 9;
}

void DrawListBox() {
  int sl = V.ScreenLines;
  DrawShadow(4, 4, sl - 5, 72);
  DrawFrame(3, 3, sl - 5, 72);
  Console& c = Con();
  c.Locate(sl - 4, kOkCol);
  c.Print("<     O K     >");
  c.Locate(sl - 4, kCancelCol);
  c.Print("<   Annuler   >");
  for (int r = kListBoxTop; r <= sl - 5; ++r) {
    c.Locate(r, kListBoxTextCol);
    c.PrintBlanks(kListBoxTextWidth);
  }
}

// A text wider than the row is cut where the row ends, so the scroll
// column and the frame stay whole.
void DrawListBoxRow(int k, std::string_view text, bool selected) {
  Console& c = Con();
  if (selected) {
    c.Color(V.BoxBg, V.BoxFg);
  } else {
    c.Color(V.BoxFg, V.BoxBg);
  }
  std::string_view shown = text.substr(0, kListBoxTextWidth);
  c.Locate(kListBoxTop + k, kListBoxTextCol);
  c.Print(shown);
  c.PrintBlanks(kListBoxTextWidth - static_cast<int>(shown.size()));
  c.Locate(kListBoxTop + k, kScrollCol);
  c.Print("░"_cp);
}

void DrawListBoxScroll(ListBox& b, int count, int visible) {
  Console& c = Con();
  c.Color(V.BoxFg, V.BoxBg);
  // A list that fits leaves the thumb's recorded row unchanged.
  if (count <= ListBoxRows()) return;
  c.Locate(kListBoxTop, kScrollCol);
  c.Print("\x18");
  c.Locate(V.ScreenLines - 5, kScrollCol);
  c.Print("\x19");
  // With 25 lines, count 40, visible 16 and current 28, g is 12 / 24 = 0.5 and the thumb lands on
  // row 12, between 5 and 19. The clamp holds it on row 5 while current is within the first
  // screenful.
  float g = static_cast<float>(b.current - visible) / static_cast<float>(count - visible);
  g = std::clamp(g, 0.0f, 1.0f);
  b.thumb = static_cast<int>(std::floor(5.0f + static_cast<float>(visible - 2) * g));
  c.Locate(b.thumb, kScrollCol);
  c.Print("█"_cp);
}

ListBoxAction ListBoxPoll(ListBox& b, const ListInput& in, int count) {
  int sl = V.ScreenLines;
  bool left = in.left;
  ListBoxAction action = ListDoubleClicked(Con().Timer(), left, b.down_at, b.clicks)
                             ? ListBoxAction::kOk
                             : ListBoxAction::kNone;
  // Later tests override earlier ones, so a right press wins over Enter or a double click in the
  // same poll.
  if (in.key == "\x1b") action = ListBoxAction::kCancel;
  if (in.key == "\r") action = ListBoxAction::kOk;
  if (V.MouseButtons == 2) action = ListBoxAction::kCancel;
  if (left && V.MouseRow == sl - 4) {
    if (V.MouseCol >= kOkCol && V.MouseCol < kOkCol + kButtonWidth) action = ListBoxAction::kOk;
    if (V.MouseCol >= kCancelCol && V.MouseCol < kCancelCol + kButtonWidth)
      action = ListBoxAction::kCancel;
  }
  if (left && V.MouseRow == 1) action = ListBoxAction::kCancel;
  if (action != ListBoxAction::kNone) return action;

  // On the thumb row, and between the steps of a held press, a typed key
  // still acts.
  int code = in.code;
  if (ScrollColumnStep(in, V, kScrollCol))
    code = ScrollColumnKey(V.MouseRow, b.thumb, kListBoxTop, sl - 5, code);
  if (left && V.MouseCol >= kListBoxTextCol && V.MouseCol < kListBoxTextCol + kListBoxTextWidth &&
      V.MouseRow >= kListBoxTop && V.MouseRow <= sl - 6) {
    // With top 10, a click on screen row 6 selects row 13.
    b.current = V.MouseRow - kListBoxTop + b.top + 1;
    return ListBoxAction::kMove;
  }
  if (int jump = ListJump(in.key)) {
    JumpList(jump, b.top, b.current, count);
    return ListBoxAction::kMove;
  }
  int step = ListStep(code, ListBoxRows());
  if (step == 0) return ListBoxAction::kNone;
  // Moving both by the same step keeps the selection on its screen row.
  b.top += step;
  b.current += step;
  return ListBoxAction::kMove;
}
