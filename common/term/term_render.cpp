#include "common/term/term_render.h"

#include <algorithm>
#include <array>
#include <cstdlib>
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

size_t Digits(int n) {
  size_t d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

// Light DOS backgrounds, shown in reverse video where there is no colour.
constexpr bool kLight[16] = {false, false, true, true, false, false, true, true,
                             false, true,  true, true, true,  true,  true, true};

uint8_t Attr(int fg, int bg) {
  return static_cast<uint8_t>(bg << 4 | fg);
}

// The ANSI colour (0-15) of a DOS colour number.
int AnsiColour(int dos) {
  return AnsiOfDos(dos) + (dos >= 8 ? 8 : 0);
}

bool IsBlank(Cell c) {
  return c.ch == ' ';
}

// Two cells look the same on the terminal: a blank shows only its
// background, so its foreground does not count.
bool LooksSame(Cell a, Cell b) {
  if (a.ch != b.ch) return false;
  return IsBlank(a) ? CellBg(a) == CellBg(b) : a.attr == b.attr;
}

}  // namespace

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
  size_known_ = rows > 0 && cols > 0;
  rows = rows > 0 ? rows : kMaxRows;
  cols = cols > 0 ? cols : kCols;
  if (rows == term_rows_ && cols == term_cols_) return;
  term_rows_ = rows;
  term_cols_ = cols;
  valid_ = false;
}

Cell FrameRenderer::Shown(Cell cell) const {
  int fg = CellFg(cell), bg = CellBg(cell);
  if (caps_.colours == 8) {
    // Bold brightens a foreground; blink a background only where the
    // terminal shows it so, else the dark pair (never blinking text).
    if (bg >= 8 && !(caps_.blink_is_bright_bg && caps_.blink)) bg &= 7;
    if (fg >= 8 && !caps_.bold) fg &= 7;
  } else if (caps_.colours == 0) {
    bool reverse = caps_.reverse && kLight[bg];
    fg = reverse ? 0 : fg >= 8 && caps_.bold ? 15 : 7;
    bg = reverse ? 7 : 0;
  }
  return Cell{cell.ch, Attr(fg, bg)};
}

const Screen& FrameRenderer::ShownScreen(const Screen& screen) {
  if (caps_.colours >= 16) return screen;
  view_.rows = screen.rows;
  for (int r = 0; r < screen.rows; ++r)
    for (int c = 0; c < kCols; ++c) view_.cells[r][c] = Shown(screen.cells[r][c]);
  return view_;
}

void FrameRenderer::Render(const Screen& original, std::string& out) {
  const Screen& screen = ShownScreen(original);
  if (valid_ && screen.rows != shown_.rows) valid_ = false;  // height change
  // An idle loop presents the same screen many times a second: nothing to
  // look for then.
  if (valid_ && std::none_of(std::begin(stale_), std::end(stale_), [](bool s) { return s; }) &&
      std::memcmp(screen.cells, shown_.cells, sizeof screen.cells) == 0)
    return;
  bool full = !valid_;
  if (full) BeginFull(out);
  int rows = std::min(screen.rows, term_rows_);
  int cols = std::min(kCols, term_cols_);
  if (!full) TryScroll(screen, rows, out);
  for (int r = 1; r <= rows; ++r) RenderRow(screen, r, cols, full, out);
  shown_ = screen;
  std::fill(std::begin(stale_), std::end(stale_), false);
  valid_ = true;
}

// The cells of a screen row that the terminal's row `shown_row` already
// shows.
int FrameRenderer::Matches(const Screen& screen, int row, int shown_row) const {
  if (stale_[shown_row - 1]) return 0;
  int n = 0;
  for (int c = 1; c <= std::min(kCols, term_cols_); ++c)
    n += LooksSame(screen.At(row, c), shown_.At(shown_row, c));
  return n;
}

