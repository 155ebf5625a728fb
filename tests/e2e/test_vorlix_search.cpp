// The search journey in the real vorlix: the demo listing opened, "/" in
// the viewer, a name of the last area typed, the entry found opened in the
// viewer, tagged there, and quitting; the tag list holds it under its area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/vorlix_fixture.h"

using e2e::PtySession;

TEST_F(VorlixE2E, SearchOpensAnEntryOfTheLastAreaAndTagsIt) {
  PtySession& s = StartAtMenu();
  s.Send("f");
  ASSERT_TRUE(s.WaitForRowText(6, "│1 FICHIERS.LST")) << s.Dump();
  s.Send("1");
  ASSERT_TRUE(s.WaitForRowText(4, "Répertoire : Zone 1 : Utilitaires DOS")) << s.Dump();

  s.Send("/");
  ASSERT_TRUE(s.WaitForRowText(11, "Rechercher :")) << s.Dump();
  s.Send("econwin");
  s.Send("\r");
  ASSERT_TRUE(s.WaitForRowText(20, "Recherche terminée  -  1 fichier")) << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(4, "Zone 11 : Windows 3 ECONWIN.ZIP    102400")) << s.Dump();
  s.Send("\r");
  ASSERT_TRUE(s.WaitForRowText(4, "Répertoire : Zone 11 : Windows 3.1")) << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(5, "Fichier    : ECONWIN.ZIP : 102400 octets")) << s.Dump();
  // Current in the list: drawn reversed, unlike the row under it.
  std::string row10 = s.Row(10);
  ASSERT_NE(row10.find("ECONWIN.ZIP"), std::string::npos) << s.Dump();
  EXPECT_EQ(s.Colours(10, 63).bg, s.Colours(11, 63).fg) << s.Dump();

  s.Send(" ");
  EXPECT_TRUE(s.WaitUntil([&] { return s.Bells() >= 1; })) << "the tag beeps";
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(5).find("Fichier    :") == std::string::npos; }))
      << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  ExpectRestored(s);

  std::vector<std::string> lines = Lines(ReadFile("tagList"));
  ASSERT_EQ(lines.size(), 10u) << ReadFile("tagList");
  EXPECT_EQ(lines[5], "   FICHIERS.LST");
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(lines[8], "> Zone 11 : Windows 3.1");
  EXPECT_EQ(lines[9].rfind("  ECONWIN.ZIP   102400 soit ", 0), 0u) << lines[9];
}

// A capital cp437 has no cell for, typed as UTF-8, is its letter without
// the accent: "CHÂTEAUX" finds what "chateaux" finds, not what "CHTEAUX"
// would.
TEST_F(VorlixE2E, ACapitalWithoutACp437CellIsTypedAsItsLetter) {
  PtySession& s = StartAtMenu();
  s.Send("f");
  ASSERT_TRUE(s.WaitForRowText(6, "│1 FICHIERS.LST")) << s.Dump();
  s.Send("1");
  ASSERT_TRUE(s.WaitForRowText(4, "Répertoire : Zone 1 : Utilitaires DOS")) << s.Dump();

  s.Send("/");
  ASSERT_TRUE(s.WaitForRowText(11, "Rechercher :")) << s.Dump();
  s.Send("chateaux\r");
  ASSERT_TRUE(s.WaitForRowText(20, "Recherche terminée  -  ")) << s.Dump();
  std::string plain = s.Row(20);
  ASSERT_EQ(plain.find(" 0 fichier"), std::string::npos) << s.Dump();
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitForRowText(4, "Répertoire : Zone 1 : Utilitaires DOS")) << s.Dump();

  s.Send("/");
  ASSERT_TRUE(s.WaitForRowText(11, "Rechercher :")) << s.Dump();
  s.Send("CHÂTEAUX");
  ASSERT_TRUE(s.WaitForRowText(11, "Rechercher : CHATEAUX")) << s.Dump();
  s.Send("\r");
  ASSERT_TRUE(s.WaitForRowText(20, "Recherche terminée  -  ")) << s.Dump();
  EXPECT_EQ(s.Row(20), plain) << s.Dump();
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitForRowText(4, "Répertoire : Zone 1 : Utilitaires DOS")) << s.Dump();
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(5).find("Fichier    :") == std::string::npos; }))
      << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
}
