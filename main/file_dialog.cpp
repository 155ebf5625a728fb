// The file search dialog "Recherche du fichier à charger". The directory is
// listed onto the screen in black on black; the list holds every cell of
// that listing, also those a small screen could not keep. Walking
// changes the program's current drive and directory through the command
// shell; OK on a file and cancel put the home ones back.
#include "main/file_dialog.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/dos/shell.h"
#include "common/errors.h"
#include "common/term/console.h"
#include "common/text.h"
#include "main/boxes.h"
#include "main/file_menu.h"
#include "main/line_editor.h"
#include "main/scroll_list.h"
#include "main/site_config.h"
#include "main/state.h"
#include "main/toolkit.h"

namespace {

constexpr int kListTop = 6;
constexpr int kItemCol = 8, kItemWidth = 19;
constexpr int kScrollCol = 27;
constexpr int kFileRow = 14, kFileCol = 30, kFileWidth = 40;
constexpr int kMaskRow = 11, kMaskCol = 40, kMaskWidth = 12;
constexpr int kDriveRow = 9;
constexpr double kDoubleClickMin = 0.1, kDoubleClickMax = 0.3;

// One run of the dialog.
struct Dialog {
  std::string dir;                 // SearchDir: "C:\BBS", "C:\" or, after a drive change, "D:"
  std::string mask;                // SearchMask
  std::vector<std::string> items;  // DirList; items[0] is item 1, ".."
  int sel = 1;
  int first = 0;
  int clicks = 0;
  double click_time = 0;
  int thumb = 0;        // row of the thumb last drawn; kept across listings
  unsigned layout = 0;  // the console's height count it is laid out for
};

int ScreenLines() {
  return V.ScreenLines;
}
int ListRows() {
  return ScreenLines() - 13;
}
int Count(const Dialog& d) {
  return static_cast<int>(d.items.size());
}
int Visible(const Dialog& d) {
  return std::min(Count(d), ListRows());
}

// A directory and a name joined with exactly one "\".
std::string JoinDir(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '\\') return dir + name;
  return dir + "\\" + name;
}

std::string WithoutBlanks(const std::string& s) {
  std::string t;
  for (char c : s)
    if (c != ' ') t += c;
  return t;
}

// ---------------------------------------------------------------------------
// Listing

bool IsDotCell(const std::string& cell) {
  std::string head = cell.substr(0, 12);
  return head == "        .   " || head == "        ..  ";
}

// DirList from the cells the listing printed: all of them, however many,
// whatever scrolled off the screen or wrapped there.
std::vector<std::string> DirItems(const std::vector<std::string>& cells) {
  std::vector<std::string> items = {".."};
  for (const std::string& cell : cells)
    if (!IsDotCell(cell)) items.push_back(cell);
  return items;
}

void DrawBackground() {
  Console& c = Con();
  int sl = ScreenLines();
  c.ClearScreen();
  c.Color(V.MenuFg, V.MenuBg);
  c.SetHeight(V.ChosenLines);
  c.Locate(1, 1);
  c.PrintBlanks(80);
  c.Locate(1, 1);
  c.Print("  Retour Menu Principal");
  c.Color(V.DeskFg, V.DeskBg);
  c.SetRegion(2, sl - 1);
  c.ClearRegion();
  c.SetRegion(1, sl);
}

void PrintAt(int row, int col, const std::string& text) {
  Con().Locate(row, col);
  Con().Print(text);
}

// The buttons sit on the row of their mouse zone, so label and zone
// coincide at every screen height.
int ButtonRow() {
  return ScreenLines() - 7;
}

void DrawDialogBox(const Dialog& d) {
  int sl = ScreenLines();
  DrawShadow(6, 31, sl - 10, 42);
  DrawFrame(5, 29, sl - 10, 42);
  PrintAt(6, 31, " Recherche du fichier à charger"_cp);
  PrintAt(8, 31, "Disque :" + d.dir.substr(0, 2));
  PrintAt(kDriveRow, 31, " <A> <B> <C> <D> <E> <F> <G> <H> <I>");
  PrintAt(kMaskRow, 31, "Masque : " + d.mask);
  PrintAt(13, 31, "Fichier : ");
  PrintAt(ButtonRow(), 31, "     < O K >    < A N N U L E R >");
}