// When rows of the screen moved up or down by one (a list that scrolls),
// the terminal moves them inside a scroll region, by a line deleted (up)
// or inserted (down) at the region's top, and only what differs after that
// is sent. The region is the run of rows where the move wins the most
// cells; the row it brings in is drawn whole. Only where the terminal has
// the region and both line operations.
bool FrameRenderer::TryScroll(const Screen& screen, int rows, std::string& out) {
  if (!caps_.scroll || !size_known_ || rows < 3) return false;
  constexpr int kMinGain = 32;  // cells: the sequences cost about 26 bytes
  int best_gain = 0, best_top = 0, best_bottom = 0, best_dir = 0;
  for (int dir : {1, -1}) {  // 1: rows moved up, -1: down
    // Max-sum run of rows r whose screen row matches terminal row r + dir
    // better than row r.
    int sum = 0, start = 0;
    for (int r = dir > 0 ? 1 : 2; r <= (dir > 0 ? rows - 1 : rows); ++r) {
      int gain = Matches(screen, r, r + dir) - Matches(screen, r, r);
      if (sum <= 0) {
        sum = 0;
        start = r;
      }
      sum += gain;
      // The row scrolled in (below the run going up, above it going down)
      // loses what it showed.
      int in_row = dir > 0 ? r + 1 : start - 1;
      int total = sum - Matches(screen, in_row, in_row);
      if (total > best_gain) {
        best_gain = total;
        best_dir = dir;
        best_top = dir > 0 ? start : start - 1;
        best_bottom = dir > 0 ? r + 1 : r;
      }
    }
  }
  if (best_gain < kMinGain) return false;
  // On a wider terminal the row scrolled in is blank right of the screen
  // too: in the terminal's own colours, not in the last ones set.
  if (term_cols_ > kCols && caps_.bce && caps_.sgr0) {
    out += "\x1b[0m";
    fg_ = bg_ = -1;
  }
  auto region = [&](int top, int bottom) {
    out += "\x1b[";
    AppendNumber(out, top);
    out += ';';
    AppendNumber(out, bottom);
    out += 'r';
  };
  region(best_top, best_bottom);
  out += "\x1b[";
  AppendNumber(out, best_top);
  out += best_dir > 0 ? ";1H\x1b[M" : ";1H\x1b[L";
  region(1, term_rows_);
  cur_row_ = cur_col_ = 0;  // setting the region moves the cursor
  int in_row;
  if (best_dir > 0) {
    for (int r = best_top; r < best_bottom; ++r) {
      std::copy_n(shown_.cells[r], kCols, shown_.cells[r - 1]);
      stale_[r - 1] = stale_[r];
    }
    in_row = best_bottom;
  } else {
    for (int r = best_bottom; r > best_top; --r) {
      std::copy_n(shown_.cells[r - 2], kCols, shown_.cells[r - 1]);
      stale_[r - 1] = stale_[r - 2];
    }
    in_row = best_top;
  }
  // The row scrolled in is blank as an erase leaves it.
  int bg = ErasedBg();
  stale_[in_row - 1] = bg < 0;
  std::fill_n(shown_.cells[in_row - 1], kCols, Cell{' ', Attr(0, std::max(bg, 0))});
  return true;
}

void FrameRenderer::BeginFull(std::string& out) {
  // Reset the colours first, so the clear leaves the terminal's own blank.
  if (caps_.sgr0) out += "\x1b[0m";
  out += caps_.clear;
  fg_ = bg_ = -1;
  cur_row_ = cur_col_ = 0;
}

bool FrameRenderer::Changed(const Screen& screen, int row, int col, bool full) const {
  return full || stale_[row - 1] || !LooksSame(screen.At(row, col), shown_.At(row, col));
}

void FrameRenderer::RenderRow(const Screen& screen, int row, int cols, bool full,
                              std::string& out) {
  for (int c = 1; c <= cols; ++c) {
    if (!Changed(screen, row, c, full)) continue;
    if (IsBlank(screen.At(row, c))) {
      if (int end = TryErase(screen, row, c, cols, full, out)) {
        c = end;
        continue;
      }
    }
    PutCell(screen, row, c, out);
  }
}

// An erase shows background `bg` once the colours are set for it: with bce
// the background set (but blink, standing for a bright background, does not
// brighten erased cells); without, only the terminal's own blank, which is
// black on a PC ANSI terminal and the look of a dark background where there
// are no colours.
bool FrameRenderer::EraseShows(int bg) const {
  if (caps_.bce) return !(caps_.colours == 8 && bg >= 8);
  return bg == 0 && (caps_.colours == 0 || caps_.own_bg_black);
}

