/*
 * Runs a program on a pseudo-terminal and feeds its output to a libvterm emulator, so that a test
 * can send keys and mouse reports and read the screen back as text, cp437 bytes or DOS colours.
 * The constructor sets up the emulator, then forks the child. Nothing is read in the background:
 * ReadOnce alone moves output from the pty into raw_ and the emulator, driven by WaitUntil,
 * WaitExit, Pump and a Send that finds the pty full. The screen is therefore only as fresh as the
 * last of those calls. Reap alone records the exit. Rows and columns count from 1 for callers and
 * from 0 in libvterm.
 */
#include "e2e/harness.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cstring>
#include <map>

#include "common/cp437.h"

extern char** environ;

namespace e2e {

namespace {

double Now() {
  return MonotonicSeconds();
}

// The cp437 byte of each glyph the programs send (0 and 255 are blanks and
// read back as a plain blank).
int Cp437OfGlyph(uint32_t u) {
  // Built on the first call, from 254 down, so where two bytes share a glyph the lower one wins.
  static const std::map<uint32_t, int> table = [] {
    std::map<uint32_t, int> t;
    for (int b = 254; b >= 1; --b) t[kCp437Glyph[b]] = b;
    return t;
  }();
  if (u == 0) return ' ';
  auto it = table.find(u);
  return it == table.end() ? '?' : it->second;
}

// ANSI colour index (0-15) to DOS colour number: the low three bits swap
// red and blue, the map is its own inverse.
int DosOfAnsi(int ansi) {
  // ANSI 9 (bright red) keeps its 8 and turns 1 into 4: DOS 12.
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return (ansi & 8) | kMap[ansi & 7];
}

// The SGR mouse report, column before row: row 5, column 10, button 0 with 'M' gives ESC[<0;10;5M.
std::string Mouse(int row, int col, int button, char final_byte) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row) +
         final_byte;
}

