// The browsing journey of normal mode in the real vorlix: a remembered
// listing from the File menu, an area chosen by double click, a sort by
// name, two tags, the tag list printed, and quitting from the File menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp437.h"
#include "e2e/vorlix_fixture.h"

using e2e::PtySession;

namespace {

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

TEST_F(VorlixE2E, FileMenuSlotChooseSortTagPrintQuit) {
  PtySession& s = StartAtMenu();

  s.MouseClick(1, 5);  // "Fichier"
  ASSERT_TRUE(s.WaitForRowText(4, "│ Ouvrir un fichier...")) << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(6, "│1 FICHIERS.LST")) << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(12, "├───")) << "nothing tagged: no print item";
  s.MouseClick(6, 10);  // slot 1
  ASSERT_TRUE(s.WaitForRowText(4, "Répertoire : Zone 1 : Utilitaires DOS")) << s.Dump();
  s.Send(e2e::kEscape);
  // The viewer shows the menu bar too: wait until the menu has cleared the
  // desk, so the next key is not read as part of an Alt chord with Escape.
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(5).find("Fichier    :") == std::string::npos; }))
      << s.Dump();

  s.MouseClick(1, 15);  // "Répertoire"
  ASSERT_TRUE(s.WaitForRowText(5, "│ Choisir    │")) << s.Dump();
  s.MouseClick(5, 17);
  ASSERT_TRUE(s.WaitForRowText(21, "<   Annuler   >")) << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(5, "Zone 2 : Compression et archivage")) << s.Dump();
  // A double click is a timed gesture: the second press must come 0.1 to
  // 0.3 s after the first was last seen down. A loaded machine may stretch
  // the gap, so a missed one is simply made again.
  bool chosen = false;
  for (int attempt = 0; attempt < 3 && !chosen; ++attempt) {
    s.MouseClick(5, 20);
    ASSERT_TRUE(s.WaitUntil([&] { return s.Colours(5, 20).bg == s.Colours(6, 20).fg; }))
        << s.Dump();
    s.Pump(0.17);
    s.MouseClick(5, 20);
    chosen = s.WaitForRowText(4, "Répertoire : Zone 2 : Compression et archivage", 2.0);
  }
  ASSERT_TRUE(chosen) << s.Dump();
  s.Send(e2e::kEscape);
  // The viewer shows the menu bar too: wait until the menu has cleared the
  // desk, so the next key is not read as part of an Alt chord with Escape.
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(5).find("Fichier    :") == std::string::npos; }))
      << s.Dump();

  s.Send("o");
  ASSERT_TRUE(s.WaitForRowText(7, "│ A Tri par ordre alphabétique │")) << s.Dump();
  s.MouseClick(7, 30);
  ASSERT_TRUE(s.WaitForRowText(16, "Classement en cours")) << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(5, "Fichier    : ARCHIVE7.ZIP : 145408 octets")) << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(11, "ARCMENU.ZIP"));
  s.Send("m");
  s.Send(e2e::kDown);
  ASSERT_TRUE(s.WaitForRowText(5, "Fichier    : ARCMENU.ZIP : 78848 octets")) << s.Dump();
  s.Send(" ");
  EXPECT_TRUE(s.WaitUntil([&] { return s.Bells() >= 2; })) << "each tag beeps";
  s.Send(e2e::kEscape);
  // The viewer shows the menu bar too: wait until the menu has cleared the
  // desk, so the next key is not read as part of an Alt chord with Escape.
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(5).find("Fichier    :") == std::string::npos; }))
      << s.Dump();

  s.Send("f");
  ASSERT_TRUE(s.WaitForRowText(12, "│ Imprimer les fichiers marqués")) << s.Dump();
  s.MouseClick(12, 10);
  ASSERT_TRUE(s.WaitUntil([&] {
    const std::string printed = ReadFile("printed");
    return printed.size() >= 4 && printed.substr(printed.size() - 4) == "\u00A0\r\n";
  })) << s.Dump();
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(12).find("Imprimer") == std::string::npos; }))
      << "the menu closed after printing\n"
      << s.Dump();

  s.Send("f");
  ASSERT_TRUE(s.WaitForRowText(14, "│Quitter")) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  ExpectRestored(s);
  EXPECT_FALSE(Exists("tmp"));

  const std::string tags = ReadFile("tagList");
  std::vector<std::string> lines = Lines(tags);
  ASSERT_EQ(lines.size(), 11u) << tags;
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "   FICHIERS.LST");
  EXPECT_EQ(lines[6], "  --------------");
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(lines[8], "> Zone 2 : Compression et archivage");
  EXPECT_TRUE(StartsWith(lines[9], "  ARCHIVE7.ZIP  145408 soit ")) << lines[9];
  EXPECT_TRUE(StartsWith(lines[10], "  ARCMENU.ZIP   78848 soit ")) << lines[10];
  EXPECT_NE(lines[10].find(" / 2400 CPS"), std::string::npos) << lines[10];

  // The printer got every line in UTF-8, then the closing no-break space.
  std::string expected;
  for (const std::string& l : lines) expected += Cp437ToUtf8(l) + "\r\n";
  expected += "\u00A0\r\n";
  EXPECT_EQ(ReadFile("printed"), expected);
  EXPECT_NE(expected.find("█"), std::string::npos) << "the logo's block letters";
}

// 80 x 24, most terminals' default: every screen is laid out for 24 rows.
// The demo listing opens from the File menu; the viewer's list shows 11
// names, the chooser's buttons are on row 20, the viewer pages by 11.
TEST_F(VorlixE2E, At80x24TheDemoListingOpensAndBrowses) {
  e2e::PtyOptions o = Options();
  o.rows = 24;
  PtySession& s = Launch(o);
  ASSERT_TRUE(s.WaitForRowText(1, "Fichier   Répertoire   Outils    Configuration   ?"))
      << s.Dump();
  EXPECT_EQ(s.ScreenText().find("Agrandissez"), std::string::npos) << s.Dump();
  s.Send("f");
  ASSERT_TRUE(s.WaitForRowText(6, "│1 FICHIERS.LST")) << s.Dump();
  s.Send("1");
  ASSERT_TRUE(s.WaitForRowText(5, "Fichier    : CATDISK3.ZIP : 61234 octets")) << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(22, "└─────────────┘")) << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(20, "VERIFDD.ZIP")) << s.Dump();
  EXPECT_EQ(s.Row(21).find("CALEND95"), std::string::npos) << s.Dump();
  s.Send(e2e::kPgDn);
  ASSERT_TRUE(s.WaitForRowText(5, "Fichier    : CALEND95.ZIP")) << "a page is 11 rows\n"
                                                                << s.Dump();
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(5).find("Fichier    :") == std::string::npos; }))
      << s.Dump();
  s.Send("r");
  ASSERT_TRUE(s.WaitForRowText(5, "│ Choisir    │")) << s.Dump();
  s.Send("c");
  ASSERT_TRUE(s.WaitForRowText(20, "<   Annuler   >")) << s.Dump();
  s.Send(e2e::kDown);
  s.Send("\r");
  ASSERT_TRUE(s.WaitForRowText(4, "Répertoire : Zone 2 : Compression et archivage")) << s.Dump();
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(5).find("Fichier    :") == std::string::npos; }))
      << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  ExpectRestored(s);
}
