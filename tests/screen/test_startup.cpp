#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/dos/dosfs.h"
#include "common/dos/shell.h"
#include "common/dos/textfile.h"
#include "common/errors.h"
#include "common/term/console.h"
#include "main/preflight.h"
#include "main/startup.h"
#include "main/state.h"
#include "support/fixtures.h"

namespace {

std::string CrLf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& l : lines) bytes += l + "\r\n";
  return bytes;
}

std::vector<std::string> SettingsLines(const std::string& lines_choice) {
  return {"t", "-", lines_choice, " 1 ", " 3 ", " 0 ", " 0 ", " 0 ", " 1 ", "C:\\SLOT1.LST",
          "",  "",  "",           "",    " ",   " ",   " "};
}

class StartUpTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    dos::InitDrives();
    V = VorlixState{};
    WriteFile("vorlix.cfg", CrLf({"[CRITERE_REPERTOIRE]", "AREA", "[DEBUT_LIGNE]", "1",
                                  "[FIN_LIGNE]", "53", "[FICHIERBBS]", "C:\\SITE.LST", "[END]"}));
    WriteFile("vx_dat.cfg", CrLf(SettingsLines(" 0 ")));
  }
  // The lines of a file, without their CR LF.
  std::vector<std::string> Lines(const std::string& name) {
    std::vector<std::string> lines;
    std::string bytes = ReadFile(name);
    for (size_t at = 0; at < bytes.size();) {
      size_t end = bytes.find("\r\n", at);
      if (end == std::string::npos) end = bytes.size();
      lines.push_back(bytes.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }
  ShellRecorder shell_;
};

TEST_F(StartUpTest, TagListStartLines) {
  InitTagList();
  std::vector<std::string> lines = Lines("tagList");
  ASSERT_EQ(lines.size(), 4u);
  const std::string blocks = " \xDB\xDF\xDC";  // blank, "█", "▀", "▄"
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i].size(), 47u) << i;
    EXPECT_EQ(lines[i].find_first_not_of(blocks), std::string::npos) << i;
  }
  EXPECT_FALSE(lines[3].empty());
}

TEST_F(StartUpTest, NormalStartReachesTheMenu) {
  WriteFile("tagList", "an earlier run\r\n");
  EXPECT_THROW(StartUp(), ScriptStop);
  EXPECT_EQ(V.KeyDown, 80);
  EXPECT_EQ(V.KeyUp, 72);
  EXPECT_EQ(V.KeyPageUp, 73);
  EXPECT_EQ(V.KeyPageDown, 81);
  EXPECT_EQ(V.HomeDir, dos::CurrentDir());
  EXPECT_EQ(V.AreaMarker, "AREA");
  EXPECT_EQ(V.LineLength, 53);
  EXPECT_EQ(V.ListingSlots[1], "C:\\SLOT1.LST");  // the user settings replace the site list
  EXPECT_EQ(V.ScreenLines, 25);
  EXPECT_EQ(V.CpsChoice, 3);
  EXPECT_EQ(V.BoxBg, 3);  // scheme 1
  EXPECT_EQ(V.AreaNames.size(), 2u);
  EXPECT_EQ(V.EntryNames.size(), 3u);
  EXPECT_EQ(V.EntrySizes.size(), 3u);
  EXPECT_EQ(V.EntryCountInt, 2);
  EXPECT_EQ(V.TagState, -1);
  EXPECT_TRUE(V.TrapArmed);
  EXPECT_EQ(Row(1, 1, 11), "  Fichier  ");
  // The earlier file now holds just the four start lines.
  std::vector<std::string> lines = Lines("tagList");
  EXPECT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].size(), 47u);
}

TEST_F(StartUpTest, NoMouseEndsTheStartBeforeTheSettings) {
  script_->mouse_present = false;
  try {
    StartUp();
    FAIL();
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_EQ(V.ScreenLines, 0);
  EXPECT_EQ(V.AreaMarker, "AREA");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_) / "tagList"));
}

