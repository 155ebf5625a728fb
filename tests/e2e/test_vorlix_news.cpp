// What is new, with the real vorlix: a listing replaced between two runs in
// normal mode, and two door callers with their own last visits in one door
// folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "e2e/vorlix_fixture.h"

using e2e::PtySession;

namespace {

class NewsE2E : public VorlixE2E {
 protected:
  // The demo listing with a new file in area 2 and another size for
  // HORLOGE.COM, dated later than the copy.
  void ReplaceListing() {
    std::string text = ReadFile("FICHIERS.LST");
    size_t at = text.find("HORLOGE.COM     2048");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 20, "HORLOGE.COM     2049");
    size_t zone2 = text.find("Zone 2");
    ASSERT_NE(zone2, std::string::npos);
    size_t line = text.find("\r\n", zone2) + 2;
    text.insert(line, "NOUVEAU.ZIP    12345 Un fichier tout neuf\r\n");
    WriteFile("FICHIERS.LST", text);
    timespec times[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    ::utimensat(AT_FDCWD, (dir_ + "/FICHIERS.LST").c_str(), times, 0);
  }
  // A DOOR32.SYS on the pty (comm type 0) for user record `record`.
  std::string DropFile(int record, const std::string& alias, int node) {
    std::string name = "DOOR32." + std::to_string(node);
    WriteFile(name, "0\r\n0\r\n38400\r\nBBS\r\n" + std::to_string(record) + "\r\n" + alias +
                        "\r\n" + alias + "\r\n10\r\n60\r\n1\r\n" + std::to_string(node) + "\r\n");
    return name;
  }
  // A door caller arrives; the viewer opens with the last row as it is.
  PtySession& Arrive(int record, const std::string& alias, int node) {
    e2e::PtyOptions o = Options();
    o.args = {"--dropfile", DropFile(record, alias, node)};
    o.env.push_back("VORLIX_CHARSET=utf8");  // the emulator here reads UTF-8
    PtySession& s = Launch(o);
    EXPECT_TRUE(s.Started()) << s.Error();
    EXPECT_TRUE(s.WaitForRowText(5, "Fichier    : CATDISK3.ZIP")) << s.Dump();
    return s;
  }
  void Leave(PtySession& s) {
    s.Send(e2e::kEscape);
    ASSERT_TRUE(s.WaitForRowText(1, "Quitter   Répertoire")) << s.Dump();
    s.Send("q");
    EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  }
};

TEST_F(NewsE2E, AListingReplacedBetweenTwoRunsShowsWhatItBrought) {
  PtySession& first = StartAtMenu();
  first.Send("f");
  ASSERT_TRUE(first.WaitForText("Ouvrir un fichier")) << first.Dump();
  first.Send("1");
  ASSERT_TRUE(first.WaitForRowText(25, "Première visite : les nouveautés seront signalées"))
      << first.Dump();
  first.Send(e2e::kEscape);
  ASSERT_TRUE(first.WaitForRowText(1, "Fichier   Répertoire")) << first.Dump();
  first.Send("q");
  ASSERT_EQ(first.WaitExit(), 0) << first.Dump();

  ReplaceListing();
  PtySession& second = StartAtMenu();
  second.Send("f");
  ASSERT_TRUE(second.WaitForText("Ouvrir un fichier")) << second.Dump();
  second.Send("1");
  ASSERT_TRUE(second.WaitForRowText(25, "2 nouveaux fichiers depuis le ")) << second.Dump();
  EXPECT_NE(second.Row(25).find(" : N pour les voir"), std::string::npos) << second.Row(25);
  second.Send("n");
  ASSERT_TRUE(second.WaitForText("Entrée : voir")) << second.Dump();  // the whole list read
  EXPECT_NE(second.Row(3).find("Nouveautés depuis le "), std::string::npos) << second.Dump();
  EXPECT_NE(second.Row(3).find(": 2 fichiers"), std::string::npos) << second.Dump();
  EXPECT_NE(second.Row(4).find("HORLOGE.COM      2049  mis à jour"), std::string::npos)
      << second.Dump();
  EXPECT_NE(second.Row(5).find("NOUVEAU.ZIP     12345  Un fichier tout neuf"), std::string::npos)
      << second.Dump();
  // Enter opens the new file's area on it.
  second.Send(e2e::kDown);
  second.Send("\r");
  ASSERT_TRUE(second.WaitForRowText(5, "Fichier    : NOUVEAU.ZIP : 12345 octets")) << second.Dump();
  second.Send(e2e::kEscape);
  ASSERT_TRUE(second.WaitForRowText(1, "Fichier   Répertoire")) << second.Dump();
  second.Send("q");
  EXPECT_EQ(second.WaitExit(), 0) << second.Dump();
}

TEST_F(NewsE2E, TwoDoorCallersEachHaveTheirOwnLastVisit) {
  UseDoorMode();
  PtySession& alice = Arrive(12, "Alice", 1);
  EXPECT_TRUE(alice.WaitForRowText(25, "Première visite")) << alice.Dump();
  Leave(alice);

  ReplaceListing();
  // Bob comes for the first time after the change: nothing to compare.
  PtySession& bob = Arrive(34, "Bob", 2);
  EXPECT_TRUE(bob.WaitForRowText(25, "Première visite")) << bob.Dump();
  Leave(bob);

  // Alice is told what came since her visit.
  PtySession& again = Arrive(12, "Alice", 1);
  EXPECT_TRUE(again.WaitForRowText(
      25, "2 nouveaux fichiers depuis votre dernière visite : N pour les voir"))
      << again.Dump();
  again.Send("n");
  ASSERT_TRUE(again.WaitForText("Entrée : voir")) << again.Dump();
  EXPECT_NE(again.ScreenText().find("NOUVEAU.ZIP"), std::string::npos) << again.Dump();
  again.Send(e2e::kEscape);
  ASSERT_TRUE(again.WaitForRowText(5, "Fichier    : CATDISK3.ZIP")) << again.Dump();
  Leave(again);

  // Bob has seen the new listing already.
  PtySession& bob2 = Arrive(34, "Bob", 2);
  EXPECT_EQ(bob2.Row(25).find("nouveau"), std::string::npos) << bob2.Dump();
  bob2.Send("n");
  ASSERT_TRUE(bob2.WaitForText(": 0 fichier")) << bob2.Dump();
  bob2.Send(e2e::kEscape);
  ASSERT_TRUE(bob2.WaitForRowText(5, "Fichier    : CATDISK3.ZIP")) << bob2.Dump();
  Leave(bob2);
}

}  // namespace
