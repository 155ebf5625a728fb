/*
 * Runs IndexAreas over small listings and checks what it leaves behind: the names in V.AreaNames,
 * the count handed back through the float argument, the block appended to tagList and the progress
 * box on screen. Names start at index 1, so area n sits at index n. V.AreaMarker and V.ListingPath
 * are shared settings that have to be in place before the call, as does the spinner recording
 * where a test reads it.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "common/cp437.h"
#include "common/errors.h"
#include "main/boxes.h"
#include "main/listing.h"
#include "screen/listing_fixture.h"

namespace {

using IndexTest = ListingTest;

const std::string kEntry = "OUTILS.ZIP       999 Outils divers";

std::string ExampleListing() {
  return CrLf({"Liste des fichiers du serveur", "══ Zone 1 : Utilitaires ══"_cp, kEntry,
               std::string(20, ' ') + "version DOS", "══ Zone 2 : Jeux ══"_cp});
}

// The name is indented by three blanks and the rule by two, and the rule is two dashes longer than
// the name: 9 characters in files.lst give 11 dashes.
const std::string kBlock = "\r\n   FILES.LST\r\n  -----------\r\n";

TEST_F(IndexTest, ExampleListingNamesItsAreasAndAppendsTheListingBlock) {
  // Row 10, column 47 is the spinner's cell: the side and a blank at 10 and 11, 26 characters of
  // text up to column 37, then nine blanks.
  RecordingBackend& rec = RecordSpinner(10, 47);
  WriteFile("files.lst", ExampleListing());
  WriteFile("tagList", "logo\r\n");
  V.AreaCount = 7;
  V.CurrentArea = 3;
  V.TagState = 1;
  float count = -1;
  IndexAreas(count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(V.AreaNames, (std::vector<std::string>{"", "Zone 1 : Utilitaires", "Zone 2 : Jeux"}));
  EXPECT_EQ(ReadFile("tagList"), "logo\r\n" + kBlock);
  // One spinner step per header in each pass.
  EXPECT_EQ(rec.seen, "/-\\|");
  // The count goes to AreaCount through the caller; nothing else moves.
  EXPECT_EQ(V.AreaCount, 7);
  EXPECT_EQ(V.CurrentArea, 3);
  EXPECT_EQ(V.TagState, 1);
  EXPECT_EQ(V.ListingPath, "files.lst");
}

TEST_F(IndexTest, ProgressBoxWithShadowAndText) {
  WriteFile("files.lst", ExampleListing());
  float count = 0;
  IndexAreas(count);
  EXPECT_EQ(Row(9, 10, 40), TopBorder(40));
  EXPECT_EQ(Row(10, 10, 40),
            "│ Chargement des répertoires"_cp + std::string(9, ' ') + "| " + "│"_cp);
  EXPECT_EQ(Row(11, 10, 40), BottomBorder(40));
  EXPECT_EQ(CellBg(Con().CellAt(10, 12)), V.BoxBg);
  EXPECT_EQ(CellFg(Con().CellAt(10, 47)), V.BoxFg);
  // The shadow shows as the column right of the box and the row below it.
  EXPECT_EQ(Row(12, 12, 40), std::string(40, ' '));
  for (int col : {12, 51}) EXPECT_EQ(CellBg(Con().CellAt(12, col)), V.ShadowBg);
  // Its shadow lies two columns further right.
  for (int col : {50, 51}) EXPECT_EQ(CellBg(Con().CellAt(10, col)), V.ShadowBg);
  EXPECT_EQ(CellBg(Con().CellAt(12, 11)), 0);  // left of the shadow: untouched
  EXPECT_EQ(Row(13, 12, 40), std::string(40, ' '));
}

// Both progress boxes: the order in which their parts first show on screen.
TEST_F(IndexTest, ProgressBoxesDrawShadowFaceEdgesSidesThenText) {
  WriteFile("files.lst", ExampleListing());
  for (auto [top, width] : {std::pair{9, 40}, std::pair{15, 30}}) {
    RecordingBackend& rec = RecordSpinner(0, 0);
    std::string order;
    rec.on_tick = [&, top = top, width = width](const Screen& s) {
      // The shadow is probed below the box and the face in column 11, left of the shadow, so
      // neither can be taken for the other. C starts the text of both boxes.
      const std::pair<char, bool> kParts[] = {
          {'S', CellBg(s.At(top + 3, 12)) == V.ShadowBg},
          {'F', CellBg(s.At(top + 1, 11)) == V.BoxBg},
          {'T', s.At(top, 10).ch == 0xDA},
          {'B', s.At(top + 2, 10).ch == 0xC0},
          {'|', s.At(top + 1, 10).ch == 0xB3 || s.At(top + 1, 9 + width).ch == 0xB3},
          {'C', s.At(top + 1, 12).ch == 'C'},
      };
      // A part is noted once, at the first tick that shows it; parts first seen in the same tick
      // follow the table's order.
      for (auto [part, shown] : kParts)
        if (shown && order.find(part) == std::string::npos) order += part;
    };
    float count = 0;
    if (top == 9) {
      IndexAreas(count);
    } else {
      ExtractArea(1, count);
    }
    EXPECT_EQ(order, "SFTB|C") << "box at row " << top;
  }
}

// Trimming works from both ends and stops at the first byte that is neither a blank nor 128 or
// above. É at the start of Éditeurs goes, the é inside Répertoire stays, and a tab or byte 127
// ends the trimming.
TEST_F(IndexTest, HeaderTrimmingRemovesBlanksAndHighCharactersOnly) {
  V.AreaMarker = "r";
  WriteFile("files.lst", CrLf({"  ══ Zone 1 : Utilitaires ══  "_cp, "Éditeurs ═══"_cp,
                               "\tRépertoire"_cp, "\x7fr\x7f", " ré"_cp}));
  float count = 0;
  IndexAreas(count);
  EXPECT_EQ(V.AreaNames, (std::vector<std::string>{"", "Zone 1 : Utilitaires", "diteurs",
                                                   "\tRépertoire"_cp, "\x7fr\x7f", "r"}));
}

TEST_F(IndexTest, ListingWithoutHeadersHasNoAreasButGetsItsBlock) {
  for (std::string body : {CrLf({"Liste", "README.TXT  12 lisez-moi"}), std::string()}) {
    RecordingBackend& rec = RecordSpinner(10, 47);
    // Blocks are appended, so the previous round's file has to go before this round's block can be
    // compared alone.
    std::remove("tagList");
    WriteFile("files.lst", body);
    float count = -1;
    IndexAreas(count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(V.AreaNames, std::vector<std::string>{""});
    EXPECT_EQ(rec.seen, "");
    EXPECT_EQ(Row(10, 47, 1), " ");
    EXPECT_EQ(Row(10, 12, 26), "Chargement des répertoires"_cp);
    EXPECT_EQ(ReadFile("tagList"), kBlock);
  }
}

TEST_F(IndexTest, MarkerMatchesAnywhereWithItsCase) {
  WriteFile("files.lst", CrLf({"Zone A", "A.ZIP  1 voir la Zone B", "B.ZIP  2 zone c", "ZONE D"}));
  float count = 0;
  IndexAreas(count);
  EXPECT_EQ(V.AreaNames, (std::vector<std::string>{"", "Zone A", "A.ZIP  1 voir la Zone B"}));
}

TEST_F(IndexTest, EmptyMarkerMakesEveryNonEmptyLineAHeader) {
  V.AreaMarker = "";
  WriteFile("files.lst", CrLf({"un", "", "  deux", ""}));
  float count = 0;
  IndexAreas(count);
  EXPECT_EQ(V.AreaNames, (std::vector<std::string>{"", "un", "deux"}));
}

// A name trimmed to nothing still counts as an area, which keeps Jeux at index 2.
TEST_F(IndexTest, HeaderOfOnlyFramingCharactersIsAnEmptyName) {
  V.AreaMarker = "═══"_cp;
  WriteFile("files.lst", CrLf({"════════════"_cp, "A.ZIP  1", " ═══ Jeux ═══"_cp}));
  float count = 0;
  IndexAreas(count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(V.AreaNames, (std::vector<std::string>{"", "", "Jeux"}));
}

TEST_F(IndexTest, SecondRunGivesTheSameNamesAndASecondBlock) {
  WriteFile("files.lst", ExampleListing());
  float count = 0;
  IndexAreas(count);
  std::vector<std::string> first = V.AreaNames;
  IndexAreas(count);
  EXPECT_EQ(V.AreaNames, first);
  EXPECT_EQ(ReadFile("tagList"), kBlock + kBlock);
}

// In cp437 é is one byte, so the name has 10 characters and the rule 12 dashes.
TEST_F(IndexTest, BlockUpperCasesOnlyLettersAToZ) {
  V.ListingPath = "listés.lst"_cp;
  WriteFile(V.ListingPath, ExampleListing());
  float count = 0;
  IndexAreas(count);
  EXPECT_EQ(ReadFile("tagList"), "\r\n   LISTéS.LST\r\n  "_cp + std::string(12, '-') + "\r\n");
}

// The old names are gone by the time RunError reaches the caller, so a failed open leaves no stale
// areas behind.
TEST_F(IndexTest, FailedOpenEmptiesTheAreaTableAndWritesNoBlock) {
  for (std::string path : {"absent.lst", ""}) {
    V.ListingPath = path;
    V.AreaNames = {"", "old"};
    V.AreaCount = 1;
    V.AreaCountInt = 1;
    float count = 5;
    EXPECT_THROW(IndexAreas(count), RunError) << path;
    EXPECT_EQ(V.AreaNames, std::vector<std::string>{""});
    EXPECT_EQ(V.AreaCount, 0);
    EXPECT_EQ(V.AreaCountInt, 0);
    EXPECT_EQ(V.ListingPath, path);
    EXPECT_EQ(ReadFile("tagList"), "");
  }
}

// The 30000 entries of 9 bytes put about 270 KB between the headers; Zone 2 is found only if
// reading goes on to the end.
TEST_F(IndexTest, LongListingIsIndexedInFull) {
  std::string body = "Zone 1\r\n";
  for (int i = 0; i < 30000; ++i) body += "A.ZIP 1\r\n";
  body += "Zone 2\r\n";
  WriteFile("files.lst", body);
  float count = 0;
  IndexAreas(count);
  EXPECT_EQ(V.AreaNames, (std::vector<std::string>{"", "Zone 1", "Zone 2"}));
}

// Three headers in two passes make six steps, and the fifth starts the cycle again.
TEST_F(IndexTest, SpinnerWrapsAfterFourSteps) {
  RecordingBackend& rec = RecordSpinner(10, 47);
  WriteFile("files.lst", CrLf({"Zone 1", "Zone 2", "x", "Zone 3"}));
  float count = 0;
  IndexAreas(count);
  EXPECT_EQ(rec.seen, "/-\\|/-");
}

}  // namespace
