#include "companion/help_viewer.h"

#include <algorithm>
#include <new>

#include "common/cp437.h"
#include "common/dos/textfile.h"
#include "common/errors.h"
#include "common/list_input.h"
#include "common/term/console.h"
#include "companion/state.h"

namespace vore {

namespace {

constexpr const char* kHelpFile = "vx_aide.txt";
constexpr size_t kTextCols = 76;
constexpr size_t kRecord = kTextCols + 1;
constexpr int kScrollCol = 79;
constexpr char kTrack = '\xb0';  // "░"
constexpr double kPagePause = 0.08;

// One run of the viewer. The line table holds every line of the file, one
// 77-byte record each, whatever the file's length.
struct HelpView {
  std::string HelpLines;  // record k (1-based) at (k - 1) * kRecord
  int64_t n = 0;          // lines in the file
  int64_t VisibleRows = 0;
  int64_t FirstLine = 1;
  int ThumbRow = 0;     // 0 until a scroll bar is drawn
  unsigned layout = 0;  // the console's height count it is laid out for
};

int64_t CountLines() {
  TextFile f = TextFile::Open(kHelpFile, FileMode::Input);
  int64_t n = 0;
  std::string_view line;
  while (f.NextLine(line)) ++n;
  f.Close();
  return n;
}

void SizeTable(HelpView& h) {
  size_t bytes = 0;
  if (__builtin_mul_overflow(static_cast<size_t>(h.n), kRecord, &bytes))
    Raise(ErrCode::OutOfMemory, kHelpFile);
  try {
    h.HelpLines.assign(bytes, ' ');
  } catch (const std::bad_alloc&) {
    Raise(ErrCode::OutOfMemory, kHelpFile);
  }
}

// Writes a line's record: 76 columns (tabs to the next multiple of 8, blanks
// after the text) and the track cell.
void FillRecord(std::string_view line, char* out) {
  size_t col = 0;
  for (char ch : line) {
    if (col >= kTextCols) break;
    if (ch == '\t') {
      size_t to = std::min(kTextCols, (col / 8 + 1) * 8);
      while (col < to) out[col++] = ' ';
    } else {
      out[col++] = ch;
    }
  }
  std::fill(out + col, out + kTextCols, ' ');
  out[kTextCols] = kTrack;
}

void LoadLines(HelpView& h) {
  TextFile f = TextFile::Open(kHelpFile, FileMode::Input);
  std::string_view line;
  for (int64_t k = 0; k < h.n; ++k) {
    // The file got shorter since it was counted.
    if (!f.NextLine(line)) Raise(ErrCode::InputPastEnd, kHelpFile);
    FillRecord(line, h.HelpLines.data() + static_cast<size_t>(k) * kRecord);
  }
  f.Close();
}

void DrawFrame() {
  Console& c = Con();
  int last = VX.ScreenLines;
  const std::string rule(kTextCols, '\xc4');  // "─"
  c.Locate(2, 2);
  c.PrintLn("┌"_cp + rule + "┐"_cp);
  const std::string side = "│"_cp + std::string(kTextCols, ' ') + "│"_cp;
  for (int r = 3; r <= last - 1; ++r) {
    c.Locate(r, 2);
    c.PrintLn(side);
  }
  // No line break after the last row: the screen must not scroll.
  c.Locate(last, 2);
  c.Print("└"_cp + rule + "┘"_cp);
}

void DrawPage(HelpView& h, bool page_move) {
  int64_t last_first = h.n - h.VisibleRows + 1;
  if (h.FirstLine > last_first) h.FirstLine = last_first;
  if (h.FirstLine < 1) h.FirstLine = 1;
  Console& c = Con();
  for (int64_t i = 0; i < h.VisibleRows; ++i) {
    size_t at = static_cast<size_t>(h.FirstLine + i - 1) * kRecord;
    c.Locate(static_cast<int>(3 + i), 3);
    c.PrintLn(std::string_view(h.HelpLines).substr(at, kRecord));
  }
  if (h.n > h.VisibleRows) {
    int v = static_cast<int>(h.VisibleRows);
    c.Locate(3, kScrollCol);
    c.Print("\x18");  // up arrow
    c.Locate(3 + v, kScrollCol);
    c.Print("\x19");  // down arrow
    h.ThumbRow = ThumbRowFor(h.n, h.VisibleRows, h.FirstLine);
    c.Locate(h.ThumbRow, kScrollCol);
    c.Print("█"_cp);
  }
  // Slows paging while the button is held on the track.
  if (page_move) c.WaitSeconds(kPagePause);
}

// The key of a left click on the scroll column, read back from the screen:
// an arrow steps a line, the track pages towards the click; the thumb and
// the frame give nothing.
int ScrollColumnKey(const HelpView& h) {
  switch (Con().ReadChar(VX.MouseRow, kScrollCol)) {
    case 0x18:
      return VX.KeyUp;
    case 0x19:
      return VX.KeyDown;
    case static_cast<unsigned char>(kTrack):
      if (VX.MouseRow > h.ThumbRow) return VX.KeyPageDown;
      if (VX.MouseRow < h.ThumbRow) return VX.KeyPageUp;
      return 0;
    default:
      return 0;
  }
}

// Moves by a key code; false for any other key.
bool Move(HelpView& h, int code) {
  if (code == VX.KeyDown) {
    h.FirstLine += 1;
  } else if (code == VX.KeyUp) {
    h.FirstLine = std::max<int64_t>(h.FirstLine - 1, 1);
  } else if (code == VX.KeyPageDown) {
    h.FirstLine += h.VisibleRows;
  } else if (code == VX.KeyPageUp) {
    h.FirstLine -= h.VisibleRows;
  } else {
    return false;
  }
  DrawPage(h, code == VX.KeyPageDown || code == VX.KeyPageUp);
  return true;
}

// The frame and the page for the screen's height as it is now; the first
// line shown stays as far as the text allows.
void LayOut(HelpView& h) {
  h.layout = Con().HeightChanges();
  h.VisibleRows = std::min<int64_t>(h.n, VX.ScreenLines - 4);
  Con().Color(VX.DeskFg, VX.BoxBg);
  DrawFrame();
  DrawPage(h, false);
}

void RunViewer(HelpView& h) {
  Console& c = Con();
  for (;;) {
    // Only the last character counts: an extended key acts as the letter
    // of its scan code ("P" is Down, "M" is Right).
    ListInput in = ReadListInput(VX);
    if (h.layout != c.HeightChanges()) {
      MouseHide();
      LayOut(h);
      MouseShow();
    }
    int code = in.code;
    if (code == 27) return;
    if (int jump = ListJump(in.key)) {
      h.FirstLine = jump < 0 ? 1 : h.n;
      DrawPage(h, false);
      continue;
    }
    bool left = in.left;
    if (left && VX.MouseRow == 1 && VX.MouseCol >= 3 && VX.MouseCol <= 13) code = 'M';
    if (code == 'M') return;
    // A held button steps at the press, then repeats after a pause.
    if (ScrollColumnStep(in, VX, kScrollCol))
      if (int k = ScrollColumnKey(h)) code = k;
    if (code != 0) Move(h, code);
  }
}

}  // namespace

std::string HelpRecord(std::string_view line) {
  std::string r(kRecord, ' ');
  FillRecord(line, r.data());
  return r;
}

int ThumbRowFor(int64_t n, int64_t v, int64_t first_line) {
  return static_cast<int>(4 + (v - 2) * (first_line - 1) / (n - v));
}

void ViewHelp() {
  Console& c = Con();
  MouseHide();
  // The click on "Aide", if still held, does not reach the scroll column;
  // taken before anything shows, so a click aimed at the viewer counts.
  MouseIgnoreHeld();
  c.Color(VX.MenuFg, VX.MenuBg);
  c.Locate(1, 1);
  c.Print("  Retour Menu");
  c.PrintBlanks(80 - 13);
  c.Color(VX.DeskFg, VX.BoxBg);

  // Released when the viewer returns, or fails.
  HelpView h;
  h.n = CountLines();
  SizeTable(h);
  LoadLines(h);
  h.FirstLine = 1;
  LayOut(h);
  MouseShow();
  RunViewer(h);
}

}  // namespace vore
