#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/term/term_render.h"
#include "support/fixtures.h"

namespace {

Screen BlankScreen(int rows = 25) {
  Screen s;
  s.rows = rows;
  return s;
}

// A renderer that has already sent its first, full frame of `screen`.
FrameRenderer Primed(const Screen& screen, Charset cs = Charset::kUtf8, int rows = 25,
                     int cols = 80, const TermCaps& caps = XtermCaps()) {
  FrameRenderer r(cs, caps);
  r.SetTerminalSize(rows, cols);
  std::string out;
  r.Render(screen, out);
  return r;
}

std::string Frame(FrameRenderer& r, const Screen& s) {
  std::string out;
  r.Render(s, out);
  return out;
}

int Count(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

// Walks terminal output: control sequences ("ESC [ ... final") are skipped;
// returns the first byte outside them that a terminal takes as a control,
// or -1.
int FirstStrayControl(const std::string& out) {
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(out[i]);
    if (b == 0x1B) {
      if (i + 1 >= out.size() || out[i + 1] != '[') return b;
      i += 2;
      while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
      continue;
    }
    if (b < 0x20 || b == 0x7F) return b;
  }
  return -1;
}

// A small terminal that takes what the renderer sends as a terminal with
// the given capabilities does: erases in the background set only with bce
// (else in its own colours), blink as a bright background only where caps
// say so and never on erased cells, reverse video and bold without
// colours. It notes the first sequence those capabilities do not list, a
// character printed where the cursor position is not known, or the
// bottom-right cell written where that scrolls.
class Decoder {
 public:
  Decoder(int rows, int cols, Charset cs, const TermCaps& caps)
      : rows_(rows), cols_(cols), cs_(cs), caps_(caps), cells_(rows * cols), bottom_(rows) {
    for (int i = 0; i < 16; ++i) {
      if (!caps.fg[i].empty()) fg_code_[std::stoi(caps.fg[i])] = i;
      if (!caps.bg[i].empty()) bg_code_[std::stoi(caps.bg[i])] = i;
    }
  }

  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size() && error.empty();) {
      if (bytes[i] == '\x1b') {
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[' || end >= bytes.size()) {
          error = "a sequence that is not CSI";
          return;
        }
        Csi(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
        continue;
      }
      size_t len = 1;
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (cs_ == Charset::kUtf8) len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      Print(bytes.substr(i, len));
      i += len;
    }
  }

  // "" when every cell of the terminal's part of `screen` shows as the
  // renderer says this terminal can show it.
  std::string Differences(const Screen& screen, const FrameRenderer& r) const {
    for (int row = 1; row <= std::min(rows_, screen.rows); ++row)
      for (int c = 1; c <= std::min(cols_, kCols); ++c) {
        Cell want = r.Shown(screen.At(row, c));
        // Only a blank can be shown there, as an erase in its colours.
        bool erasable = want.ch == ' ' && (caps_.bce || (caps_.own_bg_black && CellBg(want) == 0));
        if (caps_.last_cell_scrolls && row == rows_ && c == cols_ && !erasable) continue;
        const Look& got = At(row, c);
        std::string glyph = CellBytes(want.ch, cs_);
        bool ok = got.glyph == glyph && got.bg == CellBg(want) &&
                  (glyph == " " || got.fg == CellFg(want));
        if (!ok)
          return "row " + std::to_string(row) + " col " + std::to_string(c) + ": want " +
                 std::to_string(want.ch) + "/" + std::to_string(want.attr) + ", shows '" +
                 got.glyph + "' fg " + std::to_string(got.fg) + " bg " + std::to_string(got.bg);
      }
    return "";
  }

  std::string error;

 private:
  struct Look {
    std::string glyph = " ";
    int fg = -1, bg = -1;  // DOS colours; -1 the terminal's own
  };
  Look& At(int r, int c) { return cells_[(r - 1) * cols_ + (c - 1)]; }
  const Look& At(int r, int c) const { return cells_[(r - 1) * cols_ + (c - 1)]; }

  static int Dos(int ansi) { return ansi < 0 ? -1 : AnsiOfDos(ansi & 7) + (ansi & 8); }

