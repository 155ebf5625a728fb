// End-to-end harness: runs a real executable in a pseudo-terminal and looks
// at its screen through libvterm, the way a user's terminal emulator would.
//
// Typical journey:
//
//   e2e::PtyOptions o;
//   o.program = e2e::BuildPath("vorlix");
//   o.cwd = scratch_folder;
//   o.env = {"VORLIX_DRIVES=C=/tmp/x"};
//   e2e::PtySession s(o);
//   ASSERT_TRUE(s.Started()) << s.Error();
//   ASSERT_TRUE(s.WaitForText("Fichier")) << s.Dump();
//   s.Send(e2e::kDown);
//   s.MouseClick(1, 3);
//   ASSERT_TRUE(s.WaitForText("Ouvrir un fichier")) << s.Dump();
//   s.Send("q");
//   EXPECT_EQ(s.WaitExit(), 0);
//   EXPECT_FALSE(s.AltScreen());
//
// Rules that keep journeys robust on a loaded machine:
// - Never sleep: wait for what the screen must show (WaitForText,
//   WaitUntil). Every wait has a timeout (kTimeout by default) and returns
//   false instead of hanging; a child that dies ends the waits early.
// - Screen rows and columns are 1-based, as in the programs.
// - The destructor kills the child (and its process group) if it still
//   runs, so a failed ASSERT never leaves a process behind.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// Default timeout of every wait, in seconds: generous, only a guard
// against hangs.
constexpr double kTimeout = 5.0;

// An executable of the build folder ("vorlix", "vx_vore", "term_child").
std::string BuildPath(const std::string& name);
// A file of the source tree ("demo/vorlix.cfg").
std::string SourcePath(const std::string& relative);

// Key bytes as an xterm sends them.
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kEscape = "\x1b";
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kTab = "\t";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kIns = "\x1b[2~";
inline constexpr std::string_view kDel = "\x1b[3~";
inline constexpr std::string_view kPgUp = "\x1b[5~";
inline constexpr std::string_view kPgDn = "\x1b[6~";
inline constexpr std::string_view kCtrlC = "\x03";
// F1..F10 as an xterm sends them (n from 1 to 10).
std::string FunctionKey(int n);

// SGR mouse reports (button 0 left, 2 right), at a 1-based cell.
std::string MousePressBytes(int row, int col, int button = 0);
std::string MouseReleaseBytes(int row, int col, int button = 0);
// A motion with the button held (a drag step).
std::string MouseDragBytes(int row, int col, int button = 0);

struct PtyOptions {
  std::string program;            // path of the executable
  std::vector<std::string> args;  // arguments after the program name
  // Environment changes for the child, applied to this process's own
  // environment: "NAME=value" sets, "NAME" alone removes. Before them the
  // harness removes every VORLIX_* variable, COLUMNS and LINES, and sets
  // TERM=xterm-256color.
  std::vector<std::string> env;
  std::string cwd;  // working folder of the child; "" keeps the test's
  int rows = 25;
  int cols = 80;
  // The emulator decodes UTF-8 (the programs' default). libvterm cannot act
  // as a cp437 terminal (it takes 0x80-0x9F as controls): to check cp437
  // output, look at Raw().
  bool utf8 = true;
};

// A cell's colours as DOS colour numbers (0-15); -1 is the terminal's own
// default colour (what a reset or a clear leaves).
struct CellColours {
  int fg = -1;
  int bg = -1;
};

enum class MouseMode { kOff, kClick, kDrag, kMove };

