// The file search dialog on the scripted console, walking a real tree of
// the test's own folders mapped as drives C: and D:.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/dos/dosfs.h"
#include "common/dos/shell.h"
#include "common/errors.h"
#include "common/term/console.h"
#include "main/file_dialog.h"
#include "main/startup.h"
#include "main/state.h"
#include "support/fixtures.h"
#include "unit/test_dosfs_fixture.h"

namespace {

namespace fs = std::filesystem;

// The scripted console with a look at every print.
class DialogBackend : public ScriptBackend {
 public:
  void Printed(const Screen& screen) override {
    if (on_tick) on_tick(screen);
  }
  std::function<void(const Screen&)> on_tick;
};

std::string CrLf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

std::string Listing(const std::string& first_entry) {
  return CrLf({"Zone 1 : Essais", first_entry + "    1234 premier fichier", "  suite"});
}

// A listing cell as the dialog shows it: name, extension, "<DIR> ".
std::string DirCell(const std::string& name, const std::string& ext = "", bool dir = false) {
  std::string cell = name;
  cell.resize(8, ' ');
  cell += ext.empty() ? "    " : "." + ext;
  cell.resize(12, ' ');
  return cell + (dir ? "<DIR> " : "      ");
}

std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

const std::vector<std::string> kSlots = {"C:\\SLOT1.LST", "D:\\OLD.LST", "C:\\BBS\\FILES.LST",
                                         "C:\\SLOT4.LST", "C:\\SLOT5.LST"};

// Home C:\BBS holds a listing, a folder with a long name holding another,
// a folder with an extension; D: holds a folder and a listing.
class FileDialogTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    auto b = std::make_unique<DialogBackend>();
    backend_ = b.get();
    InstallConsole(std::move(b));
    script_ = backend_;

    for (const char* d : {"c/BBS/Long Folder Name", "c/BBS/outils.v2", "d/ARCHIVES"})
      fs::create_directories(Host(d));
    WriteFile("c/BBS/FILES.LST", Listing("FILES1.ZIP  "));
    WriteFile("c/BBS/Long Folder Name/Mars 1995.lst", Listing("MARS.ZIP    "));
    WriteFile("c/BBS/readme", "x");
    WriteFile("c/BBS/tagList", "logo\r\n");
    settings_ = CrLf({" Fichier Configuration courante de VORLIX", " ---", " 0 ", " 2 ", " 3 ",
                      " 0 ", " 0 ", " 0 ", " 1 ", kSlots[0], kSlots[1], kSlots[2], kSlots[3],
                      kSlots[4], " ", " ", " "});
    WriteFile("c/BBS/vx_dat.cfg", settings_);
    WriteFile("c/BBS/vorlix.cfg", CrLf({"[CRITERE_REPERTOIRE]", "Zone", "[END]"}));
    WriteFile("d/OLD.LST", Listing("OLD.ZIP     "));

    fs::current_path(Host("c/BBS"));
    drives_.emplace("VORLIX_DRIVES", "C=" + Host("c") + ";D=" + Host("d"));
    dos::InitDrives();

    V = VorlixState{};
    V.KeyDown = 80;
    V.KeyUp = 72;
    V.KeyPageUp = 73;
    V.KeyPageDown = 81;
    V.HomeDir = dos::CurrentDir();
    V.AreaMarker = "Zone";
    V.LineStart = 1;
    V.LineLength = 78;
    V.CpsChoice = 3;
    V.ColourScheme = 2;  // no colour of the scheme is the blank screen's 0
    ApplyColourScheme(V);
    V.ChosenLines = V.ScreenLines = 25;
    V.TagState = -1;
    V.AreaNames.assign(2, "");
    V.EntryNames.assign(3, "");
    V.EntrySizes.assign(3, 0);
    for (int i = 1; i <= 5; ++i) V.ListingSlots[i] = kSlots[i - 1];
  }
  void TearDown() override {
    ScreenTest::TearDown();
    drives_.reset();
  }
  std::string Host(const std::string& rel) { return dir_ + "/" + rel; }
  void SetHeight(int rows) { UseHeight(V, rows); }
  // Runs the dialog until the script runs out; false when it returned.
  bool RunUntilScriptEnds() {
    try {
      SearchListingFile();
    } catch (const ScriptStop&) {
      return true;
    }
    return false;
  }
  // The list rows from row 6, items as drawn (19 columns).
  std::vector<std::string> ListRows(int n) {
    std::vector<std::string> rows;
    for (int r = 6; r < 6 + n; ++r) rows.push_back(Row(r, 8, 19));
    return rows;
  }
  std::string FileField() { return Row(14, 30, 40); }
  // Back where a new run of the dialog starts.
  void GoHome() {
    dos::ChangeDrive('C');
    dos::ChangeDir("C:\\BBS");
  }
  bool Inverted(int row) {
    Cell c = Con().CellAt(row, 8);
    return CellFg(c) == V.BoxBg && CellBg(c) == V.BoxFg;
  }

  DialogBackend* backend_ = nullptr;
  std::optional<EnvGuard> drives_;
  std::string settings_;
};