  // What a cell printed (or erased) now shows.
  Look Now(const std::string& glyph, bool erase) const {
    if (caps_.colours == 0) {
      bool rev = reverse_ && (caps_.bce || !erase);
      return Look{glyph, rev ? 0 : bold_ ? 15 : 7, rev ? 7 : 0};
    }
    if (erase && !caps_.bce) return Look{glyph, -1, caps_.own_bg_black ? 0 : -1};
    int fg = fg_ < 0 ? -1 : Dos(fg_ | (bold_ ? 8 : 0));
    bool bright_bg = blink_ && caps_.blink_is_bright_bg && !erase;
    int bg = bg_ < 0 ? -1 : Dos(bg_ | (bright_bg ? 8 : 0));
    if (blink_ && !caps_.blink_is_bright_bg && !erase) bg = -2;  // blinking text
    return Look{glyph, fg, bg};
  }

  void Print(const std::string& glyph) {
    if (col_ == 0) {
      error = "a character where the cursor position is unknown";
      return;
    }
    if (caps_.last_cell_scrolls && row_ == rows_ && col_ == cols_) {
      error = "the bottom-right cell written where that scrolls";
      return;
    }
    At(row_, col_) = Now(glyph, false);
    col_ = col_ == cols_ ? 0 : col_ + 1;  // the last column leaves it unknown
  }

  void Erase(int r, int from, int to) {
    for (int c = from; c <= std::min(to, cols_); ++c) At(r, c) = Now(" ", true);
  }

  // Deletes (n > 0) or inserts a line at the cursor row, inside the
  // scroll region.
  void Lines(int n) {
    if (row_ < top_ || row_ > bottom_) return;
    std::vector<Look> old(cells_);
    for (int r = row_; r <= bottom_; ++r) {
      int from = r + n;
      for (int c = 1; c <= cols_; ++c)
        At(r, c) =
            from >= row_ && from <= bottom_ ? old[(from - 1) * cols_ + (c - 1)] : Now(" ", true);
    }
    col_ = 1;
  }

  void Csi(const std::string& params, char final) {
    std::vector<int> p;
    size_t pos = 0;
    while (pos <= params.size() && !params.empty()) {
      size_t end = params.find(';', pos);
      if (end == std::string::npos) end = params.size();
      p.push_back(end > pos ? std::stoi(params.substr(pos, end - pos)) : 0);
      pos = end + 1;
    }
    auto arg = [&](size_t i, int def) { return i < p.size() && p[i] > 0 ? p[i] : def; };
    bool known = col_ > 0;
    switch (final) {
      case 'H':
        row_ = arg(0, 1);
        col_ = arg(1, 1);
        return;
      case 'G':
        if (!caps_.hpa) error = "CHA without hpa";
        col_ = arg(0, 1);
        return;
      case 'C':
        if (p.empty() ? !caps_.cuf1 : !caps_.cuf) error = "CUF the terminal lacks";
        if (!known) error = "CUF from an unknown position";
        col_ = std::min(cols_, col_ + arg(0, 1));
        return;
      case 'X':
        if (!caps_.ech) error = "ECH without ech";
        if (!known) error = "ECH at an unknown position";
        Erase(row_, col_, col_ + arg(0, 1) - 1);
        return;
      case 'K':
        if (!caps_.el) error = "EL without el";
        if (!known || arg(0, 0) != 0) error = "EL at an unknown position or not to the end";
        Erase(row_, col_, cols_);
        return;
      case 'r':
        if (!caps_.scroll) error = "a scroll region without csr";
        if (p.size() != 2) error = "a scroll region without both rows";
        top_ = arg(0, 1);
        bottom_ = std::min(rows_, arg(1, rows_));
        row_ = col_ = 1;
        return;
      case 'L':
      case 'M':
        if (!caps_.scroll || !p.empty()) error = "IL / DL the terminal lacks";
        Lines(final == 'M' ? 1 : -1);
        return;
      case 'J':
        if (arg(0, 0) == 2) {
          for (int r = 1; r <= rows_; ++r) Erase(r, 1, cols_);
        } else if (arg(0, 0) == 0 && known && !caps_.bbs) {
          Erase(row_, col_, cols_);
          for (int r = row_ + 1; r <= rows_; ++r) Erase(r, 1, cols_);
        } else {
          error = "an ED the terminal lacks";
        }
        return;
      case 'm':
        if (p.empty()) p.push_back(0);
        for (int code : p) Sgr(code);
        return;
      default:
        error = std::string("an unexpected sequence ") + final;
    }
  }

