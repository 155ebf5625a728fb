#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "common/cp437.h"
#include "common/errors.h"
#include "common/term/console.h"
#include "support/fixtures.h"

using ConsoleTest = ScreenTest;

TEST_F(ConsoleTest, PrintWrapsAndScrollsOnlyOnAFurtherCharacter) {
  Console& c = Con();
  c.Locate(25, 1);
  c.Print(std::string(80, 'x'));
  EXPECT_EQ(c.CursorRow(), 25);
  EXPECT_EQ(c.CursorCol(), 80);
  EXPECT_EQ(Row(24), std::string(80, ' '));  // nothing scrolled yet
  c.Print("y");
  EXPECT_EQ(Row(24), std::string(80, 'x'));
  EXPECT_EQ(Row(25, 1, 2), "y ");
}

TEST_F(ConsoleTest, HeightChangeClearsAndOtherHeightsFail) {
  Console& c = Con();
  c.Locate(1, 1);
  c.Print("abc");
  c.SetHeight(25);
  EXPECT_EQ(Row(1, 1, 3), "abc");  // same height: nothing changes
  c.SetHeight(43);
  EXPECT_EQ(c.Rows(), 43);
  EXPECT_EQ(Row(1, 1, 3), "   ");
  EXPECT_THROW(c.SetHeight(0), RunError);
  EXPECT_THROW(c.SetHeight(30), RunError);
}

// The chosen height as far as the terminal shows it, never under 24 rows.
TEST_F(ConsoleTest, TheChosenHeightGetsTheTerminalsRows) {
  struct {
    int chosen, terminal, rows;
  } const kCases[] = {{25, 0, 25},  {43, 0, 43},  {50, 0, 50},  {25, 24, 24},
                      {25, 25, 25}, {25, 60, 25}, {43, 24, 24}, {43, 30, 30},
                      {43, 43, 43}, {50, 49, 49}, {25, 23, 24}, {43, 10, 24}};
  Console& c = Con();
  int16_t lines = 0;
  c.TrackScreenLines(&lines);
  for (const auto& k : kCases) {
    script_->terminal_rows = k.terminal;
    EXPECT_EQ(c.RowsFor(k.chosen), k.rows) << k.chosen << " on " << k.terminal;
    c.SetHeight(k.chosen);
    EXPECT_EQ(c.Rows(), k.rows) << k.chosen << " on " << k.terminal;
    EXPECT_EQ(lines, k.rows) << "ScreenLines follows";
  }
  // Only a chosen height may be set, whatever the terminal has.
  script_->terminal_rows = 24;
  EXPECT_THROW(c.SetHeight(24), RunError);
  EXPECT_THROW(c.SetHeight(0), RunError);
}

// A resize seen at a key poll: the screen takes the new rows at once (the
// poll returns no key and sends no frame, so the caller lays out first);
// its rows above the last stay, the last row moves to the new bottom, and
// rows gained repeat the row above the old last one.
TEST_F(ConsoleTest, AResizeKeepsTheRowsAndMovesTheLastOne) {
  Console& c = Con();
  int16_t lines = 0;
  c.TrackScreenLines(&lines);
  c.SetHeight(43);
  lines = 43;
  script_->terminal_rows = 43;
  for (int r = 1; r <= 43; ++r) {
    c.Locate(r, 1);
    c.Print("row " + std::to_string(r));
  }
  unsigned changes = c.HeightChanges();
  script_->Resize(24).Key("a").Resize(30).Idle(1);
  EXPECT_EQ(c.InKey(), "");
  EXPECT_EQ(c.Rows(), 24);
  EXPECT_EQ(lines, 24);
  EXPECT_EQ(c.HeightChanges(), changes + 1);
  EXPECT_EQ(Row(23, 1, 6), "row 23");
  EXPECT_EQ(Row(24, 1, 6), "row 43");
  int presents = script_->presents;
  EXPECT_EQ(c.InKey(), "a");
  EXPECT_EQ(script_->presents, presents + 1);
  EXPECT_EQ(script_->shown.rows, 24);
  EXPECT_EQ(c.InKey(), "");
  EXPECT_EQ(c.Rows(), 30);
  EXPECT_EQ(c.HeightChanges(), changes + 2);
  EXPECT_EQ(Row(23, 1, 6), "row 23");
  for (int r = 24; r <= 29; ++r) EXPECT_EQ(Row(r, 1, 6), "row 23") << r;
  EXPECT_EQ(Row(30, 1, 6), "row 43");
  // A terminal the same height again changes nothing.
  script_->Idle(1);
  EXPECT_EQ(c.InKey(), "");
  EXPECT_EQ(c.HeightChanges(), changes + 2);
}

