/*
 * Lists directories of a scratch drive on the console, then reads the screen rows back and
 * compares them with the expected text. A listing is a heading with the current directory, rows of
 * four 18-column cells, and a line with the free space. The tests clear the screen before listing,
 * since they check absolute rows from row 1 down. The last test goes further and turns displayed
 * names back into host files.
 */
#include <gtest/gtest.h>

#include "common/dos/shell.h"
#include "common/errors.h"
#include "common/term/console.h"
#include "unit/test_dosfs_fixture.h"

namespace {

using DirListTest = DosScreenTest;

// Four 18-column cells take 72 columns; the padding to 80 lets the result equal a whole screen
// row, so stray text after the last cell fails the comparison.
std::string Cells(std::initializer_list<const char*> cells) {
  std::string row;
  for (const char* c : cells) row += c;
  row.resize(80, ' ');
  return row;
}

// " 123456789 Bytes free", padded to the row.
bool IsFreeSpaceLine(const std::string& row) {
  size_t end = row.find(" Bytes free");
  // Requiring `end` to be at least 2 leaves room for the leading space and one digit: " 5 Bytes
  // free" has `end` 2 and passes.
  if (row.size() < 3 || row[0] != ' ' || end == std::string::npos || end < 2) return false;
  for (size_t i = 1; i < end; ++i)
    if (row[i] < '0' || row[i] > '9') return false;
  return row.find_first_not_of(' ', end + 11) == std::string::npos;
}

TEST_F(DirListTest, CellsFourToARowInNameOrder) {
  MakeDir("Bbs/OUTILS");
  MakeDir("Bbs/old.dir");
  // ".hidden" appears in neither expected row: the listing must leave it out.
  for (const char* f : {"Bbs/FILES.LST", "Bbs/readme", "Bbs/Long Name.txt", "Bbs/.hidden"})
    WriteFile(f, "x");
  RunCommand("cd bbs");
  Con().ClearScreen();
  ListDirectory("*.*");
  EXPECT_EQ(Row(1), Cells({"C:\\BBS"}));
  EXPECT_EQ(Row(2), Cells({"        .   <DIR> ", "        ..  <DIR> ", "FILES   .LST      ",
                           "LONGNA~1.TXT      "}));
  EXPECT_EQ(Row(3), Cells({"OLD     .DIR<DIR> ", "OUTILS      <DIR> ", "README            "}));
  EXPECT_TRUE(IsFreeSpaceLine(Row(4))) << Row(4);
  EXPECT_EQ(Con().CursorRow(), 5);
}

TEST_F(DirListTest, AFullLastRowIsFollowedByAnEmptyRow) {
  MakeDir("Bbs");
  WriteFile("Bbs/A.TXT", "x");
  WriteFile("Bbs/B.TXT", "x");
  RunCommand("cd bbs");
  Con().ClearScreen();
  ListDirectory("*.*");
  EXPECT_EQ(Row(2), Cells({"        .   <DIR> ", "        ..  <DIR> ", "A       .TXT      ",
                           "B       .TXT      "}));
  // Four entries fill row 2 exactly, so the free space moves down to row 4; with a partly filled
  // last row it follows directly.
  EXPECT_EQ(Row(3), std::string(80, ' '));
  EXPECT_TRUE(IsFreeSpaceLine(Row(4))) << Row(4);
}

TEST_F(DirListTest, ARootHasNoDotEntriesAndPatternsFilter) {
  MakeDir("OUTILS");
  for (const char* f : {"FILES.LST", "OTHER.LST", "readme", "notes.txt"}) WriteFile(f, "x");
  struct Case {
    const char* pattern;
    std::string row2;
  } cases[] = {
      {"*.*", Cells({"FILES   .LST      ", "NOTES   .TXT      ", "OTHER   .LST      ",
                     "OUTILS      <DIR> "})},
      {"", Cells({"FILES   .LST      ", "NOTES   .TXT      ", "OTHER   .LST      ",
                  "OUTILS      <DIR> "})},
      {"*. ", Cells({"OUTILS      <DIR> ", "README            "})},
      {"*.lst", Cells({"FILES   .LST      ", "OTHER   .LST      "})},
      {"?????.*", Cells({"FILES   .LST      ", "NOTES   .TXT      ", "OTHER   .LST      "})},
      {"C:\\F*.*", Cells({"FILES   .LST      "})},
  };
  for (const Case& c : cases) {
    Con().ClearScreen();
    ListDirectory(c.pattern);
    EXPECT_EQ(Row(1), Cells({"C:\\"})) << c.pattern;
    EXPECT_EQ(Row(2), c.row2) << c.pattern;
  }
}

TEST_F(DirListTest, NothingMatchingPrintsTheDirectoryThenFails) {
  WriteFile("FILES.LST", "x");
  Con().ClearScreen();
  // The heading is printed before the error is thrown, so the screen is checked after the catch.
  try {
    ListDirectory("*.XYZ");
    ADD_FAILURE();
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, ErrCode::FileNotFound);
  }
  EXPECT_EQ(Row(1), Cells({"C:\\"}));
  EXPECT_EQ(Row(2), std::string(80, ' '));
}

TEST_F(DirListTest, PrintsInTheColoursInForceAndScrollsLikeOutput) {
  for (int i = 0; i < 100; ++i) WriteFile("F" + std::to_string(i) + ".TXT", "x");
  Con().Color(0, 0);
  Con().ClearScreen();
  ListDirectory("*.*");
  // 1 + 25 rows of cells + 1 + 1: the first rows have scrolled away.
  EXPECT_TRUE(IsFreeSpaceLine(Row(24))) << Row(24);
  EXPECT_EQ(Row(23), std::string(80, ' '));
  // 28 lines and the cursor's new row need 29 rows, so 4 scroll off a 25-row screen. Row 1 then
  // holds the fourth row of cells, which starts at entry 13: F0, F1, F10 to F19, then F2.
  EXPECT_EQ(Row(1, 1, 18), "F2      .TXT      ");
  EXPECT_EQ(Con().CellAt(1, 1).attr, 0x00);
}

TEST_F(DirListTest, EveryNameShownOpensWhatItNames) {
  for (const char* d : {"Sub Folder", "x;touch pwned", "old.dir"}) MakeDir(d);
  for (const char* f : {"files.lst", "FILES.LST", "Long File Name.txt", "longfilename.txt",
                        "LONGFI~1.TXT", "a.b.c", "readme", "README.TXT"})
    WriteFile(f, f);
  Con().ClearScreen();
  ListDirectory("*.*");
  // Read the cells back as the file search dialog does.
  int found = 0;
  bool blank = false;
  for (int row = 2; row <= 25 && !blank; ++row) {
    for (int col : {1, 19, 37, 55}) {
      std::string cell = Row(row, col, 18);
      // An all-blank cell ends both loops, as entries fill the cells without gaps.
      if ((blank = cell == std::string(18, ' '))) break;
      std::string name;
      for (char c : cell.substr(0, 12))
        if (c != ' ') name += c;
      std::string host = dos::ResolveExisting(name);
      EXPECT_EQ(std::filesystem::is_directory(host), cell.substr(12) == "<DIR> ") << name;
      if (!std::filesystem::is_directory(host)) {
        // Each file contains its own name, so the content proves which file the short name opened,
        // even between "files.lst" and "FILES.LST".
        EXPECT_EQ(ReadFile(host.substr(dir_.size() + 1)), host.substr(dir_.size() + 1));
      }
      ++found;
    }
  }
  // 3 directories and 8 files; a root adds no dot entries.
  EXPECT_EQ(found, 11);
}

}  // namespace