  void Sgr(int code) {
    if (code == 0 && caps_.sgr0) {
      fg_ = bg_ = -1;
      bold_ = blink_ = reverse_ = false;
    } else if (code == 1 && caps_.bold) {
      bold_ = true;
    } else if (code == 5 && caps_.blink) {
      blink_ = true;
    } else if (code == 7 && caps_.reverse) {
      reverse_ = true;
    } else if (fg_code_.count(code)) {
      fg_ = fg_code_.at(code);
    } else if (bg_code_.count(code)) {
      bg_ = bg_code_.at(code);
    } else {
      error = "SGR " + std::to_string(code) + " that the terminal lacks";
    }
  }

  int rows_, cols_;
  Charset cs_;
  TermCaps caps_;
  std::map<int, int> fg_code_, bg_code_;  // SGR code to ANSI colour 0-15
  std::vector<Look> cells_;
  int row_ = 1, col_ = 1;  // col_ 0: unknown
  int top_ = 1, bottom_;   // the scroll region
  int fg_ = -1, bg_ = -1;  // ANSI 0-15
  bool bold_ = false, blink_ = false, reverse_ = false;
};

// A screen of the kind the programs draw: a bar, boxes, lists of text in a
// few colours, long runs of blanks, bright backgrounds, control glyphs.
class ScreenMaker {
 public:
  explicit ScreenMaker(uint32_t seed) : s_(seed * 2654435761u + 7) {}
  int Below(int n) {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<int>(s_ % static_cast<uint32_t>(n));
  }
  uint8_t Attr() {
    static constexpr uint8_t kAttrs[] = {0x07, 0x1F, 0x1E, 0x70, 0x0F, 0x4E, 0x9F,
                                         0xE1, 0x30, 0x08, 0x8C, 0x07, 0x17, 0xF0};
    return kAttrs[Below(sizeof kAttrs)];
  }
  uint8_t Char() {
    static constexpr uint8_t kChars[] = {' ',  ' ',  ' ',  ' ',  'a',  'Z',  '0',  0xC4, 0xB3,
                                         0xDA, 0x82, 0xDB, 0x18, 0x00, 0xFF, 0x1B, 0x07};
    return kChars[Below(sizeof kChars)];
  }
  // Fills runs of one character or of text on `count` random rows.
  void Scribble(Screen& s, int count) {
    for (int i = 0; i < count; ++i) {
      int r = 1 + Below(s.rows);
      int c = 1 + Below(kCols);
      int len = 1 + Below(Below(2) ? 80 : 6);
      uint8_t attr = Attr();
      bool run = Below(2);
      uint8_t ch = Char();
      for (int k = c; k <= std::min(kCols, c + len - 1); ++k)
        s.At(r, k) = Cell{run ? ch : Char(), attr};
    }
  }

 private:
  uint32_t s_;
};

TEST(FrameRenderer, FirstFrameClearsAndDrawsEverything) {
  Screen s = BlankScreen();
  s.At(1, 1).ch = 'A';
  s.At(25, 80).ch = 'Z';
  FrameRenderer r(Charset::kUtf8, XtermCaps());
  r.SetTerminalSize(25, 80);
  std::string out = Frame(r, s);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  // Every cell is drawn: the colours the clear left are not taken on trust.
  Decoder d(25, 80, Charset::kUtf8, XtermCaps());
  d.Feed(out);
  EXPECT_EQ(d.error, "");
  EXPECT_EQ(d.Differences(s, r), "");
  EXPECT_EQ(Count(out, "\x1b[K"), 24);  // the blanks of each row but the last as one erase
}

TEST(FrameRenderer, UnchangedScreenSendsNothing) {
  Screen s = BlankScreen();
  FrameRenderer r = Primed(s);
  EXPECT_EQ(Frame(r, s), "");
}

TEST(FrameRenderer, OneCellChangeSendsOnlyThatCell) {
  Screen s = BlankScreen();
  FrameRenderer r = Primed(s);
  s.At(5, 10).ch = 'X';
  EXPECT_EQ(Frame(r, s), "\x1b[5;10HX");
}

