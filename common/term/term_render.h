// Turns the console's virtual screen into the bytes a terminal needs to show
// it: only the cells that changed since the last frame, with as few cursor
// moves and colour changes as it can. Pure: it writes into a string.
#pragma once

#include <string>

#include "common/term/console.h"

enum class Charset { kUtf8, kCp437 };

// The output encoding the user's terminal wants: cp437 when
// VORLIX_CHARSET=cp437 or TERM names a PC/BBS ANSI terminal, UTF-8 otherwise.
// Either argument may be null (unset).
Charset ChooseCharset(const char* vorlix_charset, const char* term);

// The bytes that show a cell's cp437 byte: its glyph in UTF-8, or in cp437
// a printable byte (control bytes become look-alikes). Never a control byte.
const std::string& CellBytes(unsigned char ch, Charset charset);

// The ANSI colour index (0-7) of a DOS colour number (0-15, the low 3 bits).
int AnsiOfDos(int dos);

class FrameRenderer {
 public:
  explicit FrameRenderer(Charset charset = Charset::kUtf8) : charset_(charset) {}

  // The terminal's size; cells outside it are not sent. A change forces a
  // full repaint.
  void SetTerminalSize(int rows, int cols);
  // The next frame repaints everything (start, resize, after a child ran).
  void Invalidate() { valid_ = false; }
  // Appends the bytes of the frame that shows `screen` to `out`.
  void Render(const Screen& screen, std::string& out);

 private:
  void BeginFull(std::string& out);
  bool SkipGap(const Screen& screen, int row, int col, std::string& out);
  void MoveTo(int row, int col, std::string& out);
  void SetColours(Cell cell, std::string& out);
  void PutCell(const Screen& screen, int row, int col, std::string& out);

  Charset charset_;
  int term_rows_ = kMaxRows;
  int term_cols_ = kCols;
  bool valid_ = false;
  Screen shown_;     // what the terminal shows (when valid_)
  int cur_row_ = 0;  // terminal cursor; 0 = unknown
  int cur_col_ = 0;
  int fg_ = -1, bg_ = -1;  // colours last sent; -1 = unknown
};