// The background an erase shows with the colours set now; -1 unknown.
int FrameRenderer::ErasedBg() const {
  if (!caps_.bce) return caps_.colours == 0 || caps_.own_bg_black ? 0 : -1;
  if (bg_ < 0 || (caps_.colours == 8 && bg_ >= 8)) return -1;
  return bg_;
}

// A run of blanks from `col` in one background goes out as an erase (EL to
// the end of the row, or ECH) when the terminal has it, the erase shows
// that background, and it is shorter than the blanks themselves. Returns
// the last column dealt with, or 0 when the blanks are to be written.
int FrameRenderer::TryErase(const Screen& screen, int row, int col, int cols, bool full,
                            std::string& out) {
  Cell cell = screen.At(row, col);
  int bg = CellBg(cell);
  if (!EraseShows(bg)) return 0;
  int end = col;
  while (end < cols && IsBlank(screen.At(row, end + 1)) && CellBg(screen.At(row, end + 1)) == bg)
    ++end;
  int last = col;
  for (int c = col + 1; c <= end; ++c)
    if (Changed(screen, row, c, full)) last = c;
  int next = 0;
  for (int c = end + 1; c <= cols && !next; ++c)
    if (Changed(screen, row, c, full)) next = c;
  // EL would also erase what lies right of the screen on a wider terminal.
  bool to_end = caps_.el && end == cols && cols == term_cols_;
  int n = last - col + 1;
  size_t written = n + (next ? ForwardCost(next - last - 1) : 0);
  size_t erased;
  if (to_end) {
    erased = 3;
  } else if (caps_.ech) {
    erased = 3 + Digits(n) + (next ? ForwardCost(next - col) : 0);
  } else {
    return 0;
  }
  if (erased >= written) return 0;
  if (!SkipGap(screen, row, col, out)) MoveTo(row, col, out);
  SetColours(CellFg(cell), bg, true, out);
  if (to_end) {
    out += "\x1b[K";
    return cols;
  }
  out += "\x1b[";
  AppendNumber(out, n);
  out += 'X';
  return last;  // the cursor stays at `col`
}

void FrameRenderer::PutCell(const Screen& screen, int row, int col, std::string& out) {
  Cell cell = screen.At(row, col);
  if (caps_.last_cell_scrolls && row == term_rows_ && col == term_cols_) {
    // Writing there, a terminal that wraps at once would scroll the whole
    // screen up: a blank goes out as an erase, anything else not at all.
    if (!IsBlank(cell) || !caps_.el || !EraseShows(CellBg(cell))) return;
    MoveTo(row, col, out);
    SetColours(CellFg(cell), CellBg(cell), true, out);
    out += "\x1b[K";
    return;
  }
  if (!SkipGap(screen, row, col, out)) MoveTo(row, col, out);
  SetColours(CellFg(cell), CellBg(cell), IsBlank(cell), out);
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
  // A short run of cells in the colours already set is cheaper to send
  // again than a cursor move ("x y" instead of "x\x1b[Cy").
  if (row != cur_row_ || col <= cur_col_) return false;
  size_t move = MoveCost(row, col);
  std::string gap;
  for (int c = cur_col_; c < col; ++c) {
    Cell cell = screen.At(row, c);
    if (CellBg(cell) != bg_ || (!IsBlank(cell) && CellFg(cell) != fg_)) return false;
    gap += CellBytes(cell.ch, charset_);
    if (gap.size() >= move) return false;
  }
  out += gap;
  cur_col_ = col;
  return true;
}

// The bytes of a cursor move `n` columns forward on the same row (CUF);
// more than any other move where the terminal lacks it.
size_t FrameRenderer::ForwardCost(int n) const {
  constexpr size_t kNone = 1000;
  if (n <= 0) return 0;
  if (n == 1) return caps_.cuf1 || caps_.cuf ? 3 : kNone;
  return caps_.cuf ? 3 + Digits(n) : kNone;
}