TEST(FrameRenderer, AdjacentCellsNeedNoMoveAndSameRowMovesForward) {
  Screen s = BlankScreen();
  FrameRenderer r = Primed(s);
  s.At(3, 3).ch = 'a';
  s.At(3, 4).ch = 'b';
  s.At(3, 5).ch = 'c';
  s.At(3, 20).ch = 'd';
  s.At(7, 1).ch = 'e';
  EXPECT_EQ(Frame(r, s), "\x1b[3;3Habc\x1b[14Cd\x1b[7;1He");
}

TEST(FrameRenderer, ShortGapIsSentAgainRatherThanMovedOver) {
  Screen s = BlankScreen();
  s.At(4, 2).attr = 0x70;
  FrameRenderer r = Primed(s);
  s.At(3, 1).ch = 'a';
  s.At(3, 3).ch = 'b';  // one unchanged blank between: cheaper than a move
  s.At(4, 1).ch = 'c';
  s.At(4, 3).ch = 'd';  // the unchanged cell between has other colours: a move
  EXPECT_EQ(Frame(r, s), "\x1b[3;1Ha b\x1b[4;1Hc\x1b[Cd");
}

TEST(FrameRenderer, ColoursAreSentOnlyWhenTheyChange) {
  Screen s = BlankScreen();
  FrameRenderer r = Primed(s);
  for (int c = 1; c <= 10; ++c) s.At(2, c) = Cell{'x', 0x1E};  // yellow on blue
  for (int c = 1; c <= 10; ++c) s.At(4, c) = Cell{'y', 0x1E};
  s.At(6, 1) = Cell{'z', 0x1F};  // only the foreground differs
  std::string out = Frame(r, s);
  EXPECT_EQ(Count(out, "\x1b[93;44m"), 1);
  EXPECT_EQ(Count(out, "\x1b[97m"), 1);
  EXPECT_EQ(Count(out, "m"), 2);
}

TEST(FrameRenderer, DosColoursMapToAnsiWithBrightBackgrounds) {
  // DOS order (blue before red) to ANSI order; 8-15 bright, backgrounds too.
  const char* fg[16] = {"30", "34", "32", "36", "31", "35", "33", "37",
                        "90", "94", "92", "96", "91", "95", "93", "97"};
  const char* bg[16] = {"40",  "44",  "42",  "46",  "41",  "45",  "43",  "47",
                        "100", "104", "102", "106", "101", "105", "103", "107"};
  for (int dos = 0; dos < 16; ++dos) {
    Screen s = BlankScreen();  // grey on black: the colours last sent
    FrameRenderer r = Primed(s);
    s.At(1, 1) = Cell{'x', static_cast<uint8_t>(dos)};
    s.At(1, 2) = Cell{'x', static_cast<uint8_t>(0x07 | (dos << 4))};
    std::string want = "\x1b[1;1H";
    if (dos != 7) want += std::string("\x1b[") + fg[dos] + "m";
    want += "x";
    if (dos == 0) want += "\x1b[37m";
    if (dos == 7) want += "\x1b[47m";
    if (dos != 0 && dos != 7) want += std::string("\x1b[37;") + bg[dos] + "m";
    EXPECT_EQ(Frame(r, s), want + "x") << "colour " << dos;
  }
}

// PC/BBS ANSI terminals: bright colours as bold and blink on 30-37 / 40-47;
// what turns bold or blink off starts again from a reset.
TEST(FrameRenderer, IceColoursUseBoldAndBlink) {
  struct Case {
    uint8_t first, second;  // attributes of two cells side by side
    const char* want;       // after "ESC[1;1H"
  } cases[] = {
      {0x07, 0x0F, "x\x1b[1mx"},
      {0x0F, 0x07, "\x1b[1mx\x1b[0;37;40mx"},
      {0x1E, 0x1F, "\x1b[1;33;44mx\x1b[37mx"},
      {0x9F, 0x1F, "\x1b[1;5;44mx\x1b[0;1;37;44mx"},
      {0xE1, 0xF1, "\x1b[5;34;43mx\x1b[47mx"},
      {0xE1, 0x61, "\x1b[5;34;43mx\x1b[0;34;43mx"},
      {0x8C, 0x0C, "\x1b[1;5;31mx\x1b[0;1;31;40mx"},
      {0x70, 0x78, "\x1b[30;47mx\x1b[1mx"},
  };
  for (const Case& c : cases) {
    Screen s = BlankScreen();
    FrameRenderer r = Primed(s, Charset::kCp437, 25, 80, BbsCaps(true));
    s.At(1, 1) = Cell{'x', c.first};
    s.At(1, 2) = Cell{'x', c.second};
    EXPECT_EQ(Frame(r, s), std::string("\x1b[1;1H") + c.want)
        << std::hex << int(c.first) << " then " << int(c.second);
  }
}

