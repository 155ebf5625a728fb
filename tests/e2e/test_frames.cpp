// The frames of the real vorlix on a terminal emulator: what moving in the
// viewer leaves on the terminal (cells changed, rows scrolled, blanks
// erased) is what a full repaint of the same screen shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/vorlix_fixture.h"

namespace {

struct ShownCell {
  char ch;
  int fg, bg;
};

// Rows 1 to 25: glyph and colours of each cell (a blank's foreground does
// not show, so it is left out).
std::vector<ShownCell> Snapshot(const e2e::PtySession& s) {
  std::vector<ShownCell> cells;
  for (int r = 1; r <= 25; ++r) {
    std::string row = s.RowCp437(r);
    for (int c = 1; c <= 80; ++c) {
      e2e::CellColours k = s.Colours(r, c);
      char ch = c <= static_cast<int>(row.size()) ? row[c - 1] : ' ';
      cells.push_back(ShownCell{ch, ch == ' ' ? 0 : k.fg, k.bg});
    }
  }
  return cells;
}

std::string FirstDifference(const std::vector<ShownCell>& a, const std::vector<ShownCell>& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].ch != b[i].ch || a[i].fg != b[i].fg || a[i].bg != b[i].bg)
      return "row " + std::to_string(i / 80 + 1) + " col " + std::to_string(i % 80 + 1);
  return "";
}

TEST_F(VorlixE2E, MovesInTheViewerShowWhatAFullRepaintShows) {
  UseDoorMode();
  e2e::PtySession& s = Launch(Options());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRowText(5, "CATDISK3.ZIP")) << s.Dump();
  // Fifteen entries down, three back up, one more down: the list scrolls
  // both ways.
  for (int i = 0; i < 15; ++i) s.Send("\x1b[B");
  ASSERT_TRUE(s.WaitForRowText(5, "CHRONO.ZIP")) << s.Dump();
  for (int i = 0; i < 3; ++i) s.Send("\x1b[A");
  ASSERT_TRUE(s.WaitForRowText(5, "TROUVE.COM")) << s.Dump();
  s.Send("\x1b[B");
  ASSERT_TRUE(s.WaitForRowText(5, "EDITEXT3.ZIP")) << s.Dump();
  std::vector<ShownCell> moved = Snapshot(s);

  // A resize repaints everything; the row below the screen stays blank.
  size_t before = s.Raw().size();
  s.Resize(26, 80);
  ASSERT_TRUE(s.WaitUntil([&] {
    size_t clear = s.Raw().find("\x1b[2J", before);
    return clear != std::string::npos && FirstDifference(Snapshot(s), moved).empty();
  })) << FirstDifference(Snapshot(s), moved)
      << s.Dump();
}

}  // namespace
