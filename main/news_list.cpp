// The Nouveautés list: the list box of the search's results, filled area
// by area from the catalogue (only the areas that hold something new are
// read from the listing), so its first screen comes at once however large
// the listing; the list stays live between the areas read.
#include "main/news_list.h"

#include <algorithm>
#include <string>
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
#include "main/scroll_list.h"
#include "main/search.h"
#include "main/state.h"
#include "main/taglist.h"
#include "main/visits.h"

namespace {

constexpr size_t kMaxShown = 10000;
// While the list fills, the keyboard and the mouse are looked at this
// often (clock seconds), each time without waiting.
constexpr double kScanPollEvery = 0.05;
// The date line.
constexpr int kDayTop = 10, kDayLeft = 20, kDayWidth = 40, kDayField = 34;

struct News {
  uint32_t since = 0;  // the look the list counts from; 0: none
  uint16_t first_new = 1;
  std::vector<NewEntry> hits;
  int64_t total = 0;     // new entries counted so far, shown or not
  size_t next_area = 1;  // the next area to look at
  bool done = false;
  ListBox box;           // box.current is the selected entry
  float block_area = 0;  // the area whose block the tag list got last
  int64_t shown_total = -1;
  unsigned layout = 0;  // the console's height count it is laid out for
};

enum class Action { kNone, kMove, kOpen, kLeave, kDay };

int Count(const News& n) {
  return static_cast<int>(n.hits.size());
}

int Visible(const News& n) {
  return std::min(Count(n), ListBoxRows());
}

std::string Files(int64_t n) {
  return std::to_string(n) + (n > 1 ? " fichiers" : " fichier");
}

std::string PadTo(std::string s, size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

void Start(News& n, uint32_t since) {
  n = News{};
  n.since = since;
  n.first_new = FirstNewMoment(V.ListingCatalogue, since);
  n.done = V.ListingCatalogue.fd < 0 || since == 0;
  if (V.TagState == 1) n.block_area = V.ExtractedArea;
}

// The next area that holds something new: its entries are read, the shown
// ones up to the list's bound, the others only counted.
void Step(News& n) {
  const Catalogue& c = V.ListingCatalogue;
  while (n.next_area <= AreaCount(c) && AreaNewest(c, n.next_area - 1) < n.first_new) ++n.next_area;
  if (n.next_area > AreaCount(c)) {
    n.done = true;
    return;
  }
  int32_t area = static_cast<int32_t>(n.next_area++);
  if (n.hits.size() < kMaxShown) {
    size_t before = n.hits.size();
    ReadNewEntries(c, area, n.first_new, n.hits);
    n.total += static_cast<int64_t>(n.hits.size() - before);
    if (n.hits.size() > kMaxShown) n.hits.resize(kMaxShown);
  } else {
    for (const CatalogueRecord& r : AreaRecords(c, area))
      if (r.seen >= n.first_new) ++n.total;
  }
}

void DrawTitle(News& n) {
  Console& c = Con();
  c.Color(V.BoxFg, V.BoxBg);
  c.Locate(3, 4);
  c.Print(std::string(70, ' '));
  c.Locate(3, 3);
  c.Print(TopBorder(72));
  const std::vector<uint32_t>& moments = V.ListingCatalogue.moments;
  std::string title =
      " " + NewsTitle(n.since, n.total, moments.empty() ? 0 : moments.front()) + " ";
  if (title.size() > 70) title.resize(70);  // the top border between its corners
  c.Locate(3, 3 + (72 - static_cast<int>(title.size())) / 2);
  c.Print(title);
  n.shown_total = n.total;
}

// The line under the list: how the list is used, or how far it is read.
void DrawHelp(const News& n) {
  Console& c = Con();
  c.Color(V.BoxFg, V.BoxBg);
  c.Locate(V.ScreenLines - 5, kListBoxTextCol);
  std::string text;
  if (!n.done) {
    text = "Lecture des nouveautés...  -  "_cp + Files(n.total);
  } else if (n.hits.size() < static_cast<size_t>(n.total)) {
    text = "Les " + std::to_string(n.hits.size()) + " premiers sont listés  -  D : autre jour"_cp;
  } else {
    text = "Entrée : voir   Espace : marquer   D : depuis un autre jour"_cp;
  }
  c.Print(PadTo(text, kListBoxTextWidth));
}

void DrawRows(News& n) {
  int h = Visible(n);
  for (int k = 0; k < h; ++k) {
    int index = n.box.top + k + 1;
    DrawListBoxRow(k, NewsRow(n.hits[static_cast<size_t>(index - 1)]), index == n.box.current);
  }
  for (int k = h; k < ListBoxRows(); ++k) DrawListBoxRow(k, "", false);
  DrawListBoxScroll(n.box, Count(n), h);
}

void Redraw(News& n) {
  MouseHide();
  BringIntoRange(n.box.top, n.box.current, Count(n), Visible(n));
  DrawRows(n);
  DrawTitle(n);
  DrawHelp(n);
  n.box.clicks = 0;
  MouseShow();
}

// The terminal's height changed: the list is drawn again for it, the
// selection kept on view.
void LayOut(News& n) {
  n.layout = Con().HeightChanges();
  Con().Color(V.DeskFg, V.DeskBg);
  ClearDesk();
  DrawListBox();
  KeepInView(n.box.top, n.box.current, Visible(n));
  Redraw(n);
}

Action Poll(News& n) {
  ListInput in = ReadListInput(V);
  if (n.layout != Con().HeightChanges()) LayOut(n);
  if (in.key == " " && !n.hits.empty() && !TagOrShowError([&] {
        TagFoundEntry(n.hits[static_cast<size_t>(n.box.current - 1)].hit, n.block_area);
      })) {
    MouseIgnoreHeld();
    LayOut(n);  // the error box covered the list
    return Action::kMove;
  }
  if (in.key == "d" || in.key == "D") return Action::kDay;
  switch (ListBoxPoll(n.box, in, Count(n))) {
    case ListBoxAction::kOk:
      return n.hits.empty() ? Action::kNone : Action::kOpen;
    case ListBoxAction::kCancel:
      return Action::kLeave;
    case ListBoxAction::kMove:
      return Action::kMove;
    default:
      return Action::kNone;
  }
}

// Reads areas until the list has changed on screen or the time for a look
// at the keyboard has come.
void Fill(News& n) {
  double from = Con().Timer();
  int visible = Visible(n);
  while (!n.done) {
    Step(n);
    double now = Con().Timer();
    if (Visible(n) != visible || now - from >= kScanPollEvery || now < from) break;
  }
  MouseHide();
  if (Visible(n) != visible || n.done || Count(n) > ListBoxRows()) {
    BringIntoRange(n.box.top, n.box.current, Count(n), Visible(n));
    DrawRows(n);
  }
  if (n.total != n.shown_total) DrawTitle(n);
  DrawHelp(n);
  MouseShow();
}

// The date line: the day typed, 0 after Escape or a text that is no day.
uint32_t AskDay(uint32_t since) {
  MouseHide();
  DrawShadowedBox(kDayTop, kDayLeft, 3, kDayWidth);
  Console& c = Con();
  c.Color(V.BoxFg, V.BoxBg);
  c.Locate(kDayTop + 1, kDayLeft + 2);
  c.Print("Depuis le :");
  c.Locate(kDayTop + 1, kDayField + 11);
  c.Print("JJ/MM/AAAA");
  std::string shown = since != 0 ? FrenchDay(since) : "";
  c.Locate(kDayTop + 1, kDayField);
  c.Print(shown);
  std::string text = since != 0 ? "etot" + shown : "tot";
  EditField(text, kDayField, kDayTop + 1, 10);
  uint32_t day = DayStartFromFrench(TrimBlanks(text));
  if (day == 0 && !text.empty()) Con().Beep(2);
  return day;
}

Action RunList(News& n) {
  Redraw(n);
  for (;;) {
    if (!n.done) {
      Fill(n);
      if (!n.done) Con().WakeAt(Con().Timer());  // a look, not a wait for a key
    }
    Action a = Poll(n);
    if (a == Action::kMove) Redraw(n);
    if (a != Action::kNone && a != Action::kMove) return a;
  }
}

}  // namespace

std::string NewsTitle(uint32_t since, int64_t count, uint32_t first) {
  if (since == 0) return "Nouveautés : première visite, rien à comparer"_cp;
  if (since < first)
    return "Nouveautés depuis la première visite, le "_cp + FrenchDay(first) + " : " + Files(count);
  return "Nouveautés depuis le "_cp + FrenchDay(since) + " : " + Files(count);
}

std::string NewsRow(const NewEntry& e) {
  if (!e.updated) return HitRow(e.hit);
  SearchHit h = e.hit;
  h.description = "mis à jour  "_cp + h.description;
  return HitRow(h);
}

bool ShowNews(int& entry) {
  MouseHide();
  MouseIgnoreHeld();
  News n;
  Start(n, V.LastLook);
  for (;;) {
    Con().Color(V.DeskFg, V.DeskBg);
    ClearDesk();
    n.layout = Con().HeightChanges();
    DrawListBox();
    MouseIgnoreHeld();
    Action a = RunList(n);
    MouseHide();
    if (a == Action::kLeave) return false;
    if (a == Action::kOpen) break;
    if (uint32_t day = AskDay(n.since); day != 0) {
      float block = n.block_area;
      Start(n, day);
      n.block_area = block;
    }
  }
  OpenFoundEntry(n.hits[static_cast<size_t>(n.box.current - 1)].hit, entry);
  return true;
}

// ---------------------------------------------------------------------------
// The notice

namespace {

std::vector<Cell> SavedRow;  // the last row under the notice
int SavedAt = 0;             // its row; 0: no notice up
bool Follows = false;        // a notice ended and another waits its turn

}  // namespace

void ShowNewsNotice() {
  Follows = false;
  if (V.NewsNotice.empty() || SavedAt != 0) return;
  Console& c = Con();
  SavedAt = c.Rows();
  SavedRow.clear();
  for (int col = 1; col <= 80; ++col) SavedRow.push_back(c.CellAt(SavedAt, col));
  MouseHide();
  std::string row = " " + V.NewsNotice;
  row.resize(80, ' ');
  c.Color(V.MenuFg, V.MenuBg);
  c.Locate(SavedAt, 1);
  c.Print(row);
  MouseShow();
}

bool NewsNoticeShown() {
  return SavedAt != 0;
}

bool NewsNoticeFollows() {
  return Follows;
}

void EndNewsNotice() {
  V.NewsNotice = std::move(V.NewsNoticeNext);
  V.NewsNoticeNext.clear();
  Follows = !V.NewsNotice.empty();
  if (SavedAt == 0) return;
  Console& c = Con();
  MouseHide();
  // A row that was resized away in the meantime is simply left.
  if (SavedAt <= c.Rows()) {
    for (int col = 1; col <= 80; ++col) {
      Cell cell = SavedRow[static_cast<size_t>(col - 1)];
      c.Color(CellFg(cell), CellBg(cell));
      c.Locate(SavedAt, col);
      c.Print(std::string(1, static_cast<char>(cell.ch)));
    }
  }
  SavedAt = 0;
  MouseShow();
}
