/*
 * Writes small vorlix.cfg files into a temporary folder, runs ReadSiteConfig on them and checks
 * what lands in the global V or which RunError comes out. Single-value keys, number parsing, the
 * listing slots and the download folders are each driven by a table of rows. ReadSiteConfig takes
 * no argument and returns nothing that is checked, so the file must be written before the call and
 * V read after it. V outlives a call, so tests that loop over rows and check V reset it before
 * each read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/dos/dosfs.h"
#include "common/errors.h"
#include "main/site_config.h"
#include "main/state.h"
#include "support/fixtures.h"

namespace {

// Gives each test its own folder and a fresh V. No vorlix.cfg exists until WriteConfig or
// WriteFile is called, which the missing file test relies on.
class SiteConfigTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    dos::InitDrives();
    V = VorlixState{};
  }
  // Writes vorlix.cfg from lines, each ended by CR LF.
  void WriteConfig(const std::vector<std::string>& lines) {
    std::string bytes;
    // The last line gets its CR LF too, so {""} makes a file with one empty line, while an empty
    // list makes a file of no bytes.
    for (const std::string& l : lines) bytes += l + "\r\n";
    WriteFile("vorlix.cfg", bytes);
  }
};

struct SiteCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits or underscores.
  const char* name;
  std::vector<std::string> lines;
  std::string marker;
  // 0 is also what a fresh V holds, so it is the expected value when a key is absent or ignored.
  int line_start, line_length, door;
  std::string listing;
  // The check reads slots[0] to slots[4], so a row must give five strings, empty ones for unused
  // slots.
  std::vector<std::string> slots;  // 1 to 5
};

// A header takes the following line as its value, whatever that line is. The [FICHIERBBS] list is
// the least obvious: a header that ends it is stored as a slot and has no effect, so in
// ListEndsAtHeaderWhichIsConsumed the 7 is skipped and LineStart stays 0. After five names one
// more line is dropped: "F" in one row, which lets [DEBUT_LIGNE] give 9, but the header itself in
// the next, which leaves 0.
const SiteCase kCases[] = {
    {"AllKeys",
     {"Vorlix site", "[CRITERE_REPERTOIRE]", "Répertoire "_cp, "[DEBUT_LIGNE]", " 14 ",
      "[FIN_LIGNE]", "50", "[DOOR_BBS]", "0"},
     "Répertoire "_cp,
     14,
     50,
     0,
     "",
     {"", "", "", "", ""}},
    {"NamesInAnyCaseAndHeadersTrimmed",
     {"[debut_ligne]", "3", "   [Fin_Ligne]   ", "7"},
     "",
     3,
     7,
     0,
     "",
     {"", "", "", "", ""}},
    {"EndStopsOnlyInUpperCase",
     {"[DEBUT_LIGNE]", "1", "[end]", "x", "[FIN_LIGNE]", "2", "  [END]  ", "[DOOR_BBS]", "1"},
     "",
     1,
     2,
     0,
     "",
     {"", "", "", "", ""}},
    {"DoorListingAfterDoorMode",
     {"[DOOR_BBS]", "1", "[FICHIER_DOOR]", " C:\\BBS\\FILES.LST "},
     "",
     0,
     0,
     1,
     " C:\\BBS\\FILES.LST ",
     {"", "", "", "", ""}},
    {"DoorListingBeforeDoorModeIgnored",
     {"[FICHIER_DOOR]", "C:\\BBS\\FILES.LST", "[DOOR_BBS]", "1"},
     "",
     0,
     0,
     1,
     "",
     {"", "", "", "", ""}},
    {"DoorListingInNormalModeIgnored",
     {"[DOOR_BBS]", "2", "[FICHIER_DOOR]", "C:\\BBS\\FILES.LST"},
     "",
     0,
     0,
     2,
     "",
     {"", "", "", "", ""}},
    {"ListEndsAtHeaderWhichIsConsumed",
     {"[FICHIERBBS]", "A.LST", " B.LST ", "[DEBUT_LIGNE]", "7", "[FIN_LIGNE]", "8"},
     "",
     0,
     8,
     0,
     "",
     {"A.LST", " B.LST ", "[DEBUT_LIGNE]", "", ""}},
    {"ListTakesFiveAndConsumesTheSixth",
     {"[FICHIERBBS]", "A", "B", "C", "D", "E", "F", "[DEBUT_LIGNE]", "9"},
     "",
     9,
     0,
     0,
     "",
     {"A", "B", "C", "D", "E"}},
    {"SixthLineIsConsumedEvenAsAHeader",
     {"[FICHIERBBS]", "A", "B", "C", "D", "E", "[DEBUT_LIGNE]", "9"},
     "",
     0,
     0,
     0,
     "",
     {"A", "B", "C", "D", "E"}},
    {"EndRightAfterListIsConsumed",
     {"[FICHIERBBS]", "A", "[END]", "[DEBUT_LIGNE]", "5"},
     "",
     5,
     0,
     0,
     "",
     {"A", "[END]", "", "", ""}},
    {"TwoHeadersInARow",
     {"[CRITERE_REPERTOIRE]", "[FIN_LIGNE]", "9"},
     "[FIN_LIGNE]",
     0,
     0,
     0,
     "",
     {"", "", "", "", ""}},
    {"HeaderWithoutBracketLosesItsLastCharacter",
     {"[DOOR_BBS", "1", "[DEBUT_LIGNEX", "6"},
     "",
     6,
     0,
     0,
     "",
     {"", "", "", "", ""}},
    {"BlanksInsideBracketsArePartOfTheName",
     {"[ DEBUT_LIGNE ]", "6"},
     "",
     0,
     0,
     0,
     "",
     {"", "", "", "", ""}},
    {"MarkerKeepsItsBlanks",
     {"[CRITERE_REPERTOIRE]", "  ** "},
     "  ** ",
     0,
     0,
     0,
     "",
     {"", "", "", "", ""}},
    {"LinesOutsideSectionsAreComments",
     {"DEBUT_LIGNE", "4", "; [x] is not at the start", "[FIN_LIGNE]", "3", "12"},
     "",
     0,
     3,
     0,
     "",
     {"", "", "", "", ""}},
};

// The fixture already derives from a gtest test class, so only the parameter interface is added
// here.
class SiteConfigCases : public SiteConfigTest, public ::testing::WithParamInterface<SiteCase> {};

TEST_P(SiteConfigCases, Reads) {
  const SiteCase& c = GetParam();
  WriteConfig(c.lines);
  ReadSiteConfig();
  EXPECT_EQ(V.AreaMarker, c.marker);
  EXPECT_EQ(V.LineStart, c.line_start);
  EXPECT_EQ(V.LineLength, c.line_length);
  EXPECT_EQ(V.DoorMode, c.door);
  EXPECT_EQ(V.ListingPath, c.listing);
  // ListingSlots counts from 1 and the expected vector from 0, hence the i - 1.
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(V.ListingSlots[i], c.slots[i - 1]) << "slot " << i;
}

INSTANTIATE_TEST_SUITE_P(Rules, SiteConfigCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Blanks ignored, the longest leading numeric part, 0 for none, ties to even.
TEST_F(SiteConfigTest, NumbersAreReadFromTheWholeLine) {
  struct {
    const char* text;
    int value;
  } const kNumbers[] = {{"1 4", 14}, {"12abc", 12}, {"abc", 0}, {"", 0},     {"2.5", 2},
                        {"3.5", 4},  {"-3", -3},    {"\t7", 7}, {" +8 ", 8}, {"32767", 32767}};
  for (const auto& n : kNumbers) {
    // Without the reset, the 12 read from "12abc" would still be in LineStart when "abc" is read.
    V = VorlixState{};
    // The "" row still has a line after the header, so it reads as 0 instead of running past the
    // end.
    WriteConfig({"[DEBUT_LIGNE]", n.text});
    ReadSiteConfig();
    EXPECT_EQ(V.LineStart, n.value) << '"' << n.text << '"';
  }
}

// Values must fit 16 signed bits, -32768 to 32767: 40000 is above and -32769 just one below. The
// exponent in 1E9 counts, otherwise it would read as 1 and pass.
TEST_F(SiteConfigTest, Failures) {
  struct {
    std::vector<std::string> lines;
    ErrCode code;
  } const kFailures[] = {
      {{"[DEBUT_LIGNE]", "1", "[FIN_LIGNE]"}, ErrCode::InputPastEnd},  // header on the last line
      {{"[DEBUT_LIGNE]", "40000"}, ErrCode::Overflow},
      {{"[FIN_LIGNE]", "-32769"}, ErrCode::Overflow},
      {{"[DOOR_BBS]", "1E9"}, ErrCode::Overflow},
      {{"[FICHIERBBS]", "A.LST", "B.LST"}, ErrCode::InputPastEnd},  // the list runs off the end
  };
  for (const auto& f : kFailures) {
    // V is not reset between rows because only the error code is compared.
    WriteConfig(f.lines);
    try {
      ReadSiteConfig();
      // Records the failure without leaving the loop, so the remaining rows still run.
      ADD_FAILURE() << "no failure for " << f.lines[0];
    } catch (const RunError& e) {
      EXPECT_EQ(e.code, f.code) << f.lines[0];
    }
  }
}

TEST_F(SiteConfigTest, MissingFileIsFileNotFound) {
  try {
    ReadSiteConfig();
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, ErrCode::FileNotFound);
  }
}

TEST_F(SiteConfigTest, EmptyFileSetsNothing) {
  WriteFile("vorlix.cfg", "");
  // A value other than the default, so that a reader that reset the field to 0 would be caught.
  V.LineStart = 5;
  ReadSiteConfig();
  EXPECT_EQ(V.LineStart, 5);
}

}  // namespace

// The download folders: one a line up to the next header, which is then
// read as a header; blank and comment lines skipped, blanks around a folder
// trimmed.
TEST_F(SiteConfigTest, FileFoldersRunToTheNextSection) {
  struct {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> folders;
    // Shows whether reading went on after the list. Unlike in the [FICHIERBBS] list, the header
    // that ends this one takes effect, giving 7 in NextHeaderIsRead, while [END] stops all reading
    // and leaves 0.
    int line_start;
  } const kFolderCases[] = {
      {"ToTheEnd",
       {"[DOSSIERS_FICHIERS]", "C:\\FILES", "", " /srv/bbs/dl "},
       {"C:\\FILES", "/srv/bbs/dl"},
       0},
      {"NextHeaderIsRead", {"[dossiers_fichiers]", "D:\\A", "[DEBUT_LIGNE]", "7"}, {"D:\\A"}, 7},
      {"EmptyListThenHeader", {"[DOSSIERS_FICHIERS]", "[DEBUT_LIGNE]", "4"}, {}, 4},
      {"EndStopsTheList", {"[DOSSIERS_FICHIERS]", "X", "[END]", "[DEBUT_LIGNE]", "4"}, {"X"}, 0},
      {"NoSection", {"[DEBUT_LIGNE]", "2"}, {}, 2},
      // The shipped vorlix.cfg carries ";" comment lines; no folder name
      // begins with one.
      {"CommentLinesAreSkipped",
       {"[DOSSIERS_FICHIERS]", "; les fichiers du CD", "C:\\FILES", "  ; les autres",
        "[DEBUT_LIGNE]", "3"},
       {"C:\\FILES"},
       3},
  };
  for (const auto& c : kFolderCases) {
    V = VorlixState{};
    WriteConfig(c.lines);
    ReadSiteConfig();
    EXPECT_EQ(V.FileFolders, c.folders) << c.name;
    EXPECT_EQ(V.LineStart, c.line_start) << c.name;
  }
}
