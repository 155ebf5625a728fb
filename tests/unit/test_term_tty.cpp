#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "common/term/term_tty.h"
#include "support/fixtures.h"

namespace {

size_t Pos(const std::string& s, const char* what) {
  size_t p = s.find(what);
  EXPECT_NE(p, std::string::npos) << what;
  return p;
}

TEST(TtySequences, RestoreUndoesTheMouseModesInReverseOrder) {
  TtyModes modes;
  std::string setup = TtySetupSequence(modes, true);
  EXPECT_LT(Pos(setup, "\x1b[?1049h"), Pos(setup, "\x1b[?1000h"));
  EXPECT_LT(Pos(setup, "\x1b[?1000h"), Pos(setup, "\x1b[?1002h"));
  EXPECT_LT(Pos(setup, "\x1b[?1002h"), Pos(setup, "\x1b[?1006h"));
  EXPECT_LT(Pos(setup, "\x1b[?1006h"), Pos(setup, "\x1b[?2004h"));
  Pos(setup, "\x1b[?25l");

  std::string restore = TtyRestoreSequence(modes, true);
  EXPECT_LT(Pos(restore, "\x1b[?2004l"), Pos(restore, "\x1b[?1006l"));
  EXPECT_LT(Pos(restore, "\x1b[?1006l"), Pos(restore, "\x1b[?1002l"));
  EXPECT_LT(Pos(restore, "\x1b[?1002l"), Pos(restore, "\x1b[?1000l"));
  EXPECT_LT(Pos(restore, "\x1b[?1000l"), Pos(restore, "\x1b[?1049l"));
  EXPECT_LT(Pos(restore, "\x1b[?1049l"), Pos(restore, "\x1b[?25h"));
  EXPECT_LT(Pos(restore, "\x1b[?25h"), Pos(restore, "\x1b[0m"));
}

TEST(TtySequences, SharedScreenAndNoMouseLeaveThoseModesAlone) {
  TtyModes shared;
  shared.shared_screen = true;
  TtyModes no_mouse;
  no_mouse.mouse = false;
  for (bool screen : {true, false}) {
    for (const std::string& s :
         {TtySetupSequence(shared, screen), TtyRestoreSequence(shared, screen)})
      EXPECT_EQ(s.find("1049"), std::string::npos);
    for (const std::string& s :
         {TtySetupSequence(no_mouse, screen), TtyRestoreSequence(no_mouse, screen)})
      EXPECT_EQ(s.find("100"), std::string::npos);
  }
  // Bracketed paste is on without a mouse too, and off at every restore.
  EXPECT_NE(TtySetupSequence(no_mouse, true).find("\x1b[?2004h"), std::string::npos);
  EXPECT_NE(TtyRestoreSequence(no_mouse, false).find("\x1b[?2004l"), std::string::npos);
  // Handing over to a child keeps the alternate screen.
  EXPECT_EQ(TtyRestoreSequence(TtyModes{}, false).find("1049"), std::string::npos);
  EXPECT_NE(TtyRestoreSequence(TtyModes{}, false).find("\x1b[?1000l"), std::string::npos);
}

}  // namespace

namespace {

// Each mode only where the terminal has it, in the terminal's own strings.
TEST(TtySequences, ModesFollowTheTerminal) {
  TtyModes linux_console;
  linux_console.caps = ProfileOfTerm("linux").caps;
  linux_console.rows = 30;
  std::string setup = TtySetupSequence(linux_console, true);
  EXPECT_EQ(setup, "\x1b[?25l\x1b[?1c\x1b[?7l");  // no mouse, no paste, no alternate screen
  // No screen to go back to: a blank one, the cursor on the last row.
  std::string restore = TtyRestoreSequence(linux_console, true);
  EXPECT_EQ(restore, "\x1b[?7h\x1b[0m\x1b[H\x1b[J\x1b[30;1H\x1b[?25h\x1b[?0c\x1b[0m");
  // Handing over to a child clears nothing.
  EXPECT_EQ(TtyRestoreSequence(linux_console, false).find("\x1b[J"), std::string::npos);

  TtyModes screen;
  screen.caps = ProfileOfTerm("screen").caps;
  setup = TtySetupSequence(screen, true);
  EXPECT_EQ(setup.rfind("\x1b[?1049h", 0), 0u);
  EXPECT_NE(setup.find("\x1b[?1000h"), std::string::npos);
  EXPECT_EQ(setup.find("2004"), std::string::npos);  // screen lists no bracketed paste
  // GNU screen may ignore the switch back (altscreen off): cleared first,
  // the cursor on the last row; a hand-over to a child clears nothing.
  screen.clear_first = true;
  screen.rows = 25;
  EXPECT_NE(TtyRestoreSequence(screen, true).find("\x1b[0m\x1b[H\x1b[J\x1b[25;1H\x1b[?1049l"),
            std::string::npos)
      << TtyRestoreSequence(screen, true);
  EXPECT_EQ(TtyRestoreSequence(screen, false).find("\x1b[J"), std::string::npos);

  // A BBS client: blink as a bright background from the start, undone at
  // every restore; a console of ANSI.SYS's kind gets no private mode.
  TtyModes client;
  client.caps = BbsCaps(true);
  EXPECT_EQ(TtySetupSequence(client, true), "\x1b[?33h\x1b[?25l\x1b[?7l");
  for (bool whole : {true, false}) {
    std::string r = TtyRestoreSequence(client, whole);
    EXPECT_NE(r.find("\x1b[?33l"), std::string::npos) << whole;
    EXPECT_EQ(r.find("100"), std::string::npos) << whole;
  }
  TtyModes ansi;
  ansi.caps = ProfileOfTerm("ansi").caps;
  EXPECT_EQ(TtySetupSequence(ansi, true), "");
  EXPECT_EQ(TtyRestoreSequence(ansi, false), "\x1b[0m");
}

}  // namespace

namespace {

double MonotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// In a process of its own (the terminal is one per process): the console's
// output on `out`, whose other end `far` reads nothing. Exits 0 when writes
// fill it, give up at the deadline leaving `out` blocking, and go on once
// the far end reads; another code names the check that failed.
[[noreturn]] void StallAndRecover(int out, int far) {
  alarm(20);  // a write that sleeps in the kernel fails the check, not the run
  int null_fd = open("/dev/null", O_RDONLY);
  TtyModes modes;
  modes.mouse = false;
  TtyBeginStream(null_fd, out, modes);
  TtySetWriteDeadline(MonotonicNow() + 0.3);
  std::string chunk(4096, 'x');
  size_t written = 0;
  while (written < (64u << 20) && WriteAll(out, chunk.data(), chunk.size()))
    written += chunk.size();
  if (written >= (64u << 20)) _exit(10);            // never stalled
  if (fcntl(out, F_GETFL) & O_NONBLOCK) _exit(11);  // the given descriptor changed
  char buf[65536];
  if (read(far, buf, sizeof buf) <= 0) _exit(12);
  TtySetWriteDeadline(-1);
  if (!WriteAll(out, chunk.data(), chunk.size())) _exit(13);  // room again
  _exit(0);
}

TEST(TtyStreamWrites, AStalledPipeOrSocketGivesUpAtTheDeadlineWithoutChangingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  EXPECT_EXIT(StallAndRecover(p[1], p[0]), ::testing::ExitedWithCode(0), "") << "pipe";
  close(p[0]);
  close(p[1]);
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  EXPECT_EXIT(StallAndRecover(sv[0], sv[1]), ::testing::ExitedWithCode(0), "") << "socket";
  close(sv[0]);
  close(sv[1]);
}

}  // namespace
