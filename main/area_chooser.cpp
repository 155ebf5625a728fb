// The Répertoire drop-down and the area chooser. The chooser alternates a
// redraw pass with polls of the mouse and the keyboard; the selection and
// the first visible row move together.
#include "main/area_chooser.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "common/cp437.h"
#include "common/numtext.h"
#include "common/term/console.h"
#include "common/text.h"
#include "main/boxes.h"
#include "main/entry_tables.h"
#include "main/listing.h"
#include "main/scroll_list.h"
#include "main/search.h"
#include "main/state.h"
#include "main/viewer.h"

namespace {

constexpr int kMenuCol = 15;
constexpr int kListTop = 4, kTextCol = 4, kTextWidth = 69;
constexpr int kScrollCol = 73;
constexpr int kOkCol = 18, kCancelCol = 45, kButtonWidth = 15;

// The state of one run of the chooser.
struct Chooser {
  float saved = 0;      // CurrentArea on entry, given back on cancel
  int current = 1;      // the selected area
  int top = 0;          // areas above the first visible row
  int h = 0;            // visible rows, fixed for the run
  int thumb = 0;        // row of the thumb last drawn
  int clicks = 0;       // presses counted towards a double click
  double down_at = 0;   // clock at the last poll that saw the left button down
  unsigned layout = 0;  // the console's height count it is laid out for
};

enum class Action { kNone, kMove, kChoose, kCancel, kSearch };

int ListRows() {
  return V.ScreenLines - 9;
}

void DrawAreaMenu() {
  PrintBoxRows(3, kMenuCol,
               {"┌────────────┐"_cp, "│            │"_cp, "│ Choisir    │"_cp, "│            │"_cp,
                "│ Afficher   │"_cp, "│            │"_cp, "└────────────┘"_cp});
}

// Every row with the selected area's text is reversed, not only the
// selected row. A text wider than the row is cut where the row ends, so
// the scroll column and the frame stay whole.
void DrawListRows(const Chooser& ch) {
  Console& c = Con();
  const std::string& selected = AreaText(static_cast<float>(ch.current));
  for (int k = 0; k < ch.h; ++k) {
    const std::string& text = AreaText(static_cast<float>(ch.top + k + 1));
    if (text == selected) {
      c.Color(V.BoxBg, V.BoxFg);
    } else {
      c.Color(V.BoxFg, V.BoxBg);
    }
    std::string_view shown = std::string_view(text).substr(0, kTextWidth);
    c.Locate(kListTop + k, kTextCol);
    c.Print(shown);
    c.PrintBlanks(kTextWidth - static_cast<int>(shown.size()));
    c.Locate(kListTop + k, kScrollCol);
    c.Print("░"_cp);
  }
}

void DrawScrollMarks(Chooser& ch) {
  Console& c = Con();
  c.Color(V.BoxFg, V.BoxBg);
  int count = V.AreaCountInt;
  if (count <= ListRows()) return;
  c.Locate(kListTop, kScrollCol);
  c.Print("\x18");
  c.Locate(V.ScreenLines - 5, kScrollCol);
  c.Print("\x19");
  float g = static_cast<float>(ch.current - ch.h) / static_cast<float>(count - ch.h);
  g = std::clamp(g, 0.0f, 1.0f);
  ch.thumb = static_cast<int>(std::floor(5.0f + static_cast<float>(ch.h - 2) * g));
  c.Locate(ch.thumb, kScrollCol);
  c.Print("█"_cp);
}

void RedrawPass(Chooser& ch) {
  MouseHide();
  BringIntoRange(ch.top, ch.current, V.AreaCountInt, ch.h);
  DrawListRows(ch);
  DrawScrollMarks(ch);
  ch.clicks = 0;
  MouseShow();
}

// Lays the chooser out for the screen's height as it is now: the desk
// cleared, the box drawn, its rows counted again with the selection kept on
// view.
void LayOut(Chooser& ch) {
  ch.layout = Con().HeightChanges();
  Con().Color(V.DeskFg, V.DeskBg);
  ClearDesk();
  DrawChooserBox();
  ch.h = std::min(static_cast<int>(V.AreaCountInt), ListRows());
  KeepInView(ch.top, ch.current, ch.h);
}

Action PollOnce(Chooser& ch) {
  MouseShow();
  MousePoll(V);
  std::string key = Con().InKey();
  // The terminal's height changed: the chooser follows it at once, and the
  // key is then taken on the new screen.
  if (ch.layout != Con().HeightChanges()) {
    LayOut(ch);
    RedrawPass(ch);
  }
  std::string upper = UpperAscii(key);
  // Extended keys give their scan code here, and the letters with that
  // code act like them.
  int code = upper.empty() ? 0 : static_cast<unsigned char>(upper.back());
  int sl = V.ScreenLines;
  bool left = V.MouseButtons == 1;

  if (key == "/") return Action::kSearch;
  Action action = ListDoubleClicked(Con().Timer(), left, ch.down_at, ch.clicks) ? Action::kChoose
                                                                                : Action::kNone;
  if (key == "\x1b") action = Action::kCancel;
  if (key == "\r") action = Action::kChoose;
  if (V.MouseButtons == 2) action = Action::kCancel;
  if (left && V.MouseRow == sl - 4) {
    if (V.MouseCol >= kOkCol && V.MouseCol < kOkCol + kButtonWidth) action = Action::kChoose;
    if (V.MouseCol >= kCancelCol && V.MouseCol < kCancelCol + kButtonWidth)
      action = Action::kCancel;
  }
  if (left && V.MouseRow == 1) action = Action::kCancel;
  if (action != Action::kNone) return action;

  // On the thumb row, and between the steps of a held press, a typed key
  // still acts.
  if (left && V.MouseCol == kScrollCol && ScrollStepDue())
    code = ScrollColumnKey(V.MouseRow, ch.thumb, kListTop, sl - 5, code);
  if (left && V.MouseCol >= kTextCol && V.MouseCol < kTextCol + kTextWidth &&
      V.MouseRow >= kListTop && V.MouseRow <= sl - 6) {
    ch.current = V.MouseRow - kListTop + ch.top + 1;
    return Action::kMove;
  }

  if (int jump = ListJump(key)) {
    JumpList(jump, ch.top, ch.current, V.AreaCountInt);
    return Action::kMove;
  }
  int step = ListStep(code, ListRows());
  if (step == 0) return Action::kNone;
  ch.top += step;
  ch.current += step;
  return Action::kMove;
}

}  // namespace

