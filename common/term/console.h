// The console: a virtual screen of cp437 cells with every screen operation
// the programs use, the keyboard, the mouse driver, the clock and the
// speaker. What reaches the user goes through a Backend: the terminal back
// end for real runs, the scripted back end for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"

constexpr int kCols = 80;
constexpr int kMaxRows = 50;
// The fewest rows a screen is laid out for (80 x 24, most terminals'
// default): a terminal with fewer gets the size notice instead.
constexpr int kMinRows = 24;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;  // foreground in the low nibble, background in the high
  bool operator==(const Cell&) const = default;
};

inline int CellFg(Cell c) {
  return c.attr & 0x0F;
}
inline int CellBg(Cell c) {
  return c.attr >> 4;
}

struct Screen {
  int rows = 25;
  Cell cells[kMaxRows][kCols];
  Cell& At(int row, int col) { return cells[row - 1][col - 1]; }
  const Cell& At(int row, int col) const { return cells[row - 1][col - 1]; }
};

// Mouse driver state: button mask (1 left, 2 right) and the pointer position
// in pixels, 8 per text cell.
struct MouseState {
  int buttons = 0;
  int x = 0;
  int y = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Sends a frame: only what changed since the last one (all after Resume).
  virtual void Present(const Screen& screen) = 0;
  // After every print: a scripted back end may look at the screen, the
  // terminal's sees a quit signal. Nothing reaches the terminal from here,
  // so a screen change is one frame.
  virtual void Printed(const Screen& screen) { (void)screen; }
  // Long work that never waits is still going (a spinner turned): may send
  // a frame when the work or the last frame is old enough, so the spinner
  // visibly turns.
  virtual void Progress(const Screen& screen) { (void)screen; }
  // The next key string, or "" when none comes within a short idle wait.
  virtual std::string PollKey() = 0;
  // Takes in the input waiting now and applies the next mouse change.
  virtual MouseState ReadMouse() = 0;
  // Applies every mouse report already received, so the state read next is
  // the state of now (clicks aimed at an earlier screen are not replayed).
  virtual void SettleMouse() {}
  // The state the last read or settle left, taking in no input (a back end
  // whose ReadMouse takes in input overrides it).
  virtual MouseState PeekMouse() { return ReadMouse(); }
  // Pasted text is delivered as keys while a line editor is open, and
  // dropped everywhere else.
  virtual void AcceptPaste(bool on) { (void)on; }
  virtual bool MousePresent() = 0;
  // The rows the user's terminal shows now; 0 when that is not known (it is
  // then taken to show any screen).
  virtual int TerminalRows() { return 0; }
  // Seconds since local midnight.
  virtual double Clock() = 0;
  // Idles for a short time (a few milliseconds) while a wait runs.
  virtual void Sleep(double seconds) = 0;
  // Something is due at `clock` (seconds of Clock()): a key poll that waits
  // for input returns by then. Requests are kept until that time, the
  // earliest first; callers ask again on each pass of their loop.
  virtual void WakeAt(double clock) { (void)clock; }
  // Output that waits for room past `clock` (the session's end) is given up
  // and the user taken as gone; < 0: output may wait as long as it takes.
  virtual void SetOutputDeadline(double clock) { (void)clock; }
  virtual void Beep(int ticks) = 0;
  // A child program is about to use the terminal / has ended.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
};

// The console clock: seconds since local midnight, starting again there.
constexpr double kDaySeconds = 86400.0;
// Seconds from the reading `from` to the later reading `now`, also across
// midnight (a span of less than a day).
double ClockSince(double from, double now);
// The reading `seconds` (>= 0) after `clock`.
double ClockAfter(double clock, double seconds);
// Seconds from `now` until the reading `at`; negative when it has passed
// (up to half a day back: a time further back is tomorrow's).
double ClockUntil(double now, double at);

// How long a session may last and stay idle (a door's caller): one minute
// before either ends, a notice shows on the last row; at the end the
// program's handler runs.
struct SessionLimits {
  double time_left = -1;       // seconds from now; < 0: no limit
  double idle = -1;            // seconds without a key or a click; < 0: none
  double warn_before = 60;     // how long before the end the notice shows
  std::string notice;          // cp437 text of that notice
  std::string idle_notice;     // the notice when the idle limit comes first ("": `notice`)
  void (*on_end)() = nullptr;  // runs once, when a limit is reached
};

// A companion program whose handed limits ran out ends with kExitTimeLimit
// or kExitIdleLimit: the parent then ends the session as its own limit
// does, with the same status.

class Console {
 public:
  explicit Console(std::unique_ptr<Backend> backend);

