// vorlix from its start to its end, as a user sees it in a terminal.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/text.h"
#include "e2e/vorlix_fixture.h"

using e2e::PtySession;

TEST_F(VorlixE2E, QuitsFromTheMenuByEscapeAndBothCasesOfQ) {
  for (const char* key : {"\x1b", "q", "Q"}) {
    PtySession& s = StartAtMenu();
    s.Send(key);
    EXPECT_EQ(s.WaitExit(), 0) << key << s.Dump();
    ExpectRestored(s);
    EXPECT_FALSE(Exists("tmp"));
  }
}

TEST_F(VorlixE2E, ImpossibleBoxByKeyAndByClickWithoutAListing) {
  PtySession& s = StartAtMenu();
  s.Send("r");
  ASSERT_TRUE(s.WaitForRowText(12, "I M P O S S I B L E")) << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(13, "Pas de listing !"));
  ASSERT_TRUE(s.WaitForRowText(14, "< O k >")) << s.Dump();
  s.Send(e2e::kEnter);
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(12).find("I M P O S S") == std::string::npos; }))
      << s.Dump();

  s.MouseClick(1, 27);  // "Outils"
  ASSERT_TRUE(s.WaitForRowText(14, "< O k >")) << s.Dump();
  s.MouseClick(14, 51);  // the cell right after the button
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(14).find("< O k >") == std::string::npos; }))
      << s.Dump();
  s.Send("Q");
  EXPECT_EQ(s.WaitExit(), 0);
  ExpectRestored(s);
}

TEST_F(VorlixE2E, MissingSiteConfigurationIsExplainedWithTheTerminalUntouched) {
  std::filesystem::remove(dir_ + "/vorlix.cfg");
  PtySession& s = Launch(Options());
  ASSERT_TRUE(s.Started());
  EXPECT_EQ(s.WaitExit(), 1);
  EXPECT_TRUE(s.WaitForText("vorlix.cfg", 1.0)) << s.Dump();
  // It says where ready-made configuration files are.
  EXPECT_NE(s.Raw().find(VORLIX_SOURCE_DIR "/demo"), std::string::npos) << s.Raw();
  EXPECT_EQ(s.AltScreenSwitches(), 0);
  ExpectRestored(s);
}

// The door listing is missing: the trap shows its box, the restart point
// fails again, and that second failure ends vorlix with the platform's
// report and the run-time error's status. On a stdio door the report goes
// to the sysop's log, with both failures and the end.
TEST_F(VorlixE2E, SecondFailureEndsWithThePlatformReport) {
  WriteFile("vorlix.cfg", "[DOOR_BBS]\r\n1\r\n[FICHIER_DOOR]\r\nABSENT.LST\r\n");
  PtySession& s = Launch(Options());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRowText(12, "E R R E U R")) << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(15, "< O k >")) << s.Dump();
  s.Send(e2e::kEnter);
  EXPECT_EQ(s.WaitExit(), kExitRunError) << s.Dump();
  ExpectRestored(s);
  std::vector<std::string> log = SplitOn(ReadFile("VORLIX.LOG"), '\n');
  if (!log.empty() && log.back().empty()) log.pop_back();
  ASSERT_EQ(log.size(), 4u) << ReadFile("VORLIX.LOG");
  EXPECT_NE(log[0].find(" nœud - « ? » début : sans fichier drop, liaison stdio (terminal)"),
            std::string::npos)
      << log[0];
  EXPECT_NE(log[1].find("erreur : File not found (ABSENT.LST), boîte d'erreur système et reprise"),
            std::string::npos)
      << log[1];
  EXPECT_NE(log[2].find(" erreur : File not found (ABSENT.LST)"), std::string::npos) << log[2];
  EXPECT_NE(log[3].find(" fin : erreur d'exécution, statut 7"), std::string::npos) << log[3];
  EXPECT_EQ(s.Raw().find("File not found"), std::string::npos) << "nothing on the caller's screen";
}

TEST_F(VorlixE2E, WithoutAMouseTheMessageStaysReadable) {
  e2e::PtyOptions o = Options();
  o.env.push_back("VORLIX_MOUSE=off");
  PtySession& s = Launch(o);
  ASSERT_TRUE(s.Started());
  EXPECT_EQ(s.WaitExit(), 1);
  ExpectRestored(s);
  EXPECT_TRUE(s.WaitForText("Erreur : SOURIS NON INSTALLEE", 1.0)) << s.Dump();
  EXPECT_TRUE(s.WaitForText("Vavevu", 1.0)) << s.Dump();
}

TEST_F(VorlixE2E, TagListFileHoldsItsFourStartLinesAtTheMenu) {
  PtySession& s = StartAtMenu();
  std::string tags = ReadFile("tagList");
  int lines = 0;
  for (size_t p = 0; (p = tags.find("\r\n", p)) != std::string::npos; p += 2) ++lines;
  EXPECT_EQ(lines, 4) << tags;
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0);
}
