#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "common/cp437.h"
#include "common/errors.h"
#include "common/numtext.h"
#include "main/boxes.h"
#include "main/listing.h"
#include "main/viewer.h"
#include "screen/listing_fixture.h"

namespace {

std::string Name(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "F%03d.ZIP", i);
  return buf;
}

// An area of n entries F001.ZIP ... each followed by one description line.
std::string ManyEntries(int n) {
  std::vector<std::string> lines = {"Zone A"};
  for (int i = 1; i <= n; ++i) {
    lines.push_back(EntryLine(Name(i), i * 100L, "fichier " + std::to_string(i)));
    lines.push_back("    suite " + std::to_string(i));
  }
  return CrLf(lines);
}

class ViewerTest : public ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    V.LineStart = 1;
    V.LineLength = 78;
    V.CpsChoice = 3;
    WriteFile("tagList", "logo\r\n");
    rec_ = &RecordSpinner(0, 0);
  }
  // Runs the viewer on CurrentArea; false when the script ran out first.
  bool View() {
    float area = V.CurrentArea;
    try {
      ViewEntries(area);
      return true;
    } catch (const ScriptStop&) {
      return false;
    }
  }
  bool Reversed(int row, int col) {
    Cell c = Con().CellAt(row, col);
    return CellFg(c) == V.BoxBg && CellBg(c) == V.BoxFg;
  }
  bool Shadow(int row, int col) { return CellBg(Con().CellAt(row, col)) == V.ShadowBg; }
  // The detail box row for a listing line.
  std::string Detail(const std::string& line) { return Pad(line.substr(0, 53), 53); }
  RecordingBackend* rec_ = nullptr;
};

class ViewerHeightTest : public ViewerTest, public ::testing::WithParamInterface<int> {};

TEST_P(ViewerHeightTest, ThreeBoxesWithScrollColumn) {
  const int sl = GetParam(), h = sl - 13;
  SetHeight(sl);
  Load(ManyEntries(60), 1);
  EXPECT_FALSE(View());
  EXPECT_TRUE(Con().PointerVisible());  // shown while it polls

  // Entry list.
  EXPECT_EQ(Row(9, 62, 15), TopBorder(15));
  EXPECT_EQ(Row(sl - 2, 62, 15), BottomBorder(15));
  EXPECT_EQ(Row(sl - 3, 62, 1) + Row(sl - 3, 76, 1), "││"_cp);
  EXPECT_TRUE(Shadow(sl - 1, 63) && Shadow(sl - 1, 77) && Shadow(10, 77));
  EXPECT_FALSE(Shadow(sl - 1, 62) || Shadow(9, 77));
  for (int k = 0; k < h; ++k) EXPECT_EQ(Row(10 + k, 63, 12), Pad(Name(k + 1), 12)) << k;
  EXPECT_EQ(Row(sl - 3, 63, 12), std::string(12, ' '));
  EXPECT_TRUE(Reversed(10, 63) && Reversed(10, 74));
  EXPECT_FALSE(Reversed(11, 63));
  EXPECT_EQ(Row(10, 75, 1), "\x18");
  EXPECT_EQ(Row(11, 75, 1), "█"_cp);
  for (int r = 12; r <= sl - 4; ++r) EXPECT_EQ(Row(r, 75, 1), "░"_cp) << r;
  EXPECT_EQ(Row(sl - 3, 75, 1), "\x19");

  // Detail box: the entry's line and its description, up to the next entry.
  EXPECT_EQ(Row(9, 3, 55), TopBorder(55));
  EXPECT_EQ(Row(sl - 2, 3, 55), BottomBorder(55));
  EXPECT_TRUE(Shadow(sl - 1, 4) && Shadow(sl - 1, 58) && Shadow(10, 58));
  EXPECT_EQ(Row(10, 3, 55), "│"_cp + Detail(EntryLine(Name(1), 100, "fichier 1")) + "│"_cp);
  EXPECT_EQ(Row(11, 4, 53), Detail("    suite 1"));
  for (int r = 12; r <= sl - 3; ++r) EXPECT_EQ(Row(r, 4, 53), std::string(53, ' ')) << r;

  // Status panel.
  EXPECT_EQ(Row(2, 2, 77), TopBorder(77));
  EXPECT_EQ(Row(6, 2, 77), BottomBorder(77));
  EXPECT_TRUE(Shadow(7, 3) && Shadow(7, 79) && Shadow(3, 79));
  EXPECT_EQ(Row(3, 4, 22), "Listing BBS: files.lst");
  EXPECT_EQ(Row(4, 4, 19), "Répertoire : Zone A"_cp);
  EXPECT_EQ(Row(5, 2, 77),
            "│ "_cp + Pad("Fichier    : F001.ZIP : 100 octets =-> 1s / 2400 CPS", 74) + "│"_cp);
}

