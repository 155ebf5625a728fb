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
#include "main/boxes.h"
#include "main/entry_tables.h"
#include "main/line_editor.h"
#include "main/list_box.h"
#include "main/listing.h"
#include "main/listing_search.h"
#include "main/scroll_list.h"
#include "main/state.h"
#include "main/taglist.h"

namespace {

// The search line.
constexpr int kLineTop = 10, kLineLeft = 11, kLineWidth = 58;
constexpr int kFieldCol = 26, kFieldWidth = 40;
constexpr size_t kMaxHits = 10000;
constexpr size_t kAreaWidth = 20;  // the area's name and a blank
// While the scan runs, the keyboard and the mouse are looked at this often
// (clock seconds), each time without waiting for input, so Escape stops it
// at once and the reading does not pause for the look.
constexpr double kScanPollEvery = 0.05;

struct Results {
  ListingSearch scan;
  std::vector<SearchHit> hits;
  bool more = false;     // more than kMaxHits were found
  bool stopped = false;  // Escape ended the scan before the end
  ListBox box;           // box.current is the selected hit
  int shown_percent = -1;
  size_t shown_hits = 0;
  // The area whose block the tag list got last, 0 when not known: at the
  // start, the extracted area's when TagState says its block is there.
  float block_area = 0;
  unsigned layout = 0;  // the console's height count it is laid out for
};

enum class Action { kNone, kMove, kOpen, kLeave, kStop };

int Count(const Results& r) {
  return static_cast<int>(r.hits.size());
}

int Visible(const Results& r) {
  return std::min(Count(r), ListBoxRows());
}

// The search line box; the text typed, "" after Escape.
std::string AskText() {
  DrawShadowedBox(kLineTop, kLineLeft, 3, kLineWidth);
  Console& c = Con();
  c.Color(V.BoxFg, V.BoxBg);
  c.Locate(kLineTop + 1, kLineLeft + 2);
  c.Print("Rechercher :");
  // Every printable character: accented capitals, quotes and all.
  std::string text = "txt";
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
  // The area's name as the chooser shows it, cut to its column.
  std::string area = AreaText(static_cast<float>(h.area)).substr(0, kAreaWidth - 1);
  std::string row = PadTo(area, kAreaWidth) + PadTo(h.name, 12) +
                    std::string(size.size() < 9 ? 9 - size.size() : 0, ' ') + size + "  " +
                    h.description;
  if (row.size() > static_cast<size_t>(kListBoxTextWidth)) row.resize(kListBoxTextWidth);
  return row;
}

namespace {

void DrawRows(Results& r) {
  int h = Visible(r);
  for (int k = 0; k < h; ++k) {
    int index = r.box.top + k + 1;
    DrawListBoxRow(k, HitRow(r.hits[static_cast<size_t>(index - 1)]), index == r.box.current);
  }
  DrawListBoxScroll(r.box, Count(r), h);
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
  c.Locate(V.ScreenLines - 5, kListBoxTextCol);
  c.Print(PadTo(ProgressText(r), kListBoxTextWidth));
  r.shown_percent = Percent(r);
  r.shown_hits = r.hits.size();
}

void Redraw(Results& r) {
  MouseHide();
  int h = Visible(r);
  BringIntoRange(r.box.top, r.box.current, Count(r), h);
  DrawRows(r);
  DrawProgress(r);
  r.box.clicks = 0;
  MouseShow();
}

void TagHit(Results& r) {
  if (r.hits.empty()) return;
  TagFoundEntry(r.hits[static_cast<size_t>(r.box.current - 1)], r.block_area);
}

// The terminal's height changed: the list is drawn again for it (over a
// cleared desk: its callers draw their own screen again after it), the
// selection kept on view.
void LayOut(Results& r) {
  r.layout = Con().HeightChanges();
  Con().Color(V.DeskFg, V.DeskBg);
  ClearDesk();
  DrawListBox();
  KeepInView(r.box.top, r.box.current, Visible(r));
  Redraw(r);
}

Action Poll(Results& r) {
  ListInput in = ReadListInput(V);
  if (r.layout != Con().HeightChanges()) LayOut(r);
  if (in.key == " " && !TagOrShowError([&] { TagHit(r); })) {
    MouseIgnoreHeld();
    LayOut(r);  // the error box covered the list
    return Action::kMove;
  }
  switch (ListBoxPoll(r.box, in, Count(r))) {
    case ListBoxAction::kOk:
      return r.hits.empty() ? Action::kNone : Action::kOpen;
    case ListBoxAction::kCancel:
      // Escape while the scan runs stops it; the list stays.
      if (in.key == "\x1b" && V.MouseButtons != 2 && !r.scan.done) return Action::kStop;
      return Action::kLeave;
    case ListBoxAction::kMove:
      return Action::kMove;
    default:
      return Action::kNone;
  }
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
  bool rows = r.hits.size() != before && before < static_cast<size_t>(ListBoxRows());
  if (rows || r.scan.done || r.hits.size() != r.shown_hits || Percent(r) != r.shown_percent) {
    MouseHide();
    if (rows || r.scan.done || Count(r) > ListBoxRows()) {
      BringIntoRange(r.box.top, r.box.current, Count(r), Visible(r));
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
      if (!r.scan.done && ClockSince(last_poll, now) < kScanPollEvery) continue;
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
  if (V.TagState == 1) r.block_area = V.ExtractedArea;
  StartSearch(r.scan, text);
  r.scan.limit = kMaxHits + 1;
  // The same cells whichever screen was under the search line.
  Con().Color(V.DeskFg, V.DeskBg);
  ClearDesk();
  r.layout = Con().HeightChanges();
  DrawListBox();
  MouseIgnoreHeld();
  Action a = RunList(r);
  EndScan(r);
  MouseHide();
  if (a != Action::kOpen) return false;
  OpenFoundEntry(r.hits[static_cast<size_t>(r.box.current - 1)], entry);
  return true;
}

void TagFoundEntry(const SearchHit& h, float& block_area) {
  float area = static_cast<float>(h.area);
  bool block = block_area != area;
  TagNamedEntry(AreaText(area), h.name, h.size, block);
  if (!block) return;
  block_area = area;
  V.TagState = area == V.ExtractedArea ? 1 : 0;
}

void OpenFoundEntry(const SearchHit& h, int& entry) {
  float count = 0;
  V.CurrentArea = static_cast<float>(h.area);
  ExtractArea(V.CurrentArea, count);
  V.EntryCount = count;
  V.EntryCountInt = ToInt32(count);
  entry = h.entry;
}
