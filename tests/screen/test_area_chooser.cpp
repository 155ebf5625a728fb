#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/errors.h"
#include "common/text.h"
#include "main/area_chooser.h"
#include "main/boxes.h"
#include "screen/browse_fixture.h"

namespace {

std::string AreaName(int i) {
  return "Zone " + std::to_string(i);
}

// A listing of n areas; area i holds i entries named Ai_k.ZIP.
std::string Areas(int n) {
  std::vector<std::string> lines = {"En-tête"};
  for (int i = 1; i <= n; ++i) {
    lines.push_back(AreaName(i));
    for (int k = 1; k <= std::min(i, 3); ++k)
      lines.push_back(
          EntryLine("A" + std::to_string(i) + "_" + std::to_string(k) + ".ZIP", i * 10 + k, "x"));
  }
  return CrLf(lines);
}

class ChooserTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    rec_ = &RecordSpinner(0, 0);
    Con().MouseReset();
  }
  // Runs the chooser on CurrentArea; false when the script ran out first.
  bool Choose() {
    try {
      ChooseArea(V.CurrentArea);
      return true;
    } catch (const ScriptStop&) {
      return false;
    }
  }
  bool Menu() {
    try {
      ShowAreaMenu();
      return true;
    } catch (const ScriptStop&) {
      return false;
    }
  }
  // The list row of the chooser: the text padded to 69 columns.
  std::string ListRow(int row) { return Row(row, 4, 69); }
  RecordingBackend* rec_ = nullptr;
};

// ---------------------------------------------------------------------------
// Geometry at 25, 43 and 50 rows

class ChooserHeightTest : public ChooserTest, public ::testing::WithParamInterface<int> {};

TEST_P(ChooserHeightTest, BoxListAndScrollColumn) {
  const int sl = GetParam(), h = sl - 9;
  SetHeight(sl);
  Load(Areas(60), 7);
  EXPECT_FALSE(Choose());
  EXPECT_TRUE(Con().PointerVisible());
  EXPECT_EQ(V.CurrentArea, 1) << "the list opens on its first area";

  EXPECT_EQ(Row(3, 3, 72), TopBorder(72));
  EXPECT_EQ(Row(sl - 3, 3, 72), BottomBorder(72));
  for (int r = 4; r <= sl - 4; ++r) EXPECT_EQ(Row(r, 3, 1) + Row(r, 74, 1), "││"_cp) << r;
  EXPECT_EQ(Row(sl - 4, 4, 70), std::string(14, ' ') + "<     O K     >" + std::string(12, ' ') +
                                    "<   Annuler   >" + std::string(14, ' '));
  EXPECT_TRUE(Shadow(sl - 2, 4) && Shadow(sl - 2, 75) && Shadow(4, 75));
  EXPECT_FALSE(Shadow(sl - 2, 3) || Shadow(3, 75) || Shadow(sl - 1, 10));

  for (int k = 0; k < h; ++k) EXPECT_EQ(ListRow(4 + k), Pad(AreaName(k + 1), 69)) << k;
  EXPECT_EQ(ListRow(sl - 5), std::string(69, ' '));
  EXPECT_TRUE(Reversed(4, 4) && Reversed(4, 72));
  EXPECT_TRUE(Boxed(4, 73)) << "the arrow is drawn over the row's colours";
  EXPECT_TRUE(Boxed(5, 4) && Boxed(6, 73));

  EXPECT_EQ(Row(4, 73, 1), "\x18");
  EXPECT_EQ(Row(5, 73, 1), "█"_cp);
  for (int r = 6; r <= sl - 6; ++r) EXPECT_EQ(Row(r, 73, 1), "░"_cp) << r;
  EXPECT_EQ(Row(sl - 5, 73, 1), "\x19");

  // The last area: the thumb on its last row, the list at its end.
  for (int i = 0; i < 5; ++i) rec_->Ext(81);
  EXPECT_FALSE(Choose());
  EXPECT_EQ(Row(sl - 6, 73, 1), "█"_cp);
  EXPECT_EQ(ListRow(sl - 6), Pad(AreaName(60), 69));
  EXPECT_TRUE(Reversed(sl - 6, 4));
  EXPECT_EQ(ListRow(4), Pad(AreaName(60 - h + 1), 69));
}