// Runs of blanks go out as erases where the erase shows the right
// background: EL to the end of a row, ECH inside one, neither for a bright
// iCE background (blink does not brighten erased cells), no EL on a
// terminal wider than the screen, no ECH for a PC ANSI terminal.
TEST(FrameRenderer, RunsOfBlanksAreErasedWhereTheColoursAllow) {
  struct Case {
    const char* what;
    Charset cs;
    TermCaps caps;
    int cols;  // of the terminal
    uint8_t attr;
    int from, to;  // the run of blanks in row 3
    const char* want;
  } cases[] = {
      {"to the row end", Charset::kUtf8, XtermCaps(), 80, 0x1F, 1, 80, "\x1b[3;1H\x1b[44m\x1b[K"},
      {"inside a row", Charset::kUtf8, XtermCaps(), 80, 0x1F, 11, 40, "\x1b[3;11H\x1b[44m\x1b[30X"},
      {"a short run", Charset::kUtf8, XtermCaps(), 80, 0x1F, 11, 13, "\x1b[3;11H\x1b[44m   "},
      {"a wider terminal", Charset::kUtf8, XtermCaps(), 100, 0x1F, 41, 80,
       "\x1b[3;41H\x1b[44m\x1b[40X"},
      {"a bright background", Charset::kUtf8, XtermCaps(), 80, 0xE0, 41, 80,
       "\x1b[3;41H\x1b[103m\x1b[K"},
      {"iCE, to the row end", Charset::kCp437, BbsCaps(true), 80, 0x1F, 41, 80,
       "\x1b[3;41H\x1b[44m\x1b[K"},
  };
  for (const Case& c : cases) {
    Screen s = BlankScreen();
    FrameRenderer r = Primed(s, c.cs, 25, c.cols, c.caps);
    for (int col = c.from; col <= c.to; ++col) s.At(3, col).attr = c.attr;
    EXPECT_EQ(Frame(r, s), c.want) << c.what;
  }
  // A bright iCE background and a run inside a row for a PC ANSI terminal:
  // written out as blanks.
  for (uint8_t attr : {uint8_t{0xE0}, uint8_t{0x10}}) {
    Screen s = BlankScreen();
    FrameRenderer r = Primed(s, Charset::kCp437, 25, 80, BbsCaps(true));
    int to = attr == 0x10 ? 60 : 80;
    for (int col = 21; col <= to; ++col) s.At(3, col).attr = attr;
    std::string out = Frame(r, s);
    EXPECT_EQ(Count(out, std::string(to - 20, ' ')), 1) << int(attr);
    EXPECT_EQ(out.find('K'), std::string::npos) << int(attr);
    EXPECT_EQ(out.find('X'), std::string::npos) << int(attr);
  }
}

// A blank shows only its background: a foreground change alone sends
// nothing, and blanks take the foreground already set.
TEST(FrameRenderer, BlanksIgnoreTheirForeground) {
  Screen s = BlankScreen();
  FrameRenderer r = Primed(s);
  for (int c = 1; c <= 80; ++c) s.At(4, c).attr = 0x0E;
  EXPECT_EQ(Frame(r, s), "");
  s.At(6, 1) = Cell{'a', 0x1E};
  s.At(6, 2) = Cell{' ', 0x17};
  s.At(6, 3) = Cell{'b', 0x1E};
  EXPECT_EQ(Frame(r, s), "\x1b[6;1H\x1b[93;44ma b");
}

