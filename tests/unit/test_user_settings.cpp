/*
 * Exercises the user settings file vx_dat.cfg in both directions, along with the colours and
 * screen height that follow from it. The tests write a file, let ReadUserSettings fill the global
 * V and compare its fields, or fill V and compare the bytes that WriteUserSettings produces. Bad
 * files must end in a RunError with a specific code. The fixture resets V before each test, so
 * values can't carry over from an earlier one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/dos/dosfs.h"
#include "common/errors.h"
#include "common/user_state.h"
#include "main/site_config.h"
#include "main/state.h"
#include "support/fixtures.h"

namespace {

class UserSettingsTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    dos::InitDrives();
    V = VorlixState{};
  }
  // A user settings file: the three choices, the version, the slots.
  static std::vector<std::string> Settings(const std::string& lines, const std::string& scheme,
                                           const std::string& cps) {
    // Seventeen lines in a fixed order. Counting from 0, the choices are at 2 to 4, the version at
    // 8 and the five listing slots at 9 to 13; tests that alter a single line rely on these
    // positions.
    return {"title",         "-----", lines,       scheme, cps, " 0 ", " 0 ", " 0 ", " 1.5 ",
            "  C:\\A.LST  ", "",      "D:\\B.LST", "",     "",  "x",   "y",   "z"};
  }
  void WriteLines(const std::vector<std::string>& lines) {
    std::string bytes;
    // The last line gets its CR LF too, so the file has no unfinished line.
    for (const std::string& l : lines) bytes += l + "\r\n";
    WriteFile("vx_dat.cfg", bytes);
  }
};

TEST_F(UserSettingsTest, ReadsEveryField) {
  WriteLines(Settings(" 1 ", " 2 ", " 5 "));
  ReadUserSettings(V);
  EXPECT_EQ(V.LinesChoice, 1);
  EXPECT_EQ(V.ColourScheme, 2);
  EXPECT_EQ(V.CpsChoice, 5);
  EXPECT_FLOAT_EQ(V.ProgramVersion, 1.5f);
  // Slots are taken whole, blanks and empty lines included.
  EXPECT_EQ(V.ListingSlots[1], "  C:\\A.LST  ");
  EXPECT_EQ(V.ListingSlots[2], "");
  EXPECT_EQ(V.ListingSlots[3], "D:\\B.LST");
  // Lines choice 1 means 43 screen lines; reading the file sets this as well as the choice itself.
  EXPECT_EQ(V.ScreenLines, 43);
  EXPECT_EQ(V.MenuFg, 15);  // scheme 2 applied
  EXPECT_EQ(V.ShadowBg, 7);
}

TEST_F(UserSettingsTest, EveryEarlierSlotIsReplaced) {
  // Slots are numbered from 1 to 5. The file leaves 2, 4 and 5 empty, and an empty line must
  // overwrite OLD rather than be skipped.
  for (int i = 1; i <= 5; ++i) V.ListingSlots[i] = "OLD";
  WriteLines(Settings("0", "0", "1"));
  ReadUserSettings(V);
  EXPECT_EQ(V.ListingSlots[2], "");
  EXPECT_EQ(V.ListingSlots[4], "");
  EXPECT_EQ(V.ListingSlots[5], "");
}

// A number on its line ends at a blank or a comma.
TEST_F(UserSettingsTest, NumbersEndAtBlankOrComma) {
  WriteLines(Settings("  2 9", "1,3", "4800 cps"));
  ReadUserSettings(V);
  EXPECT_EQ(V.LinesChoice, 2);
  EXPECT_EQ(V.ColourScheme, 1);
  // The number is stored as read, even though it is far above the small choice numbers used
  // elsewhere.
  EXPECT_EQ(V.CpsChoice, 4800);
}

TEST_F(UserSettingsTest, ScreenLinesOnlyForChoicesZeroToTwo) {
  struct {
    const char* choice;
    int before, after;
  } const kChoices[] = {{"0", 0, 25}, {"1", 0, 43},  {"2", 25, 50},
                        {"3", 0, 0},  {"3", 43, 43}, {"-1", 50, 50}};
  for (const auto& c : kChoices) {
    // Choices 0, 1 and 2 set 25, 43 and 50 lines. Any other choice keeps the earlier height, so 3
    // is tried from both 0 and 43.
    V.ScreenLines = static_cast<int16_t>(c.before);
    WriteLines(Settings(c.choice, "0", "1"));
    ReadUserSettings(V);
    EXPECT_EQ(V.ScreenLines, c.after) << "choice " << c.choice << " from " << c.before;
  }
}

TEST_F(UserSettingsTest, Failures) {
  std::vector<std::string> short_file = Settings("0", "0", "1");
  // Sixteen lines remain. The missing one holds no setting checked here, yet the reader must still
  // ask for it and fail.
  short_file.pop_back();
  std::vector<std::string> huge_version = Settings("0", "0", "1");
  huge_version[8] = " 1E+39 ";  // a double, but no single
  struct {
    std::vector<std::string> lines;
    ErrCode code;
  } const kFailures[] = {
      {short_file, ErrCode::InputPastEnd},
      {Settings("32768", "0", "1"), ErrCode::Overflow},
      {Settings("0", "-40000", "1"), ErrCode::Overflow},
      {Settings("0", "0", "3000000000"), ErrCode::Overflow},
      {huge_version, ErrCode::Overflow},
  };
  // The lines and scheme choices are 16-bit, so 32768 and -40000 are just outside what they hold
  // or well below it. The rate choice is 32-bit, with a limit of 2147483647, which 3000000000
  // exceeds.
  for (const auto& f : kFailures) {
    WriteLines(f.lines);
    try {
      ReadUserSettings(V);
      ADD_FAILURE() << "no failure for " << f.lines[2] << f.lines[3] << f.lines[4] << f.lines[8];
    } catch (const RunError& e) {
      EXPECT_EQ(e.code, f.code);
    }
  }
  std::filesystem::remove("vx_dat.cfg");
  try {
    ReadUserSettings(V);
    ADD_FAILURE();
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, ErrCode::FileNotFound);
  }
}

TEST_F(UserSettingsTest, ColourSchemeTable) {
  // MenuFg, MenuBg, DeskFg, DeskBg, BoxFg, BoxBg, ShadowFg, ShadowBg.
  const int kTable[4][8] = {{7, 0, 0, 7, 0, 7, 0, 0},
                            {7, 0, 0, 1, 0, 3, 15, 0},
                            {15, 11, 12, 13, 12, 8, 14, 7},
                            {13, 1, 15, 7, 0, 3, 14, 14}};
  // The colours go into the UserState passed in, so V plays no part in this test.
  UserState s;
  for (int k = 0; k < 4; ++k) {
    s.ColourScheme = static_cast<int16_t>(k);
    ApplyColourScheme(s);
    const int got[8] = {s.MenuFg, s.MenuBg, s.DeskFg,   s.DeskBg,
                        s.BoxFg,  s.BoxBg,  s.ShadowFg, s.ShadowBg};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], kTable[k][i]) << "scheme " << k << " var " << i;
  }
  // Outside 0 to 3 the colours stay as they were (scheme 3's here).
  for (int k : {-1, 4}) {
    s.ColourScheme = static_cast<int16_t>(k);
    ApplyColourScheme(s);
    EXPECT_EQ(s.MenuFg, 13);
    EXPECT_EQ(s.ShadowBg, 14);
  }
}

TEST_F(UserSettingsTest, WriterPutsTheSeventeenLines) {
  V.LinesChoice = 2;
  V.ColourScheme = 3;
  V.CpsChoice = 6;
  V.ProgramVersion = 2.5f;
  V.ListingSlots = {"", "C:\\NEW.LST", "C:\\A B.LST ", "", "D:\\C.LST", ""};
  WriteFile("vx_dat.cfg", "old contents\r\n");
  WriteUserSettings();
  // Writing also sets the version in V to 1, whatever it was before, and the file shows that 1
  // instead of 2.5.
  EXPECT_FLOAT_EQ(V.ProgramVersion, 1.0f);
  EXPECT_EQ(ReadFile("vx_dat.cfg"),
            " Fichier Configuration courante de VORLIX\r\n"
            " -------------------------------------------\r\n"
            " 2 \r\n 3 \r\n 6 \r\n 0 \r\n 0 \r\n 0 \r\n 1 \r\n"
            "C:\\NEW.LST\r\nC:\\A B.LST \r\n\r\nD:\\C.LST\r\n\r\n"
            " \r\n \r\n \r\n");
  // Nothing is left beside the file.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) (void)e, ++files;
  EXPECT_EQ(files, 1);
}

// What the file search dialog relies on: the choices survive, the new path
// is on line 10 and the earlier ones follow.
TEST_F(UserSettingsTest, WriterAndReaderRoundTrip) {
  WriteLines(Settings(" 1 ", " 2 ", " 4 "));
  ReadUserSettings(V);
  // Runs from the top down so that each slot is copied before it is overwritten; going up would
  // spread slot 1 over them all. Here A.LST moves from 1 to 2 and B.LST from 3 to 4, while the old
  // slot 5 drops out.
  for (int i = 5; i > 1; --i) V.ListingSlots[i] = V.ListingSlots[i - 1];
  V.ListingSlots[1] = "E:\\NEW.LST";
  // Close to the 32-bit limit, so the writer must keep the whole value for the reader to get it
  // back.
  V.CpsChoice = 2000000000;
  WriteUserSettings();
  // Clears V so that the values checked below can only come from the file.
  V = VorlixState{};
  ReadUserSettings(V);
  EXPECT_EQ(V.LinesChoice, 1);
  EXPECT_EQ(V.ColourScheme, 2);
  EXPECT_EQ(V.CpsChoice, 2000000000);
  EXPECT_FLOAT_EQ(V.ProgramVersion, 1.0f);
  EXPECT_EQ(V.ListingSlots[1], "E:\\NEW.LST");
  EXPECT_EQ(V.ListingSlots[2], "  C:\\A.LST  ");
  EXPECT_EQ(V.ListingSlots[4], "D:\\B.LST");
  EXPECT_EQ(V.ListingSlots[5], "");
}

}  // namespace