TEST_F(ConsoleTest, TextRegionScrollsInsideItself) {
  Console& c = Con();
  c.Locate(1, 1);
  c.Print("bar");
  c.SetRegion(2, 4);
  c.ClearRegion();
  for (const char* s : {"one", "two", "three", "four"}) c.PrintLn(s);
  EXPECT_EQ(Row(1, 1, 3), "bar");
  EXPECT_EQ(Row(2, 1, 5), "three");
  EXPECT_EQ(Row(3, 1, 4), "four");
  EXPECT_EQ(Row(4, 1, 4), "    ");
}

TEST_F(ConsoleTest, LiteralsBecomeCp437) {
  EXPECT_EQ("┌─┐"_cp, "\xDA\xC4\xBF");
  EXPECT_EQ("Répertoire"_cp, "R\x82pertoire");
  EXPECT_EQ("░█√∙"_cp, "\xB0\xDB\xFB\xF9");
  EXPECT_EQ("↑↓"_cp, "\x18\x19");
}

TEST_F(ConsoleTest, PointerCounterNeedsAsManyShowsAsHides) {
  Console& c = Con();
  EXPECT_EQ(c.MouseReset(), -1);
  EXPECT_FALSE(c.PointerVisible());
  c.MouseShowPointer();
  EXPECT_TRUE(c.PointerVisible());
  c.MouseHidePointer();
  c.MouseHidePointer();
  c.MouseShowPointer();
  EXPECT_FALSE(c.PointerVisible());
  c.MouseShowPointer();
  EXPECT_TRUE(c.PointerVisible());
}

TEST_F(ConsoleTest, WaitSurvivesMidnight) {
  script_->clock = 86399.9;
  Con().WaitSeconds(0.3);
  EXPECT_GT(script_->clock, 0.19);
  EXPECT_LT(script_->clock, 1.0);
}

// The clock starts again at midnight: spans, later readings and due times
// across it.
TEST_F(ConsoleTest, ClockArithmeticAcrossMidnight) {
  struct Case {
    double from, to, since, until;
  };
  for (const Case& k : {Case{100, 160, 60, 60}, Case{86390, 10, 20, 20}, Case{10, 5, 86395, -5},
                        Case{50000, 100, 36500, 36500}, Case{100, 50000, 49900, -36500}}) {
    EXPECT_DOUBLE_EQ(ClockSince(k.from, k.to), k.since) << k.from << " " << k.to;
    EXPECT_DOUBLE_EQ(ClockUntil(k.from, k.to), k.until) << k.from << " " << k.to;
  }
  EXPECT_DOUBLE_EQ(ClockAfter(86399.5, 1), 0.5);
  EXPECT_DOUBLE_EQ(ClockAfter(100, 0.25), 100.25);
  script_->clock = 86399.9;
  EXPECT_NEAR(Con().SecondsSince(86399.0), 0.9, 1e-9);
}

TEST_F(ConsoleTest, AButtonHeldFromTheScreenBeforeCountsOnlyOnceReleased) {
  Console& c = Con();
  script_->Mouse(1, 1, 5).Idle(3).Mouse(0, 1, 5).Mouse(1, 1, 5);
  c.InKey();  // the press reaches the screen before
  EXPECT_EQ(c.MouseRead().buttons, 1);
  c.MouseIgnoreHeld();  // a new screen is drawn
  for (int i = 0; i < 3; ++i) {
    c.InKey();
    EXPECT_EQ(c.MouseRead().buttons, 0) << "still held, pass " << i;
  }
  c.InKey();  // released
  EXPECT_EQ(c.MouseRead().buttons, 0);
  c.InKey();  // pressed again: this one counts
  EXPECT_EQ(c.MouseRead().buttons, 1);
}