// A list that moves up or down by one row is scrolled on the terminal
// inside a scroll region; only the row brought in and what else changed
// are sent.
TEST(FrameRenderer, AListMovedByOneRowIsScrolled) {
  Screen s = BlankScreen();
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) s.At(r, c) = Cell{static_cast<uint8_t>('A' + (r + c) % 26), 0x1E};
  for (int dir : {1, -1}) {
    FrameRenderer r = Primed(s);
    Screen moved = s;
    for (int row = 5; row <= 20; ++row)
      for (int c = 1; c <= 80; ++c) moved.At(row, c) = s.At(row + dir, c);
    std::string out = Frame(r, moved);
    EXPECT_NE(out.find(dir > 0 ? "\x1b[5;20r\x1b[5;1H\x1b[M\x1b[1;25r"
                               : "\x1b[4;20r\x1b[4;1H\x1b[L\x1b[1;25r"),
              std::string::npos)
        << dir;
    EXPECT_LT(out.size(), 130u) << dir;
    Decoder d(25, 80, Charset::kUtf8, XtermCaps());
    FrameRenderer fresh(Charset::kUtf8, XtermCaps());
    fresh.SetTerminalSize(25, 80);
    d.Feed(Frame(fresh, s));
    d.Feed(Frame(fresh, moved));
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.Differences(moved, fresh), "");
  }
}

struct DecodeCase {
  const char* what;
  Charset cs;
  const char* term;  // its terminfo entry; "xterm" the built-in forms, "bbs" the BBS client form
  int rows, cols;    // of the terminal
  int screen_rows;
};

class DecodedFrames : public ::testing::TestWithParam<DecodeCase> {};