const std::string kHomeItems[] = {"..",
                                  DirCell("FILES", "LST"),
                                  DirCell("LONGFO~1", "", true),
                                  DirCell("OUTILS", "V2", true),
                                  DirCell("README"),
                                  DirCell("TAGLIST"),
                                  DirCell("VORLIX", "CFG"),
                                  DirCell("VX_DAT", "CFG")};

std::string Packed(const std::string& item) {
  std::string t;
  for (char ch : item)
    if (ch != ' ') t += ch;
  return t;
}

std::vector<std::string> Padded(std::initializer_list<std::string> items, int rows) {
  std::vector<std::string> v;
  for (const std::string& s : items) v.push_back(Pad(s, 19));
  while (static_cast<int>(v.size()) < rows) v.push_back(std::string(19, ' '));
  return v;
}

TEST_F(FileDialogTest, TheFirstListingShowsTheHomeFolder) {
  // The directory is listed onto the screen in black on black first.
  bool listed_unseen = false;
  backend_->on_tick = [&](const Screen& s) {
    bool dot_cell = true;
    for (int c = 1; c <= 12; ++c) dot_cell = dot_cell && s.At(2, c).ch == "        .   "[c - 1];
    listed_unseen = listed_unseen || (dot_cell && s.At(2, 1).attr == 0 && s.At(1, 1).ch == 'C');
  };
  script_->Idle(1);
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_TRUE(listed_unseen);
  EXPECT_EQ(Row(1, 1, 23), "  Retour Menu Principal");
  EXPECT_EQ(Row(5, 29, 42), "┌"_cp + std::string(40, '\xC4') + "┐"_cp);
  EXPECT_EQ(Row(6, 31, 31), " Recherche du fichier à charger"_cp);
  EXPECT_EQ(Row(8, 31, 11), "Disque :C: ");
  EXPECT_EQ(Row(9, 31, 37), " <A> <B> <C> <D> <E> <F> <G> <H> <I> ");
  EXPECT_EQ(Row(11, 31, 13), "Masque : *.* ");
  EXPECT_EQ(Row(13, 31, 10), "Fichier : ");
  EXPECT_EQ(Row(18, 31, 34), "     < O K >    < A N N U L E R > ");
  EXPECT_EQ(Row(19, 29, 42), "└"_cp + std::string(40, '\xC4') + "┘"_cp);
  EXPECT_EQ(Row(5, 7, 22), "┌"_cp + std::string(20, '\xC4') + "┐"_cp);
  EXPECT_EQ(Row(19, 7, 22), "└"_cp + std::string(20, '\xC4') + "┘"_cp);
  EXPECT_EQ(CellBg(Con().CellAt(20, 72)), V.ShadowBg);
  EXPECT_EQ(CellBg(Con().CellAt(20, 73)), V.DeskBg);

  // ".." first; the "." and ".." cells of the listing are not items.
  std::vector<std::string> expected;
  for (const std::string& item : kHomeItems) expected.push_back(Pad(item, 19));
  expected.resize(12, std::string(19, ' '));
  EXPECT_EQ(ListRows(12), expected);
  EXPECT_TRUE(Inverted(6));
  EXPECT_FALSE(Inverted(7));
  EXPECT_EQ(Con().CellAt(6, 27).ch, 0xB0);   // "░"
  EXPECT_EQ(Con().CellAt(13, 27).ch, 0xB0);  // the last item's row
  EXPECT_EQ(Con().CellAt(14, 27).ch, ' ');   // no scroll bar with 8 items
  EXPECT_EQ(FileField(), Pad("C:\\BBS\\..", 40));
  EXPECT_EQ(dos::CurrentDir(), "C:\\BBS");
}