void DrawListBox() {
  Console& c = Con();
  int sl = ScreenLines();
  c.Color(V.BoxFg, V.BoxBg);
  PrintAt(5, 7, TopBorder(22));
  PrintAt(sl - 6, 7, BottomBorder(22));
  for (int r = 6; r <= sl - 7; ++r) {
    PrintAt(r, 7, "│"_cp);
    PrintAt(r, 28, "│"_cp);
    c.Locate(r, kItemCol);
    c.PrintBlanks(kItemWidth);
  }
}

// The joined path of the selected item as the file field shows it: blanks
// removed while it fits, cut in the middle when it is longer than the field.
std::string FileFieldText(const Dialog& d) {
  std::string joined = JoinDir(d.dir, d.items[d.sel - 1]);
  std::string shown;
  if (joined.size() < kFileWidth) {
    shown = WithoutBlanks(joined);
  } else if (joined.size() == kFileWidth) {
    shown = joined;
  } else {
    shown = joined.substr(0, 3) + "..." + joined.substr(joined.size() - 31);
  }
  shown.resize(kFileWidth, ' ');
  return shown;
}

void DrawList(Dialog& d) {
  Console& c = Con();
  MouseHide();
  BringIntoRange(d.first, d.sel, Count(d), Visible(d));
  int visible = Visible(d);
  const std::string& selected = d.items[d.sel - 1];
  for (int r = kListTop; r < kListTop + visible; ++r) {
    std::string item = d.items[d.first + (r - kListTop)];
    if (item == selected) {
      c.Color(V.BoxBg, V.BoxFg);
    } else {
      c.Color(V.BoxFg, V.BoxBg);
    }
    item.resize(kItemWidth, ' ');
    PrintAt(r, kItemCol, item);
    PrintAt(r, kScrollCol, "░"_cp);
  }
  c.Color(V.BoxFg, V.BoxBg);
  int count = Count(d);
  if (count > ListRows()) {
    PrintAt(kListTop, kScrollCol, "\x18");
    PrintAt(ScreenLines() - 7, kScrollCol, "\x19");
    float f = 1.0f - static_cast<float>(count - d.sel) / static_cast<float>(count - visible);
    f = std::clamp(f, 0.0f, 1.0f);
    d.thumb = 7 + static_cast<int>(std::floor(static_cast<float>(visible - 2) * f));
    PrintAt(d.thumb, kScrollCol, "█"_cp);
  }
  PrintAt(kFileRow, kFileCol, FileFieldText(d));
  d.clicks = 0;
  MouseShow();
}

// The dialog drawn for the screen's height as it is now, its selection
// kept on view.
void DrawDialog(Dialog& d) {
  d.layout = Con().HeightChanges();
  Con().Color(0, 0);  // the last row as the listing left it, black
  DrawBackground();
  DrawDialogBox(d);
  DrawListBox();
  KeepInView(d.first, d.sel, Visible(d));
  DrawList(d);
}

// Lists the directory for the mask, reads the cells back, draws the dialog.
void ListAndDraw(Dialog& d) {
  Console& c = Con();
  MouseHide();
  c.Color(0, 0);
  c.SetHeight(V.ChosenLines);
  c.SetRegion(1, ScreenLines());
  c.ClearScreen();
  d.items = DirItems(ListDirectory(d.mask));
  MouseIgnoreHeld();
  d.first = 0;
  d.sel = 1;
  DrawDialog(d);
}

// ---------------------------------------------------------------------------
// Acting

void RestoreHome() {
  MouseHide();
  RunCommand(V.HomeDir.substr(0, 2));
  RunCommand("cd " + (V.HomeDir.size() > 2 ? V.HomeDir.substr(2) : std::string()));
}

void ChangeDrive(Dialog& d, char letter) {
  d.dir = std::string(1, letter) + ":";
  RunCommand(d.dir);
  RunCommand("cd \\");
  ListAndDraw(d);
}

void EnterFolder(Dialog& d, const std::string& command) {
  RunCommand(command);
  ProbeCurrentDirectory(d.dir);
  ListAndDraw(d);
}

// Why the settings could not be saved, for the last row.
std::string SaveFailureText(const RunError& e) {
  std::string why = e.code == ErrCode::DeviceFault        ? "le disque est plein"
                    : e.code == ErrCode::PermissionDenied ? "l'écriture est refusée"_cp
                                                          : "le disque ne répond pas"_cp;
  return "Listing non retenu : vx_dat.cfg n'a pas pu être enregistré, "_cp + why + " (" +
         ErrMessage(e.code) + ")";
}

