#include "common/term/console.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/errors.h"
#include "common/term/handover.h"

namespace {
std::unique_ptr<Console> g_console;
}

Console& Con() {
  return *g_console;
}
void InstallConsole(std::unique_ptr<Backend> backend) {
  g_console = std::make_unique<Console>(std::move(backend));
}
bool HaveConsole() {
  return g_console != nullptr;
}

Console::Console(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {
  screen_.rows = RowsFor(25);
  bottom_ = screen_.rows;
}

int Console::RowsFor(int chosen) {
  int term = backend_->TerminalRows();
  if (term <= 0) return chosen;
  return std::min(chosen, std::max(kMinRows, term));
}

void Console::SetHeight(int rows) {
  if (rows != 25 && rows != 43 && rows != 50) Raise(ErrCode::IllegalFunctionCall);
  chosen_ = rows;
  rows = RowsFor(rows);
  if (lines_) *lines_ = static_cast<int16_t>(rows);
  if (rows == screen_.rows) return;
  screen_.rows = rows;
  top_ = 1;
  bottom_ = rows;
  ClearScreen();
}

// The terminal's size changed the rows the chosen height gets: the screen
// takes them at once. True when the height changed.
bool Console::FollowTerminal() {
  int rows = RowsFor(chosen_);
  if (rows == screen_.rows) return false;
  Refit(rows);
  // A ScreenLines still 0 (no settings read) stays 0, so the first height
  // set still fails.
  if (lines_ && *lines_ != 0) *lines_ = static_cast<int16_t>(rows);
  ++height_changes_;
  return true;
}

// The screen at `rows` rows with its cells kept, so a box at fixed rows
// stays as it is: the rows above the last stay, the last row moves to the
// new bottom, and rows gained repeat the row above the old last one (the
// desk's bottom row). A screen laid out for ScreenLines draws itself again.
void Console::Refit(int rows) {
  int old = screen_.rows;
  Cell last[kCols];
  std::copy(screen_.cells[old - 1], screen_.cells[old - 1] + kCols, last);
  for (int r = old; r < rows; ++r)
    std::copy(screen_.cells[old - 2], screen_.cells[old - 2] + kCols, screen_.cells[r - 1]);
  std::copy(last, last + kCols, screen_.cells[rows - 1]);
  screen_.rows = rows;
  bottom_ = bottom_ == old ? rows : std::min(bottom_, rows - 1);
  top_ = std::min(top_, bottom_);
  if (row_ > rows) row_ = rows;
}

void Console::Color(int fg, int bg) {
  if (fg < 0 || fg > 31 || bg < 0 || bg > 15) Raise(ErrCode::IllegalFunctionCall);
  fg_ = fg & 0x0F;
  bg_ = bg;
}

void Console::Locate(int row, int col) {
  if (row < 1 || row > screen_.rows || col < 1 || col > kCols) Raise(ErrCode::IllegalFunctionCall);
  row_ = row;
  col_ = col;
  pending_wrap_ = false;
}

void Console::ScrollRegion() {
  for (int r = top_; r < bottom_; ++r)
    for (int c = 1; c <= kCols; ++c) screen_.At(r, c) = screen_.At(r + 1, c);
  for (int c = 1; c <= kCols; ++c) screen_.At(bottom_, c) = Cell{' ', Attr()};
}

void Console::NewLine() {
  pending_wrap_ = false;
  col_ = 1;
  if (row_ == bottom_) {
    ScrollRegion();
  } else if (row_ < screen_.rows) {
    ++row_;
  }
}

void Console::Put(unsigned char ch) {
  if (pending_wrap_) NewLine();
  screen_.At(row_, col_) = Cell{ch, Attr()};
  if (col_ == kCols) {
    pending_wrap_ = true;
  } else {
    ++col_;
  }
}

void Console::Print(std::string_view text) {
  for (unsigned char ch : text) Put(ch);
  backend_->Printed(screen_);
}

void Console::PrintLn(std::string_view text) {
  Print(text);
  NewLine();
}

void Console::PrintBlanks(int n) {
  for (int i = 0; i < n; ++i) Put(' ');
  backend_->Printed(screen_);
}

void Console::SetRegion(int top, int bottom) {
  if (top < 1 || bottom > screen_.rows || top > bottom) Raise(ErrCode::IllegalFunctionCall);
  top_ = top;
  bottom_ = bottom;
  row_ = top;
  col_ = 1;
  pending_wrap_ = false;
}

void Console::ClearRegion() {
  for (int r = top_; r <= bottom_; ++r)
    for (int c = 1; c <= kCols; ++c) screen_.At(r, c) = Cell{' ', Attr()};
  row_ = top_;
  col_ = 1;
  pending_wrap_ = false;
}

void Console::ClearScreen() {
  for (int r = 1; r <= screen_.rows; ++r)
    for (int c = 1; c <= kCols; ++c) screen_.At(r, c) = Cell{' ', Attr()};
  row_ = top_;
  col_ = 1;
  pending_wrap_ = false;
}

int Console::ReadChar(int row, int col) const {
  if (row < 1 || row > screen_.rows || col < 1 || col > kCols) Raise(ErrCode::IllegalFunctionCall);
  return screen_.At(row, col).ch;
}

std::string Console::TextAt(int row, int col, int len) const {
  std::string s;
  for (int c = col; c < col + len && c <= kCols; ++c) s += static_cast<char>(screen_.At(row, c).ch);
  return s;
}

std::string Console::InKey() {
  CheckLimits(false);
  // A new height is laid out by the caller before any frame shows it.
  if (FollowTerminal()) return "";
  backend_->Present(Frame());
  std::string key = backend_->PollKey();
  FollowTerminal();
  CheckLimits(!key.empty());
  return key;
}

void Console::ShowProgress() {
  backend_->Progress(Frame());
}

int Console::MouseReset() {
  if (!backend_->MousePresent()) return 0;
  pointer_level_ = -1;
  return -1;
}

void Console::MouseShowPointer() {
  if (pointer_level_ < 0) ++pointer_level_;
}

void Console::MouseHidePointer() {
  --pointer_level_;
}

double ClockSince(double from, double now) {
  double d = now - from;
  return d < 0 ? d + kDaySeconds : d;
}

double ClockAfter(double clock, double seconds) {
  double at = clock + seconds;
  return at >= kDaySeconds ? at - kDaySeconds : at;
}

double ClockUntil(double now, double at) {
  double d = ClockSince(now, at);
  return d > kDaySeconds / 2 ? d - kDaySeconds : d;
}

MouseState Console::MouseRead() {
  MouseState m = backend_->ReadMouse();
  if (ignore_held_) {
    if (m.buttons == 0) {
      ignore_held_ = false;
    } else {
      m.buttons = 0;
    }
  }
  if ((m.buttons & 1) && !(last_buttons_ & 1)) {
    ++presses_;
    press_time_ = Timer();
  }
  bool pressed = (m.buttons & ~last_buttons_) != 0;
  last_buttons_ = m.buttons;
  CheckLimits(pressed);
  return m;
}

void Console::MouseIgnoreHeld() {
  // Only a button down now is ignored: a press that comes after this is a
  // click on the new screen, even when it is read before any release.
  backend_->SettleMouse();
  ignore_held_ = backend_->PeekMouse().buttons != 0;
  last_buttons_ = 0;
}

bool Console::ScrollStepDue() {
  double now = Timer();
  if (stepped_press_ != presses_) {
    // A new press steps at once, then waits before it repeats.
    stepped_press_ = presses_;
    repeat_from_ = press_time_;
    repeat_wait_ = kRepeatDelay;
    AskForNextStep();
    return true;
  }
  double held = ClockSince(repeat_from_, now);
  if (held < repeat_wait_) {
    AskForNextStep();
    return false;
  }
  // Keep the beat of the repeats, unless the loop fell far behind it.
  repeat_from_ =
      held < repeat_wait_ + kRepeatInterval ? ClockAfter(repeat_from_, repeat_wait_) : now;
  repeat_wait_ = kRepeatInterval;
  AskForNextStep();
  return true;
}

// The button may be held with nothing more coming from the terminal: the
// wait for input ends when the next step is due.
void Console::AskForNextStep() {
  backend_->WakeAt(ClockAfter(repeat_from_, repeat_wait_));
}

void Console::AcceptPaste(bool on) {
  backend_->AcceptPaste(on);
}

double Console::Timer() {
  return backend_->Clock();
}

void Console::WaitSeconds(double seconds) {
  CheckLimits(false);
  backend_->Present(Frame());
  double start = Timer();
  for (;;) {
    CheckLimits(false);
    double left = seconds - SecondsSince(start);
    if (left <= 0) return;
    backend_->Sleep(left < 0.01 ? left : 0.01);
  }
}

void Console::Beep(int ticks) {
  backend_->Beep(ticks);
}

void Console::Suspend() {
  backend_->Present(Frame());
  if (limits_on_) {
    // What is left of the session now; the idle limit starts afresh in the
    // child, as the user just acted to start it.
    SessionLimits hand = limits_;
    double now = Timer();
    if (hand.time_left >= 0)
      hand.time_left = std::max(0.0, limits_.time_left - ClockSince(limits_from_, now));
    HandLimitsDown(&hand);
  } else {
    HandLimitsDown(nullptr);
  }
  backend_->Suspend();
}

void Console::Resume(bool limit_reached, bool by_idle) {
  if (limits_on_) {
    double now = Timer();
    if (limit_reached) {
      child_reached_ = true;  // ends the session at the next check
      ended_by_idle_ = by_idle;
    } else {
      last_activity_ = now;  // the child ended because the user did something there
    }
    // The end as it stands now, before the first write to the caller: the
    // user's activity in the child moved it.
    SetOutputEnd(now, child_reached_ ? 0 : LimitLeft(now));
  }
  backend_->Resume();
}

void Console::SetLimits(const SessionLimits& limits) {
  if (warning_) SetNotice("");
  limits_ = limits;
  limits_on_ = limits.time_left >= 0 || limits.idle >= 0;
  limits_from_ = last_activity_ = Timer();
}

double Console::SessionTimeLeft() {
  if (!limits_on_ || limits_.time_left < 0) return -1;
  return std::max(0.0, limits_.time_left - ClockSince(limits_from_, Timer()));
}

void Console::SetNotice(std::string text) {
  notice_ = std::move(text);
  warning_ = false;
}

const Screen& Console::Frame() {
  if (notice_.empty()) return screen_;
  frame_ = screen_;
  Cell* row = frame_.cells[frame_.rows - 1];
  // The whole row, so no piece of a box's border is left beside the text
  // as if it went on under it: bright white on red.
  for (size_t i = 0; i < static_cast<size_t>(kCols); ++i)
    row[i] = Cell{static_cast<uint8_t>(i < notice_.size() ? notice_[i] : ' '), 0x4F};
  return frame_;
}

// Notes a key or a click, shows or takes back the notice, and runs the
// handler once the first limit is reached.
void Console::CheckLimits(bool activity) {
  if (!limits_on_) return;
  double now = Timer();
  if (activity) last_activity_ = now;
  double left = LimitLeft(now);
  if (left <= 0 || child_reached_) {
    // Once only: the handler's own waits and polls run without limits.
    limits_on_ = false;
    double idle_left = limits_.idle >= 0 ? limits_.idle - ClockSince(last_activity_, now) : 1e18;
    double time_left =
        limits_.time_left >= 0 ? limits_.time_left - ClockSince(limits_from_, now) : 1e18;
    if (!child_reached_) ended_by_idle_ = idle_left <= time_left;
    if (warning_) SetNotice("");
    if (limits_.on_end) limits_.on_end();
    return;
  }
  bool warn = left <= limits_.warn_before;
  const std::string& notice = IdleEndsFirst(now) ? limits_.idle_notice : limits_.notice;
  if (warn && (!warning_ || notice_ != notice)) {
    SetNotice(notice);
    warning_ = true;
  } else if (!warn && warning_) {
    SetNotice("");
  }
  // The wait for input must end in time for the notice or the end.
  double next = warn ? left : left - limits_.warn_before;
  backend_->WakeAt(ClockAfter(now, next));
  SetOutputEnd(now, left);
}

// True when the idle limit comes before the time left, and has a notice
// of its own.
bool Console::IdleEndsFirst(double now) const {
  if (limits_.idle < 0 || limits_.idle_notice.empty()) return false;
  double idle_left = limits_.idle - ClockSince(last_activity_, now);
  return limits_.time_left < 0 || idle_left < limits_.time_left - ClockSince(limits_from_, now);
}

// Seconds until the first limit is reached (may be <= 0).
double Console::LimitLeft(double now) const {
  double left = 1e18;
  if (limits_.time_left >= 0) left = limits_.time_left - ClockSince(limits_from_, now);
  if (limits_.idle >= 0) left = std::min(left, limits_.idle - ClockSince(last_activity_, now));
  return left;
}

// Output stalled by a caller who reads nothing must not outlast the session.
void Console::SetOutputEnd(double now, double left) {
  backend_->SetOutputDeadline(ClockAfter(now, std::max(0.0, left)));
}