TEST_F(FileDialogTest, KeysMoveTheSelection) {
  struct Case {
    std::vector<std::string> keys;
    int sel;
  } cases[] = {
      {{"p"}, 2},
      {{"P", "P", "h"}, 2},
      {{std::string("\0P", 2), std::string("\0P", 2)}, 3},
      {{"d", "a", "p"}, 2},  // lower-case letters name no drive
      {{"q"}, 8},            // a page down stops at the last item
      {{"q", "i"}, 1},
      {{"h"}, 1},
      {{std::string("\0O", 2)}, 8},                         // End
      {{std::string("\0O", 2), std::string("\0G", 2)}, 1},  // then Home
      {{"p", "O", "o", "g"}, 2},                            // typed letters with their codes
  };
  for (const Case& c : cases) {
    for (const std::string& k : c.keys) script_->Key(k);
    ASSERT_TRUE(RunUntilScriptEnds());
    EXPECT_TRUE(Inverted(5 + c.sel)) << c.sel;
    EXPECT_EQ(FileField(), Pad("C:\\BBS\\" + Packed(kHomeItems[c.sel - 1]), 40)) << c.sel;
    EXPECT_EQ(dos::CurrentDir(), "C:\\BBS");
  }
}

TEST_F(FileDialogTest, AFolderWithALongNameIsEnteredThroughItsAlias) {
  script_->Key("p").Key("p").Key("\r").Idle(1);
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_EQ(dos::CurrentDir(), "C:\\BBS\\LONGFO~1");
  EXPECT_EQ(ListRows(3), Padded({"..", DirCell("MARS19~1", "LST")}, 3));
  EXPECT_EQ(FileField(), Pad("C:\\BBS\\LONGFO~1\\..", 40));
  EXPECT_EQ(Row(8, 31, 10), "Disque :C:");

  // A folder with an extension, by a double click.
  GoHome();
  script_->Click(9, 10).Wait(0.15).Click(9, 10).Idle(1);
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_EQ(dos::CurrentDir(), "C:\\BBS\\OUTILS.V2");
  EXPECT_EQ(FileField(), Pad("C:\\BBS\\OUTILS.V2\\..", 40));
}

TEST_F(FileDialogTest, DotDotClimbsToTheRootAndStaysThere) {
  script_->Key("\r").Idle(1);
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_EQ(dos::CurrentDir(), "C:\\");
  EXPECT_EQ(ListRows(3), Padded({"..", DirCell("BBS", "", true)}, 3));
  EXPECT_EQ(FileField(), Pad("C:\\..", 40));

  // Then the OK button on "..": at the root nothing changes.
  GoHome();
  script_->Key("\r").Click(18, 36).Idle(1);
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_EQ(dos::CurrentDir(), "C:\\");
  EXPECT_EQ(ListRows(3), Padded({"..", DirCell("BBS", "", true)}, 3));
  EXPECT_EQ(FileField(), Pad("C:\\..", 40));
}

TEST_F(FileDialogTest, TheMaskFiltersTheNames) {
  script_->Click(11, 45).Type("*.LST").Key("\r").Idle(1);
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_EQ(Row(11, 31, 22), "Masque : *.LST        ");
  EXPECT_EQ(ListRows(3), Padded({"..", DirCell("FILES", "LST")}, 3));

  // Escape in the editor leaves the mask empty: every name is listed.
  script_->Click(11, 40).Key("x").Key("\x1b").Idle(1);
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_EQ(Row(11, 31, 22), "Masque :              ");
  EXPECT_EQ(ListRows(9)[7], Pad(kHomeItems[7], 19));
}

