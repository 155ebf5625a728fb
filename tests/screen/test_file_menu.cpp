/*
 * Drives the File menu through a scripted console and checks its drawn rows, its click and key
 * zones, the listing it loads and the bytes it prints. Most tests set the listing slots and the
 * tag state in V, queue input on the script, then call Run, which turns the way the menu ended
 * into one Outcome. The input has to be queued before the menu starts, because the menu runs until
 * it returns, throws or exhausts the script. The last group goes through StartUp instead, so a
 * printer failure passes through the real error trap and back to the main menu.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/errors.h"
#include "main/file_menu.h"
#include "main/startup.h"
#include "screen/browse_fixture.h"

namespace {

// The width counts only the cells between the two ends, so a frame of inner 31 takes 33 columns.
// The bar is added piece by piece because it is several bytes in the source and becomes a cp437
// string through _cp.
std::string Rule(const std::string& left, int inner, const std::string& right) {
  std::string s = left;
  for (int i = 0; i < inner; ++i) s += "─"_cp;
  return s + right;
}
std::string Inside(const std::string& text, int inner) {
  return "│"_cp + Pad(text, inner) + "│"_cp;
}

// How one run of the menu ended. kStays means that the script ran out while something still waited
// for input, which is also what a successful load gives, since the viewer then waits.
enum class Outcome { kStays, kCloses, kPrints, kLoads, kQuits };

// The table is indexed by the enum's value, so its order must follow the enumerators.
const char* Name(Outcome o) {
  static const char* const kNames[] = {"stays", "closes", "prints", "loads", "quits"};
  return kNames[static_cast<int>(o)];
}

class FileMenuTest : public BrowseTest {
 protected:
  // Printing goes to a file in the test's folder, in cp437, so that Run can detect it by comparing
  // that file's contents.
  void SetUp() override {
    BrowseTest::SetUp();
    printer_.emplace("VORLIX_PRINTER", Host("printed"));
    charset_.emplace("VORLIX_PRINTER_CHARSET", "cp437");
    MouseShow();  // as the menu bar leaves it
  }
  // Runs the File menu once and tells what it did. A slot names a listing
  // that is not there, so loading shows as the listing's File not found.
  Outcome Run() {
    // Taken before the menu runs: a normal return counts as kPrints only if the file differs
    // afterwards, otherwise as kCloses.
    std::string before = ReadFile("printed");
    try {
      ShowFileMenu();
    } catch (const ScriptStop&) {
      return Outcome::kStays;
    } catch (const ProgramEnd&) {
      return Outcome::kQuits;
    } catch (const RunError& e) {
      // Another error code is reported as a test failure here, yet the outcome is still kLoads.
      EXPECT_EQ(e.code, ErrCode::FileNotFound);
      return Outcome::kLoads;
    }
    return ReadFile("printed") != before ? Outcome::kPrints : Outcome::kCloses;
  }
  void SetSlots(const std::string& slot1) {
    // Index 0 is filler, as slots are numbered from 1 to 5. Slot 3 is left empty on purpose, so
    // that choosing an empty slot can be tested.
    V.ListingSlots = {"", slot1, "NOFILE2.LST", "", "NOFILE4.LST", "NOFILE5.LST"};
  }
  // Optional, so that SetUp can set the variables and a test can later put another value in place
  // with emplace.
  std::optional<EnvGuard> printer_, charset_;
  ShellRecorder shell_;
};

// ---------------------------------------------------------------------------
// Rows

TEST_F(FileMenuTest, EmptySlotsAndNoTagGiveTheNarrowMenu) {
  V.TagState = -1;
  script_->Idle(1);
  EXPECT_EQ(Run(), Outcome::kStays);
  // Thirteen rows from screen row 3 to 15, with slot n on row n + 5. Without tags, row 12 is a
  // second separator in place of the print item, so Quitter stays on row 14 in both forms.
  const std::vector<std::string> rows = {
      Rule("┌"_cp, 31, "┐"_cp), Inside(" Ouvrir un fichier...", 31),
      Inside("", 31),           Inside("1 ", 31),
      Inside("2 ", 31),         Inside("3 ", 31),
      Inside("4 ", 31),         Inside("5 ", 31),
      Inside("", 31),           Rule("├"_cp, 31, "┤"_cp),
      Rule("├"_cp, 31, "┤"_cp), Inside("Quitter", 31),
      Rule("└"_cp, 31, "┘"_cp),
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(Row(3 + static_cast<int>(i), 4, 33), rows[i]) << "row " << 3 + i;
    EXPECT_TRUE(Boxed(3 + static_cast<int>(i), 4) && Boxed(3 + static_cast<int>(i), 36)) << i;
  }
  // The cells just right of the frame and just below it carry no shadow.
  EXPECT_EQ(Row(3, 37, 1), " ");
  EXPECT_FALSE(Shadow(16, 5) || Shadow(4, 37));
  EXPECT_TRUE(Con().PointerVisible());
}

// The widest slot sets the width of the whole box: "1 " plus 40 characters gives an inner width of
// 42, or 44 columns with the frame.
TEST_F(FileMenuTest, ALongSlotWidensEveryRowAndTagsShowThePrintItem) {
  const std::string slot(40, 'S');
  SetSlots(slot);
  V.TagState = 0;
  script_->Idle(1);
  EXPECT_EQ(Run(), Outcome::kStays);
  EXPECT_EQ(Row(3, 4, 44), Rule("┌"_cp, 42, "┐"_cp));
  EXPECT_EQ(Row(4, 4, 44), Inside(" Ouvrir un fichier...", 42));
  EXPECT_EQ(Row(6, 4, 44), "│1 "_cp + slot + "│"_cp);
  EXPECT_EQ(Row(7, 4, 44), Inside("2 NOFILE2.LST", 42));
  EXPECT_EQ(Row(8, 4, 44), Inside("3 ", 42));
  EXPECT_EQ(Row(12, 4, 44), Inside(" Imprimer les fichiers marqués"_cp, 42));
  EXPECT_EQ(Row(13, 4, 44), Rule("├"_cp, 42, "┤"_cp));
  EXPECT_EQ(Row(14, 4, 44), Inside("Quitter", 42));
  EXPECT_EQ(Row(15, 4, 44), Rule("└"_cp, 42, "┘"_cp));
}

// A path deeper than the screen is wide stops the menu at column 80: the
// slot text is cut there and no row wraps onto the next one.
TEST_F(FileMenuTest, ASlotWiderThanTheScreenIsCutAtItsEdge) {
  // 99 characters, far more than fit. The box starts at column 4 and ends at column 80, which
  // leaves 75 inside; "1 " takes two of them and the slot text the other 73.
  const std::string slot = "C:\\" + std::string(90, 'D') + "\\X.LST";
  SetSlots(slot);
  V.TagState = -1;
  script_->Idle(1);
  EXPECT_EQ(Run(), Outcome::kStays);
  EXPECT_EQ(Row(3, 4, 77), Rule("┌"_cp, 75, "┐"_cp));
  EXPECT_EQ(Row(6, 4, 77), "│1 "_cp + slot.substr(0, 73) + "│"_cp);
  EXPECT_EQ(Row(15, 4, 77), Rule("└"_cp, 75, "┘"_cp));
  // Text that wrapped would land in the first columns of the next row, so these must stay blank,
  // including on row 16 below the box.
  for (int row = 4; row <= 16; ++row) EXPECT_EQ(Row(row, 1, 3), "   ") << row;
}

// ---------------------------------------------------------------------------
// Clicks and keys

struct Zone {
  // A click position, counted from 1, and the result expected there without and with tagged files.
  int row, col;
  Outcome no_tag, tagged;  // TagState -1, then 0
};

TEST_F(FileMenuTest, ClickZonesWithTheNarrowAndTheWideMenu) {
  for (int w : {29, 40}) {
    // The inner width is w + 2 and the frame's right edge is column w + 7. For w = 29 clicks act
    // from column 4, the left edge, to 32, and columns 33 to 36 do nothing; for w = 40 the last
    // acting column is 43.
    const int last = w + 3;  // the last column that acts; four more do nothing
    const Zone zones[] = {
        {4, 4, Outcome::kCloses, Outcome::kCloses},
        {4, last, Outcome::kCloses, Outcome::kCloses},
        {4, last + 1, Outcome::kStays, Outcome::kStays},
        {4, last + 4, Outcome::kStays, Outcome::kStays},
        {4, 3, Outcome::kStays, Outcome::kStays},
        {6, 10, Outcome::kLoads, Outcome::kLoads},
        {7, last, Outcome::kLoads, Outcome::kLoads},
        {8, 10, Outcome::kStays, Outcome::kStays},  // slot 3 is empty
        {10, 10, Outcome::kLoads, Outcome::kLoads},
        {12, 10, Outcome::kStays, Outcome::kPrints},
        {12, last + 2, Outcome::kStays, Outcome::kStays},
        {14, 4, Outcome::kQuits, Outcome::kQuits},
        {14, last + 3, Outcome::kStays, Outcome::kStays},
        {3, 10, Outcome::kStays, Outcome::kStays},
        {5, 10, Outcome::kStays, Outcome::kStays},
        {11, 10, Outcome::kStays, Outcome::kStays},
        {13, 10, Outcome::kStays, Outcome::kStays},
        {15, 10, Outcome::kStays, Outcome::kStays},
    };
    for (const Zone& z : zones) {
      for (int tags : {-1, 0}) {
        // The 40-character name widens the menu to match w = 40. Neither name is a real file, so
        // choosing slot 1 ends as kLoads.
        SetSlots(w == 29 ? "NOFILE1.LST" : std::string(40, 'S'));
        V.TagState = static_cast<int16_t>(tags);
        // Worked out before the input is queued, because Escape may follow only a click that opens
        // the dialog. After a click that does nothing, Escape would close the menu itself and hide
        // the kStays result.
        Outcome expected = tags < 0 ? z.no_tag : z.tagged;
        script_->Click(z.row, z.col);
        // Row 4 opens the file search dialog; Escape cancels it.
        if (z.row == 4 && expected == Outcome::kCloses) script_->Key("\x1b");
        script_->Idle(2);
        Outcome got = Run();
        EXPECT_EQ(got, expected) << "W " << w << ", row " << z.row << ", column " << z.col
                                 << ", TagState " << tags << ": " << Name(got);
        if (got == Outcome::kLoads) {
          // Row 6 is slot 1 and row 10 is slot 5. The path is already set when opening the listing
          // fails, so it tells which slot was chosen.
          int slot = z.row - 5;
          EXPECT_EQ(V.ListingPath, V.ListingSlots[slot]) << "slot " << slot;
        }
      }
    }
  }
}

TEST_F(FileMenuTest, Keys) {
  struct Case {
    std::string key;
    Outcome outcome;
  };
  // Blanks around a digit are ignored, but a blank alone does nothing. "3" names the empty slot
  // and "6" is past the last one, so both leave the menu open.
  const Case cases[] = {
      {"1", Outcome::kLoads},  {" 2 ", Outcome::kLoads},   {"3", Outcome::kStays},
      {"5", Outcome::kLoads},  {"6", Outcome::kStays},     {"o", Outcome::kCloses},
      {"O", Outcome::kCloses}, {"i", Outcome::kPrints},    {"I", Outcome::kPrints},
      {"q", Outcome::kQuits},  {"\x1b", Outcome::kCloses}, {" ", Outcome::kStays},
      {"x", Outcome::kStays},
  };
  for (const Case& c : cases) {
    SetSlots("NOFILE1.LST");
    V.TagState = -1;  // "I" prints even while row 12 is a separator
    script_->Key(c.key);
    // "O" opens the file search dialog; Escape cancels it.
    if (c.key == "o" || c.key == "O") script_->Key("\x1b");
    script_->Idle(2);
    Outcome got = Run();
    EXPECT_EQ(got, c.outcome) << "key '" << c.key << "': " << Name(got);
  }
  // Each cancel puts back the home drive and directory.
  const std::string drive = V.HomeDir.substr(0, 2), cd = "cd " + V.HomeDir.substr(2);
  // The recorder gathers commands over all the cases: one drive and cd pair for "o", one for "O",
  // then the two commands of "q". Escape in the menu itself adds none.
  EXPECT_EQ(shell_.commands,
            (std::vector<std::string>{drive, cd, drive, cd, "if exist tmp erase tmp", "vx_logo"}));
}

TEST_F(FileMenuTest, MenuBarPressIsIgnoredForAQuarterSecond) {
  // The press that opened the menu is still down as it comes up.
  script_->mouse = MouseState{1, (5 - 1) * 8, 0};
  // Forty ticks are 0.4 s, longer than the quarter second, so it is the missing release and not
  // the delay that keeps the menu open.
  script_->Idle(40).Mouse(0, 1, 5).Idle(1);
  EXPECT_EQ(Run(), Outcome::kStays) << "a press held from the bar never closes it";
  script_->Click(1, 5).Idle(2);
  EXPECT_EQ(Run(), Outcome::kStays) << "a new press within 0.25 s is ignored";
  script_->Wait(0.25).Click(1, 5).Idle(2);
  EXPECT_EQ(Run(), Outcome::kCloses);
  // The wait is past the limit, which leaves the button as the only reason for the press to be
  // ignored.
  script_->Wait(0.3).Mouse(2, 1, 5).Idle(2);
  EXPECT_EQ(Run(), Outcome::kStays) << "only the left button closes it";
}

TEST_F(FileMenuTest, ASlotLoadsItsListingIntoTheViewer) {
  WriteFile("files.lst", CrLf({"Zone Une", EntryLine("UN.ZIP", 100, "premier"), "Zone Deux"}));
  V.ListingPath.clear();
  V.ListingSlots = {"", "", "files.lst", "", "", ""};
  script_->Type("2").Idle(2);
  EXPECT_EQ(Run(), Outcome::kStays);  // the script ends in the viewer
  EXPECT_EQ(V.ListingPath, "files.lst");
  // Two "Zone" lines make two areas, although the second has no entries. The entry count below is
  // that of the current area, the first.
  EXPECT_EQ(V.AreaCountInt, 2);
  EXPECT_EQ(V.CurrentArea, 1);
  EXPECT_EQ(V.EntryCountInt, 1);
  EXPECT_EQ(Row(1, 1, 23), "  Retour Menu Principal");
  EXPECT_EQ(Row(4, 4, 21), "Répertoire : Zone Une"_cp);
  EXPECT_EQ(Row(10, 63, 12), Pad("UN.ZIP", 12));
}

// ---------------------------------------------------------------------------
// Printing

// The same lines, as the source writes them (UTF-8) and as the tag list
// file holds them (cp437).
const char* const kTagLinesUtf8[] = {
    "█▀▀▄ ▄▀▀▄",
    "",
    "   C:\\FICHIERS.LST",
    "  ------------------",
    "",
    "> Zone 1 : Utilitaires été",
    "  OUTILS.ZIP    999 soit  1s / 2400 CPS",
};
const std::string kTagLinesCp437[] = {
    "█▀▀▄ ▄▀▀▄"_cp,
    "",
    "   C:\\FICHIERS.LST",
    "  ------------------",
    "",
    "> Zone 1 : Utilitaires été"_cp,
    "  OUTILS.ZIP    999 soit  1s / 2400 CPS",
};

TEST_F(FileMenuTest, PrintingTwiceSendsTheSameBytesInEitherCharset) {
  std::string tag_file, cp437_copy, utf8_copy;
  for (const std::string& l : kTagLinesCp437) tag_file += l + "\r\n";
  // Drops only the final LF. The expected copies keep CR LF on that line, so the print has to
  // complete the line ending.
  tag_file.pop_back();  // a last line ended by CR alone still prints whole
  for (const std::string& l : kTagLinesCp437) cp437_copy += l + "\r\n";
  // Each copy ends with a line holding the single byte 0xFF, the no-break space of cp437; in UTF-8
  // the same character is U+00A0.
  cp437_copy += "\xFF\r\n";
  for (const char* l : kTagLinesUtf8) utf8_copy += std::string(l) + "\r\n";
  utf8_copy += "\u00A0\r\n";

  struct Case {
    const char* charset;
    std::string copy;
  };
  const Case cases[] = {{"cp437", cp437_copy}, {nullptr, utf8_copy}};
  for (const Case& c : cases) {
    // Lives for one pass of the loop and overrides the cp437 setting made in SetUp.
    std::optional<EnvGuard> charset;
    if (c.charset) {
      charset.emplace("VORLIX_PRINTER_CHARSET", c.charset);
    } else {
      charset.emplace("VORLIX_PRINTER_CHARSET");  // the default
    }
    WriteFile("tagList", tag_file);
    // Emptied for each charset, since prints are appended: the file must hold just this case's two
    // copies.
    WriteFile("printed", "");
    for (int i = 0; i < 2; ++i) {
      script_->Type("i");
      EXPECT_EQ(Run(), Outcome::kPrints);
      EXPECT_FALSE(Con().PointerVisible());
    }
    EXPECT_EQ(ReadFile("printed"), c.copy + c.copy) << (c.charset ? c.charset : "UTF-8");
    EXPECT_EQ(ReadFile("tagList"), tag_file) << "printing leaves the file as it is";
  }
}

// Calls the menu directly, because Run would swallow the error as kLoads and the text of its
// report could not be checked.
TEST_F(FileMenuTest, AMissingTagListIsFileNotFound) {
  std::remove(Host("tagList").c_str());
  script_->Type("i");
  try {
    ShowFileMenu();
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.Report(), "File not found (TagList)");
  }
}

// ---------------------------------------------------------------------------
// A failing printer, through the error trap, back to the menu

class PrintFailureTest : public FileMenuTest, public ::testing::WithParamInterface<int> {};

// StartUp runs here, so the area marker, line limits and slots come from the two configuration
// files written first, with FILES.LST in slot 1.
TEST_P(PrintFailureTest, ErrorBoxThenTheMenuWithTheTagListWhole) {
  WriteFile("vorlix.cfg", CrLf({"[CRITERE_REPERTOIRE]", "Zone", "[DEBUT_LIGNE]", "1", "[FIN_LIGNE]",
                                "53", "[END]"}));
  WriteFile("vx_dat.cfg", CrLf({"t", "-", " 0 ", " 1 ", " 3 ", " 0 ", " 0 ", " 0 ", " 1 ",
                                "FILES.LST", "", "", "", "", " ", " ", " "}));
  WriteFile("FILES.LST", CrLf({"Zone Une", EntryLine("UN.ZIP", 100, "premier"),
                               EntryLine("DEUX.ZIP", 2000, "second")}));
  // A command that takes every line, then fails; or one that is not there.
  Script("lpt", "cat > " + Host("got") + "\nexit 3\n");
  printer_.emplace("VORLIX_PRINTER", GetParam() == 0 ? "|" + Host("lpt") : "|no-such-lpt");

  // Noted during polling, because the box is closed again before the script ends and the final
  // screen cannot show it.
  bool box_seen = false;
  RecordingBackend* rec_ = &RecordSpinner(0, 0);
  Con().MouseReset();
  rec_->on_poll = [&](int) {
    if (Row(12, 35, 22) == "│  E R R E U R ... ! │"_cp) box_seen = true;
  };
  // Opens the File menu, loads slot 1, tags the first entry, moves down (code 80), tags the second
  // and goes back to the main menu. The next line prints, then closes the error box with Enter.
  rec_->Type("f").Type("1").Type("m").Ext(80).Type("m").Key("\x1b");  // tag two
  rec_->Type("f").Type("i").Idle(40).Key("\r").Idle(2);
  EXPECT_THROW(StartUp(), ScriptStop);

  EXPECT_TRUE(box_seen);
  EXPECT_EQ(Row(1, 1, 11), "  Fichier  ") << "the menu is drawn again";
  EXPECT_EQ(Row(12, 35, 22), std::string(22, ' '));
  EXPECT_EQ(V.TagState, 0);
  std::string tags = ReadFile("tagList");
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = tags.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(tags.substr(at, end - at));
  ASSERT_EQ(lines.size(), 11u) << tags;
  EXPECT_EQ(lines[5], "   FILES.LST");
  EXPECT_EQ(lines[8], "> Zone Une");
  // At 2400 characters a second, 100 bytes take about 0.04 s and 2000 about 0.83 s; both are shown
  // as 1s.
  EXPECT_EQ(lines[9], "  " + Pad("UN.ZIP", 12) + "  100 soit  1s / 2400 CPS");
  EXPECT_EQ(lines[10], "  " + Pad("DEUX.ZIP", 12) + "  2000 soit  1s / 2400 CPS");
  // Only the script of case 0 keeps what it receives. It reads all its input before it exits with
  // 3, so the whole list and the closing 0xFF line arrive despite the failure.
  if (GetParam() == 0) {
    EXPECT_EQ(ReadFile("got"), tags + "\xFF\r\n") << "what was sent stays sent";
  }
}

// 0 is the command that fails after reading, 1 the command that does not exist.
INSTANTIATE_TEST_SUITE_P(Printers, PrintFailureTest, ::testing::Values(0, 1));

}  // namespace