// The child's environment: ours, cleaned of settings that would change what
// the program does, then the test's changes.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    // COLUMNS and LINES could contradict the size of the pty; TERM gets one fixed value below.
    if (v.rfind("VORLIX_", 0) == 0 || v.rfind("COLUMNS=", 0) == 0 || v.rfind("LINES=", 0) == 0 ||
        v.rfind("TERM=", 0) == 0)
      continue;
    env.push_back(v);
  }
  env.push_back("TERM=xterm-256color");
  for (const std::string& change : changes) {
    // "NAME=value" sets or replaces, a bare "NAME" only removes: without '=' the substr takes the
    // whole text. Changes apply in order, so a later one wins, and they can override TERM too.
    std::string name = change.substr(0, change.find('='));
    std::erase_if(env, [&](const std::string& v) { return v.rfind(name + "=", 0) == 0; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

// The pointers lead into v's own strings, so v must outlive the result unchanged. execve finds the
// end by the closing null.
std::vector<char*> CStrings(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (std::string& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

struct VTermHooks {
  static int SetTermProp(VTermProp prop, VTermValue* val, void* user) {
    auto* s = static_cast<PtySession*>(user);
    switch (prop) {
      case VTERM_PROP_ALTSCREEN:
        // Only a real change counts: entering and leaving makes 2, asking twice for the same
        // screen adds nothing.
        if (s->alt_screen_ != (val->boolean != 0)) ++s->alt_switches_;
        s->alt_screen_ = val->boolean != 0;
        break;
      case VTERM_PROP_CURSORVISIBLE:
        s->cursor_visible_ = val->boolean != 0;
        break;
      case VTERM_PROP_MOUSE:
        s->mouse_ = val->number == VTERM_PROP_MOUSE_CLICK  ? MouseMode::kClick
                    : val->number == VTERM_PROP_MOUSE_DRAG ? MouseMode::kDrag
                    : val->number == VTERM_PROP_MOUSE_MOVE ? MouseMode::kMove
                                                           : MouseMode::kOff;
        break;
      default:
        break;
    }
    return 1;
  }
  static int Bell(void* user) {
    ++static_cast<PtySession*>(user)->bells_;
    return 1;
  }
  // Answers the emulator gives (to status queries) go back to the child.
  static void Output(const char* bytes, size_t len, void* user) {
    auto* s = static_cast<PtySession*>(user);
    if (s->master_ >= 0 && write(s->master_, bytes, len) < 0) {
      // The child is gone or not reading: an unanswered query is harmless.
    }
  }
};

namespace {
// Damage and cursor moves need no callback because cells are read on demand. With no scrollback
// callbacks, lines that scroll off the top remain only in raw_.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr,          nullptr, nullptr, VTermHooks::SetTermProp,
    VTermHooks::Bell, nullptr, nullptr, nullptr};
}  // namespace

std::string BuildPath(const std::string& name) {
  return std::string(VORLIX_BUILD_DIR) + "/" + name;
}

std::string SourcePath(const std::string& relative) {
  return std::string(VORLIX_SOURCE_DIR) + "/" + relative;
}

std::string FunctionKey(int n) {
  static const char* kKeys[10] = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[15~",
                                  "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~"};
  // F5 is ESC[15~ and F6 ESC[17~, as the numbering skips 16. Outside 1 to 10 the result is empty,
  // so sending it does nothing.
  return n >= 1 && n <= 10 ? kKeys[n - 1] : "";
}

std::string MousePressBytes(int row, int col, int button) {
  return Mouse(row, col, button, 'M');
}
std::string MouseReleaseBytes(int row, int col, int button) {
  return Mouse(row, col, button, 'm');
}
std::string MouseDragBytes(int row, int col, int button) {
  // 32 is the motion bit of the button number: a drag with button 0 is sent as 32.
  return Mouse(row, col, button + 32, 'M');
}

PtySession::PtySession(const PtyOptions& options) : rows_(options.rows), cols_(options.cols) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, options.utf8 ? 1 : 0);
  // libvterm keeps this pointer and the one given below, so the session must stay at its address.
  vterm_output_set_callback(vt_, VTermHooks::Output, this);
  screen_ = vterm_obtain_screen(vt_);
  // Gives the alternate screen its own buffer, so the main screen's text is back when the child
  // leaves it.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_reset(screen_, 1);
  // With both at -1 after a failure, Send fails, WaitUntil gives up without waiting and the
  // destructor signals nobody; error_ holds the reason.
  if (!Spawn(options)) {
    if (master_ >= 0) close(master_);
    master_ = -1;
    pid_ = -1;
  }
}

// True means only that the fork worked. A failed chdir shows later as exit status 126, a failed
// exec as 127.
bool PtySession::Spawn(const PtyOptions& options) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  int slave = -1;
  char name[256] = {};
  if (openpty(&master_, &slave, name, nullptr, &ws) != 0) {
    error_ = std::string("openpty: ") + std::strerror(errno);
    return false;
  }
  slave_name_ = name;
  // Taken before the fork, so no change by the child can slip into what TermiosDiff compares with.
  tcgetattr(slave, &start_termios_);  // the kernel's cooked defaults
  // Everything the child needs is built before the fork.
  std::vector<std::string> argv_s{options.program};
  argv_s.insert(argv_s.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env_s = ChildEnvironment(options.env);
  std::vector<char*> argv = CStrings(argv_s);
  std::vector<char*> envp = CStrings(env_s);
  pid_ = fork();
  if (pid_ < 0) {
    error_ = std::string("fork: ") + std::strerror(errno);
    close(slave);
    return false;
  }
  if (pid_ == 0) {
    // If the child kept a copy of the master, Hangup would not close the last one and the terminal
    // would not hang up.
    close(master_);
    login_tty(slave);  // new session, the pty as its terminal on fds 0-2
    // Start as an interactive shell would: default signals, none blocked,
    // whatever the test runner ignores.
    for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGCHLD})
      signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    // execve does not search PATH, so the program must be given as a path.
    execve(argv[0], argv.data(), envp.data());
    // _exit skips the exit handlers and buffered output copied from the test runner, which would
    // otherwise run or appear twice.
    _exit(127);
  }
  // While the parent held the slave open, the master would never report the child's side as
  // closed.
  close(slave);
  // A full input queue must make write fail with EAGAIN, so that Send can turn to reading instead
  // of hanging.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

PtySession::~PtySession() {
  if (pid_ > 0 && !exited_) {
    // The group signal also reaches processes the child started in its group; the single one
    // covers a child killed before login_tty made that group. Both come before the Reap, after
    // which the pid may be reused.
    kill(-pid_, SIGKILL);  // the child leads its own process group
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) close(master_);
  if (vt_) vterm_free(vt_);
}

void PtySession::Reap(bool block) {
  if (pid_ <= 0 || exited_) return;
  int st = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &st, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  // 0 means still running and -1 an error; both leave the session as not exited.
  if (r != pid_) return;
  exited_ = true;
  wait_status_ = st;
  // The shell's convention: exit(3) gives 3, death by SIGKILL (9) gives 137.
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
}

// Waits up to timeout_ms, then makes one read. True only when bytes arrived.
bool PtySession::ReadOnce(int timeout_ms) {
  if (master_ < 0 || master_eof_) {
    // Sleeps as the poll would have, so that loops running to a deadline do not spin.
    if (timeout_ms > 0) usleep(static_cast<useconds_t>(timeout_ms) * 1000);
    return false;
  }
  pollfd pfd{master_, POLLIN, 0};
  int n = poll(&pfd, 1, timeout_ms);
  // A hangup also makes poll return 1, so a closed pty goes on to the read that sets master_eof_.
  if (n <= 0) return false;
  char buf[65536];
  ssize_t got = read(master_, buf, sizeof buf);
  if (got > 0) {
    raw_.append(buf, static_cast<size_t>(got));
    vterm_input_write(vt_, buf, static_cast<size_t>(got));
    return true;
  }
  if (got == 0 || (errno != EINTR && errno != EAGAIN))
    master_eof_ = true;  // EIO: child side closed
  return false;
}

// True means the pty took all the bytes, not that the child has read them. After false a first
// part may have been sent.
bool PtySession::Send(std::string_view bytes) {
  if (master_ < 0) return false;
  double deadline = Now() + kTimeout;
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (Now() > deadline) return false;
    ReadOnce(10);  // let the child write, so it gets to read
  }
  return true;
}

