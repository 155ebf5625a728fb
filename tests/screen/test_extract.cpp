/*
 * Checks how one area is pulled out of a file listing: its lines are copied to the file tmp, and
 * its entries go to V.EntryNames and V.EntrySizes. Each test writes a listing, calls ExtractArea
 * through CountOfArea, then compares the count, the tables, tmp, and in some cases the screen or
 * the spinner's glyphs. The state V is shared by all these calls, so a second extraction starts
 * from what the first left there. Some tests run IndexAreas first, because the offsets it stores
 * let a later extraction start further down the listing.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/errors.h"
#include "main/boxes.h"
#include "main/listing.h"
#include "main/state.h"
#include "screen/listing_fixture.h"

namespace {

using ExtractTest = ListingTest;

const std::string kHeader1 = "══ Zone 1 : Utilitaires ══"_cp;
const std::string kEntry = "OUTILS.ZIP       999 Outils divers";
// The twenty blanks leave no point in the first nine columns, so this line is copied with the area
// but never counted as an entry.
const std::string kMore = std::string(20, ' ') + "version DOS";
const std::string kHeader2 = "══ Zone 2 : Jeux ══"_cp;

std::string ExampleListing() {
  return CrLf({"Liste des fichiers du serveur", kHeader1, kEntry, kMore, kHeader2});
}

// The entry count ExtractArea gives for an area.
float CountOfArea(float area) {
  // Starts at a value no area gives, so a call that left the count unset would not pass for an
  // empty area.
  float count = -1;
  ExtractArea(area, count);
  return count;
}

TEST_F(ExtractTest, ExampleAreaGoesToTheAreaFileAndTheTables) {
  RecordingBackend& rec = RecordSpinner(16, 37);
  WriteFile("files.lst", ExampleListing());
  EXPECT_EQ(CountOfArea(1), 1);
  EXPECT_EQ(ReadFile("tmp"), CrLf({kHeader1, kEntry, kMore}));
  // Entries are numbered from 1 and slot 0 stays blank, so the tables hold one element more than
  // the count. A name is the line's first 12 columns, with its trailing blanks.
  EXPECT_EQ(V.EntryNames, (std::vector<std::string>{"", "OUTILS.ZIP  "}));
  EXPECT_EQ(V.EntrySizes, (std::vector<double>{0, 999}));
  // The header in each pass, then the entry in the filling pass.
  EXPECT_EQ(rec.seen, "/-\\");
}

TEST_F(ExtractTest, ProgressBoxWithShadowAndText) {
  WriteFile("files.lst", ExampleListing());
  CountOfArea(2);
  EXPECT_EQ(Row(15, 10, 30), TopBorder(30));
  // The spinner stands at column 37 and shows its fourth glyph: both headers are met in each of
  // the two passes, which makes four turns.
  EXPECT_EQ(Row(16, 10, 30), "│ Chargement du répertoire"_cp + " | " + "│"_cp);
  EXPECT_EQ(Row(17, 10, 30), BottomBorder(30));
  // The shadow lies one row down and two columns right of the box, which covers columns 10 to 39:
  // row 18 is shaded from 12 to 41, and column 11 is not.
  for (int col : {12, 41}) EXPECT_EQ(CellBg(Con().CellAt(18, col)), V.ShadowBg);
  for (int col : {40, 41}) EXPECT_EQ(CellBg(Con().CellAt(16, col)), V.ShadowBg);
  EXPECT_EQ(CellBg(Con().CellAt(18, 11)), 0);
  EXPECT_EQ(CellBg(Con().CellAt(16, 12)), V.BoxBg);
}

TEST_F(ExtractTest, IndexBoxStaysBesideTheExtractionBox) {
  WriteFile("files.lst", ExampleListing());
  float count = 0;
  IndexAreas(count);
  CountOfArea(1);
  EXPECT_EQ(Row(10, 12, 26), "Chargement des répertoires"_cp);
  EXPECT_EQ(Row(12, 12, 40), std::string(40, ' '));
  EXPECT_EQ(CellBg(Con().CellAt(12, 51)), V.ShadowBg);
  EXPECT_EQ(Row(16, 12, 24), "Chargement du répertoire"_cp);
}

TEST_F(ExtractTest, HeaderOnTheLastLineMakesAnAreaOfOneLine) {
  WriteFile("files.lst", ExampleListing());
  EXPECT_EQ(CountOfArea(2), 0);
  EXPECT_EQ(ReadFile("tmp"), CrLf({kHeader2}));
  EXPECT_EQ(V.EntryNames, std::vector<std::string>{""});
}

TEST_F(ExtractTest, AreaThatDoesNotExistLeavesTheAreaFileEmpty) {
  WriteFile("files.lst", ExampleListing());
  for (float area : {0.0f, -1.0f, 3.0f}) {
    RecordingBackend& rec = RecordSpinner(16, 37);
    // Old contents show that tmp is emptied even when no area matches.
    WriteFile("tmp", "old\r\n");
    EXPECT_EQ(CountOfArea(area), 0) << area;
    EXPECT_EQ(ReadFile("tmp"), "");
    EXPECT_EQ(V.EntryNames, std::vector<std::string>{""});
    EXPECT_EQ(V.EntrySizes, std::vector<double>{0});
    // Every header of the listing turns the spinner in both passes.
    EXPECT_EQ(rec.seen, "/-\\|");
  }
}

TEST_F(ExtractTest, ConsecutiveHeadersMakeAnAreaOfItsHeaderOnly) {
  WriteFile("files.lst", CrLf({"Zone A", "Zone B", "B.ZIP  5", "Zone C"}));
  EXPECT_EQ(CountOfArea(1), 0);
  EXPECT_EQ(ReadFile("tmp"), CrLf({"Zone A"}));
  EXPECT_EQ(CountOfArea(2), 1);
  EXPECT_EQ(ReadFile("tmp"), CrLf({"Zone B", "B.ZIP  5"}));
}

TEST_F(ExtractTest, EntryLinesHaveAPointInTheirFirstNineColumns) {
  // Only two lines count: PROG.ZIP and "  Ed. 2 revue" have their point in column 5. In the last
  // two lines it is in column 11, too far right. "  Ed. 2 revue" has no number after its 12 name
  // columns, so its size is 0.
  WriteFile("files.lst", CrLf({"Zone A", "PROG.ZIP       12 programme", "README      lisez", "",
                               "  Ed. 2 revue", "ABCDEFGHIJ.K  7", "SEPARATEUR.---"}));
  EXPECT_EQ(CountOfArea(1), 2);
  EXPECT_EQ(V.EntryNames, (std::vector<std::string>{"", "PROG.ZIP    ", "  Ed. 2 revu"}));
  EXPECT_EQ(V.EntrySizes, (std::vector<double>{0, 12, 0}));
  // Every line of the area is copied, entries or not.
  EXPECT_EQ(ReadFile("tmp"), ReadFile("files.lst"));
}

TEST_F(ExtractTest, AreaIsCutAfterTwentyThousandLines) {
  std::vector<std::string> lines = {"Liste", "Zone A"};
  for (int i = 1; i <= 20010; ++i) lines.push_back("F" + std::to_string(i) + ".Z");
  lines.push_back("Zone B");
  WriteFile("files.lst", CrLf(lines));
  EXPECT_EQ(CountOfArea(1), 20000);
  EXPECT_EQ(V.EntryNames.size(), 20001u);
  EXPECT_EQ(V.EntryNames.back(), "F20000.Z");
  // The limit leaves the header out: index 1 is "Zone A" and index 20001 is F20000.Z, so 20001
  // lines are kept.
  std::vector<std::string> kept(lines.begin() + 1, lines.begin() + 20002);
  EXPECT_EQ(ReadFile("tmp"), CrLf(kept));
}

TEST_F(ExtractTest, TwoAreasOfTheSameListing) {
  WriteFile("files.lst", CrLf({"Zone A", "A.ZIP  1", "Zone B", "B1.ZIP  2", "x", "B2.ZIP  3"}));
  EXPECT_EQ(CountOfArea(2), 2);
  // A line shorter than 12 columns is taken whole as the name, size digits included, and is not
  // padded.
  EXPECT_EQ(V.EntryNames, (std::vector<std::string>{"", "B1.ZIP  2", "B2.ZIP  3"}));
  EXPECT_EQ(ReadFile("tmp"), CrLf({"Zone B", "B1.ZIP  2", "x", "B2.ZIP  3"}));
}

TEST_F(ExtractTest, SameAreaTwiceGivesTheSameResultAndResetsTheTagState) {
  WriteFile("files.lst", ExampleListing());
  // Only a state of 1 changes, to 0; 0 and -1 stay as they were.
  const std::pair<int16_t, int16_t> kStates[] = {{1, 0}, {0, 0}, {-1, -1}};
  for (auto [before, after] : kStates) {
    V.TagState = before;
    EXPECT_EQ(CountOfArea(1), 1);
    EXPECT_EQ(V.TagState, after) << before;
    EXPECT_EQ(V.EntryNames, (std::vector<std::string>{"", "OUTILS.ZIP  "}));
    EXPECT_EQ(ReadFile("tmp"), CrLf({kHeader1, kEntry, kMore}));
  }
}

// After the index an area is read from where the index met its header
// (its line, or the start of the run of lines it was read in): the spinner
// turns only for the headers read again, never for every area before it;
// the result is the reading from the top's.
TEST_F(ExtractTest, AnIndexedAreaIsReadFromItsHeader) {
  std::vector<std::string> lines = {"Liste"};
  for (int a = 1; a <= 40; ++a) {
    lines.push_back("Zone " + std::to_string(a));
    lines.push_back("F" + std::to_string(a) + ".ZIP  " + std::to_string(a));
    lines.push_back(std::string(20, ' ') + std::string(4000, 'd'));  // several reads in all
  }
  const std::string listing = CrLf(lines);
  WriteFile("files.lst", listing);
  float count = 0;
  IndexAreas(count);
  ASSERT_EQ(count, 40);
  ASSERT_EQ(V.AreaOffsets.size(), 41u);
  for (int a = 1; a <= 40; ++a) {
    int64_t at = V.AreaOffsets[static_cast<size_t>(a)];
    // The "\r" ends the number, so the search for "Zone 1" cannot stop at "Zone 10". The offset
    // may lie before the header but never after it, or the area would be missed.
    EXPECT_LE(at, static_cast<int64_t>(listing.find("Zone " + std::to_string(a) + "\r")));
    EXPECT_TRUE(at == 0 || listing[static_cast<size_t>(at) - 1] == '\n') << "a line start";
    if (a > 1) {
      // Equal offsets are allowed, since neighbouring headers can be met in the same run of lines.
      EXPECT_GE(at, V.AreaOffsets[static_cast<size_t>(a) - 1]);
    }
  }
  EXPECT_GT(V.AreaOffsets[40], 0) << "the last area is met past the first read";
  for (float area : {40.0f, 1.0f, 23.0f}) {
    RecordingBackend& rec = RecordSpinner(16, 37);
    EXPECT_EQ(CountOfArea(area), 1);
    const std::string n = std::to_string(static_cast<int>(area));
    const std::string entry = "F" + n + ".ZIP  " + n;
    EXPECT_EQ(ReadFile("tmp"),
              CrLf({"Zone " + n, entry, std::string(20, ' ') + std::string(4000, 'd')}));
    EXPECT_EQ(V.EntryNames, (std::vector<std::string>{"", entry}));
    // Read from the top, area 40 would turn the spinner 81 times: 40 headers in each pass and one
    // entry. Area 1 needs three turns, its header twice and its entry once.
    EXPECT_LT(rec.seen.size(), area == 1 ? 4u : 40u) << "area " << n;
  }
}

// The listing changed since its index (its size, or only its time): the
// offsets no longer hold and the area is found by reading from the top.
TEST_F(ExtractTest, AChangedListingIsReadFromTheTop) {
  const std::string before = CrLf({"Zone 1", "A.ZIP  1", "Zone 2", "B.ZIP  2"});
  // The same four line lengths in another order: the header of the second area moves from byte 18
  // to byte 8 while the size stays equal, so only the time tells the two listings apart.
  const std::string same_size = CrLf({"Zone 1", "Zone 2", "A.ZIP  1", "C.ZIP  2"});
  ASSERT_EQ(before.size(), same_size.size());
  struct Case {
    std::string now;
    std::string area2;
  } cases[] = {
      {CrLf({"Zone 0", "Y.ZIP 0", "Zone 1", "A.ZIP  1", "Zone 2", "B.ZIP  2"}),
       CrLf({"Zone 1", "A.ZIP  1"})},
      {same_size, CrLf({"Zone 2", "A.ZIP  1", "C.ZIP  2"})},
  };
  const std::string path = dir_ + "/files.lst";
  for (const Case& c : cases) {
    WriteFile("files.lst", before);
    float count = 0;
    IndexAreas(count);
    ASSERT_EQ(count, 2);
    WriteFile("files.lst", c.now);
    // A time unlike the index's, even on a file system of coarse times.
    timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 0}};
    // UTIME_OMIT leaves the access time alone; only the modification time is set.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    CountOfArea(2);
    EXPECT_EQ(ReadFile("tmp"), c.area2);
  }
}

TEST_F(ExtractTest, FailuresKeepTheEntryTables) {
  WriteFile("files.lst", ExampleListing());
  V.EntryNames = {"", "KEEP.ZIP"};
  V.EntrySizes = {0, 42};
  V.TagState = 1;
  V.ListingPath = "absent.lst";
  EXPECT_THROW(CountOfArea(1), RunError);
  // The listing is put back so that the second failure comes from the absent home folder alone.
  V.ListingPath = "files.lst";
  V.HomeDir = dir_ + "/absent";
  EXPECT_THROW(CountOfArea(1), RunError);
  // Both failures must come before the tables and the tag state are reset, so the area loaded
  // earlier stays usable.
  EXPECT_EQ(V.EntryNames, (std::vector<std::string>{"", "KEEP.ZIP"}));
  EXPECT_EQ(V.EntrySizes, (std::vector<double>{0, 42}));
  EXPECT_EQ(V.TagState, 1);
}

}  // namespace
