// The entry viewer: the entry list of the area extracted last, with the
// detail box and the status panel of the current entry. It alternates a
// redraw pass, which draws only what may have changed, with polls of the
// mouse and the keyboard.
#include "main/viewer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/cp437.h"
#include "common/term/console.h"
#include "common/text.h"
#include "main/boxes.h"
#include "main/download.h"
#include "main/entry_tables.h"
#include "main/scroll_list.h"
#include "main/search.h"
#include "main/state.h"
#include "main/taglist.h"

namespace {

constexpr int kListTop = 10;
constexpr int kNameCol = 63, kNameWidth = 12;
constexpr int kScrollCol = 75;

// The state of one run of the viewer.
struct ListView {
  int current = 1;  // index into the entry tables
  int top = 0;      // entries above the first visible row
  int h = 0;        // visible rows, fixed for the run
  int thumb = 0;    // row of the thumb last drawn
  int shown = 0;    // the entry whose detail and status are on screen
};

enum class PollResult { kNothing, kMove, kEnd, kSearch, kDownload };

int ListRows() {
  return V.ScreenLines - 13;
}

void DrawEntryList() {
  int sl = V.ScreenLines;
  DrawShadowedBox(9, 62, sl - 10, 15);
  Console& c = Con();
  for (int r = kListTop; r <= sl - 3; ++r) {
    c.Locate(r, kNameCol);
    c.PrintBlanks(kNameWidth);
  }
}

// Every row with the current entry's name is reversed, not only the
// current row.
void DrawListRows(const ListView& v) {
  if (v.h <= 0) return;
  Console& c = Con();
  const std::string& current = EntryName(static_cast<float>(v.current));
  for (int k = 0; k < v.h; ++k) {
    const std::string& name = EntryName(static_cast<float>(v.top + k + 1));
    if (name == current) {
      c.Color(V.BoxBg, V.BoxFg);
    } else {
      c.Color(V.BoxFg, V.BoxBg);
    }
    c.Locate(kListTop + k, kNameCol);
    c.Print(name);
    c.PrintBlanks(kNameWidth - std::min(kNameWidth, static_cast<int>(name.size())));
    c.Locate(kListTop + k, kScrollCol);
    c.Print("░"_cp);
  }
}

void DrawScrollMarks(ListView& v) {
  Console& c = Con();
  c.Color(V.BoxFg, V.BoxBg);
  int count = V.EntryCountInt;
  if (count <= ListRows()) return;
  c.Locate(kListTop, kScrollCol);
  c.Print("\x18");
  c.Locate(V.ScreenLines - 3, kScrollCol);
  c.Print("\x19");
  float g = static_cast<float>(v.current - v.h) / static_cast<float>(count - v.h);
  g = std::clamp(g, 0.0f, 1.0f);
  v.thumb = static_cast<int>(std::floor(11.0f + static_cast<float>(v.h - 2) * g));
  c.Locate(v.thumb, kScrollCol);
  c.Print("█"_cp);
}

void RedrawPass(ListView& v, float area) {
  MouseHide();
  BringIntoRange(v.top, v.current, V.EntryCountInt, v.h);
  DrawListRows(v);
  DrawScrollMarks(v);
  if (v.current != v.shown) {
    ShowEntryDetail(static_cast<float>(v.current));
    v.shown = v.current;
    ShowEntryStatus(area, static_cast<float>(v.current));
  }
  MouseShow();
}

PollResult PollOnce(ListView& v, float area) {
  MouseShow();
  MousePoll(V);
  std::string key = Con().InKey();
  std::string upper = UpperAscii(key);
  // Extended keys give their scan code here, and the letters with that
  // code act like them.
  int code = upper.empty() ? 0 : static_cast<unsigned char>(upper.back());
  if (upper == "M" || key == " ") TagEntry(area, static_cast<float>(v.current));

  if (key == "/") return PollResult::kSearch;
  if (upper == "T" && DownloadsOffered()) return PollResult::kDownload;
  bool left = V.MouseButtons == 1;
  if (key == "\x1b" || V.MouseButtons == 2 || (left && V.MouseRow == 1)) return PollResult::kEnd;
  // A held press steps at once, then repeats at the shared beat.
  if (left && V.MouseCol == kScrollCol && ScrollStepDue())
    code = ScrollColumnKey(V.MouseRow, v.thumb, kListTop, V.ScreenLines - 3, code);
  if (left && V.MouseCol >= kNameCol && V.MouseCol < kNameCol + kNameWidth &&
      V.MouseRow >= kListTop && V.MouseRow <= V.ScreenLines - 4) {
    v.current = V.MouseRow - kListTop + v.top + 1;
    return PollResult::kMove;
  }

  if (int jump = ListJump(key)) {
    JumpList(jump, v.top, v.current, V.EntryCountInt);
    return PollResult::kMove;
  }
  int step = ListStep(code, ListRows());
  if (step == 0) return PollResult::kNothing;
  v.top += step;
  v.current += step;
  return PollResult::kMove;
}

}  // namespace

namespace {

// A fresh run on the entry tables with `entry` current, at the top of the
// list as far as the list allows.
ListView StartView(int entry) {
  ListView v;
  v.h = std::min(static_cast<int>(V.EntryCountInt), ListRows());
  v.current = entry;
  v.top = entry - 1;
  return v;
}

// The viewer drawn again whole after a screen that covered it.
void DrawAgain(ListView& v) {
  v.shown = 0;
  Console& c = Con();
  c.Color(V.DeskFg, V.DeskBg);
  c.SetRegion(2, V.ScreenLines - 1);
  c.ClearRegion();
  c.SetRegion(1, V.ScreenLines);
  MouseIgnoreHeld();
  DrawEntryList();
}

// The search covers the viewer: it comes back whole, on the entry found
// or as it was.
void Search(ListView& v, float& area) {
  int entry = 1;
  if (SearchListing(entry)) {
    area = V.CurrentArea;
    v = StartView(entry);
  }
  DrawAgain(v);
}

}  // namespace

void ViewEntries(float& area, int entry) {
  ListView v = StartView(entry);
  // The click that opened the viewer does not act on it.
  MouseIgnoreHeld();
  DrawEntryList();
  for (;;) {
    RedrawPass(v, area);
    PollResult r;
    do {
      r = PollOnce(v, area);
    } while (r == PollResult::kNothing);
    if (r == PollResult::kSearch) Search(v, area);
    if (r == PollResult::kDownload) {
      ShowDownloads();
      DrawAgain(v);
    }
    if (r == PollResult::kEnd) {
      MouseHide();
      return;
    }
  }
}