// Unlike Send it never reads the child's output, so a child stuck on a full pty stays stuck.
// Returns how many bytes fitted.
size_t PtySession::SendUnread(std::string_view bytes) {
  if (master_ < 0) return 0;
  size_t taken = 0;
  while (taken < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + taken, bytes.size() - taken);
    if (n > 0) {
      taken += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // full (EAGAIN) or gone
    }
  }
  return taken;
}

int PtySession::UnreadOutput() const {
  int n = 0;
  if (master_ < 0 || ioctl(master_, FIONREAD, &n) != 0) return -1;
  return n;
}

// Leaves the output in the pty, so a child blocked on writing does not end here and the result is
// -1 at the timeout.
int PtySession::WaitExitUnread(double timeout) {
  double deadline = Now() + timeout;
  while (!exited_) {
    Reap(false);
    if (exited_) break;
    if (Now() >= deadline) return -1;
    usleep(5000);
  }
  return status_;
}

bool PtySession::MousePress(int row, int col, int button) {
  return Send(MousePressBytes(row, col, button));
}
bool PtySession::MouseRelease(int row, int col, int button) {
  return Send(MouseReleaseBytes(row, col, button));
}
bool PtySession::MouseClick(int row, int col, int button) {
  return Send(MousePressBytes(row, col, button) + MouseReleaseBytes(row, col, button));
}

bool PtySession::WaitUntil(const std::function<bool()>& ready, double timeout) {
  double deadline = Now() + timeout;
  for (;;) {
    // Takes in what is already waiting before each look. The limit of 64 reads lets a child that
    // writes without end still reach the deadline test.
    for (int i = 0; i < 64 && ReadOnce(0); ++i) {
    }
    if (ready()) return true;
    if (Now() >= deadline) return false;
    if (master_eof_ || master_ < 0) {
      // Nothing more will come: one last look, then give up.
      Reap(false);
      // `ready` may ask about the exit, which the Reap may just have recorded.
      return ready();
    }
    ReadOnce(20);
  }
}

bool PtySession::WaitForText(std::string_view utf8, double timeout) {
  // Rows are joined by line breaks, so text that wraps onto the next row is not found.
  return WaitUntil([&] { return ScreenText().find(utf8) != std::string::npos; }, timeout);
}

bool PtySession::WaitForRowText(int row, std::string_view utf8, double timeout) {
  return WaitUntil([&] { return Row(row).find(utf8) != std::string::npos; }, timeout);
}

void PtySession::Pump(double seconds) {
  double deadline = Now() + seconds;
  while (Now() < deadline) ReadOnce(10);
}

int PtySession::WaitExit(double timeout) {
  double deadline = Now() + timeout;
  while (!exited_) {
    Reap(false);
    if (exited_) break;
    if (Now() >= deadline) return -1;
    // Reading goes on during the wait, because a child blocked on a full pty could not exit.
    ReadOnce(20);
  }
  // Whatever the child wrote last is still in the pty: read it all.
  double drain_end = Now() + 1.0;
  // Ends when the pty closes, after 50 ms of silence or after one second, since another process
  // may still hold the terminal open.
  while (master_ >= 0 && !master_eof_ && Now() < drain_end)
    if (!ReadOnce(50)) break;
  return status_;
}