// The chooser follows a resize at once: its box and buttons drawn for the
// new height, the selected area still on view.
TEST_F(ChooserTest, AResizeLaysItOutAgainWithTheSelectionOnView) {
  Load(Areas(60), 1);
  for (const ResizeCase& rc : kResizes) {
    SCOPED_TRACE(ResizeName(rc));
    TallChosenOn(rc.from);
    ScriptResize(*rec_, rc);
    EXPECT_FALSE(Choose());
    const int sl = rc.to, h = sl - 9;
    ASSERT_EQ(Con().Rows(), sl);
    const int current = rc.at_end ? 60 : 21, top = rc.at_end ? 60 - h : 20;
    EXPECT_EQ(V.CurrentArea, current);
    EXPECT_EQ(Row(sl - 3, 3, 72), BottomBorder(72));
    EXPECT_EQ(Row(sl - 4, 18, 15), "<     O K     >");
    EXPECT_EQ(Row(sl - 5, 73, 1), "\x19");
    EXPECT_EQ(ListRow(4), Pad(AreaName(top + 1), 69));
    const int row = 4 + current - top - 1;
    EXPECT_EQ(ListRow(row), Pad(AreaName(current), 69));
    EXPECT_TRUE(Reversed(row, 4));
    EXPECT_EQ(Row(sl - 2, 4, 72) + Row(sl - 1) + Row(sl), std::string(232, ' '));
  }
}

INSTANTIATE_TEST_SUITE_P(Heights, ChooserHeightTest, ::testing::Values(24, 25, 43, 50));

// ---------------------------------------------------------------------------
// Moves

// 100 areas, 16 list rows: five pages bring the top to 80; a click on the
// fifth row selects 85; Page Down then stops the list at 84 and the
// selection at 100.
TEST_F(ChooserTest, PageDownNearTheEndOfAHundredAreas) {
  Load(Areas(100));
  for (int i = 0; i < 5; ++i) rec_->Ext(81);
  rec_->Click(8, 10);
  EXPECT_FALSE(Choose());
  EXPECT_EQ(ListRow(4), Pad(AreaName(81), 69));
  EXPECT_TRUE(Reversed(8, 4));
  EXPECT_EQ(V.CurrentArea, 85);

  for (int i = 0; i < 5; ++i) rec_->Ext(81);
  rec_->Click(8, 10).Type("q");  // Page Down by its letter
  EXPECT_FALSE(Choose());
  EXPECT_EQ(V.CurrentArea, 100);
  EXPECT_EQ(ListRow(4), Pad(AreaName(85), 69));  // top offset 84
  EXPECT_EQ(ListRow(19), Pad(AreaName(100), 69));
  EXPECT_TRUE(Reversed(19, 4));
  EXPECT_EQ(Row(19, 73, 1), "█"_cp);

  // Page Up and Up by letters and keys come back to the top.
  rec_->Type("i").Ext(73).Ext(73).Ext(73).Ext(73).Ext(73).Ext(73).Type("h");
  EXPECT_FALSE(Choose());
  EXPECT_EQ(V.CurrentArea, 1);
  EXPECT_EQ(ListRow(4), Pad(AreaName(1), 69));
}

TEST_F(ChooserTest, ClickBelowTheLastAreaSelectsTheLast) {
  Load(Areas(5));
  rec_->Click(15, 10);
  EXPECT_FALSE(Choose());
  EXPECT_EQ(V.CurrentArea, 5);
  EXPECT_TRUE(Reversed(8, 4));
}

TEST_F(ChooserTest, ScrollColumnPagesAndSteps) {
  Load(Areas(100));                                 // thumb on row 5 at first
  rec_->Click(12, 73).Click(12, 73).Click(20, 73);  // two pages down, then Down
  EXPECT_FALSE(Choose());
  EXPECT_EQ(V.CurrentArea, 34);
  EXPECT_EQ(ListRow(4), Pad(AreaName(34), 69));
  int thumb = 5 + static_cast<int>(14.0f * (34 - 16) / 84.0f);
  EXPECT_EQ(Row(thumb, 73, 1), "█"_cp);
  rec_->Click(4, 73).Click(thumb - 1, 73);  // Up, then a page up above the thumb
  EXPECT_FALSE(Choose());
  EXPECT_EQ(V.CurrentArea, 17);
}