TEST_P(ViewerHeightTest, PagesByTheNumberOfListRows) {
  const int sl = GetParam(), h = sl - 13;
  SetHeight(sl);
  Load(ManyEntries(90), 1);
  script_->Ext(81);
  EXPECT_FALSE(View());
  EXPECT_EQ(Row(10, 63, 12), Pad(Name(h + 1), 12));
  EXPECT_TRUE(Reversed(10, 63));
  EXPECT_EQ(Row(10, 4, 53),
            Detail(EntryLine(Name(h + 1), (h + 1) * 100L, "fichier " + std::to_string(h + 1))));
  script_->Ext(81).Type("i");  // a plain letter with Page Up's code
  EXPECT_FALSE(View());
  EXPECT_EQ(Row(10, 63, 12), Pad(Name(1), 12));
  EXPECT_TRUE(Reversed(10, 63));
}

TEST_P(ViewerHeightTest, MoreThanFiftyDescriptionLinesAreCut) {
  const int sl = GetParam();
  SetHeight(sl);
  std::vector<std::string> lines = {"Zone A", EntryLine("X.ZIP", 5, "long")};
  for (int i = 1; i <= 60; ++i) lines.push_back("  ligne " + std::to_string(i));
  lines.push_back(EntryLine("Y.ZIP", 6, "court"));
  Load(CrLf(lines), 1);
  EXPECT_FALSE(View());
  EXPECT_EQ(V.DetailLines[1], EntryLine("X.ZIP", 5, "long"));
  EXPECT_EQ(V.DetailLines[50], "  ligne 49");
  EXPECT_EQ(Row(sl - 3, 4, 53), Detail("  ligne " + std::to_string(sl - 13)));
}

INSTANTIATE_TEST_SUITE_P(Heights, ViewerHeightTest, ::testing::Values(24, 25, 43, 50));

// The viewer follows a resize at once: its three boxes drawn for the new
// height, the current entry still on view (on the last list row when the
// list is at its end), nothing left below the boxes.
TEST_F(ViewerTest, AResizeLaysItOutAgainWithTheCurrentEntryOnView) {
  Load(ManyEntries(90), 1);
  for (const ResizeCase& rc : kResizes) {
    SCOPED_TRACE(ResizeName(rc));
    TallChosenOn(rc.from);
    ScriptResize(*script_, rc);
    EXPECT_FALSE(View());
    const int sl = rc.to, h = sl - 13;
    ASSERT_EQ(Con().Rows(), sl);
    EXPECT_EQ(V.ScreenLines, sl);
    const int current = rc.at_end ? 90 : 21, top = rc.at_end ? 90 - h : 20;
    EXPECT_EQ(Row(sl - 2, 62, 15), BottomBorder(15));
    EXPECT_EQ(Row(sl - 2, 3, 55), BottomBorder(55));
    EXPECT_EQ(Row(sl - 3, 75, 1), "\x19");
    EXPECT_EQ(Row(10, 63, 12), Pad(Name(top + 1), 12));
    const int row = 10 + current - top - 1;
    EXPECT_EQ(Row(row, 63, 12), Pad(Name(current), 12));
    EXPECT_TRUE(Reversed(row, 63));
    if (rc.at_end) {
      EXPECT_EQ(Row(sl - 4, 75, 1), "█"_cp) << "the thumb at its end";
    }
    EXPECT_EQ(Row(10, 4, 53), Detail(EntryLine(Name(current), current * 100L,
                                               "fichier " + std::to_string(current))));
    EXPECT_EQ(Row(5, 4, 21), "Fichier    : " + Name(current));
    EXPECT_EQ(Row(sl - 1) + Row(sl), std::string(160, ' '));
  }
}