// Past the start checks a missing settings file is still the trap's: the box
// in the colours not yet set, then the first height change fails again.
TEST_F(StartUpTest, FailureBeforeTheSettingsIsTrappedOnce) {
  std::filesystem::remove("vx_dat.cfg");
  script_->Idle(2);
  EXPECT_THROW(StartUp(), ScriptStop);
  EXPECT_EQ(Row(1, 1, 25), " Chargement programme ...");
  EXPECT_EQ(Row(12, 35, 22), "│  E R R E U R ... ! │"_cp);
  EXPECT_EQ(Con().CellAt(12, 35).attr, 0x00);  // black on black
  EXPECT_FALSE(V.TrapArmed);

  script_ = &InstallScriptConsole();
  V = VorlixState{};
  script_->Key("\r");
  try {
    StartUp();
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, ErrCode::IllegalFunctionCall);
  }
}

TEST_F(StartUpTest, TrapShowsTheErrorBox) {
  shell_.on_command = [](const std::string&) { Raise(ErrCode::DeviceFault, "vx_vore.exe"); };
  script_->Key("?").Idle(2);
  EXPECT_THROW(StartUp(), ScriptStop);
  EXPECT_EQ(Row(12, 35, 22), "│  E R R E U R ... ! │"_cp);
  EXPECT_EQ(Row(13, 35, 22), "│   Pas de listing ! │"_cp);
  EXPECT_EQ(Row(15, 44, 7), "< O k >");
  EXPECT_EQ(script_->beeps, std::vector<int>{1});
}

TEST_F(StartUpTest, TrapClosesFilesAndRestartsWithAFreshTagList) {
  std::unique_ptr<TextFile> left_open;
  shell_.on_command = [&](const std::string&) {
    TextFile f = TextFile::Open("tagList", FileMode::Append);
    f.WriteLine("");
    f.WriteLine("   C:\\SOME.LST");
    f.Close();
    left_open = std::make_unique<TextFile>(TextFile::Open("open.txt", FileMode::Output));
    Raise(ErrCode::DeviceFault);
  };
  script_->Key("?").Key("\r").Idle(1);
  EXPECT_THROW(StartUp(), ScriptStop);
  EXPECT_FALSE(left_open->IsOpen());
  EXPECT_EQ(Lines("tagList").size(), 4u);
  EXPECT_EQ(V.TagState, -1);
  EXPECT_TRUE(V.TrapArmed);  // armed again at the menu
  EXPECT_EQ(Row(1, 1, 11), "  Fichier  ");
  EXPECT_EQ(Row(12, 35, 22), std::string(22, ' '));
}

// Something tagged (TagState 0 or 1): the file stays whole and the next tag
// writes a new area block.
class TrapWithTags : public StartUpTest, public ::testing::WithParamInterface<int> {};

TEST_P(TrapWithTags, KeepsTheTagsOfTheRun) {
  shell_.on_command = [&](const std::string&) {
    TextFile f = TextFile::Open("tagList", FileMode::Append);
    f.WriteLine("");
    f.WriteLine("> AREA 1");
    f.WriteLine("  OUTILS.ZIP    999 soit  1s / 2400 CPS");
    f.Close();
    V.TagState = static_cast<int16_t>(GetParam());
    Raise(ErrCode::DeviceFault);
  };
  script_->Key("?").Key("\r").Idle(1);
  EXPECT_THROW(StartUp(), ScriptStop);
  std::vector<std::string> lines = Lines("tagList");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[5], "> AREA 1");
  EXPECT_EQ(V.TagState, 0);
}

INSTANTIATE_TEST_SUITE_P(TagStates, TrapWithTags, ::testing::Values(0, 1));

// Each time the menu is back the trap serves again: a second and a third
// failure in a run each show the box and bring the menu back.
TEST_F(StartUpTest, EveryFailureAtTheMenuIsTrapped) {
  shell_.on_command = [](const std::string&) { Raise(ErrCode::FileNotFound, "x"); };
  script_->Key("?").Key("\r").Key("?").Key("\r").Key("?").Key("\r").Idle(1);
  EXPECT_THROW(StartUp(), ScriptStop);
  EXPECT_EQ(shell_.commands.size(), 3u);
  EXPECT_EQ(script_->beeps.size(), 3u);
  EXPECT_TRUE(V.TrapArmed);
  EXPECT_EQ(Row(1, 1, 11), "  Fichier  ");
  EXPECT_EQ(Row(12, 35, 22), std::string(22, ' '));
}

