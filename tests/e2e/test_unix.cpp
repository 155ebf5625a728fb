// vorlix as a Unix program among others: it ends by the signal that ended
// it, a quit is never held up by a terminal that reads nothing, and a write
// past the file-size limit is an error it reports, not its death.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "e2e/vorlix_fixture.h"

using e2e::PtySession;

class UnixE2E : public VorlixE2E {};

TEST_F(UnixE2E, SigtermEndsVorlixByThatSignalAfterItsCleanup) {
  PtySession& s = StartInViewer();
  ASSERT_TRUE(Exists("tmp"));
  s.Signal(SIGTERM);
  ASSERT_NE(s.WaitExit(), -1) << s.Dump();
  EXPECT_TRUE(WIFSIGNALED(s.WaitStatus())) << s.WaitStatus();
  EXPECT_EQ(WTERMSIG(s.WaitStatus()), SIGTERM);
  EXPECT_FALSE(Exists("tmp"));
  ExpectRestored(s);
}

TEST_F(UnixE2E, QuitSignalEndsWithinASecondWhileTheTerminalReadsNothing) {
  PtySession& s = StartInViewer();
  ASSERT_TRUE(Exists("tmp"));
  // Keys that each repaint the list, sent while nobody reads the screen,
  // until vorlix's output has filled the terminal: what it wrote stops
  // growing for a while though keys still wait.
  std::string keys;
  for (int i = 0; i < 16; ++i) keys += std::string(e2e::kPgDn) + std::string(e2e::kPgUp);
  int last = -1, still = 0;
  for (int round = 0; round < 500 && still < 20; ++round) {
    s.SendUnread(keys);
    ::usleep(10000);
    int unread = s.UnreadOutput();
    still = unread == last ? still + 1 : 0;
    last = unread;
  }
  ASSERT_GE(still, 20) << "the output never stalled";
  ASSERT_GT(last, 0);
  ASSERT_FALSE(s.Exited());
  s.Signal(SIGTERM);
  int status = s.WaitExitUnread(1.0);
  ASSERT_NE(status, -1) << "still running a second after SIGTERM";
  EXPECT_TRUE(WIFSIGNALED(s.WaitStatus()));
  EXPECT_EQ(WTERMSIG(s.WaitStatus()), SIGTERM);
  EXPECT_FALSE(Exists("tmp"));
}

TEST_F(UnixE2E, AWritePastTheFileSizeLimitShowsTheErrorBoxThenTheMenu) {
  // The tag list fits under the limit; the first area of the demo listing,
  // extracted for the viewer, does not.
  e2e::PtyOptions o = Options();
  o.args = {"--fsize=4000", "--", o.program};
  o.program = "/usr/bin/prlimit";
  PtySession& s = Launch(o);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRowText(1, "Fichier   Répertoire   Outils")) << s.Dump();
  s.Send("f");
  ASSERT_TRUE(s.WaitForText("1 FICHIERS.LST")) << s.Dump();
  s.Send("1");
  ASSERT_TRUE(s.WaitForText("E R R E U R ... !")) << s.Dump();
  s.Send(e2e::kEnter);
  ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText().find("E R R E U R") == std::string::npos; }))
      << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(1, "Fichier   Répertoire   Outils")) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  ExpectRestored(s);
}
