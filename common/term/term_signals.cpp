#include "common/term/term_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "common/term/term_tty.h"

namespace {

volatile sig_atomic_t g_quit_signal = 0;
volatile sig_atomic_t g_quitting = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_handed_over = 0;
// A pipe each handler writes a byte to: a wait for input that watches its
// read end also ends for a signal that came just before the wait began.
int g_wake[2] = {-1, -1};

void Nudge() {
  if (g_wake[1] < 0) return;
  int saved_errno = errno;
  char b = 1;
  (void)!write(g_wake[1], &b, 1);  // a full pipe already wakes the reader
  errno = saved_errno;
}

// No SA_RESTART: a signal must cut a poll or a sleep short so the console
// sees it at once.
void Install(int sig, void (*handler)(int), bool keep_ignored) {
  struct sigaction old {};
  if (keep_ignored && sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(sig, &sa, nullptr);
}

void OnQuit(int sig) {
  if (g_quitting) {
    // Already on the way out and asked again: do not wait for anything.
    TtyRestoreFromSignal();
    EndBySignal(sig);
  }
  g_quitting = 1;
  g_quit_signal = sig;
  Nudge();
}

void OnChildEnd(int) {
  Nudge();
}

void OnResize(int) {
  g_resized = 1;
  Nudge();
}

void OnContinue(int) {
  g_continued = 1;
  Nudge();
}

void OnStop(int) {
  int saved_errno = errno;
  // The shell gets its terminal back while we are stopped, unless a child
  // program is using it (the child puts it back itself).
  if (!g_handed_over) TtyRestoreFromSignal();
  // Stop for real with the default action; execution resumes here once
  // the process is continued.
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  Install(SIGTSTP, OnStop, false);
  g_continued = 1;
  Nudge();
  errno = saved_errno;
}

}  // namespace

void InstallTermSignals() {
  // A write past the file-size limit fails with EFBIG (a device fault the
  // program reports) instead of killing it with the terminal left raw.
  signal(SIGXFSZ, SIG_IGN);
  if (g_wake[0] < 0 && pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;
  // A signal ignored at start (nohup, a background job) stays ignored.
  Install(SIGHUP, OnQuit, true);
  Install(SIGINT, OnQuit, true);
  Install(SIGQUIT, OnQuit, true);
  Install(SIGTERM, OnQuit, false);
  Install(SIGWINCH, OnResize, false);
  Install(SIGCONT, OnContinue, false);
  Install(SIGTSTP, OnStop, true);
}

void EndBySignal(int sig) {
  // Only async-signal-safe calls: this also runs inside a handler.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);  // a signal whose default action is not to end
}

int QuitSignalNumber() {
  return g_quit_signal;
}

void MarkQuitting() {
  g_quitting = 1;
}

bool TakeResize() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

bool TakeContinue() {
  if (!g_continued) return false;
  g_continued = 0;
  return true;
}

void SetTerminalHandedOver(bool handed_over) {
  g_handed_over = handed_over ? 1 : 0;
}

int SignalWakeFd() {
  return g_wake[0];
}

void DrainSignalWake() {
  if (g_wake[0] < 0) return;
  char buf[64];
  while (read(g_wake[0], buf, sizeof buf) > 0) {
  }
}

void WakeOnChildEnd(bool on) {
  if (on) {
    Install(SIGCHLD, OnChildEnd, false);
  } else {
    signal(SIGCHLD, SIG_DFL);
  }
}