TEST_F(ViewerTest, MovesAreBroughtIntoRangeInOrder) {
  Load(ManyEntries(30), 1);  // 12 list rows at 25 screen rows
  script_->Ext(72);          // Up at the top stays on the first entry
  EXPECT_FALSE(View());
  EXPECT_TRUE(Reversed(10, 63));
  EXPECT_EQ(Row(10, 63, 12), Pad(Name(1), 12));

  // Two pages: top 24 is cut to 18, the selection 25 stays.
  script_->Ext(81).Ext(81);
  EXPECT_FALSE(View());
  EXPECT_EQ(Row(10, 63, 12), Pad(Name(19), 12));
  EXPECT_TRUE(Reversed(16, 63));
  EXPECT_EQ(Row(16, 63, 12), Pad(Name(25), 12));

  // Past the end the selection stops on the last row.
  script_->Ext(81).Ext(81).Type("pppppppppp");
  EXPECT_FALSE(View());
  EXPECT_EQ(Row(21, 63, 12), Pad(Name(30), 12));
  EXPECT_TRUE(Reversed(21, 63));
  EXPECT_EQ(Row(21, 75, 1), "█"_cp);  // thumb on its last row
  EXPECT_EQ(Row(11, 75, 1), "░"_cp);
  EXPECT_EQ(Row(5, 4, 26), "Fichier    : F030.ZIP : 30");
}

TEST_F(ViewerTest, ScrollColumnPressesPageStepAndRepeatWhileHeld) {
  Load(ManyEntries(60), 1);                            // thumb on row 11 at first
  script_->Click(20, 75).Click(22, 75).Click(10, 75);  // page down, down, up
  EXPECT_FALSE(View());
  EXPECT_EQ(Row(10, 63, 12), Pad(Name(13), 12));
  EXPECT_TRUE(Reversed(10, 63));

  // An ordinary click (held 80 ms) is one page; held below the thumb for
  // 0.62 s it pages at the press, then at 0.4 s and every 1/12 s after.
  script_->Mouse(1, 20, 75).Idle(8).Mouse(0, 20, 75);
  EXPECT_FALSE(View());
  EXPECT_EQ(Row(10, 63, 12), Pad(Name(13), 12));
  script_->Mouse(1, 20, 75).Idle(62).Mouse(0, 20, 75);
  EXPECT_FALSE(View());
  EXPECT_EQ(Row(10, 63, 12), Pad(Name(49), 12));
  EXPECT_TRUE(Reversed(10, 63));
  EXPECT_EQ(Row(18, 75, 1), "█"_cp);  // 11 + 10 × 37/48

  // The press that opened the viewer, still held, does not scroll it.
  script_->mouse = MouseState{1, 74 * 8, 19 * 8};
  script_->Idle(50).Mouse(0, 20, 75);
  EXPECT_FALSE(View());
  EXPECT_EQ(Row(10, 63, 12), Pad(Name(1), 12));
}

TEST_F(ViewerTest, ClickInTheListSelectsThatRow) {
  Load(ManyEntries(3), 1);
  script_->Click(11, 70);
  EXPECT_FALSE(View());
  EXPECT_TRUE(Reversed(11, 63));
  EXPECT_FALSE(Reversed(10, 63));
  EXPECT_EQ(Row(5, 4, 24), "Fichier    : F002.ZIP : ");

  // Below the last entry: brought back to it.
  script_->Click(20, 63);
  EXPECT_FALSE(View());
  EXPECT_TRUE(Reversed(12, 63));
}

TEST_F(ViewerTest, FewEntriesHaveNoArrowsAndAThumbRowOfZero) {
  Load(ManyEntries(3), 1);
  EXPECT_FALSE(View());
  for (int r = 10; r <= 12; ++r) EXPECT_EQ(Row(r, 75, 1), "░"_cp);
  for (int r = 13; r <= 22; ++r) EXPECT_EQ(Row(r, 75, 1), " ") << r;

  // With no thumb every row of the column but the arrow rows pages down.
  script_->Click(15, 75);
  EXPECT_FALSE(View());
  EXPECT_TRUE(Reversed(12, 63));
  script_->Click(15, 75).Click(10, 75);
  EXPECT_FALSE(View());
  EXPECT_TRUE(Reversed(11, 63));
}

TEST_F(ViewerTest, EndsOnEscapeRightButtonOrMenuBar) {
  Load(ManyEntries(3), 1);
  script_->Key("\x1b");
  EXPECT_TRUE(View());
  EXPECT_FALSE(Con().PointerVisible());
  // A mouse state is seen by the poll after the one that brings it.
  script_->Mouse(2, 15, 30).Idle();
  EXPECT_TRUE(View());
  script_->mouse = MouseState{};
  script_->Mouse(1, 1, 40).Idle();
  EXPECT_TRUE(View());
  script_->mouse = MouseState{};
  // Enter, both buttons and a click on the desk go on.
  script_->Key("\r").Mouse(3, 15, 30).Idle().Mouse(0, 15, 30).Click(15, 30);
  EXPECT_FALSE(View());
}

