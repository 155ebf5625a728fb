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
#include "main/news_list.h"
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
  int current = 1;      // index into the entry tables
  int top = 0;          // entries above the first visible row
  int h = 0;            // visible rows, fixed for the run
  int thumb = 0;        // row of the thumb last drawn
  int shown = 0;        // the entry whose detail and status are on screen
  unsigned layout = 0;  // the console's height count it is laid out for
};

enum class PollResult { kNothing, kMove, kEnd, kSearch, kNews, kDownload };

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

// Lays the viewer out for the screen's height as it is now: the desk
// cleared, the list box drawn, its rows counted again with the current
// entry kept on view. The next redraw pass draws the rows and the other
// two boxes.
void LayOut(ListView& v) {
  v.layout = Con().HeightChanges();
  Con().Color(V.DeskFg, V.DeskBg);
  ClearDesk();
  DrawEntryList();
  v.h = std::min(static_cast<int>(V.EntryCountInt), ListRows());
  KeepInView(v.top, v.current, v.h);
  v.shown = 0;
}

PollResult PollOnce(ListView& v, float area) {
  ListInput in = ReadListInput(V);
  const std::string& key = in.key;
  // The notice of what is new stays until a key or a click, which then
  // acts as ever.
  if (NewsNoticeShown() && (!key.empty() || V.MouseButtons != 0)) EndNewsNotice();
  // The terminal's height changed: the viewer follows it at once, and the
  // key is then taken on the new screen.
  if (v.layout != Con().HeightChanges()) {
    LayOut(v);
    RedrawPass(v, area);
  }
  // Extended keys give their scan code here, and the letters with that
  // code act like them.
  int code = in.code;
  if (UpperAscii(key) == "M" || key == " ") {
    if (!TagOrShowError([&] { TagEntry(area, static_cast<float>(v.current)); })) {
      MouseIgnoreHeld();
      LayOut(v);  // the error box covered the viewer
      return PollResult::kMove;
    }
  }

  if (key == "/") return PollResult::kSearch;
  if (key == "n" || key == "N") return PollResult::kNews;
  if ((key == "t" || key == "T") && DownloadsOffered()) return PollResult::kDownload;
  bool left = in.left;
  if (key == "\x1b" || V.MouseButtons == 2 || (left && V.MouseRow == 1)) return PollResult::kEnd;
  // A held press steps at once, then repeats at the shared beat.
  if (ScrollColumnStep(in, V, kScrollCol))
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
  v.layout = Con().HeightChanges();
  v.h = std::min(static_cast<int>(V.EntryCountInt), ListRows());
  v.current = entry;
  v.top = entry - 1;
  return v;
}

// The search and the Nouveautés list cover the viewer: it comes back
// whole, on the entry opened there or as it was, at the screen's height of
// now.
void Find(ListView& v, float& area, bool (*find)(int&)) {
  int entry = 1;
  if (find(entry)) {
    area = V.CurrentArea;
    v = StartView(entry);
  }
  MouseIgnoreHeld();
  LayOut(v);
}

}  // namespace

void ViewEntries(float& area, int entry) {
  ListView v = StartView(entry);
  // The click that opened the viewer does not act on it.
  MouseIgnoreHeld();
  DrawEntryList();
  bool first = true;
  for (;;) {
    RedrawPass(v, area);
    if (first || NewsNoticeFollows()) ShowNewsNotice();
    first = false;
    PollResult r;
    do {
      r = PollOnce(v, area);
    } while (r == PollResult::kNothing);
    if (r == PollResult::kSearch) Find(v, area, SearchListing);
    if (r == PollResult::kNews) Find(v, area, ShowNews);
    if (r == PollResult::kDownload) {
      // The download screen covers the viewer, which comes back as it was.
      ShowDownloads();
      MouseIgnoreHeld();
      LayOut(v);
    }
    if (r == PollResult::kEnd) {
      MouseHide();
      return;
    }
  }
}
