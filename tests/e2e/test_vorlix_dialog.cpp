// The file search dialog in the real vorlix: from the File menu into a
// folder with a long name, open the listing there, find it again as the
// first remembered listing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/vorlix_fixture.h"

using e2e::PtySession;

namespace {

// An entry line: the name in columns 1 to 12, the size in 13 to 20.
std::string EntryLine(std::string name, const std::string& size, const std::string& text) {
  name.resize(12, ' ');
  return name + std::string(8 - size.size(), ' ') + size + " " + text + "\r\n";
}

// The list box row (6 and below) that shows `text`, or 0.
int ListRowWith(const PtySession& s, const std::string& text) {
  for (int r = 6; r < s.Rows(); ++r)
    if (s.Row(r).substr(0, 40).find(text) != std::string::npos) return r;
  return 0;
}

}  // namespace

class DialogE2E : public VorlixE2E {
 protected:
  // Opens the File menu by a click on "Fichier" or by its key.
  bool OpenFileMenu(PtySession& s, bool by_mouse) {
    if (by_mouse) {
      s.MouseClick(1, 5);
    } else {
      s.Send("f");
    }
    return s.WaitForRowText(4, "Ouvrir un fichier...");
  }
  void SetUp() override {
    VorlixE2E::SetUp();
    std::filesystem::create_directory(dir_ + "/Vieux Listings");
    WriteFile("Vieux Listings/Avril 1995.lst",
              "Zone 1 : Avril\r\n" + EntryLine("AVRIL.ZIP", "4321", "Archives d'avril") +
                  "  suite\r\nZone 2 : Mai\r\n" + EntryLine("MAI.ZIP", "999", "Archives de mai"));
  }
};

TEST_F(DialogE2E, WalkIntoAFolderOpenAListingAndFindItInTheFileMenu) {
  PtySession& s = StartAtMenu();
  ASSERT_TRUE(OpenFileMenu(s, true)) << s.Dump();
  s.MouseClick(4, 10);
  ASSERT_TRUE(s.WaitForRowText(6, "Recherche du fichier à charger")) << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(8, "Disque :C:")) << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(14, "C:\\..")) << s.Dump();

  // The folder shows as its 8.3 alias; select it, then the OK button.
  int row = ListRowWith(s, "VIEUXL~1    <DIR>");
  ASSERT_GT(row, 6) << s.Dump();
  s.MouseClick(row, 12);
  ASSERT_TRUE(s.WaitForRowText(14, "C:\\VIEUXL~1<DIR>")) << s.Dump();
  s.MouseClick(18, 38);  // "< O K >"
  ASSERT_TRUE(s.WaitForRowText(14, "C:\\VIEUXL~1\\..")) << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(7, "AVRIL1~1.LST")) << s.Dump();

  // The listing there, by the keyboard.
  s.Send("p");
  ASSERT_TRUE(s.WaitForRowText(14, "C:\\VIEUXL~1\\AVRIL1~1.LST")) << s.Dump();
  s.Send(e2e::kEnter);
  ASSERT_TRUE(s.WaitForRowText(5, "AVRIL.ZIP")) << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(5, "4321 octets")) << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(4, "Zone 1 : Avril")) << s.Dump();
  EXPECT_TRUE(Exists("tmp")) << "the area file is made in the start folder";
  EXPECT_FALSE(Exists("Vieux Listings/tmp"));
  EXPECT_NE(ReadFile("vx_dat.cfg").find("\r\nC:\\VIEUXL~1\\AVRIL1~1.LST\r\nFICHIERS.LST\r\n"),
            std::string::npos)
      << ReadFile("vx_dat.cfg");

  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitForRowText(1, "Fichier   Répertoire")) << s.Dump();
  s.MouseClick(1, 5);
  ASSERT_TRUE(s.WaitForRowText(6, "│1 C:\\VIEUXL~1\\AVRIL1~1.LST")) << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(7, "│2 FICHIERS.LST")) << s.Dump();
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(6).find("│1") == std::string::npos; })) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  ExpectRestored(s);
  EXPECT_FALSE(Exists("tmp"));
}

TEST_F(DialogE2E, CancelLeavesTheStartFolderCurrent) {
  PtySession& s = StartAtMenu();
  ASSERT_TRUE(OpenFileMenu(s, false)) << s.Dump();
  s.Send("o");
  ASSERT_TRUE(s.WaitForRowText(6, "Recherche du fichier à charger")) << s.Dump();
  int row = ListRowWith(s, "ANCIENS");
  ASSERT_GT(row, 6) << s.Dump();
  s.MouseClick(row, 12);
  ASSERT_TRUE(s.WaitForRowText(14, "C:\\ANCIENS<DIR>")) << s.Dump();
  s.Send(e2e::kEnter);
  ASSERT_TRUE(s.WaitForRowText(14, "C:\\ANCIENS\\..")) << s.Dump();
  s.MouseClick(18, 50);  // "< A N N U L E R >"
  ASSERT_TRUE(s.WaitForRowText(1, "Fichier   Répertoire")) << s.Dump();
  // The next dialog starts at home again, and lists the start folder.
  s.Send("f");
  ASSERT_TRUE(s.WaitForRowText(4, "Ouvrir un fichier...")) << s.Dump();
  s.Send("o");
  ASSERT_TRUE(s.WaitForRowText(14, "C:\\..")) << s.Dump();
  EXPECT_GT(ListRowWith(s, "FICHIERS.LST"), 6) << s.Dump();
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitForRowText(1, "Fichier   Répertoire")) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
}