TEST_F(ViewerTest, SameNameHighlightsBothAndShowsTheFirstBlock) {
  std::string first = EntryLine("SAME.ZIP", 1, "premier");
  Load(CrLf({"Zone A", first, "  suite du premier", EntryLine("OTHER.ZIP", 2, "autre"),
             EntryLine("SAME.ZIP", 3, "second")}),
       1);
  script_->Ext(80);
  EXPECT_FALSE(View());
  EXPECT_TRUE(Reversed(11, 63));
  EXPECT_FALSE(Reversed(10, 63) || Reversed(12, 63));
  script_->Ext(80).Ext(80);
  EXPECT_FALSE(View());
  EXPECT_TRUE(Reversed(10, 63) && Reversed(12, 63));
  EXPECT_FALSE(Reversed(11, 63));
  EXPECT_EQ(Row(10, 4, 53), Detail(first));
  EXPECT_EQ(Row(11, 4, 53), Detail("  suite du premier"));
  EXPECT_EQ(Row(5, 4, 27), "Fichier    : SAME.ZIP : 3 o");
}

TEST_F(ViewerTest, DetailFollowsTheNameAfterTheTablesAreReordered) {
  std::string a = EntryLine("A.ZIP", 1, "premier");
  std::string b = EntryLine("B.ZIP", 2, "dernier");
  Load(CrLf({"Zone A", a, "  suite de A", b}), 1);
  // Sorting reorders the tables only; the area file keeps listing order.
  std::reverse(V.EntryNames.begin() + 1, V.EntryNames.end());
  std::reverse(V.EntrySizes.begin() + 1, V.EntrySizes.end());
  EXPECT_FALSE(View());
  EXPECT_EQ(Row(10, 4, 53), Detail(b));  // the last line of the area file
  EXPECT_EQ(Row(11, 4, 53), std::string(53, ' '));
  script_->Ext(80);
  EXPECT_FALSE(View());
  EXPECT_EQ(Row(10, 4, 53), Detail(a));
  EXPECT_EQ(Row(11, 4, 53), Detail("  suite de A"));
}

TEST_F(ViewerTest, DetailShowsTheConfiguredSliceOfEachLine) {
  Load(CrLf({"Zone A", EntryLine("A.ZIP", 1, "premier"), "ab", "  0123456789ABCDEF"}), 1);
  V.LineStart = 3;
  V.LineLength = 6;
  EXPECT_FALSE(View());
  EXPECT_EQ(V.DetailLines[1], "ZIP   ");
  EXPECT_EQ(V.DetailLines[2], "");
  EXPECT_EQ(V.DetailLines[3], "012345");
  EXPECT_EQ(Row(12, 4, 53), Detail("012345"));

  for (auto [start, length] : {std::pair{0, 6}, std::pair{1, -1}}) {
    V.LineStart = static_cast<int16_t>(start);
    V.LineLength = static_cast<int16_t>(length);
    EXPECT_THROW(View(), RunError) << start << " " << length;
  }
}

TEST_F(ViewerTest, DetailAndStatusAreRedrawnOnlyWhenTheEntryChanges) {
  Load(ManyEntries(3), 1);
  std::vector<std::string> seen;
  rec_->on_poll = [&](int poll) {
    if (poll == 1) {
      Con().Locate(10, 4);
      Con().Print("X");
      Con().Locate(5, 4);
      Con().Print("#");
    }
    seen.push_back(Row(10, 4, 1) + Row(5, 4, 1));
  };
  script_->Ext(72).Ext(80);  // Up at the top changes nothing; Down does
  EXPECT_FALSE(View());
  EXPECT_EQ(seen, (std::vector<std::string>{"X#", "X#", "FF"}));
}

TEST_F(ViewerTest, StatusPanelTexts) {
  Load(CrLf({"   ══ Zone 1 : Utilitaires ══"_cp, EntryLine("OUTILS.ZIP", 999, "Outils divers")}),
       1);
  EXPECT_FALSE(View());
  EXPECT_EQ(Row(4, 4, 33), "Répertoire : Zone 1 : Utilitaires"_cp);
  EXPECT_EQ(Row(5, 4, 75),
            Pad("Fichier    : OUTILS.ZIP : 999 octets =-> 1s / 2400 CPS", 74) + "│"_cp);
  V.CpsChoice = 0;
  EXPECT_FALSE(View());
  EXPECT_EQ(Row(5, 4, 75),
            Pad("Fichier    : OUTILS.ZIP : 999 octets =-> 27s / 37.5 CPS", 74) + "│"_cp);
}

