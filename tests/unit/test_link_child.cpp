// The stall watch of a program run on the caller's link: a trickle of
// retries or nothing at all is a stall, a live stream is not.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/term/link_child.h"

namespace {

// A shell writing `script` to /dev/null until killed.
pid_t Writer(const char* script) {
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", script, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Looks every 0.1 s for `for_seconds`; true if the watch said stalled.
bool StalledWithin(pid_t pid, double stall_seconds, double for_seconds) {
  StallWatch watch{pid, stall_seconds};
  double start = LinkClock();
  while (LinkClock() - start < for_seconds) {
    if (watch.Stalled(LinkClock())) return true;
    usleep(100000);
  }
  return false;
}

TEST(StallWatch, ATrickleOrNothingIsAStallAStreamIsNot) {
  struct {
    const char* name;
    const char* script;
    bool stalled;
  } const kCases[] = {
      {"Silent", "exec sleep 60", true},
      // About 400 bytes a second: over the whole stall time more than a
      // kilobyte, but never a kilobyte within one of its fifths.
      {"ARetryFrameNowAndThen",
       "while :; do printf '**B0800000000022d**B0800000000022d\\r\\n'; sleep 0.1; done >/dev/null",
       true},
      {"AStream", "exec cat /dev/zero >/dev/null", false},
  };
  for (const auto& c : kCases) {
    pid_t pid = Writer(c.script);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(StalledWithin(pid, 3.0, 5.0), c.stalled) << c.name;
    Stop(pid);
  }
}

TEST(StallWatch, AProcessThatCannotBeReadIsNeverCalledStalled) {
  pid_t pid = Writer("exit 0");
  waitpid(pid, nullptr, 0);
  EXPECT_FALSE(StalledWithin(pid, 0.1, 0.5));
}

}  // namespace
