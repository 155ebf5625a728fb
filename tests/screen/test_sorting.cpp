/*
 * Checks the entry sort at three levels: the bare shell sort, the sort behind its timed progress
 * box, and the menu that starts it and hands over to the viewer. The sort and box tests fill the
 * global tables in V directly, while the menu tests load a listing; both then read the order back
 * from V. Keys, clicks and the clock come from a scripted backend, so input is queued before the
 * call under test. A menu or viewer still waiting when the script runs out is ended by ScriptStop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/cp437.h"
#include "common/errors.h"
#include "common/text.h"
#include "main/boxes.h"
#include "main/sorting.h"
#include "main/viewer.h"
#include "screen/browse_fixture.h"

namespace {

using Entry = std::pair<std::string, double>;

// The fixture reads and writes the tables in V, where names and sizes are parallel and an entry is
// the same subscript in both. Row 16, column 37 is the cell watched for the spinner, and what is
// drawn there collects in rec_->seen.
class SortTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    rec_ = &RecordSpinner(16, 37);
    Con().MouseReset();
  }
  // The entry tables hold exactly these entries (names padded to 12).
  void SetEntries(const std::vector<Entry>& entries) {
    // Subscript 0 is a filler: entries run from 1 to the count, so two entries make tables of
    // three elements.
    V.EntryNames.assign(1, "");
    V.EntrySizes.assign(1, 0);
    for (const Entry& e : entries) {
      V.EntryNames.push_back(Pad(e.first, 12));
      V.EntrySizes.push_back(e.second);
    }
    // The count is held twice, as a float and as an int, and both must agree with the tables.
    V.EntryCount = static_cast<float>(entries.size());
    V.EntryCountInt = static_cast<int>(entries.size());
  }
  // Names come back with their padding, so a comparison needs names padded to 12 as well.
  std::vector<Entry> Entries() const {
    std::vector<Entry> out;
    for (int i = 1; i <= V.EntryCountInt; ++i) out.emplace_back(V.EntryNames[i], V.EntrySizes[i]);
    return out;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (int i = 1; i <= V.EntryCountInt; ++i) out.push_back(TrimBlanks(V.EntryNames[i]));
    return out;
  }
  // Runs the Outils menu; false when the script ran out first.
  bool Menu() {
    // True means the menu returned by itself. False means something, the menu or the viewer opened
    // from it, was still asking for input at the end of the script.
    try {
      ShowSortMenu();
      return true;
    } catch (const ScriptStop&) {
      return false;
    }
  }
  // Borrowed, not owned: SetUp points it at the backend that RecordSpinner returns.
  RecordingBackend* rec_ = nullptr;
};

// ---------------------------------------------------------------------------
// The shell sort

TEST_F(SortTest, NamesInByteOrderSizesFollow) {
  // Upper case precedes lower case: "A" is 65, "B" 66 and "a" 97. The sizes 1, 2, 3 must therefore
  // end as 3, 1, 2.
  SetEntries({{"B.ZIP", 1}, {"a.zip", 2}, {"A.ZIP", 3}});
  ShellSortEntries(kSortByName);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.ZIP", "B.ZIP", "a.zip"}));
  EXPECT_EQ(V.EntrySizes[1], 3);
  EXPECT_EQ(V.EntrySizes[2], 1);
  EXPECT_EQ(V.EntrySizes[3], 2);

  // Unsigned bytes: "é" (130) after "z"; the stored blanks sort before
  // every printable character, so a name that begins another comes first.
  SetEntries({{"\x82T\x82.TXT", 1}, {"ZZ.TXT", 2}, {"AB.TXT", 3}, {"A.TXT", 4}, {"AB", 5}});
  ShellSortEntries(kSortByName);
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"A.TXT", "AB", "AB.TXT", "ZZ.TXT", "\x82T\x82.TXT"}));
}

TEST_F(SortTest, SizesInNumericOrder) {
  // Compared as text, 1000 would come before 99; the values are chosen to expose that.
  SetEntries({{"A", 1000}, {"B", 99}, {"C", 1e9}, {"D", 0}, {"E", 100}});
  ShellSortEntries(kSortBySize);
  EXPECT_EQ(Names(), (std::vector<std::string>{"D", "B", "E", "A", "C"}));
}

// Gap 2 exchanges (1, 3) only: A2 and C1 change places, and that pass ends
// the gap (its limit becomes 1 - 2). Gap 1 then finds every pair in order.
// The two entries of size 1 come out as C before B: the sort is not stable.
TEST_F(SortTest, EqualKeysTakeTheOrderTheStepsGive) {
  SetEntries({{"A", 2}, {"B", 1}, {"C", 1}, {"D", 3}});
  EXPECT_EQ(ShellSortEntries(kSortBySize), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"C", "B", "A", "D"}));

  // Equal keys are never exchanged.
  SetEntries({{"X", 5}, {"Y", 5}, {"Z", 5}});
  EXPECT_EQ(ShellSortEntries(kSortBySize), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"X", "Y", "Z"}));
}

TEST_F(SortTest, OrderedTablesExchangeNothingAndTheSpinnerStays) {
  // B and C share size 2, so an exchange on equal keys would show up in the count.
  SetEntries({{"A", 1}, {"B", 2}, {"C", 2}, {"D", 7}, {"E", 9}});
  for (int mode : {kSortBySize, kSortByName}) EXPECT_EQ(ShellSortEntries(mode), 0) << mode;
  EXPECT_EQ(rec_->seen, "");
  for (int n : {0, 1}) {
    SetEntries(std::vector<Entry>(n, {"Q", 4}));
    EXPECT_EQ(ShellSortEntries(kSortByName), 0) << n;
  }
}

TEST_F(SortTest, RandomTablesComeOutOrderedAndWhole) {
  // The fixed seed gives the same engine sequence on each run, so a failure can be repeated.
  std::mt19937 gen(7);
  for (int n : {2, 3, 17, 64, 1000}) {
    for (int mode : {kSortBySize, kSortByName}) {
      std::vector<Entry> in;
      std::uniform_int_distribution<int> pick(0, n / 2);  // plenty of equal keys
      for (int i = 0; i < n; ++i) {
        std::string name = "F" + std::to_string(pick(gen)) + (i % 3 ? ".ZIP" : ".arj");
        // Padded here too, because the final comparison is with names read back at their stored
        // width.
        in.emplace_back(Pad(name, 12), pick(gen) * 1000.0);
      }
      SetEntries(in);
      ShellSortEntries(mode);
      std::vector<Entry> out = Entries();
      for (size_t i = 1; i < out.size(); ++i) {
        if (mode == kSortBySize) {
          ASSERT_LE(out[i - 1].second, out[i].second) << n << " at " << i;
        } else {
          ASSERT_LE(out[i - 1].first, out[i].first) << n << " at " << i;
        }
      }
      // Sorting both lists as whole pairs removes the order from the comparison. A lost or doubled
      // entry, or a size parted from its name, still makes them differ.
      std::sort(in.begin(), in.end());
      std::sort(out.begin(), out.end());
      EXPECT_EQ(out, in) << "each name keeps its size, n = " << n;
    }
  }
}

// Gap 2: (1,3), (2,4), (3,5) exchange, then (1,3) once more; gap 1 finds
// A B C D E in order.
TEST_F(SortTest, TheSpinnerTurnsOncePerExchange) {
  SetEntries({{"E", 5}, {"D", 4}, {"C", 3}, {"B", 2}, {"A", 1}});
  long exchanges = ShellSortEntries(kSortBySize);
  EXPECT_EQ(exchanges, 4);
  std::string expected;
  // The four signs repeat in a cycle: four exchanges give one full turn, and a fifth would show
  // "/" again.
  for (long i = 0; i < exchanges; ++i) expected += "/-\\|"[i % 4];
  EXPECT_EQ(rec_->seen, expected);
}

TEST_F(SortTest, TablesShorterThanTheCountAreOutOfRange) {
  SetEntries({{"B", 2}, {"A", 1}});
  // The tables end at subscript 2, so a count of 5 sends the first gap-2 comparison, (1, 3), past
  // the end. That must surface as a RunError.
  V.EntryCountInt = 5;
  try {
    ShellSortEntries(kSortByName);
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, ErrCode::SubscriptOutOfRange);
  }
}

// ---------------------------------------------------------------------------
// The progress box

TEST_F(SortTest, BoxWithItsShadowTwoColumnsRightStaysUpOneSecond) {
  SetEntries({{"B", 2}, {"A", 1}});
  double start = rec_->clock;
  SortEntries(kSortByName);
  EXPECT_GE(rec_->clock - start, 1.0);
  EXPECT_LT(rec_->clock - start, 1.05);
  EXPECT_EQ(Row(15, 10, 30), TopBorder(30));
  EXPECT_EQ(Row(16, 10, 30), "│ Classement en cours      / │"_cp);
  EXPECT_EQ(Row(17, 10, 30), BottomBorder(30));
  EXPECT_TRUE(Boxed(16, 37));
  // The box covers columns 10 to 39 and rows 15 to 17. Moved two columns right and one row down,
  // its shadow shows in columns 40 and 41 from row 16, and along row 18 from column 12.
  for (int r = 16; r <= 18; ++r) {
    EXPECT_TRUE(Shadow(r, 40) && Shadow(r, 41)) << r;
    EXPECT_FALSE(Shadow(r, 42)) << r;
  }
  EXPECT_TRUE(Shadow(18, 12));
  EXPECT_FALSE(Shadow(18, 11));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));

  // Nothing to exchange: the box still shows for a second, no spinner.
  Con().ClearScreen();
  // The first sort left A (1) before B (2), so this one has no exchange to make. The cleared
  // screen ensures a sign in the spinner cell could not be a leftover.
  start = rec_->clock;
  SortEntries(kSortBySize);
  EXPECT_GE(rec_->clock - start, 1.0);
  EXPECT_EQ(Row(16, 37, 1), " ");
}

TEST_F(SortTest, TheSecondHoldsAcrossMidnight) {
  // The clock counts seconds of the day and wraps at 86400: one second after 86399.5 it reads 0.5.
  // A wait for 86400.5 would never end.
  rec_->clock = 86399.5;
  SetEntries({});
  SortEntries(kSortBySize);
  EXPECT_NEAR(rec_->clock, 0.5, 0.05);
}

// ---------------------------------------------------------------------------
// The Outils drop-down

const std::vector<std::string> kMenuRows = {
    "┌──────────────────────────────┐"_cp, "│                              │"_cp,
    "│ F Tri par taille de fichier  │"_cp, "│                              │"_cp,
    "│ A Tri par ordre alphabétique │"_cp, "│                              │"_cp,
    "└──────────────────────────────┘"_cp,
};

TEST_F(SortTest, MenuRowsAndEscape) {
  Load(CrLf({"Zone A", EntryLine("B.ZIP", 5, "b"), EntryLine("A.ZIP", 9, "a")}));
  rec_->Key("\x1b");
  EXPECT_TRUE(Menu());
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(Row(3 + i, 25, 32), kMenuRows[i]) << i;
    EXPECT_TRUE(Boxed(3 + i, 25) && Boxed(3 + i, 56)) << i;
  }
  EXPECT_EQ(Row(3, 24, 1), " ");
  EXPECT_FALSE(Shadow(10, 26));  // no shadow
  EXPECT_EQ(Names(), (std::vector<std::string>{"B.ZIP", "A.ZIP"}));
}

// The detail box finds each entry's own lines by name after the sort,
// while the area file keeps the listing's order.
TEST_F(SortTest, SortBySizeThenTheViewerOnTheSortedArea) {
  Load(CrLf({"Zone A", EntryLine("BIG.ZIP", 900, "gros"), "   suite gros",
             EntryLine("SMALL.ZIP", 10, "petit"), "   suite petit",
             EntryLine("MID.ZIP", 50, "moyen")}));
  // The key sorts and opens the viewer, which then uses up the idle steps; hence Menu() is false.
  rec_->Type("f").Idle(2);
  EXPECT_FALSE(Menu());
  EXPECT_EQ(Names(), (std::vector<std::string>{"SMALL.ZIP", "MID.ZIP", "BIG.ZIP"}));
  EXPECT_EQ(Row(10, 63, 12), Pad("SMALL.ZIP", 12));
  EXPECT_EQ(Row(10, 4, 53), Pad(EntryLine("SMALL.ZIP", 10, "petit"), 53));
  EXPECT_EQ(Row(11, 4, 53), Pad("   suite petit", 53));
  EXPECT_EQ(Row(5, 4, 30), "Fichier    : SMALL.ZIP : 10 oc");
  EXPECT_EQ(Row(16, 10, 12), std::string(12, ' ')) << "the viewer opens on a cleared desk";

  // The viewer goes on where the menu left it: Down to the last entry.
  rec_->Ext(80).Ext(80).Idle(1);
  try {
    float area = V.CurrentArea;
    ViewEntries(area);
  } catch (const ScriptStop&) {
  }
  EXPECT_EQ(Row(10, 4, 53), Pad(EntryLine("BIG.ZIP", 900, "gros"), 53));
  EXPECT_EQ(Row(11, 4, 53), Pad("   suite gros", 53));
}

TEST_F(SortTest, ClickZonesOfTheMenu) {
  struct Case {
    int row, col;
    bool sorts;
    int mode;
  };
  // Only rows 5 and 7 react, over the full box width with both borders, columns 25 to 56. The
  // misses lie one column outside or on the rows between.
  const Case cases[] = {
      {5, 25, true, kSortBySize}, {5, 56, true, kSortBySize}, {7, 25, true, kSortByName},
      {7, 56, true, kSortByName}, {5, 24, false, 0},          {7, 57, false, 0},
      {6, 40, false, 0},          {4, 30, false, 0},          {8, 30, false, 0},
  };
  for (const Case& c : cases) {
    Load(CrLf({"Zone A", EntryLine("b.zip", 1, "x"), EntryLine("A.ZIP", 9, "y")}));
    rec_->Click(c.row, c.col).Idle(2);
    EXPECT_FALSE(Menu());
    // The size order (1, 9) equals the listing order, so the names cannot prove a sort by size.
    // The check of the menu's border at row 8 does that.
    std::vector<std::string> expected = {"b.zip", "A.ZIP"};
    if (c.sorts && c.mode == kSortByName) expected = {"A.ZIP", "b.zip"};
    EXPECT_EQ(Names(), expected) << c.row << "," << c.col;
    EXPECT_EQ(Row(8, 25, 1), c.sorts ? " " : "│"_cp) << "the viewer replaced the menu";
  }
}

TEST_F(SortTest, MenuBarPressIsIgnoredForAQuarterSecond) {
  Load(CrLf({"Zone A", EntryLine("B.ZIP", 5, "b"), EntryLine("A.ZIP", 9, "a")}));
  // The press that opened the menu is still down as it comes up.
  rec_->mouse = MouseState{1, (5 - 1) * 8, 0};
  // The button stays down through 40 idle steps and is then released on the bar; neither may close
  // the menu.
  rec_->Idle(40).Mouse(0, 1, 5).Idle(1);
  EXPECT_FALSE(Menu()) << "a press held from the bar never closes it";
  rec_->Click(1, 5).Idle(2);
  EXPECT_FALSE(Menu()) << "a new press within 0.25 s is ignored";
  // Same press as before, but after the quarter second: now it closes the menu, with nothing
  // sorted.
  rec_->Wait(0.25).Click(1, 5).Idle(2);
  EXPECT_TRUE(Menu());
  EXPECT_EQ(Names(), (std::vector<std::string>{"B.ZIP", "A.ZIP"}));
  EXPECT_FALSE(Con().PointerVisible());
}

}  // namespace