TEST_F(ViewerTest, AfterAFailedIndexTheAreaExtractedBeforeHasNoName) {
  Load(ManyEntries(3), 1);
  V.ListingPath = "absent.lst";
  float count = 0;
  EXPECT_THROW(IndexAreas(count), RunError);
  ASSERT_EQ(V.AreaNames.size(), 1u);
  script_->Type("m");
  EXPECT_FALSE(View());
  EXPECT_EQ(Row(4, 4, 30), Pad("Répertoire :"_cp, 30));
  EXPECT_EQ(Row(5, 4, 21), "Fichier    : F001.ZIP");
  EXPECT_NE(ReadFile("tagList").find("\r\n> \r\n  F001.ZIP"), std::string::npos);
}

// Pasted text is not typed outside a line editor: its blanks and M's tag
// nothing, its P's move nothing, its newline is not Enter.
TEST_F(ViewerTest, PastedTextTagsNothing) {
  Load(ManyEntries(30), 1);
  std::string tags = ReadFile("tagList");
  script_->Paste("m M  PPP\r\n\x1b").Idle(2);
  EXPECT_FALSE(View());
  EXPECT_EQ(ReadFile("tagList"), tags);
  EXPECT_TRUE(script_->beeps.empty());
  EXPECT_TRUE(Reversed(10, 63));
  EXPECT_EQ(Row(5, 4, 21), "Fichier    : F001.ZIP");
}

TEST_F(ViewerTest, EmptyAreaShowsAnEmptyListAndTagsNothing) {
  Load(CrLf({"Zone A", "Zone B", EntryLine("B.ZIP", 2, "b")}), 1);
  std::string tags = ReadFile("tagList");
  script_->Type("m M");
  EXPECT_FALSE(View());
  EXPECT_EQ(Row(10, 63, 12), std::string(12, ' '));
  EXPECT_EQ(Row(10, 75, 1), " ");
  EXPECT_EQ(Row(9, 62, 15), TopBorder(15));
  // Neither the detail box nor the status panel is drawn: the progress
  // box of the index stays.
  EXPECT_EQ(Row(9, 10, 40), TopBorder(40));
  EXPECT_EQ(Row(2, 2, 77), std::string(77, ' '));
  EXPECT_EQ(ReadFile("tagList"), tags);
  EXPECT_TRUE(script_->beeps.empty());
  EXPECT_EQ(V.TagState, -1);
}

TEST_P(ViewerHeightTest, TagListAcrossTwoAreasAndAReExtraction) {
  SetHeight(GetParam());
  Load(CrLf({"Zone 1 : Utilitaires", EntryLine("OUTILS.ZIP", 999, "Outils divers"),
             EntryLine("ZERO.ZIP", 0, "vide"), "Zone 2 : Jeux",
             EntryLine("JEU.ZIP", 48000, "un jeu")}),
       1);
  script_->Type("m ").Ext(80).Type("M").Key("\x1b");
  EXPECT_TRUE(View());
  Extract(2);
  script_->Type(" ").Ext(77).Key("\x1b");  // Right is not a tag
  EXPECT_TRUE(View());
  Extract(2);
  script_->Type("m").Key("\x1b");
  EXPECT_TRUE(View());
  EXPECT_EQ(ReadFile("tagList"),
            "logo\r\n"
            "\r\n"
            "   FILES.LST\r\n"
            "  -----------\r\n"
            "\r\n"
            "> Zone 1 : Utilitaires\r\n"
            "  OUTILS.ZIP    999 soit  1s / 2400 CPS\r\n"
            "  OUTILS.ZIP    999 soit  1s / 2400 CPS\r\n"
            "  ZERO.ZIP      0 soit  1s / 2400 CPS\r\n"
            "\r\n"
            "> Zone 2 : Jeux\r\n"
            "  JEU.ZIP       48000 soit  21s / 2400 CPS\r\n"
            "\r\n"
            "> Zone 2 : Jeux\r\n"
            "  JEU.ZIP       48000 soit  21s / 2400 CPS\r\n");
  EXPECT_EQ(script_->beeps, (std::vector<int>{2, 2, 2, 2, 2}));
  EXPECT_EQ(V.TagState, 1);
}

TEST_F(ViewerTest, TaggingLeavesTheScreenAsItWas) {
  Load(ManyEntries(3), 1);
  std::vector<std::string> screens;
  rec_->on_poll = [&](int) {
    std::string all;
    for (int r = 1; r <= 25; ++r) all += Row(r);
    screens.push_back(all);
  };
  script_->Type("m");
  EXPECT_FALSE(View());
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0], screens[1]);
  EXPECT_NE(ReadFile("tagList").find("F001.ZIP"), std::string::npos);
}

}  // namespace
