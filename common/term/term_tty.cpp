#include "common/term/term_tty.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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
  // A non-blocking descriptor of our own on the output terminal or pipe
  // (-1: none): writes to out_fd go through it, so no write ever sleeps in
  // the kernel and a stalled caller cannot hold up a quit. Its own open
  // file description leaves the shell's or the BBS's descriptor blocking.
  int write_fd = -1;
  // out_fd is a socket: each send is non-blocking by itself, so the
  // description the BBS may share keeps its flags.
  bool out_socket = false;
  // Monotonic time past which a write that waits for room gives the output
  // up (the session's end); < 0: none.
  double write_deadline = -1;
  termios saved{};
  termios raw{};
  TtyModes modes;
  volatile sig_atomic_t active = 0;  // raw mode and setup sequence in force
  volatile sig_atomic_t paused = 0;  // handed to a child program
  bool stream = false;               // a pipe or a socket: no line settings
  char restore[256] = {};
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

// Opens the terminal or pipe behind `fd` once more, non-blocking, as a new
// open file description; -1 when it cannot (a socket, a file, no /proc).
int OpenNonBlocking(int fd) {
  struct stat a {
  }, b{};
  if (fstat(fd, &a) != 0 || !(isatty(fd) || S_ISFIFO(a.st_mode))) return -1;
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  int nfd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (nfd < 0) return -1;
  bool same =
      fstat(nfd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_rdev == b.st_rdev;
  if (!same) {
    close(nfd);
    return -1;
  }
  return nfd;
}

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

double MonotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// One write that never sleeps in the kernel on the output: EAGAIN when the
// caller has no room for now.
ssize_t WriteSome(int fd, const char* data, size_t len) {
  if (fd != g_tty.out_fd) return write(fd, data, len);
  if (g_tty.write_fd >= 0) return write(g_tty.write_fd, data, len);
  if (g_tty.out_socket) return send(fd, data, len, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (!g_tty.stream) return write(fd, data, len);
  // Anything else on a stream: write only when there is room, and no more
  // than a pipe takes in one piece.
  pollfd pfd{fd, POLLOUT, 0};
  int n = poll(&pfd, 1, 0);
  if (n < 0) return -1;
  if (n == 0) {
    errno = EAGAIN;
    return -1;
  }
  return write(fd, data, std::min<size_t>(len, PIPE_BUF));
}

// How long a wait for room may last, in ms: a short step, never past the
// write deadline. -1 when the deadline has passed.
int RoomWaitMs() {
  constexpr int kStepMs = 100;
  if (g_tty.write_deadline < 0) return kStepMs;
  double left = g_tty.write_deadline - MonotonicSeconds();
  if (left <= 0) return -1;
  return std::min(kStepMs, static_cast<int>(left * 1000) + 1);
}

}  // namespace

std::string TtySetupSequence(const TtyModes& modes, bool screen) {
  const TermCaps& c = modes.caps;
  std::string s;
  if (screen && !modes.shared_screen) s += c.alt_on;
  s += c.bright_bg_on;  // blink shows as a bright background
  s += c.cursor_off;    // the console draws its own cursor
  s += c.wrap_off;      // the last cell of the last row never scrolls
  if (modes.mouse && c.mouse)
    for (const char* m : kMouseModes) s += std::string("\x1b[?") + m + "h";
  s += c.paste_on;  // a paste is never taken for typed commands
  return s;
}

std::string TtyRestoreSequence(const TtyModes& modes, bool screen) {
  const TermCaps& c = modes.caps;
  std::string s = c.paste_off;
  if (modes.mouse && c.mouse)
    for (int i = 2; i >= 0; --i) s += std::string("\x1b[?") + kMouseModes[i] + "l";
  s += c.wrap_on;
  if (screen && !modes.shared_screen) {
    if (c.alt_off.empty() || modes.clear_first) {
      // No screen to go back to (or one the terminal may ignore): the shell
      // goes on below a blank screen, not in the middle of the last frame.
      if (c.sgr0) s += "\x1b[0m";
      s += c.clear;
      if (modes.rows > 0) s += "\x1b[" + std::to_string(modes.rows) + ";1H";
    }
    s += c.alt_off;  // main screen
  }
  s += c.cursor_on;
  s += c.bright_bg_off;
  if (c.sgr0) s += "\x1b[0m";
  return s;
}

namespace {

// The restore sequence kept where the signal handlers can send it.
void StoreRestore() {
  std::string restore = TtyRestoreSequence(g_tty.modes, true);
  g_tty.restore_len = 0;  // a signal meanwhile sends nothing rather than half
  std::memcpy(g_tty.restore, restore.data(), std::min(restore.size(), sizeof g_tty.restore));
  g_tty.restore_len = std::min(restore.size(), sizeof g_tty.restore);
}

// Takes the line for the console: the restore kept for signal handlers, the
// raw settings (a terminal only), the setup sequence.
void Activate(int in_fd, int out_fd, const TtyModes& modes) {
  g_tty.in_fd = in_fd;
  g_tty.out_fd = out_fd;
  if (g_tty.write_fd < 0) g_tty.write_fd = OpenNonBlocking(out_fd);
  g_tty.out_socket = g_tty.write_fd < 0 && IsSocket(out_fd);
  g_tty.modes = modes;
  StoreRestore();
  SetLine(TCSANOW, g_tty.raw);
  g_tty.active = 1;
  g_tty.paused = 0;
  WriteString(TtySetupSequence(modes, true));
}

}  // namespace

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

void TtySetRows(int rows) {
  if (rows == g_tty.modes.rows) return;
  g_tty.modes.rows = rows;
  StoreRestore();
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
  if (QuitSignalNumber() != 0) {
    // A flush that waits for the output to drain would wait forever on a
    // terminal that reads nothing: drop the input and switch at once.
    if (!g_tty.stream) tcflush(g_tty.in_fd, TCIFLUSH);
    SetLine(TCSANOW, g_tty.saved);
  } else {
    SetLine(TCSAFLUSH, g_tty.saved);
  }
  g_tty.active = 0;
  g_tty.paused = 0;
  // Our own descriptor on the terminal goes too: a terminal set up again
  // opens a new one, and one left open would keep the terminal alive for a
  // reader of its other side (a pty's master waiting for the end).
  if (g_tty.write_fd >= 0) close(g_tty.write_fd);
  g_tty.write_fd = -1;
}

void TtyRestoreFromSignal() {
  if (!g_tty.active) return;
  WriteAll(g_tty.out_fd, g_tty.restore, g_tty.restore_len);
  SetLine(TCSANOW, g_tty.saved);
  g_tty.active = 0;
}

void TtySetWriteDeadline(double monotonic) {
  g_tty.write_deadline = monotonic;
}

bool WriteAll(int fd, const char* data, size_t len) {
  while (len > 0) {
    ssize_t n = WriteSome(fd, data, len);
    if (n > 0) {
      data += n;
      len -= static_cast<size_t>(n);
      // A signal cuts a blocking write short: a quit must not wait behind
      // the rest.
      if (len > 0 && QuitSignalNumber() != 0) return false;
      continue;
    }
    if (n < 0 && errno == EINTR) {
      if (QuitSignalNumber() != 0) return false;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The caller reads nothing for now: wait for room in short steps,
      // and give the output up once a quit is pending or the session's
      // end has passed.
      int wait = RoomWaitMs();
      if (QuitSignalNumber() != 0 || wait < 0) return false;
      pollfd pfd{fd, POLLOUT, 0};
      poll(&pfd, 1, wait);
      continue;
    }
    return false;  // EIO, EPIPE and the like: the caller is gone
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