TEST_F(FileDialogTest, DrivesByKeyAndByMouse) {
  script_->Key("D").Idle(1);
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_EQ(dos::CurrentDir(), "D:\\");
  EXPECT_EQ(Row(8, 31, 11), "Disque :D: ");
  EXPECT_EQ(ListRows(4), Padded({"..", DirCell("ARCHIVES", "", true), DirCell("OLD", "LST")}, 4));
  EXPECT_EQ(FileField(), Pad("D:\\..", 40));

  // Back to C: by a click on its label: C:'s own directory is left at its root.
  script_->Click(9, 41).Idle(1);
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_EQ(dos::CurrentDir(), "C:\\");
  EXPECT_EQ(Row(8, 31, 11), "Disque :C: ");
}

TEST_F(FileDialogTest, ADriveThatIsNotMappedShowsTheRootOfTheCurrentOne) {
  bool said = false;
  // The shell prints where the cursor is, so the message may wrap.
  backend_->on_tick = [&](const Screen& s) {
    std::string text;
    for (int r = 1; r <= s.rows; ++r)
      for (int c = 1; c <= kCols; ++c) text += static_cast<char>(s.At(r, c).ch);
    said = said || text.find("Invalid drive") != std::string::npos;
  };
  script_->Click(9, 37).Idle(1);  // B:
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_TRUE(said);
  EXPECT_EQ(Row(8, 31, 11), "Disque :B: ");
  EXPECT_EQ(dos::CurrentDir(), "C:\\");
  EXPECT_EQ(ListRows(3), Padded({"..", DirCell("BBS", "", true)}, 3));
  // K has no label but a zone.
  said = false;
  script_->Click(9, 73).Idle(1);
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_TRUE(said);
  EXPECT_EQ(Row(8, 31, 11), "Disque :K: ");
}

TEST_F(FileDialogTest, CancelPutsBackTheHomeDriveAndFolder) {
  struct Case {
    const char* name;
    std::function<void(ScriptBackend&)> cancel;
  } cases[] = {
      {"Escape", [](ScriptBackend& s) { s.Key("\x1b"); }},
      {"right button", [](ScriptBackend& s) { s.Mouse(2, 12, 50).Mouse(0, 12, 50); }},
      {"ANNULER", [](ScriptBackend& s) { s.Click(18, 63); }},
      {"menu bar", [](ScriptBackend& s) { s.Click(1, 40); }},
  };
  for (const Case& c : cases) {
    script_->Key("D").Key("p").Key("\r");  // D:\ARCHIVES
    c.cancel(*script_);
    EXPECT_FALSE(RunUntilScriptEnds()) << c.name;
    EXPECT_EQ(dos::CurrentDir(), "C:\\BBS") << c.name;
    EXPECT_EQ(ReadFile("c/BBS/vx_dat.cfg"), settings_);
    EXPECT_TRUE(V.ListingPath.empty());
  }
  // The zones end where the labels end.
  script_->Click(18, 64).Click(18, 46).Click(18, 35).Idle(1);
  EXPECT_TRUE(RunUntilScriptEnds());
}

TEST_F(FileDialogTest, AFileAlreadyInASlotLeavesTheSettingsUntouched) {
  fs::file_time_type before = fs::last_write_time(Host("c/BBS/vx_dat.cfg"));
  script_->Key("p").Key("\r").Idle(1);
  ASSERT_TRUE(RunUntilScriptEnds());  // in the viewer
  EXPECT_EQ(V.ListingPath, "C:\\BBS\\FILES.LST");
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(V.ListingSlots[i], kSlots[i - 1]);
  EXPECT_EQ(ReadFile("c/BBS/vx_dat.cfg"), settings_);
  EXPECT_EQ(fs::last_write_time(Host("c/BBS/vx_dat.cfg")), before);
  EXPECT_EQ(dos::CurrentDir(), "C:\\BBS");
  EXPECT_EQ(V.CurrentArea, 1);
  EXPECT_NE(Row(5).find("FILES1.ZIP"), std::string::npos) << Row(5);
}

