// What the start says about a drive map it cannot use and a start folder
// that is gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/cp437.h"
#include "common/dos/dosfs.h"
#include "test_dosfs_fixture.h"

namespace {

// Each row expects one full line quoting the faulty entry. Blanks around an entry are trimmed
// before it is quoted, as in "; D=... ", and with several bad entries the first is reported: Z=/
// hides D=/nope.
TEST_F(DosTest, AnUnusableDriveEntryIsNamedInOneLine) {
  MakeDir("bbs");
  const std::string ok = "C=" + dir_;
  struct Case {
    std::string map;
    std::string entry;  // the entry the line names
    const char* why;
  } const cases[] = {
      {ok + ";D", "D", "n'a pas la forme LETTRE=/dossier"},
      {"C" + dir_ + ";" + ok, "C" + dir_, "n'a pas la forme LETTRE=/dossier"},
      {ok + ";D=bbs", "D=bbs", "n'a pas la forme LETTRE=/dossier"},
      {ok + ";L=" + Host("bbs"), "L=" + Host("bbs"), "nomme un disque hors de A à K"},
      {ok + "; D=" + Host("nope") + " ", "D=" + Host("nope"), "nomme un dossier qui n'existe pas"},
      {ok + ";Z=/;D=/nope", "Z=/", "nomme un disque hors de A à K"},  // the first bad one
  };
  for (const Case& c : cases) {
    // The guard must be set before InitDrives, which reads the variable; it gives back the
    // fixture's map at the end of each round.
    EnvGuard map("VORLIX_DRIVES", c.map);
    dos::InitDrives();
    // The message comes in code page 437, so it is converted before being compared with the UTF-8
    // literals.
    std::string line = Cp437ToUtf8(dos::StartFolderProblem());
    EXPECT_EQ(line, "VORLIX_DRIVES : l'entrée \"" + c.entry + "\" " + c.why + ".") << c.map;
  }
  // Empty entries are skipped and a lower-case letter is accepted.
  for (std::string good : {ok, ok + ";", "c=" + dir_ + ";;D=" + Host("bbs")}) {
    EnvGuard map("VORLIX_DRIVES", good);
    dos::InitDrives();
    EXPECT_EQ(dos::StartFolderProblem(), "") << good;
  }
}

TEST_F(DosTest, AStartFolderDeletedUnderTheShellSaysSo) {
  MakeDir("gone");
  std::filesystem::current_path(Host("gone"));
  ASSERT_EQ(::rmdir(Host("gone").c_str()), 0);
  // SetUp ran this while the folder still existed, so it runs again now that the process stands in
  // a removed one.
  dos::InitDrives();
  std::string msg = Cp437ToUtf8(dos::StartFolderProblem());
  EXPECT_NE(msg.find("le dossier courant n'existe plus"), std::string::npos) << msg;
  EXPECT_EQ(msg.find("Dossier de départ :"), std::string::npos) << msg;
}

}  // namespace