std::string PtySession::Row(int row) const {
  std::string out;
  for (int c = 0; c < cols_; ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, c}, &cell);
    // Only the cell's first code point is used; combining marks are dropped. 0 is a cell with
    // nothing written.
    uint32_t u = cell.chars[0];
    if (u == static_cast<uint32_t>(-1)) continue;  // right half of a wide character
    out += Utf8Of(u == 0 ? U' ' : static_cast<char32_t>(u));
  }
  return out;
}

std::string PtySession::RowCp437(int row) const {
  std::string out;
  for (int c = 0; c < cols_; ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, c}, &cell);
    // No cell is skipped here, so byte i is column i + 1. The right half of a wide character
    // becomes '?'.
    out += static_cast<char>(Cp437OfGlyph(cell.chars[0]));
  }
  return out;
}

std::string PtySession::ScreenText() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) out += Row(r) + "\n";
  return out;
}

CellColours PtySession::Colours(int row, int col) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  return CellColours{DosColourOf(cell.fg, true), DosColourOf(cell.bg, false)};
}

std::string PtySession::Dump() const {
  std::string out = "screen " + std::to_string(rows_) + "x" + std::to_string(cols_) +
                    (alt_screen_ ? " (alternate)" : " (main)") +
                    (cursor_visible_ ? ", cursor shown" : ", cursor hidden") + ", mouse " +
                    std::to_string(static_cast<int>(mouse_)) +
                    (exited_ ? ", exited " + std::to_string(status_) : ", running") + "\n";
  for (int r = 1; r <= rows_; ++r) {
    std::string line = Row(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += "|" + line + "\n";
  }
  return out;
}

bool PtySession::SanitizerReport() const {
  // Searches the raw bytes, as a report may have scrolled away or been wrapped on screen. Only
  // output already read counts.
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
    if (raw_.find(mark) != std::string::npos) return true;
  return false;
}

termios PtySession::Termios() const {
  termios t{};
  // On Linux the master answers with the settings of the slave side, the ones the child changes.
  // Without a pty the result is all zeros.
  if (master_ >= 0) tcgetattr(master_, &t);
  return t;
}

std::string PtySession::TermiosDiff(const termios& t) const {
  const termios& s = start_termios_;
  std::string diff;
  auto flag = [&](const char* name, tcflag_t a, tcflag_t b) {
    if (a != b) diff += std::string(name) + " differs; ";
  };
  flag("c_iflag", t.c_iflag, s.c_iflag);
  flag("c_oflag", t.c_oflag, s.c_oflag);
  flag("c_cflag", t.c_cflag, s.c_cflag);
  flag("c_lflag", t.c_lflag, s.c_lflag);
  for (int i = 0; i < NCCS; ++i)
    if (t.c_cc[i] != s.c_cc[i]) diff += "c_cc[" + std::to_string(i) + "] differs; ";
  return diff;
}

void PtySession::Resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // The emulator changes size before the kernel tells the child, so the redraw lands on the new
  // screen.
  vterm_set_size(vt_, rows, cols);
  if (master_ < 0) return;
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH to the child
}

void PtySession::Signal(int sig) {
  // Reaches the child alone, not its group; once it is reaped, the pid could belong to another
  // process.
  if (pid_ > 0 && !exited_) kill(pid_, sig);
}

void PtySession::Hangup() {
  // Closing the master hangs up the terminal, and the kernel sends SIGHUP to the session leader.
  // The last screen stays readable.
  if (master_ >= 0) close(master_);
  master_ = -1;
  master_eof_ = true;
}

std::string PtySession::PendingInput() {
  // Reading here takes the bytes out of the queue, so the child no longer gets them. O_NOCTTY
  // keeps the terminal from becoming the test runner's own.
  int fd = open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return "<cannot open " + slave_name_ + ">";
  termios saved{};
  tcgetattr(fd, &saved);
  termios t = saved;
  // Without ICANON the whole queue is readable, a partial line included.
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // With both at 0 a read on an empty queue returns at once, which ends the loop.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  // TCSANOW keeps the queued input; a flushing change would discard what is to be read.
  tcsetattr(fd, TCSANOW, &t);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  // The settings belong to the terminal, not to this descriptor, so the child would otherwise be
  // left with them.
  tcsetattr(fd, TCSANOW, &saved);
  close(fd);
  return out;
}

double MonotonicSeconds() {
  timespec ts{};
  // The monotonic clock does not jump when the system time is set, so deadlines hold.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int DosColourOf(const VTermColor& c, bool fg) {
  // Tested first, because a default colour also carries a concrete value.
  if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16) return DosOfAnsi(c.indexed.idx);
  return -2;  // an RGB or 256-colour value: the programs never send one
}

}  // namespace e2e
