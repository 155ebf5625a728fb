// The File menu, printing the tag list file, and the listing load sequence.
#include "main/file_menu.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "common/cp437.h"
#include "common/dos/textfile.h"
#include "common/numtext.h"
#include "common/term/console.h"
#include "common/text.h"
#include "main/boxes.h"
#include "main/file_dialog.h"
#include "main/listing.h"
#include "main/startup.h"
#include "main/state.h"
#include "main/viewer.h"
#include "main/visits.h"

namespace {

constexpr int kMenuCol = 4;
constexpr int kMinWidth = 29;
// The widest menu whose right edge is still on the 80-column screen; a
// deeper path would wrap the rows and break the frame.
constexpr int kMaxWidth = 80 - kMenuCol - 3;
constexpr double kBarGuard = 0.25;  // the press that opened the menu may still be down

// W, the inner width: 29, or the longest slot text, at most what the
// screen holds.
int MenuWidth() {
  size_t w = kMinWidth;
  for (int i = 1; i <= 5; ++i) w = std::max(w, V.ListingSlots[i].size());
  return static_cast<int>(std::min<size_t>(w, kMaxWidth));
}

// A border row: the corner, W + 2 times "─", the other corner.
std::string Rule(const std::string& left, int w, const std::string& right) {
  std::string s = left;
  for (int i = 0; i < w + 2; ++i) s += "─"_cp;
  return s + right;
}

// "│", the text, blanks up to the inner width, "│".
std::string Line(std::string_view text, int w) {
  std::string s = "│"_cp;
  s += text;
  if (static_cast<int>(text.size()) < w + 2) s.append(w + 2 - text.size(), ' ');
  return s + "│"_cp;
}

void DrawFileMenu(int w) {
  const std::string separator = Rule("├"_cp, w, "┤"_cp);
  std::string rows[13];
  rows[0] = Rule("┌"_cp, w, "┐"_cp);
  rows[1] = Line(" Ouvrir un fichier...", w);
  rows[2] = Line("", w);
  for (int i = 1; i <= 5; ++i)
    rows[2 + i] = Line(std::to_string(i) + " " + V.ListingSlots[i].substr(0, w), w);
  rows[8] = Line("", w);
  rows[9] = V.TagState >= 0 ? Line(" Imprimer les fichiers marqués "_cp, w) : separator;
  rows[10] = separator;
  rows[11] = Line("Quitter", w);
  rows[12] = Rule("└"_cp, w, "┘"_cp);
  Console& c = Con();
  c.Color(V.BoxFg, V.BoxBg);
  for (int i = 0; i < 13; ++i) {
    c.Locate(3 + i, kMenuCol);
    c.Print(rows[i]);
  }
}

// The key a left press on the menu stands for, or "" (the last four
// columns and the rows between the items do nothing).
std::string ClickedKey(int w) {
  if (V.MouseButtons != 1 || V.MouseCol < kMenuCol || V.MouseCol > w + 3) return "";
  int row = V.MouseRow;
  if (row == 4) return "O";
  if (row >= 6 && row <= 10) return std::to_string(row - 5);
  if (row == 12 && V.TagState >= 0) return "I";
  if (row == 14) return "Q";
  return "";
}

}  // namespace

void ShowFileMenu() {
  Console& c = Con();
  MouseHide();
  double t0 = c.Timer();
  int w = MenuWidth();
  DrawFileMenu(w);
  MouseIgnoreHeld();
  MouseShow();
  for (;;) {
    MousePoll(V);
    std::string key = UpperAscii(TrimBlanks(c.InKey()));
    if (key == "\x1b") return;
    std::string clicked = ClickedKey(w);
    if (!clicked.empty()) key = clicked;
    if (BarPressCloses(V, t0, kBarGuard)) return;
    if (key.size() == 1 && key[0] >= '1' && key[0] <= '5') {
      const std::string& slot = V.ListingSlots[key[0] - '0'];
      if (slot.empty()) continue;
      V.ListingPath = slot;
      LoadListing();
      return;
    }
    if (key == "I") {
      PrintTagList();
      return;
    }
    if (key == "O") {
      MouseHide();
      SearchListingFile();
      return;
    }
    if (key == "Q") QuitProgram();
  }
}

void PrintTagList() {
  MouseHide();
  // "TagList" names the file that the other parts call "tagList": names
  // are taken without regard to letter case. A node's file has one name.
  const std::string name = V.TagListName == "tagList" ? "TagList" : V.TagListName;
  TextFile tags = TextFile::Open(name, FileMode::Input);
  TextFile printer = TextFile::Open("LPT1", FileMode::Output);
  std::string_view line;
  while (tags.NextLine(line)) printer.WriteLine(line);
  printer.WriteLine("\xFF");
  printer.Close();
  tags.Close();
}

void LoadListing() {
  Console& c = Con();
  MouseHide();
  c.ClearScreen();
  c.Color(V.MenuFg, V.MenuBg);
  c.SetHeight(V.ChosenLines);
  c.Locate(1, 1);
  c.PrintBlanks(80);
  c.Locate(1, 1);
  c.Print("  Retour Menu Principal");
  c.Color(V.BoxFg, V.DeskBg);
  ClearDesk();
  IndexAreas(V.AreaCount);
  V.AreaCountInt = ToInt32(V.AreaCount);
  V.CurrentArea = 1;
  ExtractArea(V.CurrentArea, V.EntryCount);
  V.EntryCountInt = ToInt32(V.EntryCount);
  TakeLook();
  ViewEntries(V.CurrentArea);
}
