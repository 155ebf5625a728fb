// The Répertoire drop-down and the area chooser. The chooser alternates a
// redraw pass with polls of the mouse and the keyboard; the selection and
// the first visible row move together.
#include "main/area_chooser.h"

#include <algorithm>
#include <string>

#include "common/cp437.h"
#include "common/numtext.h"
#include "common/term/console.h"
#include "common/text.h"
#include "main/boxes.h"
#include "main/entry_tables.h"
#include "main/list_box.h"
#include "main/listing.h"
#include "main/news_list.h"
#include "main/scroll_list.h"
#include "main/search.h"
#include "main/state.h"
#include "main/viewer.h"

namespace {

constexpr int kMenuCol = 15;

// The state of one run of the chooser.
struct Chooser {
  float saved = 0;      // CurrentArea on entry, given back on cancel
  ListBox box;          // box.current is the selected area
  int h = 0;            // visible rows, fixed for the run
  unsigned layout = 0;  // the console's height count it is laid out for
};

enum class Action { kNone, kMove, kChoose, kCancel, kSearch, kNews };

void DrawAreaMenu() {
  PrintBoxRows(3, kMenuCol,
               {"┌────────────┐"_cp, "│            │"_cp, "│ Choisir    │"_cp, "│            │"_cp,
                "│ Afficher   │"_cp, "│            │"_cp, "└────────────┘"_cp});
}

// Every row with the selected area's text is reversed, not only the
// selected row.
void DrawListRows(const Chooser& ch) {
  const std::string& selected = AreaText(static_cast<float>(ch.box.current));
  for (int k = 0; k < ch.h; ++k) {
    const std::string& text = AreaText(static_cast<float>(ch.box.top + k + 1));
    DrawListBoxRow(k, text, text == selected);
  }
}

void RedrawPass(Chooser& ch) {
  MouseHide();
  BringIntoRange(ch.box.top, ch.box.current, V.AreaCountInt, ch.h);
  DrawListRows(ch);
  DrawListBoxScroll(ch.box, V.AreaCountInt, ch.h);
  ch.box.clicks = 0;
  MouseShow();
}

// Lays the chooser out for the screen's height as it is now: the desk
// cleared, the box drawn, its rows counted again with the selection kept on
// view.
void LayOut(Chooser& ch) {
  ch.layout = Con().HeightChanges();
  Con().Color(V.DeskFg, V.DeskBg);
  ClearDesk();
  DrawListBox();
  ch.h = std::min(static_cast<int>(V.AreaCountInt), ListBoxRows());
  KeepInView(ch.box.top, ch.box.current, ch.h);
}

Action PollOnce(Chooser& ch) {
  ListInput in = ReadListInput(V);
  // The terminal's height changed: the chooser follows it at once, and the
  // key is then taken on the new screen.
  if (ch.layout != Con().HeightChanges()) {
    LayOut(ch);
    RedrawPass(ch);
  }
  if (in.key == "/") return Action::kSearch;
  if (in.key == "n" || in.key == "N") return Action::kNews;
  switch (ListBoxPoll(ch.box, in, V.AreaCountInt)) {
    case ListBoxAction::kOk:
      return Action::kChoose;
    case ListBoxAction::kCancel:
      return Action::kCancel;
    case ListBoxAction::kMove:
      return Action::kMove;
    default:
      return Action::kNone;
  }
}

}  // namespace

void ChooseArea(float& current, int* open_entry) {
  Chooser ch;
  ch.saved = current;
  ch.layout = Con().HeightChanges();
  DrawListBox();
  MouseIgnoreHeld();
  ch.h = std::min(static_cast<int>(V.AreaCountInt), ListBoxRows());
  // The list always opens at its top with the first area selected.
  ch.box.top = 0;
  ch.box.current = 1;
  Action action;
  do {
    RedrawPass(ch);
    current = static_cast<float>(ch.box.current);
    do {
      action = PollOnce(ch);
    } while (action == Action::kNone);
    if (action == Action::kSearch || action == Action::kNews) {
      int entry = 1;
      if (action == Action::kSearch ? SearchListing(entry) : ShowNews(entry)) {
        // The search (or the list) extracted the area of the entry opened.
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
