#include "common/term/term_tty.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "common/term/term_signals.h"

namespace {

// Mouse modes in the order they are set: clicks, drags, SGR coordinates.
constexpr const char* kMouseModes[] = {"1000", "1002", "1006"};

// How long the restore waits for reports still on their way, and at most.
constexpr int kDrainQuietMs = 50;
constexpr int kDrainMaxRounds = 8;

// Everything a signal handler may need lives in plain storage.
struct TtyState {
  int in_fd = -1;
  int out_fd = -1;
  termios saved{};
  termios raw{};
  TtyModes modes;
  volatile sig_atomic_t active = 0;  // raw mode and setup sequence in force
  volatile sig_atomic_t paused = 0;  // handed to a child program
  bool stream = false;               // a pipe or a socket: no line settings
  char restore[160] = {};
  size_t restore_len = 0;
};
TtyState g_tty;

termios RawOf(termios t) {
  // Like cfmakeraw, but ISIG stays: Ctrl-C and Ctrl-Z remain signals.
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  t.c_cflag &= ~(CSIZE | PARENB);
  t.c_cflag |= CS8;
  // Reads happen only after poll() saw input, so one byte is enough; with
  // VMIN 0 a read of nothing could not be told from end of input.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

// Sets the line's settings; a stream has none.
void SetLine(int when, const termios& t) {
  if (!g_tty.stream) tcsetattr(g_tty.in_fd, when, &t);
}

void WriteString(const std::string& s) {
  if (g_tty.out_fd >= 0) WriteAll(g_tty.out_fd, s.data(), s.size());
}

// Reads and drops what the terminal still sends (mouse reports, keys), until
// it has been quiet for a moment, so none of it lands at the shell prompt.
void DrainInput() {
  char buf[256];
  for (int round = 0; round < kDrainMaxRounds; ++round) {
    pollfd pfd{g_tty.in_fd, POLLIN, 0};
    int n = poll(&pfd, 1, kDrainQuietMs);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || !(pfd.revents & POLLIN)) return;
    if (read(g_tty.in_fd, buf, sizeof buf) <= 0) return;
  }
}

// Takes the line for the console: the restore kept for signal handlers, the
// raw settings (a terminal only), the setup sequence.
void Activate(int in_fd, int out_fd, const TtyModes& modes) {
  g_tty.in_fd = in_fd;
  g_tty.out_fd = out_fd;
  g_tty.modes = modes;
  std::string restore = TtyRestoreSequence(modes, true);
  g_tty.restore_len = std::min(restore.size(), sizeof g_tty.restore);
  std::memcpy(g_tty.restore, restore.data(), g_tty.restore_len);
  SetLine(TCSANOW, g_tty.raw);
  g_tty.active = 1;
  g_tty.paused = 0;
  WriteString(TtySetupSequence(modes, true));
}

}  // namespace

std::string TtySetupSequence(const TtyModes& modes, bool screen) {
  std::string s;
  if (screen && !modes.shared_screen) s += "\x1b[?1049h";  // alternate screen
  s += "\x1b[?25l";                                        // the console draws its own cursor
  s += "\x1b[?7l";  // no autowrap: the last cell of the last row never scrolls
  if (modes.mouse)
    for (const char* m : kMouseModes) s += std::string("\x1b[?") + m + "h";
  s += "\x1b[?2004h";  // bracketed paste: a paste is never taken for typed commands
  return s;
}

std::string TtyRestoreSequence(const TtyModes& modes, bool screen) {
  std::string s = "\x1b[?2004l";
  if (modes.mouse)
    for (int i = 2; i >= 0; --i) s += std::string("\x1b[?") + kMouseModes[i] + "l";
  s += "\x1b[?7h";
  if (screen && !modes.shared_screen) s += "\x1b[?1049l";  // main screen
  s += "\x1b[?25h\x1b[0m";
  return s;
}

bool TtyBegin(int in_fd, int out_fd, const TtyModes& modes) {
  // Set up already: saving again would take our own raw mode for the
  // user's settings.
  if (g_tty.active) return true;
  if (tcgetattr(in_fd, &g_tty.saved) != 0) return false;
  g_tty.raw = RawOf(g_tty.saved);
  Activate(in_fd, out_fd, modes);
  return true;
}

void TtyBeginStream(int in_fd, int out_fd, const TtyModes& modes) {
  if (g_tty.active) return;
  g_tty.stream = true;
  Activate(in_fd, out_fd, modes);
}

void TtyPause() {
  if (!g_tty.active || g_tty.paused) return;
  WriteString(TtyRestoreSequence(g_tty.modes, false));
  SetLine(TCSADRAIN, g_tty.saved);
  g_tty.paused = 1;
}

void TtyResume() {
  if (g_tty.in_fd < 0) return;
  // After a stop the restore also left the alternate screen: enter it again.
  bool screen = !g_tty.active;
  SetLine(TCSANOW, g_tty.raw);
  WriteString(TtySetupSequence(g_tty.modes, screen));
  g_tty.active = 1;
  g_tty.paused = 0;
}

void TtyRestore() {
  if (!g_tty.active) return;
  WriteAll(g_tty.out_fd, g_tty.restore, g_tty.restore_len);
  // Drain while still raw: in cooked mode a report without a line end
  // would not be readable, and the flush below drops what is left.
  if (!g_tty.paused) DrainInput();
  SetLine(TCSAFLUSH, g_tty.saved);
  g_tty.active = 0;
  g_tty.paused = 0;
}

void TtyRestoreFromSignal() {
  if (!g_tty.active) return;
  WriteAll(g_tty.out_fd, g_tty.restore, g_tty.restore_len);
  SetLine(TCSANOW, g_tty.saved);
  g_tty.active = 0;
}

bool WriteAll(int fd, const char* data, size_t len) {
  int stalls = 0;
  while (len > 0) {
    ssize_t n = write(fd, data, len);
    if (n > 0) {
      data += n;
      len -= static_cast<size_t>(n);
      stalls = 0;
      continue;
    }
    if (n < 0 && errno == EINTR) {
      // A quit request must not stay stuck behind a terminal that reads nothing.
      if (QuitSignalNumber() != 0) return false;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone left the terminal non-blocking: wait for room, not forever.
      pollfd pfd{fd, POLLOUT, 0};
      if (poll(&pfd, 1, 100) <= 0 && ++stalls > 30) return false;
      continue;
    }
    return false;  // EIO and the like: the terminal is gone
  }
  return true;
}

bool TtySize(int fd, int& rows, int& cols) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  rows = ws.ws_row;
  cols = ws.ws_col;
  return true;
}