// A failure again before the menu is reached (the door listing still
// missing at the restart point) is not served.
TEST_F(StartUpTest, FailureBeforeTheMenuIsReachedAgainEndsTheProgram) {
  WriteFile("vorlix.cfg", CrLf({"[DOOR_BBS]", "1", "[FICHIER_DOOR]", "ABSENT.LST"}));
  script_->Key("\r");
  try {
    StartUp();
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.Report(), "File not found (ABSENT.LST)");
  }
  EXPECT_EQ(script_->beeps.size(), 1u);
}

TEST_F(StartUpTest, DoorStartOpensTheDoorListing) {
  WriteFile("FILES.LST", CrLf({"AREA One", "A.ZIP        100 first", "B.ZIP        200 second"}));
  // The value line is taken whole; the file layer ignores the trailing blank.
  WriteFile("vorlix.cfg", CrLf({"[CRITERE_REPERTOIRE]", "AREA", "[DOOR_BBS]", "1", "[FICHIER_DOOR]",
                                "FILES.LST "}));
  EXPECT_THROW(StartUp(), ScriptStop);
  EXPECT_EQ(V.ListingPath, "FILES.LST ");
  EXPECT_EQ(V.CurrentArea, 1);
  // The tag list file was started before the viewing; whatever the viewing
  // adds follows the start lines.
  std::vector<std::string> lines = Lines("tagList");
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].size(), 47u);
  EXPECT_TRUE(shell_.commands.empty());
}

// ---------------------------------------------------------------------------
// The check before the terminal is set up

struct ProblemCase {
  const char* name;
  std::vector<std::string> site;      // empty: no vorlix.cfg
  std::vector<std::string> settings;  // empty: no vx_dat.cfg
  std::vector<std::string> expected;  // pieces of the message
};

std::vector<std::string> Short16() {
  std::vector<std::string> l = SettingsLines("0");
  l.pop_back();
  return l;
}

std::vector<std::string> SettingsWith(int line, const std::string& text) {
  std::vector<std::string> l = SettingsLines("0");
  l[line - 1] = text;
  return l;
}

const std::vector<std::string> kSite = {"[DOOR_BBS]", "0"};

const ProblemCase kProblems[] = {
    {"NoSiteFile", {}, SettingsLines("0"), {"vorlix.cfg", "absent"}},
    {"HeaderOnLastLine",
     {"[DOOR_BBS]", "0", "[FIN_LIGNE]"},
     SettingsLines("0"),
     {"vorlix.cfg, ligne 3"}},
    {"SiteOverflow", {"[DEBUT_LIGNE]", "99999"}, SettingsLines("0"), {"vorlix.cfg", "DEBUT_LIGNE"}},
    {"NoSettingsFile", kSite, {}, {"vx_dat.cfg", "absent"}},
    {"ShortSettings", kSite, Short16(), {"vx_dat.cfg a 16 lignes", "17"}},
    {"BadLinesChoice", kSite, SettingsLines(" 3 "), {"vx_dat.cfg, ligne 3", "est 3"}},
    {"SchemeOverflow", kSite, SettingsWith(4, "70000"), {"vx_dat.cfg, ligne 4"}},
    {"SpeedOverflow", kSite, SettingsWith(5, "9999999999"), {"vx_dat.cfg, ligne 5"}},
};

class StartProblem : public StartUpTest, public ::testing::WithParamInterface<ProblemCase> {};

TEST_P(StartProblem, SaysWhatIsWrong) {
  const ProblemCase& p = GetParam();
  std::filesystem::remove("vorlix.cfg");
  std::filesystem::remove("vx_dat.cfg");
  if (!p.site.empty()) WriteFile("vorlix.cfg", CrLf(p.site));
  if (!p.settings.empty()) WriteFile("vx_dat.cfg", CrLf(p.settings));
  std::string problem = ConfigProblem();
  for (const std::string& piece : p.expected)
    EXPECT_NE(problem.find(piece), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(Files, StartProblem, ::testing::ValuesIn(kProblems),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartUpTest, GoodFilesPassTheCheckAndLeaveNoState) {
  WriteFile("vorlix.cfg", CrLf({"[DOOR_BBS]", "1", "[FICHIER_DOOR]", "FILES.LST"}));
  EXPECT_EQ(ConfigProblem(), "");
  // Nothing read here may change how the start reads the files again.
  EXPECT_EQ(V.DoorMode, 0);
  EXPECT_EQ(V.ListingPath, "");
  EXPECT_EQ(V.ScreenLines, 0);
}

}  // namespace
