#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "main/scroll_list.h"
#include "main/state.h"

namespace {

struct RangeCase {
  int top, current, count, visible;
  int want_top, want_current;
};

TEST(ScrollList, BringIntoRangeInItsOrder) {
  const RangeCase cases[] = {
      {96, 101, 100, 16, 84, 100},  // Page Down near the end of 100 areas
      {-16, -11, 100, 16, 0, 1},    // Page Up past the top
      {0, 1, 5, 5, 0, 1},           // a list shorter than its rows
      {3, 9, 5, 5, 0, 5},           // moved past the end of a short list
      {0, 1, 0, 0, 0, 0},           // no items: the selection becomes 0
  };
  for (const RangeCase& c : cases) {
    int top = c.top, current = c.current;
    BringIntoRange(top, current, c.count, c.visible);
    EXPECT_EQ(top, c.want_top) << c.top << "/" << c.current;
    EXPECT_EQ(current, c.want_current) << c.top << "/" << c.current;
  }
}

TEST(ScrollList, KeysAndTheScrollColumn) {
  V.KeyDown = 80;
  V.KeyUp = 72;
  V.KeyPageUp = 73;
  V.KeyPageDown = 81;
  EXPECT_EQ(ListStep(80, 16), 1);
  EXPECT_EQ(ListStep('H', 16), -1);  // a letter with the scan code's value
  EXPECT_EQ(ListStep(81, 16), 16);
  EXPECT_EQ(ListStep(73, 16), -16);
  EXPECT_EQ(ListStep(0, 16), 0);
  EXPECT_EQ(ListStep('M', 16), 0);
  // Rows 4 to 20, thumb on row 9.
  EXPECT_EQ(ScrollColumnKey(12, 9, 4, 20, 0), 81);
  EXPECT_EQ(ScrollColumnKey(6, 9, 4, 20, 0), 73);
  EXPECT_EQ(ScrollColumnKey(9, 9, 4, 20, 'P'), 'P');  // the thumb: the typed key stands
  EXPECT_EQ(ScrollColumnKey(4, 9, 4, 20, 0), 72);     // the arrow rows win
  EXPECT_EQ(ScrollColumnKey(20, 9, 4, 20, 0), 80);
  // No thumb drawn (row 0): every row but the arrows pages down.
  EXPECT_EQ(ScrollColumnKey(4, 0, 4, 20, 0), 72);
  EXPECT_EQ(ScrollColumnKey(11, 0, 4, 20, 0), 81);
}

// Polls of one list: the clock at each poll and whether the left button
// was down there; the double click shows at the expected poll only.
TEST(ListDoubleClicked, ASecondPressBetweenATenthAndThreeTenthsOfASecond) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, bool>> polls;
    int double_at;  // index of the poll that sees it; -1: none
  } cases[] = {
      {"TwoClicks", {{1.0, true}, {1.05, false}, {1.2, true}}, 2},
      {"TooQuick", {{1.0, true}, {1.05, true}}, -1},
      {"TooSlow", {{1.0, true}, {1.1, false}, {1.4, true}}, -1},
      {"HeldNeverCounts", {{1.0, true}, {1.05, true}, {1.1, true}, {1.15, true}}, -1},
  };
  for (const Case& c : cases) {
    double down_at = 0;
    int clicks = 0, seen = -1;
    for (size_t i = 0; i < c.polls.size(); ++i)
      if (ListDoubleClicked(c.polls[i].first, c.polls[i].second, down_at, clicks) && seen < 0)
        seen = static_cast<int>(i);
    EXPECT_EQ(seen, c.double_at) << c.name;
  }
}

}  // namespace
