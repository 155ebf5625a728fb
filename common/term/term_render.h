// Turns the console's virtual screen into the bytes a terminal needs to show
// it: only the cells that look different since the last frame, with as few
// cursor moves and colour changes as it can, a list that moved by one row
// scrolled on the terminal, and runs of blanks as erase sequences where the
// erase shows the right background. One model of the terminal; which
// sequences it may use, and how colours go out, come from the terminal's
// capabilities (TermCaps). Pure: it writes into a string.
#pragma once

#include <string>
#include <utility>

#include "common/term/console.h"
#include "common/term/term_caps.h"

enum class Charset { kUtf8, kCp437 };

// The bytes that show a cell's cp437 byte: its glyph in UTF-8, or in cp437
// a printable byte (control bytes become look-alikes). Never a control byte.
const std::string& CellBytes(unsigned char ch, Charset charset);

// The ANSI colour index (0-7) of a DOS colour number (0-15, the low 3 bits).
int AnsiOfDos(int dos);

class FrameRenderer {
 public:
  explicit FrameRenderer(Charset charset = Charset::kUtf8, TermCaps caps = XtermCaps())
      : charset_(charset), caps_(std::move(caps)) {}

  // The terminal's size; cells outside it are not sent. A change forces a
  // full repaint. 0 for unknown (then nothing is scrolled: a region needs
  // the real last row).
  void SetTerminalSize(int rows, int cols);
  // The next frame repaints everything (start, resize, after a child ran).
  void Invalidate() { valid_ = false; }
  // Appends the bytes of the frame that shows `screen` to `out`.
  void Render(const Screen& screen, std::string& out);
  // The screen as this terminal can show it: the colours it lacks turned
  // into the nearest ones it has (dark backgrounds for bright ones it cannot
  // show, reverse video for light backgrounds on a terminal without colour).
  Cell Shown(Cell cell) const;
  const TermCaps& caps() const { return caps_; }

 private:
  const Screen& ShownScreen(const Screen& screen);
  void BeginFull(std::string& out);
  bool TryScroll(const Screen& screen, int rows, std::string& out);
  int Matches(const Screen& screen, int row, int shown_row) const;
  void RenderRow(const Screen& screen, int row, int cols, bool full, std::string& out);
  bool Changed(const Screen& screen, int row, int col, bool full) const;
  bool EraseShows(int bg) const;
  int ErasedBg() const;
  int TryErase(const Screen& screen, int row, int col, int cols, bool full, std::string& out);
  bool SkipGap(const Screen& screen, int row, int col, std::string& out);
  size_t ForwardCost(int n) const;
  size_t MoveCost(int row, int col) const;
  void MoveTo(int row, int col, std::string& out);
  void SetColours(int fg, int bg, bool fg_free, std::string& out);
  void SetDirectColours(int fg, int bg, std::string& out);
  void SetAttributeColours(int fg, int bg, std::string& out);
  void PutCell(const Screen& screen, int row, int col, std::string& out);

  Charset charset_;
  TermCaps caps_;
  int term_rows_ = kMaxRows;
  int term_cols_ = kCols;
  bool size_known_ = false;
  bool valid_ = false;
  Screen shown_;               // what the terminal shows (when valid_)
  Screen view_;                // the screen being rendered, as Shown() makes it
  bool stale_[kMaxRows] = {};  // rows whose cells the terminal may show otherwise
  int cur_row_ = 0;            // terminal cursor; 0 = unknown
  int cur_col_ = 0;
  int fg_ = -1, bg_ = -1;  // colours last sent (as Shown() gives them); -1 = unknown
};
