// Door mode: vorlix opens its one listing straight into the entry viewer.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "e2e/vorlix_fixture.h"

using e2e::PtySession;

using DoorE2E = VorlixE2E;

TEST_F(DoorE2E, OpenPageTagLeaveAndQuit) {
  PtySession& s = StartInViewer();
  EXPECT_TRUE(s.WaitForRowText(4, "Répertoire : Zone 1 : Utilitaires DOS"));
  EXPECT_TRUE(Exists("tmp"));

  s.Send(e2e::kDown);
  ASSERT_TRUE(s.WaitForRowText(5, "ANNUDOS.ZIP")) << s.Dump();
  s.Send("m");
  s.Send(e2e::kPgDn);
  ASSERT_TRUE(s.WaitForRowText(5, "EDITEXT3.ZIP : 96512 octets =-> 41s / 2400 CPS")) << s.Dump();
  s.Send(" ");
  EXPECT_TRUE(s.WaitUntil([&] { return s.Bells() >= 2; })) << "each tag beeps";

  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitForRowText(1, "Quitter   Répertoire   Outils")) << s.Dump();
  s.MouseClick(1, 5);  // "Quitter"
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  ExpectRestored(s);
  EXPECT_FALSE(Exists("tmp")) << "the area file goes when vorlix quits";

  std::vector<std::string> lines = Lines(ReadFile("tagList"));
  ASSERT_EQ(lines.size(), 11u) << ReadFile("tagList");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "   FICHIERS.LST");
  EXPECT_EQ(lines[6], "  --------------");
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(lines[8], "> Zone 1 : Utilitaires DOS");
  EXPECT_EQ(lines[9], "  ANNUDOS.ZIP   88410 soit  37s / 2400 CPS");
  EXPECT_EQ(lines[10], "  EDITEXT3.ZIP  96512 soit  41s / 2400 CPS");
}

// A stdio door on a pty of the caller's 80 x 24 (as ENiGMA starts it, never
// resized): the screens are 24 rows high from the start.
TEST_F(DoorE2E, AStdioDoorOnAPtyOf24Rows) {
  UseDoorMode();
  e2e::PtyOptions o = Options();
  o.rows = 24;
  PtySession& s = Launch(o);
  ASSERT_TRUE(s.WaitForRowText(5, "Fichier    : CATDISK3.ZIP : 61234 octets")) << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(22, "└─────────────┘")) << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(20, "VERIFDD.ZIP")) << s.Dump();
  s.Send(e2e::kDown);
  ASSERT_TRUE(s.WaitForRowText(5, "ANNUDOS.ZIP")) << s.Dump();
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitForRowText(1, "Quitter   Répertoire   Outils")) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  ExpectRestored(s);
}

TEST_F(DoorE2E, TerminationErasesTheAreaFileAndRestoresTheTerminal) {
  PtySession& s = StartInViewer();
  ASSERT_TRUE(Exists("tmp"));
  s.Signal(SIGTERM);
  EXPECT_NE(s.WaitExit(), 0);
  ExpectRestored(s);
  EXPECT_FALSE(Exists("tmp"));
}

// ENiGMA½ writes the DOOR32.SYS of a stdio door with comm type 2 and no
// descriptor (-1): the door runs on its pty all the same, in cp437 for
// the ANSI caller, and the sysop's log says what was done.
TEST_F(DoorE2E, EnigmasDoor32ForAStdioDoorOpensTheListingAndLogsTheFallback) {
  UseDoorMode();
  WriteFile(
      "door32.sys",
      "2\r\n-1\r\n115200\r\nVorlix Door Test\r\n2\r\nAlice A\r\nalice\r\n10\r\n546\r\n1\r\n1\r\n");
  e2e::PtyOptions o = Options();
  o.args = {"--dropfile", "door32.sys"};
  PtySession& s = Launch(o);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRowText(5, "Fichier    : CATDISK3.ZIP : 61234 octets")) << s.Dump();
  EXPECT_NE(s.Raw().find("R\x82pertoire"), std::string::npos) << "cp437 for the ANSI caller";
  EXPECT_TRUE(Exists("TMP.001")) << "the drop file's node";
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitForRowText(1, "  Quitter   R")) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  std::vector<std::string> log = SplitOn(ReadFile("VORLIX.LOG"), '\n');
  ASSERT_EQ(log.size(), 4u) << ReadFile("VORLIX.LOG");  // the last is empty
  EXPECT_NE(log[0].find(" nœud 1 « alice » repli : DOOR32.SYS, liaison 2 sans descripteur (-1) : "
                        "porte sur l'entrée et la sortie standard"),
            std::string::npos)
      << log[0];
  EXPECT_NE(log[1].find(" nœud 1 « alice » début : fichier drop door32.sys (DOOR32.SYS), liaison "
                        "stdio (terminal), 25 lignes, cp437, 546 min restantes, inactivité 5 min"),
            std::string::npos)
      << log[1];
  EXPECT_NE(log[2].find(" nœud 1 « alice » fin : quitter, statut 0"), std::string::npos) << log[2];
}
