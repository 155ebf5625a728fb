// Turns the console's virtual screen into the bytes a terminal needs to show
// it: only the cells that look different since the last frame, with as few
// cursor moves and colour changes as it can, a list that moved by one row
// scrolled on the terminal, and runs of blanks as erase sequences where the
// erase shows the right background. Pure: it writes
// into a string.
#pragma once

#include <string>

#include "common/term/console.h"

enum class Charset { kUtf8, kCp437 };

// The output encoding the user's terminal wants: cp437 when
// VORLIX_CHARSET=cp437 or TERM names a PC/BBS ANSI terminal, UTF-8 otherwise.
// Either argument may be null (unset).
Charset ChooseCharset(const char* vorlix_charset, const char* term);

// How bright colours go out: kXterm as SGR 90-97 / 100-107; kIce, for the
// PC/BBS ANSI terminals that know only 30-37 / 40-47, as bold for a bright
// foreground and blink for a bright background (iCE colours).
enum class ColourForm { kXterm, kIce };

// iCE colours when the output is cp437 and TERM names a PC/BBS ANSI
// terminal (ansi, ansi-bbs, pcansi, syncterm). `term` may be null.
ColourForm ChooseColourForm(Charset charset, const char* term);

// The bytes that show a cell's cp437 byte: its glyph in UTF-8, or in cp437
// a printable byte (control bytes become look-alikes). Never a control byte.
const std::string& CellBytes(unsigned char ch, Charset charset);

// The ANSI colour index (0-7) of a DOS colour number (0-15, the low 3 bits).
int AnsiOfDos(int dos);

class FrameRenderer {
 public:
  // The colour form TERM asks for (ChooseColourForm).
  explicit FrameRenderer(Charset charset = Charset::kUtf8);
  FrameRenderer(Charset charset, ColourForm colours) : charset_(charset), colours_(colours) {}

  // The terminal's size; cells outside it are not sent. A change forces a
  // full repaint.
  void SetTerminalSize(int rows, int cols);
  // The next frame repaints everything (start, resize, after a child ran).
  void Invalidate() { valid_ = false; }
  // Appends the bytes of the frame that shows `screen` to `out`.
  void Render(const Screen& screen, std::string& out);

 private:
  void BeginFull(std::string& out);
  bool TryScroll(const Screen& screen, int rows, std::string& out);
  int Matches(const Screen& screen, int row, int shown_row) const;
  void RenderRow(const Screen& screen, int row, int cols, bool full, std::string& out);
  bool Changed(const Screen& screen, int row, int col, bool full) const;
  int TryErase(const Screen& screen, int row, int col, int cols, bool full, std::string& out);
  bool SkipGap(const Screen& screen, int row, int col, std::string& out);
  size_t MoveCost(int row, int col) const;
  void MoveTo(int row, int col, std::string& out);
  void SetColours(int fg, int bg, bool fg_free, std::string& out);
  void SetXtermColours(int fg, int bg, std::string& out);
  void SetIceColours(int fg, int bg, std::string& out);
  void PutCell(const Screen& screen, int row, int col, std::string& out);

  Charset charset_;
  ColourForm colours_ = ColourForm::kXterm;
  int term_rows_ = kMaxRows;
  int term_cols_ = kCols;
  bool valid_ = false;
  Screen shown_;               // what the terminal shows (when valid_)
  bool stale_[kMaxRows] = {};  // rows whose cells the terminal may show otherwise
  int cur_row_ = 0;            // terminal cursor; 0 = unknown
  int cur_col_ = 0;
  int fg_ = -1, bg_ = -1;  // colours last sent; -1 = unknown
};