TEST_F(ConsoleTest, HeldScrollPressStepsOnceThenRepeatsAfterTheDelay) {
  Console& c = Con();
  script_->step = 0.01;
  script_->Mouse(1, 10, 75).Idle(200).Mouse(0, 10, 75).Mouse(1, 10, 75);
  std::vector<double> steps;
  double start = 0;
  for (int i = 0; i < 201; ++i) {
    c.InKey();
    if (c.MouseRead().buttons != 1) continue;
    if (i == 0) start = c.Timer();
    if (!c.ScrollStepDue()) continue;
    steps.push_back(c.Timer() - start);
    // With nothing more coming from the terminal, the wait for input ends
    // when the next step is due.
    double next = steps.size() == 1 ? Console::kRepeatDelay : Console::kRepeatInterval;
    EXPECT_NEAR(ClockSince(c.Timer(), script_->wake_at), next, 0.011) << steps.size();
  }
  // Two seconds held: the press, then repeats from 0.4 s at 12 a second.
  ASSERT_GE(steps.size(), 2u);
  EXPECT_DOUBLE_EQ(steps[0], 0.0);
  EXPECT_NEAR(steps[1], Console::kRepeatDelay, 0.011);
  for (size_t k = 2; k < steps.size(); ++k)
    EXPECT_NEAR(steps[k] - steps[k - 1], Console::kRepeatInterval, 0.011);
  EXPECT_NEAR(static_cast<double>(steps.size()), 1 + 1 + (2.0 - 0.4) * 12, 2);
  c.InKey();  // released
  c.MouseRead();
  c.InKey();  // a new press steps at once
  EXPECT_EQ(c.MouseRead().buttons, 1);
  EXPECT_TRUE(c.ScrollStepDue());
  EXPECT_FALSE(c.ScrollStepDue());
}

namespace {

// A back end whose mouse reports queue up as a terminal's do: each read
// applies the next one, a settle applies them all.
class QueuedMouseBackend : public ScriptBackend {
 public:
  std::deque<MouseState> queue;
  MouseState ReadMouse() override {
    if (!queue.empty()) {
      mouse = queue.front();
      queue.pop_front();
    }
    return mouse;
  }
  void SettleMouse() override {
    while (!queue.empty()) ReadMouse();
  }
};

}  // namespace

// A click whose reports were still queued when the next screen was drawn
// (the press that closed the screen before) is not replayed on it.
TEST_F(ConsoleTest, ANewScreenDoesNotReplayAClickQueuedBeforeIt) {
  auto owned = std::make_unique<QueuedMouseBackend>();
  QueuedMouseBackend& b = *owned;
  InstallConsole(std::move(owned));
  Console& c = Con();
  const MouseState press{1, 14 * 8, 0}, release{0, 14 * 8, 0};
  b.queue = {press, release};
  c.MouseIgnoreHeld();
  EXPECT_EQ(c.MouseRead().buttons, 0);
  b.queue = {press};  // pressed before the screen, still held after it
  c.MouseIgnoreHeld();
  EXPECT_EQ(c.MouseRead().buttons, 0);
  b.queue = {release, press, release};  // released, then a click of its own
  EXPECT_EQ(c.MouseRead().buttons, 0);
  EXPECT_EQ(c.MouseRead().buttons, 1);
  EXPECT_EQ(c.MouseRead().buttons, 0);
  // Nothing held as the screen is drawn: a click that comes right after,
  // read before its release, counts.
  c.MouseIgnoreHeld();
  b.queue = {press, release};
  EXPECT_EQ(c.MouseRead().buttons, 1);
  EXPECT_EQ(c.MouseRead().buttons, 0);
}

// A paste reaches the program as keys only while a line editor accepts it,
// and never its control bytes.
TEST_F(ConsoleTest, PasteIsTypedOnlyWhileAccepted) {
  Console& c = Con();
  script_->Paste("a\r\nb");
  EXPECT_EQ(c.InKey(), "");
  c.AcceptPaste(true);
  script_->Paste("a\r\nb").Key("z");
  for (const char* want : {"a", "b", "z"}) EXPECT_EQ(c.InKey(), want);
  c.AcceptPaste(false);
  EXPECT_TRUE(script_->Done());
}