void DrawChooserBox() {
  int sl = V.ScreenLines;
  DrawShadow(4, 4, sl - 5, 72);
  DrawFrame(3, 3, sl - 5, 72);
  Console& c = Con();
  c.Locate(sl - 4, kOkCol);
  c.Print("<     O K     >");
  c.Locate(sl - 4, kCancelCol);
  c.Print("<   Annuler   >");
  for (int r = kListTop; r <= sl - 5; ++r) {
    c.Locate(r, kTextCol);
    c.PrintBlanks(kTextWidth);
  }
}

void ChooseArea(float& current, int* open_entry) {
  Chooser ch;
  ch.saved = current;
  ch.layout = Con().HeightChanges();
  DrawChooserBox();
  MouseIgnoreHeld();
  ch.h = std::min(static_cast<int>(V.AreaCountInt), ListRows());
  // The list always opens at its top with the first area selected.
  ch.top = 0;
  ch.current = 1;
  Action action;
  do {
    RedrawPass(ch);
    current = static_cast<float>(ch.current);
    do {
      action = PollOnce(ch);
    } while (action == Action::kNone);
    if (action == Action::kSearch) {
      int entry = 1;
      if (SearchListing(entry)) {
        // The search extracted the area of the entry it found.
        current = V.CurrentArea;
        if (open_entry) *open_entry = entry;
        MouseHide();
        return;
      }
      // Drawn again over what the search left, at the height of now.
      LayOut(ch);
      MouseIgnoreHeld();
      action = Action::kMove;
    }
  } while (action == Action::kMove);
  if (action == Action::kChoose) {
    float count = 0;
    ExtractArea(current, count);
    V.EntryCount = count;
    V.EntryCountInt = ToInt32(count);
  } else {
    current = static_cast<float>(ch.saved);
  }
  MouseHide();
}

void ShowAreaMenu() {
  DrawAreaMenu();
  MouseIgnoreHeld();
  MouseShow();
  for (;;) {
    MousePoll(V);
    std::string key = UpperAscii(TrimBlanks(Con().InKey()));
    if (key == "\x1b") return;
    if (V.MouseButtons == 1 && V.MouseCol >= kMenuCol && V.MouseCol <= kMenuCol + 14) {
      if (V.MouseRow == 5) key = "C";
      if (V.MouseRow == 7) key = "A";
    }
    int entry = 1;
    if (key == "C") {
      MouseHide();
      ChooseArea(V.CurrentArea, &entry);
      key = "A";
    }
    if (key != "A") continue;
    MouseHide();
    Con().Color(V.DeskFg, V.DeskBg);
    ClearDesk();
    ViewEntries(V.CurrentArea, entry);
    return;
  }
}
