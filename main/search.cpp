// The search screens: the search line, then the list of the entries found,
// filled while the listing is read. The list is drawn and answers keys and
// the mouse as the area chooser does; between the runs of lines of the scan
// the list stays live, and Escape stops the scan.
#include "main/search.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp437.h"
#include "common/numtext.h"
#include "common/term/console.h"
#include "common/text.h"
#include "main/area_chooser.h"
#include "main/boxes.h"
#include "main/entry_tables.h"
#include "main/line_editor.h"
#include "main/listing.h"
#include "main/scroll_list.h"
#include "main/state.h"
#include "main/taglist.h"

namespace {

// The search line.
constexpr int kLineTop = 10, kLineLeft = 11, kLineWidth = 58;
constexpr int kFieldCol = 26, kFieldWidth = 40;
// The list box, as the chooser's.
constexpr int kListTop = 4, kTextCol = 4, kTextWidth = 69;
constexpr int kScrollCol = 73;
constexpr int kOkCol = 18, kCancelCol = 45, kButtonWidth = 15;
constexpr size_t kMaxHits = 10000;
// While the scan runs, the keyboard and the mouse are looked at this often
// (clock seconds), each time without waiting for input, so Escape stops it
// at once and the reading does not pause for the look.
constexpr double kScanPollEvery = 0.05;

struct Results {
  ListingSearch scan;
  std::vector<SearchHit> hits;
  bool more = false;     // more than kMaxHits were found
  bool stopped = false;  // Escape ended the scan before the end
  int current = 1;
  int top = 0;
  int thumb = 0;
  int clicks = 0;
  double down_at = 0;
  int shown_percent = -1;
  size_t shown_hits = 0;
  int32_t block_area = 0;  // the area whose block this search wrote last
  unsigned layout = 0;     // the console's height count it is laid out for
};

enum class Action { kNone, kMove, kOpen, kLeave, kStop };

int ListRows() {
  return V.ScreenLines - 9;
}

int Count(const Results& r) {
  return static_cast<int>(r.hits.size());
}

int Visible(const Results& r) {
  return std::min(Count(r), ListRows());
}

// The search line box; the text typed, "" after Escape.
std::string AskText() {
  DrawShadowedBox(kLineTop, kLineLeft, 3, kLineWidth);
  Console& c = Con();
  c.Color(V.BoxFg, V.BoxBg);
  c.Locate(kLineTop + 1, kLineLeft + 2);
  c.Print("Rechercher :");
  std::string text = "tot";
  EditField(text, kFieldCol, kLineTop + 1, kFieldWidth);
  return text;
}

std::string PadTo(std::string s, size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

}  // namespace

std::string HitRow(const SearchHit& h) {
  std::string size = TrimBlanks(NumTextD(h.size));
  std::string row = PadTo("Zone " + std::to_string(h.area), 12) + PadTo(h.name, 12) +
                    std::string(size.size() < 9 ? 9 - size.size() : 0, ' ') + size + "  " +
                    h.description;
  if (row.size() > static_cast<size_t>(kTextWidth)) row.resize(kTextWidth);
  return row;
}

namespace {

void DrawRows(Results& r) {
  Console& c = Con();
  int h = Visible(r);
  for (int k = 0; k < h; ++k) {
    int index = r.top + k + 1;
    if (index == r.current) {
      c.Color(V.BoxBg, V.BoxFg);
    } else {
      c.Color(V.BoxFg, V.BoxBg);
    }
    c.Locate(kListTop + k, kTextCol);
    c.Print(PadTo(HitRow(r.hits[static_cast<size_t>(index - 1)]), kTextWidth));
    c.Locate(kListTop + k, kScrollCol);
    c.Print("░"_cp);
  }
  c.Color(V.BoxFg, V.BoxBg);
  int count = Count(r);
  if (count <= ListRows()) return;
  c.Locate(kListTop, kScrollCol);
  c.Print("\x18");
  c.Locate(V.ScreenLines - 5, kScrollCol);
  c.Print("\x19");
  float g = static_cast<float>(r.current - h) / static_cast<float>(count - h);
  g = std::clamp(g, 0.0f, 1.0f);
  r.thumb = static_cast<int>(std::floor(5.0f + static_cast<float>(h - 2) * g));
  c.Locate(r.thumb, kScrollCol);
  c.Print("█"_cp);
}

int Percent(const Results& r) {
  if (r.scan.done && !r.stopped) return 100;
  if (r.scan.size <= 0) return 0;
  return static_cast<int>(std::min<int64_t>(100, r.scan.read * 100 / r.scan.size));
}

// The line under the list: how far the scan is and how many entries it
// found, or how it ended.
std::string ProgressText(const Results& r) {
  std::string found = std::to_string(r.hits.size()) + " fichier" + (r.hits.size() > 1 ? "s" : "");
  if (r.more)
    return "Plus de " + std::to_string(kMaxHits) + " fichiers : les " + std::to_string(kMaxHits) +
           " premiers sont listés"_cp;
  if (!r.scan.done) return "Lecture : " + std::to_string(Percent(r)) + " %  -  " + found;
  if (r.stopped) return "Arrêté à "_cp + std::to_string(Percent(r)) + " %  -  " + found;
  return "Recherche terminée  -  "_cp + found;
}

void DrawProgress(Results& r) {
  Console& c = Con();
  c.Color(V.BoxFg, V.BoxBg);
  c.Locate(V.ScreenLines - 5, kTextCol);
  c.Print(PadTo(ProgressText(r), kTextWidth));
  r.shown_percent = Percent(r);
  r.shown_hits = r.hits.size();
}

void Redraw(Results& r) {
  MouseHide();
  int h = Visible(r);
  BringIntoRange(r.top, r.current, Count(r), h);
  DrawRows(r);
  DrawProgress(r);
  r.clicks = 0;
  MouseShow();
}

// Tags the selected entry as the viewer's tag does, with a block for its
// area unless the block last written is that area's.
void TagHit(Results& r) {
  if (r.hits.empty()) return;
  const SearchHit& h = r.hits[static_cast<size_t>(r.current - 1)];
  bool viewed = static_cast<float>(h.area) == V.CurrentArea;
  bool block = !(r.block_area == h.area || (r.block_area == 0 && viewed && V.TagState == 1));
  TagNamedEntry(AreaText(static_cast<float>(h.area)), h.name, h.size, block);
  if (!block) return;
  r.block_area = h.area;
  // The block on file is the viewed area's only when the hit is in it.
  V.TagState = viewed ? 1 : 0;
}

// The terminal's height changed: the list is drawn again for it (over a
// cleared desk: its callers draw their own screen again after it), the
// selection kept on view.
void LayOut(Results& r) {
  r.layout = Con().HeightChanges();
  Con().Color(V.DeskFg, V.DeskBg);
  ClearDesk();
  DrawChooserBox();
  KeepInView(r.top, r.current, Visible(r));
  Redraw(r);
}

Action Poll(Results& r) {
  MouseShow();
  MousePoll(V);
  std::string key = Con().InKey();
  if (r.layout != Con().HeightChanges()) LayOut(r);
  std::string upper = UpperAscii(key);
  int code = upper.empty() ? 0 : static_cast<unsigned char>(upper.back());
  int sl = V.ScreenLines;
  bool left = V.MouseButtons == 1;

  if (key == " ") TagHit(r);
  Action action =
      ListDoubleClicked(Con().Timer(), left, r.down_at, r.clicks) ? Action::kOpen : Action::kNone;
  if (key == "\x1b") action = r.scan.done ? Action::kLeave : Action::kStop;
  if (key == "\r") action = Action::kOpen;
  if (V.MouseButtons == 2) action = Action::kLeave;
  if (left && V.MouseRow == sl - 4) {
    if (V.MouseCol >= kOkCol && V.MouseCol < kOkCol + kButtonWidth) action = Action::kOpen;
    if (V.MouseCol >= kCancelCol && V.MouseCol < kCancelCol + kButtonWidth) action = Action::kLeave;
  }
  if (left && V.MouseRow == 1) action = Action::kLeave;
  if (action == Action::kOpen && r.hits.empty()) action = Action::kNone;
  if (action != Action::kNone) return action;

  if (left && V.MouseCol == kScrollCol && ScrollStepDue())
    code = ScrollColumnKey(V.MouseRow, r.thumb, kListTop, sl - 5, code);
  if (left && V.MouseCol >= kTextCol && V.MouseCol < kTextCol + kTextWidth &&
      V.MouseRow >= kListTop && V.MouseRow <= sl - 6) {
    r.current = V.MouseRow - kListTop + r.top + 1;
    return Action::kMove;
  }
  if (int jump = ListJump(key)) {
    JumpList(jump, r.top, r.current, Count(r));
    return Action::kMove;
  }
  int step = ListStep(code, ListRows());
  if (step == 0) return Action::kNone;
  r.top += step;
  r.current += step;
  return Action::kMove;
}

void EndScan(Results& r) {
  if (r.scan.done) return;
  r.scan.in.Close();
  r.scan.done = true;
}

// One run of lines; the list and the progress line follow.
void ScanStep(Results& r) {
  size_t before = r.hits.size();
  if (!SearchStep(r.scan, r.hits)) {
    if (r.hits.size() > kMaxHits) {
      r.hits.resize(kMaxHits);
      r.more = true;
    }
  }
  bool rows = r.hits.size() != before && before < static_cast<size_t>(ListRows());
  if (rows || r.scan.done || r.hits.size() != r.shown_hits || Percent(r) != r.shown_percent) {
    MouseHide();
    if (rows || r.scan.done || Count(r) > ListRows()) {
      BringIntoRange(r.top, r.current, Count(r), Visible(r));
      DrawRows(r);
    }
    DrawProgress(r);
    MouseShow();
  }
}

// The list while the scan runs and after; the action that ends it.
Action RunList(Results& r) {
  Redraw(r);
  double last_poll = Con().Timer();
  for (;;) {
    if (!r.scan.done) {
      ScanStep(r);
      double now = Con().Timer();
      if (!r.scan.done && now - last_poll < kScanPollEvery && now >= last_poll) continue;
      last_poll = now;
      if (!r.scan.done) Con().WakeAt(now);  // a look, not a wait for a key
    }
    Action a = Poll(r);
    if (a == Action::kStop) {
      EndScan(r);
      r.stopped = true;
      a = Action::kMove;
    }
    if (a == Action::kMove) Redraw(r);
    if (a == Action::kOpen || a == Action::kLeave) return a;
  }
}

}  // namespace

bool SearchListing(int& entry) {
  MouseHide();
  MouseIgnoreHeld();
  std::string text = AskText();
  if (text.empty()) return false;
  Results r;
  StartSearch(r.scan, text);
  r.scan.limit = kMaxHits + 1;
  r.layout = Con().HeightChanges();
  DrawChooserBox();
  MouseIgnoreHeld();
  Action a = RunList(r);
  EndScan(r);
  MouseHide();
  if (a != Action::kOpen) return false;
  const SearchHit& h = r.hits[static_cast<size_t>(r.current - 1)];
  float count = 0;
  V.CurrentArea = static_cast<float>(h.area);
  ExtractArea(V.CurrentArea, count);
  V.EntryCount = count;
  V.EntryCountInt = ToInt32(count);
  entry = h.entry;
  return true;
}