// Frame after frame of changing screens (text, runs of blanks, rows moved
// up as a list scrolls, full repaints): what the terminal shows is the
// screen, and nothing the terminal does not know goes out.
TEST_P(DecodedFrames, TheTerminalShowsTheScreen) {
  const DecodeCase& c = GetParam();
  ScreenMaker make(
      static_cast<uint32_t>(c.rows * 131 + c.cols + std::string(c.term).size() * 7 + int(c.cs)));
  TermCaps caps = std::string(c.term) == "xterm" ? XtermCaps()
                  : std::string(c.term) == "bbs" ? BbsCaps(true)
                                                 : ProfileOfTerm(c.term).caps;
  ASSERT_TRUE(caps.usable) << c.term;
  Decoder d(c.rows, c.cols, c.cs, caps);
  FrameRenderer r(c.cs, caps);
  r.SetTerminalSize(c.rows, c.cols);
  Screen s = BlankScreen(c.screen_rows);
  for (int frame = 0; frame < 300; ++frame) {
    switch (make.Below(8)) {
      case 0:  // a list scrolls by one row
        for (int row = 3; row < s.rows - 1; ++row)
          for (int col = 1; col <= kCols; ++col) s.At(row, col) = s.At(row + 1, col);
        break;
      case 1:
        if (make.Below(4) == 0) r.Invalidate();
        break;
      case 2:  // and back, with a row of its own coming in
        for (int row = s.rows - 1; row > 3; --row)
          for (int col = 1; col <= kCols; ++col) s.At(row, col) = s.At(row - 1, col);
        make.Scribble(s, 1);
        break;
      default:
        make.Scribble(s, 1 + make.Below(make.Below(3) ? 4 : 40));
    }
    std::string out = Frame(r, s);
    d.Feed(out);
    ASSERT_EQ(d.error, "") << c.what << ", frame " << frame;
    ASSERT_EQ(d.Differences(s, r), "") << c.what << ", frame " << frame;
    ASSERT_EQ(FirstStrayControl(out), -1) << c.what << ", frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, DecodedFrames,
    ::testing::Values(DecodeCase{"UTF-8 80x25", Charset::kUtf8, "xterm", 25, 80, 25},
                      DecodeCase{"cp437 80x25", Charset::kCp437, "xterm", 25, 80, 25},
                      DecodeCase{"BBS client 80x25", Charset::kCp437, "bbs", 25, 80, 25},
                      DecodeCase{"BBS client 80x50", Charset::kCp437, "bbs", 50, 80, 50},
                      DecodeCase{"UTF-8 100x30", Charset::kUtf8, "xterm", 30, 100, 25},
                      DecodeCase{"UTF-8 40x10", Charset::kUtf8, "xterm", 10, 40, 25},
                      DecodeCase{"BBS client 60x20", Charset::kCp437, "bbs", 20, 60, 43},
                      DecodeCase{"xterm-256color", Charset::kUtf8, "xterm-256color", 25, 80, 25},
                      DecodeCase{"tmux-256color", Charset::kUtf8, "tmux-256color", 25, 80, 25},
                      DecodeCase{"screen", Charset::kUtf8, "screen", 25, 80, 25},
                      DecodeCase{"linux", Charset::kUtf8, "linux", 25, 80, 25},
                      DecodeCase{"vt220", Charset::kUtf8, "vt220", 25, 80, 25},
                      DecodeCase{"vt220 100x30", Charset::kUtf8, "vt220", 30, 100, 25},
                      DecodeCase{"ansi", Charset::kCp437, "ansi", 25, 80, 25},
                      DecodeCase{"pcansi 80x50", Charset::kCp437, "pcansi", 50, 80, 50}),
    // Names from the case's own words, so each test keeps its name from
    // one run to the next.
    [](const ::testing::TestParamInfo<DecodeCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

class ControlBytes : public ::testing::TestWithParam<Charset> {};

TEST_P(ControlBytes, NoCellByteReachesTheTerminalAsAControl) {
  Screen s = BlankScreen();
  for (int b = 0; b < 256; ++b) s.At(1 + b / 80, 1 + b % 80) = Cell{static_cast<uint8_t>(b), 0x07};
  FrameRenderer r(GetParam(), XtermCaps());
  r.SetTerminalSize(25, 80);
  std::string out = Frame(r, s);
  EXPECT_EQ(FirstStrayControl(out), -1);
  if (GetParam() == Charset::kUtf8) {
    // No C1 control either: U+0080..U+009F would be C2 80..C2 9F.
    for (size_t i = 0; i + 1 < out.size(); ++i)
      if (static_cast<unsigned char>(out[i]) == 0xC2) {
        EXPECT_GE(static_cast<unsigned char>(out[i + 1]), 0xA0) << "at " << i;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Charsets, ControlBytes,
                         ::testing::Values(Charset::kUtf8, Charset::kCp437));

TEST(CellBytes, GlyphsInBothCharsets) {
  struct Case {
    unsigned char ch;
    const char* utf8;
    const char* cp437;
  };
  for (const Case& c :
       {Case{'A', "A", "A"}, Case{0x82, "é", "\x82"}, Case{0xC9, "╔", "\xC9"}, Case{0, " ", " "},
        Case{255, " ", "\xFF"}, Case{24, "↑", "^"}, Case{25, "↓", "v"}, Case{26, "→", ">"},
        Case{27, "←", "<"}, Case{7, "•", "\xF9"}, Case{127, "⌂", "^"}}) {
    EXPECT_EQ(CellBytes(c.ch, Charset::kUtf8), c.utf8) << int(c.ch);
    EXPECT_EQ(CellBytes(c.ch, Charset::kCp437), c.cp437) << int(c.ch);
  }
}

TEST(FrameRenderer, SmallTerminalGetsOnlyItsTopLeftPart) {
  Screen s = BlankScreen();
  FrameRenderer r = Primed(s, Charset::kUtf8, 10, 40);
  s.At(20, 5).ch = 'L';  // below the terminal
  s.At(5, 60).ch = 'R';  // right of it
  EXPECT_EQ(Frame(r, s), "");
  s.At(5, 40).ch = 'E';  // its last column
  s.At(6, 1).ch = 'F';
  EXPECT_EQ(Frame(r, s), "\x1b[5;40HE\x1b[6;1HF");
}

TEST(FrameRenderer, CursorIsPlacedAgainAfterTheLastColumn) {
  Screen s = BlankScreen();
  FrameRenderer r = Primed(s);
  s.At(3, 80).ch = 'a';
  s.At(4, 1).ch = 'b';
  EXPECT_EQ(Frame(r, s), "\x1b[3;80Ha\x1b[4;1Hb");
}

TEST(FrameRenderer, RepaintsInFullWhenInvalidatedResizedOrHeightChanges) {
  Screen s = BlankScreen();
  FrameRenderer r = Primed(s);
  r.Invalidate();
  EXPECT_EQ(Frame(r, s).rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  r.SetTerminalSize(30, 100);
  EXPECT_EQ(Frame(r, s).rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  Screen tall = BlankScreen(50);
  EXPECT_EQ(Frame(r, tall).rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_EQ(Frame(r, tall), "");
}

}  // namespace