TEST_F(FileDialogTest, ANewFileShiftsTheSlotsAndRewritesTheSettings) {
  script_->Key("p").Key("p").Key("\r").Key("p").Key("\r").Idle(1);
  ASSERT_TRUE(RunUntilScriptEnds());  // in the viewer
  const std::string path = "C:\\BBS\\LONGFO~1\\MARS19~1.LST";
  EXPECT_EQ(V.ListingPath, path);
  EXPECT_EQ(V.ListingSlots[1], path);
  for (int i = 2; i <= 5; ++i) EXPECT_EQ(V.ListingSlots[i], kSlots[i - 2]);
  EXPECT_EQ(ReadFile("c/BBS/vx_dat.cfg"),
            CrLf({" Fichier Configuration courante de VORLIX", " " + std::string(43, '-'), " 0 ",
                  " 2 ", " 3 ", " 0 ", " 0 ", " 0 ", " 1 ", path, kSlots[0], kSlots[1], kSlots[2],
                  kSlots[3], " ", " ", " "}));
  EXPECT_FALSE(fs::exists(Host("c/BBS/Long Folder Name/vx_dat.cfg")));
  EXPECT_EQ(dos::CurrentDir(), "C:\\BBS");
  // The long host name opened the right file; the area file is at home.
  EXPECT_NE(Row(5).find("MARS.ZIP"), std::string::npos) << Row(5);
  EXPECT_TRUE(fs::exists(Host("c/BBS/tmp")));
  EXPECT_FALSE(fs::exists(Host("c/BBS/Long Folder Name/tmp")));
}

TEST_F(FileDialogTest, AMaskThatMatchesNothingEndsInTheErrorBoxAtHome) {
  // The dialog is reached here through the main menu's help item, so its
  // failure goes through the real error trap and restart.
  SetShellHook([](const std::string& line) {
    if (line != "vx_vore.exe menu_aide") return false;
    SearchListingFile();
    return true;
  });
  bool box = false;
  backend_->on_tick = [&](const Screen& s) {
    std::string row12;
    for (int c = 35; c <= 56; ++c) row12 += static_cast<char>(s.At(12, c).ch);
    box = box || row12 == "│  E R R E U R ... ! │"_cp;
  };
  script_->Key("?").Key("p").Key("p").Key("\r");   // into LONGFO~1
  script_->Click(11, 40).Type("*.XYZ").Key("\r");  // nothing matches
  script_->Key("\r").Idle(1);                      // the error box closed
  EXPECT_THROW(StartUp(), ScriptStop);
  SetShellHook(nullptr);
  EXPECT_TRUE(box);
  EXPECT_EQ(V.HomeDir, "C:\\BBS");
  EXPECT_EQ(dos::CurrentDir(), "C:\\BBS");
  // The restart started the tag list file again at home.
  EXPECT_EQ(ReadFile("c/BBS/tagList").substr(0, 3), "\xDB  ");
  EXPECT_FALSE(fs::exists(Host("c/BBS/Long Folder Name/tagList")));
  EXPECT_EQ(ReadFile("c/BBS/vx_dat.cfg"), settings_);
}

// A second and a third bad mask in one run: each is the error box and the
// menu again, never the end of the program.
TEST_F(FileDialogTest, EveryBadMaskIsTrappedAgain) {
  SetShellHook([](const std::string& line) {
    if (line != "vx_vore.exe menu_aide") return false;
    SearchListingFile();
    return true;
  });
  int boxes = 0;
  bool in_box = false;
  backend_->on_tick = [&](const Screen& s) {
    std::string row12;
    for (int c = 35; c <= 56; ++c) row12 += static_cast<char>(s.At(12, c).ch);
    bool now = row12 == "│  E R R E U R ... ! │"_cp;
    if (now && !in_box) ++boxes;
    in_box = now;
  };
  for (int i = 0; i < 3; ++i) {
    script_->Key("?").Click(11, 40).Type("*.XYZ").Key("\r");  // nothing matches
    script_->Idle(1).Key("\r").Idle(1);                       // the error box closed
  }
  EXPECT_THROW(StartUp(), ScriptStop);
  SetShellHook(nullptr);
  EXPECT_EQ(boxes, 3);
  EXPECT_TRUE(V.TrapArmed);
  EXPECT_EQ(Row(1, 1, 11), "  Fichier  ");
  EXPECT_EQ(dos::CurrentDir(), "C:\\BBS");
}

TEST_F(FileDialogTest, AFileOnAnotherDrive) {
  script_->Key("D").Key("p").Key("p").Key("\r").Idle(1);
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_EQ(V.ListingPath, "D:\\OLD.LST");  // already slot 2
  EXPECT_EQ(ReadFile("c/BBS/vx_dat.cfg"), settings_);
  EXPECT_EQ(dos::CurrentDir(), "C:\\BBS");
  EXPECT_NE(Row(5).find("OLD.ZIP"), std::string::npos) << Row(5);
}

