// The Outils drop-down and the sort of the entry tables. The sort reorders
// only the tables in memory: the area file keeps the listing's order, and
// the detail box finds each entry there by name.
#include "main/sorting.h"

#include <string>
#include <utility>

#include "common/cp437.h"
#include "common/errors.h"
#include "common/term/console.h"
#include "common/text.h"
#include "main/boxes.h"
#include "main/state.h"
#include "main/viewer.h"

namespace {

constexpr int kMenuCol = 25;
constexpr double kBarGuard = 0.25;  // the press that opened the menu may still be down
constexpr double kMinBoxTime = 1.0;
constexpr int kSpinnerRow = 16, kSpinnerCol = 37;

void DrawSortMenu() {
  PrintBoxRows(3, kMenuCol,
               {"┌──────────────────────────────┐"_cp, "│                              │"_cp,
                "│ F Tri par taille de fichier  │"_cp, "│                              │"_cp,
                "│ A Tri par ordre alphabétique │"_cp, "│                              │"_cp,
                "└──────────────────────────────┘"_cp});
}

// The box stands where the extraction's box stood; its shadow lies one row
// lower and two columns further right.
void DrawSortBox() {
  DrawShadow(16, 12, 3, 30);
  DrawFrame(15, 10, 3, 30);
  Console& c = Con();
  c.Locate(16, 12);
  c.Print("Classement en cours");
}

// Names compare as stored, byte by byte as unsigned values, a text that
// begins another sorting first: std::string's own order.
bool OutOfOrder(int mode, int i, int j) {
  if (mode == kSortBySize) return V.EntrySizes[i] > V.EntrySizes[j];
  return V.EntryNames[i] > V.EntryNames[j];
}

}  // namespace

long ShellSortEntries(int mode) {
  int n = V.EntryCountInt;
  if (n > 0 && (V.EntryNames.size() <= static_cast<size_t>(n) ||
                V.EntrySizes.size() <= static_cast<size_t>(n)))
    Raise(ErrCode::SubscriptOutOfRange);
  int spinner = 0;
  long exchanges = 0;
  // Halving gaps; each gap is worked by passes that end at the last
  // exchange of the pass before, until a pass exchanges nothing.
  for (int gap = n / 2; gap > 0; gap /= 2) {
    int limit = n - gap;
    int last;
    do {
      last = 0;
      for (int i = 1; i <= limit; ++i) {
        if (!OutOfOrder(mode, i, i + gap)) continue;
        std::swap(V.EntryNames[i], V.EntryNames[i + gap]);
        std::swap(V.EntrySizes[i], V.EntrySizes[i + gap]);
        last = i;
        ++exchanges;
        AdvanceSpinner(spinner, kSpinnerRow, kSpinnerCol);
      }
      limit = last - gap;
    } while (last != 0);
  }
  return exchanges;
}

void SortEntries(int mode) {
  double start = Con().Timer();
  DrawSortBox();
  ShellSortEntries(mode);
  double left = kMinBoxTime - Con().SecondsSince(start);
  if (left > 0) Con().WaitSeconds(left);
}

void ShowSortMenu() {
  Console& c = Con();
  double opened = c.Timer();
  DrawSortMenu();
  MouseIgnoreHeld();
  MouseShow();
  for (;;) {
    MousePoll(V);
    std::string key = UpperAscii(TrimBlanks(c.InKey()));
    if (key == "\x1b") return;
    bool left = V.MouseButtons == 1;
    if (left && V.MouseCol >= kMenuCol && V.MouseCol <= kMenuCol + 31) {
      if (V.MouseRow == 5) key = "F";
      if (V.MouseRow == 7) key = "A";
    }
    if (BarPressCloses(V, opened, kBarGuard)) {
      MouseHide();
      return;
    }
    if (key != "F" && key != "A") continue;
    SortEntries(key == "F" ? kSortBySize : kSortByName);
    MouseHide();
    c.Color(V.DeskFg, V.DeskBg);
    ClearDesk();
    ViewEntries(V.CurrentArea);
    return;
  }
}