// The chosen file becomes the listing: remembered in slot 1 when no slot
// holds it yet, then loaded. A save that fails (a full disk) is said on the
// last row; the listing opens all the same, remembered for this run only.
void OpenListing(const std::string& path) {
  auto& slots = V.ListingSlots;
  if (std::find(slots.begin() + 1, slots.begin() + 6, path) == slots.begin() + 6) {
    for (int i = 5; i >= 2; --i) slots[i] = slots[i - 1];
    slots[1] = path;
    try {
      WriteUserSettings();
    } catch (const RunError& e) {
      ShowLastRowReport(SaveFailureText(e));
    }
  }
  V.ListingPath = path;
  LoadListing();
}

// True when the dialog ends.
bool ActOnOk(Dialog& d) {
  const std::string item = d.items[d.sel - 1];  // a new listing replaces the list
  if (item == "..") {
    EnterFolder(d, "cd ..");
    return false;
  }
  if (item.size() >= 16 && item.compare(13, 3, "DIR") == 0) {
    // "OUTILS  .V2" is entered as "OUTILS.V2".
    EnterFolder(d, "cd " + WithoutBlanks(item.substr(0, 12)));
    return false;
  }
  std::string path = WithoutBlanks(JoinDir(d.dir, item));
  RestoreHome();
  OpenListing(path);
  return true;
}

// The drive a left press on the drive bar names (J and K have no label).
char DriveAtColumn(int col) {
  if (col < 33 || col > 73 || (col - 33) % 4 != 0) return 0;
  return static_cast<char>('A' + (col - 33) / 4);
}

enum class Action { kNone, kOk, kCancel };

// One pass of the input loop; true when the dialog ends.
bool Pass(Dialog& d) {
  Console& c = Con();
  ListInput in = ReadListInput(V);
  const std::string& k = in.key;
  // The terminal's height changed: the dialog follows it at once, and the
  // key is then taken on the new screen.
  if (d.layout != c.HeightChanges()) DrawDialog(d);
  int code = in.code;
  bool left = in.left;
  int row = V.MouseRow, col = V.MouseCol;
  int sl = ScreenLines();
  Action action = Action::kNone;

  // A second press soon after the first is OK on the selection.
  if (left) {
    double since = c.SecondsSince(d.click_time);
    if (since > kDoubleClickMin && since < kDoubleClickMax) ++d.clicks;
    if (d.clicks == 0) d.click_time = c.Timer();
    if (d.clicks == 1) action = Action::kOk;
  }

  if (left && row == kMaskRow && col > 27) {
    std::string text = "efic" + d.mask;
    EditField(text, kMaskCol, kMaskRow, kMaskWidth);
    d.mask = text;
    ListAndDraw(d);
    return false;
  }

  char drive = 0;
  if (left && row == kDriveRow && col > 27) drive = DriveAtColumn(col);
  if (k.size() == 1 && k[0] >= 'A' && k[0] <= 'I') drive = k[0];
  if (drive != 0) {
    ChangeDrive(d, drive);
    return false;
  }

  if (k == "\x1b" || V.MouseButtons == 2) action = Action::kCancel;
  if (k == "\r") action = Action::kOk;
  if (left && row == sl - 7 && col >= 36 && col <= 42) action = Action::kOk;
  if (left && row == sl - 7 && col >= 47 && col <= 63) action = Action::kCancel;
  if (left && row == 1) action = Action::kCancel;

  if (action == Action::kCancel) {
    RestoreHome();
    return true;
  }
  if (action == Action::kOk) return ActOnOk(d);

  // The scroll column acts as a key; a held press repeats at the console's
  // beat, and between its steps a typed key still acts.
  if (ScrollColumnStep(in, V, kScrollCol))
    code = ScrollColumnKey(row, d.thumb, kListTop, sl - 7, code);

  if (left && col >= kItemCol && col <= 26 && row >= kListTop && row <= sl - 8) {
    d.sel = row - kListTop + d.first + 1;
    DrawList(d);
    return false;
  }

  if (int jump = ListJump(k)) {
    JumpList(jump, d.first, d.sel, Count(d));
    DrawList(d);
    return false;
  }
  int step = ListStep(code, ListRows());
  if (step == 0) return false;
  d.first += step;
  d.sel += step;
  DrawList(d);
  return false;
}

}  // namespace

void SearchListingFile() {
  Dialog d;
  d.dir = V.HomeDir;
  if (d.dir.empty() || d.dir.back() != '\\') d.dir += '\\';
  d.mask = "*.*";
  ListAndDraw(d);
  while (!Pass(d)) {
  }
}
