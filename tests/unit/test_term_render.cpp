#include <gtest/gtest.h>

#include <string>

#include "common/term/term_render.h"

namespace {

Screen BlankScreen(int rows = 25) {
  Screen s;
  s.rows = rows;
  return s;
}

// A renderer that has already sent its first, full frame of `screen`.
FrameRenderer Primed(const Screen& screen, Charset cs = Charset::kUtf8, int rows = 25,
                     int cols = 80) {
  FrameRenderer r(cs);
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

TEST(FrameRenderer, FirstFrameClearsAndDrawsEverything) {
  Screen s = BlankScreen();
  s.At(1, 1).ch = 'A';
  s.At(25, 80).ch = 'Z';
  FrameRenderer r;
  r.SetTerminalSize(25, 80);
  std::string out = Frame(r, s);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_NE(out.find('A'), std::string::npos);
  EXPECT_NE(out.find('Z'), std::string::npos);
  EXPECT_GE(out.size(), 25u * 80u);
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

TEST(FrameRenderer, AdjacentCellsNeedNoMoveAndSameRowMovesColumnOnly) {
  Screen s = BlankScreen();
  FrameRenderer r = Primed(s);
  s.At(3, 3).ch = 'a';
  s.At(3, 4).ch = 'b';
  s.At(3, 5).ch = 'c';
  s.At(3, 20).ch = 'd';
  s.At(7, 1).ch = 'e';
  EXPECT_EQ(Frame(r, s), "\x1b[3;3Habc\x1b[20Gd\x1b[7;1He");
}

TEST(FrameRenderer, ShortGapIsSentAgainRatherThanMovedOver) {
  Screen s = BlankScreen();
  s.At(4, 2).attr = 0x70;
  FrameRenderer r = Primed(s);
  s.At(3, 1).ch = 'a';
  s.At(3, 3).ch = 'b';  // one unchanged blank between: cheaper than a move
  s.At(4, 1).ch = 'c';
  s.At(4, 3).ch = 'd';  // the unchanged cell between has other colours: a move
  EXPECT_EQ(Frame(r, s), "\x1b[3;1Ha b\x1b[4;1Hc\x1b[3Gd");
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
    s.At(1, 1).attr = static_cast<uint8_t>(dos);
    s.At(1, 2).attr = static_cast<uint8_t>(0x07 | (dos << 4));
    std::string out = Frame(r, s);
    if (dos == 0) {
      EXPECT_EQ(out, "\x1b[1;1H\x1b[30m ");  // the second cell did not change
    } else if (dos == 7) {
      EXPECT_EQ(out, "\x1b[1;2H\x1b[47m ");
    } else {
      EXPECT_EQ(out, std::string("\x1b[1;1H\x1b[") + fg[dos] + "m \x1b[37;" + bg[dos] + "m ")
          << "colour " << dos;
    }
  }
}

class ControlBytes : public ::testing::TestWithParam<Charset> {};

TEST_P(ControlBytes, NoCellByteReachesTheTerminalAsAControl) {
  Screen s = BlankScreen();
  for (int b = 0; b < 256; ++b) s.At(1 + b / 80, 1 + b % 80) = Cell{static_cast<uint8_t>(b), 0x07};
  FrameRenderer r(GetParam());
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
  EXPECT_EQ(Frame(r, s).rfind("\x1b[0m\x1b[2J", 0), 0u);
  r.SetTerminalSize(30, 100);
  EXPECT_EQ(Frame(r, s).rfind("\x1b[0m\x1b[2J", 0), 0u);
  Screen tall = BlankScreen(50);
  EXPECT_EQ(Frame(r, tall).rfind("\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_EQ(Frame(r, tall), "");
}

TEST(ChooseCharset, EnvironmentPicksTheEncoding) {
  struct Case {
    const char* charset;
    const char* term;
    Charset want;
  };
  for (const Case& c :
       {Case{nullptr, nullptr, Charset::kUtf8}, Case{nullptr, "xterm-256color", Charset::kUtf8},
        Case{"cp437", "xterm", Charset::kCp437}, Case{"CP437", nullptr, Charset::kCp437},
        Case{nullptr, "ansi", Charset::kCp437}, Case{nullptr, "ansi-bbs", Charset::kCp437},
        Case{nullptr, "pcansi", Charset::kCp437}, Case{nullptr, "syncterm", Charset::kCp437},
        Case{nullptr, "ansi-m", Charset::kUtf8}, Case{"utf-8", "syncterm", Charset::kUtf8},
        Case{"", "ansi", Charset::kCp437}}) {
    EXPECT_EQ(ChooseCharset(c.charset, c.term), c.want)
        << (c.charset ? c.charset : "-") << " / " << (c.term ? c.term : "-");
  }
}

}  // namespace