// A held press steps at once, again after 0.4 s, then 12 times a second.
TEST_F(ChooserTest, HeldDownArrowRepeatsAtTheBeat) {
  Load(Areas(100));
  rec_->Mouse(1, 20, 73).Idle(60).Mouse(0, 20, 73);  // held 0.6 s of poll steps
  EXPECT_FALSE(Choose());
  // Steps at 0, 0.4, 0.4 + 1/12 and 0.4 + 2/12.
  EXPECT_EQ(V.CurrentArea, 5);
}

// Held on the thumb row, which steps nothing, the keys still move.
TEST_F(ChooserTest, KeysActWhileTheThumbIsHeld) {
  Load(Areas(100));  // the thumb stays on row 5 for the first 16 areas
  rec_->Mouse(1, 5, 73).Ext(80).Ext(80).Type("p").Mouse(0, 5, 73).Idle(1);
  EXPECT_FALSE(Choose());
  EXPECT_EQ(V.CurrentArea, 4);
}

// With the areas all in view: no arrows, no thumb (row 0), "░" only beside
// the used rows; column 73 still steps up on row 4, down on row SL - 5,
// and pages down everywhere else.
TEST_F(ChooserTest, FewAreasHaveNoThumbYetTheColumnActs) {
  Load(Areas(6));
  rec_->Idle(1);
  EXPECT_FALSE(Choose());
  for (int r = 4; r <= 9; ++r) EXPECT_EQ(Row(r, 73, 1), "░"_cp) << r;
  EXPECT_TRUE(Reversed(4, 73) && Boxed(5, 73)) << "in the row's colours";
  for (int r = 10; r <= 20; ++r) EXPECT_EQ(Row(r, 73, 1), " ") << r;
  EXPECT_EQ(ListRow(10), std::string(69, ' '));

  rec_->Click(20, 73).Click(20, 73);
  EXPECT_FALSE(Choose());
  EXPECT_EQ(V.CurrentArea, 3);
  rec_->Click(12, 73);
  EXPECT_FALSE(Choose());
  EXPECT_EQ(V.CurrentArea, 6);
  rec_->Click(12, 73).Click(4, 73).Click(4, 73);
  EXPECT_FALSE(Choose());
  EXPECT_EQ(V.CurrentArea, 4);
}

TEST_F(ChooserTest, NoAreasAtAll) {
  Load(CrLf({"rien ici"}));
  rec_->Key("\r");
  EXPECT_TRUE(Choose());
  EXPECT_EQ(V.CurrentArea, 0);
  EXPECT_EQ(V.EntryCountInt, 0);
  EXPECT_EQ(ListRow(4), std::string(69, ' '));
}

TEST_F(ChooserTest, EqualTextsAreBothHighlighted) {
  Load(CrLf({"Zone A", "Zone B", "Zone A", "Zone C"}));
  rec_->Click(6, 10);  // the second "Zone A"
  EXPECT_FALSE(Choose());
  EXPECT_TRUE(Reversed(4, 4) && Reversed(6, 4));
  EXPECT_FALSE(Reversed(5, 4) || Reversed(7, 4));
}

// A header longer than the row is cut at 69 columns: the scroll column and
// the frame stay whole.
TEST_F(ChooserTest, LongAreaTextsAreCutAtTheRow) {
  std::string long_name = "Zone " + std::string(150, 'x');
  Load(CrLf({long_name, "Zone 2"}));
  rec_->Idle(1);
  EXPECT_FALSE(Choose());
  EXPECT_EQ(ListRow(4), long_name.substr(0, 69));
  EXPECT_EQ(Row(4, 73, 2), "░│"_cp);
  EXPECT_EQ(ListRow(5), Pad("Zone 2", 69));
  EXPECT_EQ(Row(5, 3, 1), "│"_cp);
}

