#include "common/term/term_render.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "common/cp437.h"

namespace {

// Printable cp437 stand-ins for the bytes a cp437 terminal would take as
// controls (0-31, 127): the nearest shape among the printable glyphs.
constexpr unsigned char kCp437LowStandIn[32] = {
    ' ',  'o', 'o',  '*', '*',  '*', '*',  0xF9,  // blank ☺ ☻ ♥ ♦ ♣ ♠ •
    0xDB, 'o', 0xDB, '*', '*',  '*', '*',  '*',   // ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼
    '>',  '<', '|',  '!', 'P',  'S', 0xFE, '|',   // ► ◄ ↕ ‼ ¶ § ▬ ↨
    '^',  'v', '>',  '<', 0xC0, '-', '^',  'v',   // ↑ ↓ → ← ∟ ↔ ▲ ▼
};
constexpr unsigned char kCp437DelStandIn = '^';  // ⌂

std::array<std::string, 256> BuildCp437Table() {
  std::array<std::string, 256> t;
  for (int b = 0; b < 256; ++b) {
    unsigned char out = static_cast<unsigned char>(b);
    if (b < 32) out = kCp437LowStandIn[b];
    if (b == 127) out = kCp437DelStandIn;
    t[b] = std::string(1, static_cast<char>(out));
  }
  return t;
}

void AppendNumber(std::string& out, int n) {
  char buf[12];
  int len = 0;
  do {
    buf[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out += buf[--len];
}

}  // namespace

Charset ChooseCharset(const char* vorlix_charset, const char* term) {
  if (vorlix_charset && *vorlix_charset)
    return strcasecmp(vorlix_charset, "cp437") == 0 ? Charset::kCp437 : Charset::kUtf8;
  if (term) {
    for (const char* name : {"ansi", "ansi-bbs", "pcansi", "syncterm"})
      if (std::strcmp(term, name) == 0) return Charset::kCp437;
  }
  return Charset::kUtf8;
}

const std::string& CellBytes(unsigned char ch, Charset charset) {
  static const std::array<std::string, 256> cp437 = BuildCp437Table();
  if (charset == Charset::kCp437) return cp437[ch];
  return Cp437Utf8(ch);
}

int AnsiOfDos(int dos) {
  // DOS counts blue, green, red upwards; ANSI counts red, green, blue.
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[dos & 7];
}

void FrameRenderer::SetTerminalSize(int rows, int cols) {
  rows = rows > 0 ? rows : kMaxRows;
  cols = cols > 0 ? cols : kCols;
  if (rows == term_rows_ && cols == term_cols_) return;
  term_rows_ = rows;
  term_cols_ = cols;
  valid_ = false;
}

void FrameRenderer::Render(const Screen& screen, std::string& out) {
  if (valid_ && screen.rows != shown_.rows) valid_ = false;  // height change
  bool full = !valid_;
  if (full) BeginFull(out);
  int rows = std::min(screen.rows, term_rows_);
  int cols = std::min(kCols, term_cols_);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      Cell cell = screen.At(r, c);
      if (!full && cell == shown_.At(r, c)) continue;
      PutCell(screen, r, c, out);
    }
  }
  shown_ = screen;
  valid_ = true;
}

void FrameRenderer::BeginFull(std::string& out) {
  // Reset the colours first, so the clear leaves the terminal's own blank.
  out += "\x1b[0m\x1b[2J";
  fg_ = bg_ = -1;
  cur_row_ = cur_col_ = 0;
}

void FrameRenderer::PutCell(const Screen& screen, int row, int col, std::string& out) {
  Cell cell = screen.At(row, col);
  if (!SkipGap(screen, row, col, out)) MoveTo(row, col, out);
  SetColours(cell, out);
  out += CellBytes(cell.ch, charset_);
  // After the terminal's last column the cursor position depends on the
  // terminal's wrap rules: treat it as unknown.
  if (col >= term_cols_) {
    cur_row_ = cur_col_ = 0;
  } else {
    cur_col_ = col + 1;
  }
}

bool FrameRenderer::SkipGap(const Screen& screen, int row, int col, std::string& out) {
  // A short run of unchanged cells in the colours already set is cheaper
  // to send again than a cursor move ("x y" instead of "x\x1b[12Gy").
  constexpr int kMaxGap = 3;
  if (row != cur_row_ || col <= cur_col_ || col - cur_col_ > kMaxGap) return false;
  std::string gap;
  for (int c = cur_col_; c < col; ++c) {
    Cell cell = screen.At(row, c);
    if (CellFg(cell) != fg_ || CellBg(cell) != bg_) return false;
    gap += CellBytes(cell.ch, charset_);
  }
  size_t move_len = 3 + (col >= 10 ? 2 : 1);  // ESC [ digits G
  if (gap.size() >= move_len) return false;
  out += gap;
  cur_col_ = col;
  return true;
}

void FrameRenderer::MoveTo(int row, int col, std::string& out) {
  if (row == cur_row_ && col == cur_col_) return;
  out += "\x1b[";
  if (row == cur_row_) {
    AppendNumber(out, col);
    out += 'G';  // column only, same row
  } else {
    AppendNumber(out, row);
    out += ';';
    AppendNumber(out, col);
    out += 'H';
  }
  cur_row_ = row;
  cur_col_ = col;
}

void FrameRenderer::SetColours(Cell cell, std::string& out) {
  int fg = CellFg(cell), bg = CellBg(cell);
  if (fg == fg_ && bg == bg_) return;
  // 30-37 / 40-47 for the dark colours, 90-97 / 100-107 for the bright ones.
  out += "\x1b[";
  if (fg != fg_) {
    AppendNumber(out, (fg >= 8 ? 90 : 30) + AnsiOfDos(fg));
    if (bg != bg_) out += ';';
  }
  if (bg != bg_) AppendNumber(out, (bg >= 8 ? 100 : 40) + AnsiOfDos(bg));
  out += 'm';
  fg_ = fg;
  bg_ = bg;
}