size_t FrameRenderer::MoveCost(int row, int col) const {
  size_t cup = 4 + Digits(row) + Digits(col);
  if (row == cur_row_ && cur_col_ > 0) {
    if (col == cur_col_) return 0;
    if (col > cur_col_) return std::min(ForwardCost(col - cur_col_), cup);
    if (caps_.hpa) return 3 + Digits(col);
  }
  return cup;
}

// Forward on the same row by CUF, back by CHA, elsewhere by CUP; each only
// where the terminal has it (CUP always).
void FrameRenderer::MoveTo(int row, int col, std::string& out) {
  if (row == cur_row_ && col == cur_col_) return;
  bool same_row = row == cur_row_ && cur_col_ > 0;
  size_t cup = 4 + Digits(row) + Digits(col);
  out += "\x1b[";
  if (same_row && col > cur_col_ && ForwardCost(col - cur_col_) <= cup) {
    if (col - cur_col_ > 1 || !caps_.cuf1) AppendNumber(out, col - cur_col_);
    out += 'C';
  } else if (same_row && col < cur_col_ && caps_.hpa) {
    AppendNumber(out, col);
    out += 'G';
  } else {
    AppendNumber(out, row);
    out += ';';
    AppendNumber(out, col);
    out += 'H';
  }
  cur_row_ = row;
  cur_col_ = col;
}

// `fg_free`: the cell is a blank, any foreground shows it.
void FrameRenderer::SetColours(int fg, int bg, bool fg_free, std::string& out) {
  // Keep the foreground already set, unless the background change takes a
  // reset anyway (bright to dark in 8 colours, reverse off without colour).
  bool reset = bg_ >= 8 && bg < 8 && caps_.colours == 8;
  reset = reset || (bg_ > 0 && bg == 0 && caps_.colours == 0);
  if (fg_free && fg_ >= 0 && !reset) fg = fg_;
  if (fg == fg_ && bg == bg_) return;
  if (caps_.colours >= 16) {
    SetDirectColours(fg, bg, out);
  } else {
    SetAttributeColours(fg, bg, out);
  }
  fg_ = fg;
  bg_ = bg;
}

// Each of the 16 colours as the terminal's own (30-37 / 90-97 and
// 40-47 / 100-107 on xterm), foreground and background in one SGR.
void FrameRenderer::SetDirectColours(int fg, int bg, std::string& out) {
  out += "\x1b[";
  if (fg != fg_) {
    out += caps_.fg[AnsiColour(fg)];
    if (bg != bg_) out += ';';
  }
  if (bg != bg_) out += caps_.bg[AnsiColour(bg)];
  out += 'm';
}

// Eight colours (or none) and attributes: bold (1) for a bright
// foreground, blink (5) for a bright background where it shows as one,
// reverse (7) for a light background without colours. Turning an
// attribute off takes a reset (SGR 0, which every terminal of this kind
// knows) and then the whole set again.
void FrameRenderer::SetAttributeColours(int fg, int bg, std::string& out) {
  bool colour = caps_.colours == 8;
  bool bold = fg >= 8, blink = colour && bg >= 8, reverse = !colour && bg > 0;
  bool was_bold = fg_ >= 8, was_blink = colour && bg_ >= 8, was_reverse = !colour && bg_ > 0;
  bool reset = fg_ < 0 || bg_ < 0 || (was_bold && !bold) || (was_blink && !blink) ||
               (was_reverse && !reverse);
  std::string params;
  auto add = [&](const std::string& code) {
    if (code.empty()) return;
    if (!params.empty()) params += ';';
    params += code;
  };
  if (reset && caps_.sgr0) add("0");
  if (bold && (reset || !was_bold)) add("1");
  if (blink && (reset || !was_blink)) add("5");
  if (reverse && (reset || !was_reverse)) add("7");
  if (colour && (reset || (fg & 7) != (fg_ & 7))) add(caps_.fg[AnsiOfDos(fg)]);
  if (colour && (reset || (bg & 7) != (bg_ & 7))) add(caps_.bg[AnsiOfDos(bg)]);
  if (params.empty()) return;
  out += "\x1b[";
  out += params;
  out += 'm';
}