  // Screen.
  void SelectTextMode() {}
  // The chosen height, 25, 43 or 50: the screen gets RowsFor(rows) rows;
  // a real change clears the screen.
  void SetHeight(int rows);
  // The rows a chosen height gets on the terminal: the chosen number when
  // the terminal shows that many, else the terminal's own rows, never
  // fewer than kMinRows (a smaller terminal shows the size notice).
  int RowsFor(int chosen);
  // The program's ScreenLines: set to the rows in use at every change of
  // height, also when the terminal's size changes the height.
  void TrackScreenLines(int16_t* lines) { lines_ = lines; }
  // How many times the height followed the terminal (a resize). A screen
  // laid out for ScreenLines keeps the count it was drawn at and lays
  // itself out again when the count moves.
  unsigned HeightChanges() const { return height_changes_; }
  void Color(int fg, int bg);
  void Locate(int row, int col);
  void Print(std::string_view text);
  void PrintLn(std::string_view text = {});
  void PrintBlanks(int n);
  void SetRegion(int top, int bottom);
  void ClearRegion();  // blank cells in the current colours, cursor top-left
  void ClearScreen();  // the whole screen; cursor to the region's top-left
  int ReadChar(int row, int col) const;
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  int Rows() const { return screen_.rows; }
  int Fg() const { return fg_; }
  int Bg() const { return bg_; }
  const Screen& screen() const { return screen_; }
  Cell CellAt(int row, int col) const { return screen_.At(row, col); }
  // The text of columns col..col+len-1 of a row, as cp437 bytes.
  std::string TextAt(int row, int col, int len) const;

  // Keyboard: the next key string or "" (sends the pending frame first).
  std::string InKey();
  // Long work that never waits calls this as it goes (each spinner step):
  // at most every 30 ms a frame shows how far it is.
  void ShowProgress();

  // Mouse driver functions 0 to 3.
  int MouseReset();  // -1 with a driver, 0 without
  void MouseShowPointer();
  void MouseHidePointer();
  bool PointerVisible() const { return pointer_level_ == 0; }
  MouseState MouseRead();
  // A button down now counts only once it has been released: each screen
  // calls this as it is drawn, so the press that closed the screen before
  // it never acts on it.
  void MouseIgnoreHeld();
  // For a held left button on a scroll column or arrow: true at the press,
  // then, once it has been held kRepeatDelay, every kRepeatInterval.
  bool ScrollStepDue();
  static constexpr double kRepeatDelay = 0.4;
  static constexpr double kRepeatInterval = 1.0 / 12;
  // Whether a paste reaches the program as keys (a line editor is open).
  void AcceptPaste(bool on);

  // Clock and speaker.
  double Timer();
  // Seconds since the reading `from`, also across midnight.
  double SecondsSince(double from) { return ClockSince(from, Timer()); }
  // Waits until the clock has advanced by `seconds`, also across midnight.
  void WaitSeconds(double seconds);
  // The next key poll returns by `clock` (a blink, a time limit is due).
  void WakeAt(double clock) { backend_->WakeAt(clock); }
  void Beep(int ticks);

  // Hands the terminal to a child program and takes it back. The session
  // limits go with it (see handover.h); `limit_reached`: the child
  // ended because they ran out (`by_idle`: the idle one), so the session
  // ends at the next check, and the idle clock is not reset by that ending.
  void Suspend();
  void Resume(bool limit_reached = false, bool by_idle = false);
  // The session's end was reached in a child program (which has shown its
  // notice already).
  bool LimitReachedInChild() const { return child_reached_; }
  // The limit reached was the idle one (else the time left).
  bool EndedByIdle() const { return ended_by_idle_; }

  // Arms the session limits (replacing any armed before); checked at every
  // key poll, mouse read and wait.
  void SetLimits(const SessionLimits& limits);
  // Seconds of the session's time left (the idle limit aside); < 0: no
  // time limit.
  double SessionTimeLeft();
  // A text shown on the last row of every frame from now on, the rest of
  // the row blank in its colours ("": none).
  // The screen's own cells stay as they are, so reading them back is not
  // disturbed and the row comes back whole when the text goes.
  void SetNotice(std::string text);
  // The screen as the next frame shows it (the notice drawn in).
  const Screen& Frame();

  Backend& backend() { return *backend_; }

 private:
  void Put(unsigned char ch);
  bool FollowTerminal();
  void Refit(int rows);
  void NewLine();
  void ScrollRegion();
  uint8_t Attr() const { return static_cast<uint8_t>((fg_ & 0x0F) | ((bg_ & 0x0F) << 4)); }
  void AskForNextStep();
  void CheckLimits(bool activity);
  double LimitLeft(double now) const;
  bool IdleEndsFirst(double now) const;
  void SetOutputEnd(double now, double left);

  std::unique_ptr<Backend> backend_;
  Screen screen_;
  int row_ = 1, col_ = 1;
  bool pending_wrap_ = false;
  int top_ = 1, bottom_ = 25;
  int fg_ = 7, bg_ = 0;
  int pointer_level_ = -1;
  int chosen_ = 25;              // the height last set
  int16_t* lines_ = nullptr;     // the program's ScreenLines
  unsigned height_changes_ = 0;  // heights that followed the terminal

  // Mouse rules on top of the driver state.
  bool ignore_held_ = false;  // report no button until all are released
  int last_buttons_ = 0;      // the buttons the last read reported
  unsigned presses_ = 0;      // left-button presses seen so far
  double press_time_ = 0;     // clock at the last press
  unsigned stepped_press_ = 0;
  double repeat_from_ = 0;
  double repeat_wait_ = 0;

  // Session limits.
  SessionLimits limits_;
  bool limits_on_ = false;
  bool warning_ = false;  // the limits' notice is the one shown
  double limits_from_ = 0;
  double last_activity_ = 0;
  bool child_reached_ = false;
  bool ended_by_idle_ = false;
  std::string notice_;
  Screen frame_;
};

// The program's one console.
Console& Con();
// Installs the console (the program's start, or a test).
void InstallConsole(std::unique_ptr<Backend> backend);
bool HaveConsole();