// In a folder whose DOS path is 50 characters, a folder below cannot be
// entered ("Invalid directory"): the dialog stays where it was, with all of
// its entries, and a file there opens by its whole path.
TEST_F(FileDialogTest, NoFolderPastFiftyCharactersIsEntered) {
  const std::string deep = "c/BBS/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEE";
  fs::create_directories(Host(deep + "/FFFFFFFF"));
  WriteFile(deep + "/FFFFFFFF/LIST.LST", Listing("AUTRE.ZIP   "));
  WriteFile(deep + "/LIST.LST", Listing("BON.ZIP     "));
  fs::current_path(Host(deep));
  V.HomeDir = dos::CurrentDir();
  ASSERT_EQ(V.HomeDir.size(), 50u);
  bool said = false;
  backend_->on_tick = [&](const Screen& s) {
    std::string text;
    for (int r = 1; r <= s.rows; ++r)
      for (int c = 1; c <= kCols; ++c) text += static_cast<char>(s.At(r, c).ch);
    said = said || text.find("Invalid directory") != std::string::npos;
  };
  const std::vector<std::string> items =
      Padded({"..", DirCell("FFFFFFFF", "", true), DirCell("LIST", "LST")}, 4);
  script_->Key("p").Key("\r").Idle(1);
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_TRUE(said);
  EXPECT_EQ(dos::CurrentDir(), V.HomeDir);
  EXPECT_EQ(ListRows(4), items);

  script_->Key("p").Key("\r").Key("p").Key("p").Key("\r").Idle(1);
  ASSERT_TRUE(RunUntilScriptEnds());  // in the viewer
  EXPECT_EQ(V.ListingPath, V.HomeDir + "\\LIST.LST");
  EXPECT_EQ(V.ListingSlots[1], V.ListingPath);
  EXPECT_NE(Row(5).find("BON.ZIP"), std::string::npos) << Row(5);
}

// More names than rows: the list scrolls and the scroll bar is drawn, at
// every screen height.
class FileDialogHeights : public FileDialogTest, public ::testing::WithParamInterface<int> {
 protected:
  std::string FileCell(int item) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d", item - 2);
    return DirCell(name, "TXT");
  }
};