class PtySession {
 public:
  explicit PtySession(const PtyOptions& options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // False when the pty or the fork failed; Error() says why. (A program
  // that cannot be executed starts, then exits with status 127.)
  bool Started() const { return pid_ > 0; }
  const std::string& Error() const { return error_; }
  pid_t pid() const { return pid_; }

  // Input. Writes all bytes, reading the child's output meanwhile so
  // neither side blocks. False when the terminal is gone.
  bool Send(std::string_view bytes);
  bool MousePress(int row, int col, int button = 0);
  bool MouseRelease(int row, int col, int button = 0);
  // Press and release in one write, as a quick click often arrives.
  bool MouseClick(int row, int col, int button = 0);

  // Output. Each reads what the child writes while it waits.
  // True once `utf8` appears anywhere on the screen.
  bool WaitForText(std::string_view utf8, double timeout = kTimeout);
  // True once row `row` contains `utf8`.
  bool WaitForRowText(int row, std::string_view utf8, double timeout = kTimeout);
  // True once `ready()` holds.
  bool WaitUntil(const std::function<bool()>& ready, double timeout = kTimeout);
  // Reads output for `seconds` (only for checking that something does NOT
  // happen; prefer the waits above).
  void Pump(double seconds);
  // Waits for the child to end; its exit status, 128 + signal when a
  // signal killed it, or -1 on timeout. Reads the rest of its output.
  int WaitExit(double timeout = kTimeout);
  bool Exited() const { return exited_; }
  // The same without reading its output (a terminal that reads nothing).
  int WaitExitUnread(double timeout);
  // The wait status as waitpid gave it (WIFSIGNALED ...), once it ended.
  int WaitStatus() const { return wait_status_; }
  // Writes what the pty takes now of `bytes`, without reading any output;
  // the number of bytes taken.
  size_t SendUnread(std::string_view bytes);
  // Bytes the child wrote that nobody has read yet (what the master holds).
  int UnreadOutput() const;

  // The screen as the emulator shows it.
  std::string Row(int row) const;       // UTF-8, all columns, blanks kept
  std::string RowCp437(int row) const;  // the same as cp437 bytes (glyph table)
  std::string ScreenText() const;       // all rows, each ended by "\n"
  CellColours Colours(int row, int col) const;
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // Terminal modes, as set by the child's escape sequences.
  bool AltScreen() const { return alt_screen_; }
  int AltScreenSwitches() const { return alt_switches_; }  // entries + exits
  bool CursorVisible() const { return cursor_visible_; }
  MouseMode Mouse() const { return mouse_; }
  int Bells() const { return bells_; }
  // Every byte the child wrote, since the start.
  const std::string& Raw() const { return raw_; }
  // Screen, modes and status, for failure messages.
  std::string Dump() const;
  // True when the child's output holds a sanitizer report (in the
  // sanitizer build a report goes to the child's stderr, the pty, and its
  // exit status alone may look like an ordinary failure). Check it at the
  // end of every journey.
  bool SanitizerReport() const;

  // The pty.
  // The line settings in force now (from the master side); the child's
  // changes show here. Only while the master is open (not after Hangup).
  termios Termios() const;
  // The settings the child started with.
  const termios& StartTermios() const { return start_termios_; }
  // "" when `t` equals the start settings in every field a program changes
  // (flags, VMIN, VTIME, control characters); else what differs.
  std::string TermiosDiff(const termios& t) const;
  // Changes the window size: the emulator follows, the child gets SIGWINCH.
  void Resize(int rows, int cols);
  void Signal(int sig);
  // Closes the master side: the child's terminal is gone (hang-up).
  void Hangup();
  // The master side itself, for a test that talks to the child through it
  // without the emulator (a file transfer); -1 after Hangup.
  int MasterFd() const { return master_; }
  // Bytes still waiting in the terminal's input queue, unread by anyone
  // (what the shell would read next). Call after the child ended.
  std::string PendingInput();

 private:
  bool Spawn(const PtyOptions& options);
  // Reads what is there within `timeout_ms`; true when bytes came.
  bool ReadOnce(int timeout_ms);
  void Reap(bool block);
  friend struct VTermHooks;  // libvterm's callbacks

  int master_ = -1;
  bool master_eof_ = false;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
  int wait_status_ = 0;
  std::string error_;
  std::string slave_name_;
  termios start_termios_{};
  int rows_ = 25;
  int cols_ = 80;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool alt_screen_ = false;
  int alt_switches_ = 0;
  bool cursor_visible_ = true;
  MouseMode mouse_ = MouseMode::kOff;
  int bells_ = 0;
  std::string raw_;
};

// Seconds of the monotonic clock, for the tests' deadlines.
double MonotonicSeconds();

// The DOS colour number (0-15) a libvterm cell colour shows, -1 for the
// terminal's default, -2 for an RGB or 256-colour value (never sent).
int DosColourOf(const VTermColor& c, bool fg);

}  // namespace e2e