// The viewer's status panel cuts it, and a deep listing path, where the
// panel's inside ends; the tag list file still gets the whole text.
TEST_F(ChooserTest, LongAreaTextsAreCutInTheViewerPanel) {
  std::string long_name = "Zone " + std::string(3000, 'y');
  Load(CrLf({long_name, EntryLine("LONG.ZIP", 10, "x")}));
  V.ListingPath = "C:\\" + std::string(100, 'P') + "\\FILES.LST";
  rec_->Type("a").Type("m").Idle(1);
  EXPECT_FALSE(Menu());
  EXPECT_EQ(Row(3, 2, 77), "│ Listing BBS: "_cp + V.ListingPath.substr(0, 61) + "│"_cp);
  std::string label = "Répertoire : "_cp;
  EXPECT_EQ(Row(4, 2, 77), "│ "_cp + label + long_name.substr(0, 74 - label.size()) + "│"_cp);
  EXPECT_EQ(Row(6, 2, 77), BottomBorder(77));
  EXPECT_EQ(Row(5, 4, 23), "Fichier    : LONG.ZIP :");
  EXPECT_EQ(Row(9, 62, 15), TopBorder(15));
  EXPECT_NE(ReadFile("tagList").find("> " + long_name + "\r\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Ends: choose and cancel

TEST_F(ChooserTest, ChoosingExtractsTheArea) {
  struct Case {
    const char* what;
    int row, col;
    std::string key;
  };
  const Case cases[] = {
      {"Enter", 0, 0, "\r"},
      {"OK, first column", 21, 18, ""},
      {"OK, last column", 21, 32, ""},
  };
  for (const Case& c : cases) {
    Load(Areas(10));
    V.TagState = 1;
    rec_->Ext(80).Ext(80);
    if (c.key.empty()) {
      rec_->Click(c.row, c.col);
    } else {
      rec_->Key(c.key);
    }
    EXPECT_TRUE(Choose()) << c.what;
    EXPECT_EQ(V.CurrentArea, 3) << c.what;
    EXPECT_EQ(V.EntryCountInt, 3) << c.what;
    EXPECT_EQ(TrimBlanks(V.EntryNames[1]), "A3_1.ZIP") << c.what;
    EXPECT_EQ(V.TagState, 0) << c.what;
    EXPECT_EQ(ReadFile("tmp").substr(0, 8), "Zone 3\r\n") << c.what;
    EXPECT_FALSE(Con().PointerVisible());
  }
}

TEST_F(ChooserTest, CancellingGivesBackTheAreaAndChangesNothing) {
  struct Case {
    const char* what;
    int buttons, row, col;
    std::string key;
  };
  const Case cases[] = {
      {"Escape", 0, 0, 0, "\x1b"},       {"right button", 2, 10, 10, ""},
      {"Annuler, first", 1, 21, 45, ""}, {"Annuler, last", 1, 21, 59, ""},
      {"menu bar row", 1, 1, 40, ""},
  };
  for (const Case& c : cases) {
    Load(Areas(10), 7);
    std::string area_file = ReadFile("tmp");
    rec_->Ext(80).Ext(81).Click(6, 10);
    if (c.key.empty()) {
      rec_->Mouse(c.buttons, c.row, c.col).Mouse(0, c.row, c.col);
    } else {
      rec_->Key(c.key);
    }
    EXPECT_TRUE(Choose()) << c.what;
    EXPECT_EQ(V.CurrentArea, 7) << c.what;
    EXPECT_EQ(V.EntryCountInt, 3) << c.what;
    EXPECT_EQ(TrimBlanks(V.EntryNames[1]), "A7_1.ZIP") << c.what;
    EXPECT_EQ(ReadFile("tmp"), area_file) << c.what;
  }
}

TEST_F(ChooserTest, NearMissesOfTheButtonsDoNothing) {
  for (int col : {17, 33, 44, 60}) {
    Load(Areas(10), 4);
    rec_->Click(21, col).Idle(2);
    EXPECT_FALSE(Choose()) << col;
    EXPECT_EQ(V.CurrentArea, 1) << col;
  }
}

// The first press selects; a second one more than 0.1 s and less than
// 0.3 s after the last poll that saw the first down chooses what the first
// selected, wherever it lands.
TEST_F(ChooserTest, DoubleClickChoosesTheFirstPressArea) {
  struct Case {
    double pause;
    bool chooses;
  };
  const Case cases[] = {{0.02, false}, {0.1, true}, {0.2, true}, {0.3, false}};
  for (const Case& c : cases) {
    Load(Areas(10));
    rec_->Click(7, 10).Wait(c.pause).Mouse(1, 10, 20).Mouse(0, 10, 20).Idle(1);
    bool ended = Choose();
    EXPECT_EQ(ended, c.chooses) << c.pause;
    if (c.chooses) {
      EXPECT_EQ(V.CurrentArea, 4) << c.pause;
      EXPECT_EQ(TrimBlanks(V.EntryNames[1]), "A4_1.ZIP") << c.pause;
    } else {
      EXPECT_EQ(V.CurrentArea, 7) << c.pause << ": the second press only selects";
    }
  }
}

TEST_F(ChooserTest, HoldingTheButtonNeverDoubleClicks) {
  Load(Areas(20));
  rec_->Mouse(1, 6, 10).Idle(50).Mouse(1, 9, 10).Idle(5).Mouse(0, 9, 10).Idle(1);
  EXPECT_FALSE(Choose());
  EXPECT_EQ(V.CurrentArea, 6) << "the drag moved the selection";
}

// The press that chose "Choisir" is still down as the chooser comes up: it
// acts only once released, so it never selects the row under it.
TEST_F(ChooserTest, ThePressFromTheMenuDoesNotActInTheList) {
  Load(Areas(10));
  rec_->mouse = MouseState{1, (17 - 1) * 8, (5 - 1) * 8};
  rec_->Idle(30).Mouse(0, 5, 17).Idle(1);
  EXPECT_FALSE(Choose());
  EXPECT_EQ(V.CurrentArea, 1);
}

// ---------------------------------------------------------------------------
// The Répertoire drop-down

const std::vector<std::string> kMenuRows = {
    "┌────────────┐"_cp, "│            │"_cp, "│ Choisir    │"_cp, "│            │"_cp,
    "│ Afficher   │"_cp, "│            │"_cp, "└────────────┘"_cp,
};

TEST_F(ChooserTest, MenuRowsEscapeAndTheBarRow) {
  Load(Areas(3));
  rec_->Click(1, 20).Idle(2);
  EXPECT_FALSE(Menu()) << "a press on the bar does nothing here";
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(Row(3 + i, 15, 14), kMenuRows[i]) << i;
    EXPECT_TRUE(Boxed(3 + i, 15) && Boxed(3 + i, 28)) << i;
  }
  EXPECT_FALSE(Shadow(10, 16));
  rec_->Key("\x1b");
  EXPECT_TRUE(Menu());
}

TEST_F(ChooserTest, MenuZonesLeadToTheChooserOrTheViewer) {
  struct Case {
    int row, col;
    std::string key;
    bool chooser, viewer;
  };
  const Case cases[] = {
      {5, 15, "", true, false},   {5, 29, "", true, false},  {7, 15, "", false, true},
      {7, 29, "", false, true},   {5, 30, "", false, false}, {7, 14, "", false, false},
      {6, 20, "", false, false},  {8, 20, "", false, false}, {0, 0, "c", true, false},
      {0, 0, " C ", true, false}, {0, 0, "a", false, true},  {0, 0, "x", false, false},
  };
  for (const Case& c : cases) {
    Con().ClearScreen();
    Load(Areas(3));
    if (c.key.empty()) {
      rec_->Click(c.row, c.col);
    } else {
      rec_->Key(c.key);
    }
    rec_->Idle(2);
    EXPECT_FALSE(Menu());
    std::string where = std::to_string(c.row) + "," + std::to_string(c.col) + " " + c.key;
    EXPECT_EQ(Row(3, 3, 72) == TopBorder(72), c.chooser) << where;
    EXPECT_EQ(Row(9, 62, 15) == TopBorder(15), c.viewer) << where;
    EXPECT_EQ(Row(3, 15, 14) == kMenuRows[0], !c.chooser && !c.viewer) << where;
  }
}

// Choose, or cancel: the viewer then opens on CurrentArea on a cleared
// desk, so a cancelled choice shows the area extracted before.
TEST_F(ChooserTest, TheViewerFollowsEitherEnd) {
  Load(Areas(5), 2);
  rec_->Type("c").Ext(80).Ext(80).Key("\r").Idle(2);
  EXPECT_FALSE(Menu());
  EXPECT_EQ(V.CurrentArea, 3);
  EXPECT_EQ(Row(4, 4, 19), "Répertoire : Zone 3"_cp);
  EXPECT_EQ(Row(10, 63, 12), Pad("A3_1.ZIP", 12));
  EXPECT_EQ(Row(20, 10, 40), std::string(40, ' ')) << "the chooser is gone";

  rec_->Type("C").Ext(80).Key("\x1b").Idle(2);
  EXPECT_FALSE(Menu());
  EXPECT_EQ(V.CurrentArea, 3);
  EXPECT_EQ(Row(4, 4, 19), "Répertoire : Zone 3"_cp);

  rec_->Type("A").Key("\x1b");
  EXPECT_TRUE(Menu()) << "Escape in the viewer ends the menu";
}

}  // namespace