TEST_P(FileDialogHeights, TheScrollBarFollowsTheSelection) {
  const int sl = GetParam(), list_h = sl - 13, last_row = sl - 7;
  fs::create_directories(Host("c/BBS/MANY"));
  const int count = list_h + 21;  // with ".."
  for (int item = 2; item <= count; ++item) WriteFile("c/BBS/MANY/" + Packed(FileCell(item)), "x");
  SetHeight(sl);
  // Into MANY (item 4) by the OK button, on the row of its zone.
  auto into_many = [&] {
    GoHome();
    script_->Key("p").Key("p").Key("p").Click(last_row, 40);
  };
  auto thumb_row = [&] {
    int found = 0;
    for (int r = 6; r <= last_row; ++r)
      if (Con().CellAt(r, 27).ch == 0xDB) found = found ? -1 : r;
    return found;
  };

  into_many();
  script_->Idle(1);
  ASSERT_TRUE(RunUntilScriptEnds());
  ASSERT_EQ(dos::CurrentDir(), "C:\\BBS\\MANY");
  EXPECT_EQ(Row(last_row, 31, 34), "     < O K >    < A N N U L E R > ");
  EXPECT_EQ(Row(sl - 6, 7, 1), "└"_cp);
  EXPECT_EQ(Row(sl - 6, 29, 1), "└"_cp);
  EXPECT_EQ(CellBg(Con().CellAt(sl - 5, 72)), V.ShadowBg);
  EXPECT_EQ(Con().CellAt(6, 27).ch, 0x18);
  EXPECT_EQ(Con().CellAt(last_row, 27).ch, 0x19);
  EXPECT_EQ(thumb_row(), 7);
  EXPECT_EQ(Con().CellAt(sl - 8, 27).ch, 0xB0);
  EXPECT_EQ(Row(sl - 8, 8, 18), FileCell(list_h));

  // At the last item the thumb is on row 5 + visible.
  into_many();
  script_->Key("q").Key("q").Key("q").Idle(1);
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_EQ(thumb_row(), 5 + list_h);
  EXPECT_TRUE(Inverted(sl - 8));
  EXPECT_EQ(Row(sl - 8, 8, 18), FileCell(count));
  EXPECT_EQ(FileField(), Pad("C:\\BBS\\MANY\\" + Packed(FileCell(count)), 40));

  // Above the thumb a page up, the up arrow one step, the thumb nothing.
  into_many();
  script_->Key("q").Key("q").Key("q").Click(8, 27).Idle(1);
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_EQ(FileField(), Pad("C:\\BBS\\MANY\\" + Packed(FileCell(count - list_h)), 40));
  int thumb = thumb_row();
  into_many();
  script_->Key("q").Key("q").Key("q").Click(8, 27).Wait(1).Click(thumb, 27).Wait(1).Click(6, 27);
  script_->Idle(1);
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_EQ(FileField(), Pad("C:\\BBS\\MANY\\" + Packed(FileCell(count - list_h - 1)), 40));

  // A held arrow steps at the press, then repeats after 0.4 s.
  into_many();
  script_->Mouse(1, last_row, 27).Idle(30);
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_EQ(FileField(), Pad("C:\\BBS\\MANY\\" + Packed(FileCell(2)), 40));
  script_->Mouse(0, last_row, 27);
  into_many();
  script_->Mouse(1, last_row, 27).Idle(85);
  ASSERT_TRUE(RunUntilScriptEnds());
  // 0.85 s held: the press, then at 0.4 s and five times 1/12 s later.
  EXPECT_EQ(FileField(), Pad("C:\\BBS\\MANY\\" + Packed(FileCell(8)), 40));
  script_->Mouse(0, last_row, 27);

  // Held on the thumb, which steps nothing, the keys still move.
  into_many();
  script_->Mouse(1, 7, 27).Key("p").Key("p").Mouse(0, 7, 27).Idle(1);
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_EQ(FileField(), Pad("C:\\BBS\\MANY\\" + Packed(FileCell(3)), 40));
}

// Far more names than a screen holds: every one is in the list, and the
// first, a middle and the last one can each be chosen.
TEST_P(FileDialogHeights, FiveHundredNamesCanAllBeChosen) {
  const int sl = GetParam(), list_h = sl - 13;
  fs::create_directories(Host("c/BBS/MANY"));
  const int count = 501;  // with ".."
  for (int item = 2; item <= count; ++item)
    WriteFile("c/BBS/MANY/" + Packed(FileCell(item)), Listing("A" + std::to_string(item) + ".ZIP"));
  SetHeight(sl);
  for (int item : {2, 251, count}) {
    GoHome();
    V.ListingPath.clear();
    script_->Key("p").Key("p").Key("p").Key("\r");  // into MANY
    for (int i = 1; i + list_h <= item; i += list_h) script_->Key("q");
    for (int i = 1 + (item - 1) / list_h * list_h; i < item; ++i) script_->Key("p");
    script_->Idle(1);
    ASSERT_TRUE(RunUntilScriptEnds());
    ASSERT_EQ(FileField(), Pad("C:\\BBS\\MANY\\" + Packed(FileCell(item)), 40)) << item;
    bool shown = false;
    for (int r = 6; r <= sl - 8; ++r)
      shown = shown || (Inverted(r) && Row(r, 8, 18) == FileCell(item));
    EXPECT_TRUE(shown) << item;

    GoHome();
    script_->Key("p").Key("p").Key("p").Key("\r");
    for (int i = 1; i + list_h <= item; i += list_h) script_->Key("q");
    for (int i = 1 + (item - 1) / list_h * list_h; i < item; ++i) script_->Key("p");
    script_->Key("\r").Idle(1);
    ASSERT_TRUE(RunUntilScriptEnds());  // in the viewer
    EXPECT_EQ(V.ListingPath, "C:\\BBS\\MANY\\" + Packed(FileCell(item)));
    EXPECT_NE(Row(5).find("A" + std::to_string(item) + ".ZIP"), std::string::npos) << Row(5);
  }
}

INSTANTIATE_TEST_SUITE_P(Heights, FileDialogHeights, ::testing::Values(24, 25, 43, 50));

}  // namespace
