#include "common/term/console.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/errors.h"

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
  screen_.rows = 25;
  bottom_ = 25;
}

void Console::SetHeight(int rows) {
  if (rows != 25 && rows != 43 && rows != 50) Raise(ErrCode::IllegalFunctionCall);
  if (rows == screen_.rows) return;
  screen_.rows = rows;
  top_ = 1;
  bottom_ = rows;
  ClearScreen();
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
  backend_->Tick(Frame());
}

void Console::PrintLn(std::string_view text) {
  Print(text);
  NewLine();
}

void Console::PrintBlanks(int n) {
  for (int i = 0; i < n; ++i) Put(' ');
  backend_->Tick(Frame());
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
  backend_->Present(Frame());
  std::string key = backend_->PollKey();
  CheckLimits(!key.empty());
  return key;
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

namespace {
// Seconds from one clock reading to a later one, also across midnight.
double Since(double from, double now) {
  double d = now - from;
  return d < 0 ? d + 86400.0 : d;
}
}  // namespace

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
    return true;
  }
  double held = Since(repeat_from_, now);
  if (held < repeat_wait_) return false;
  // Keep the beat of the repeats, unless the loop fell far behind it.
  repeat_from_ = held < repeat_wait_ + kRepeatInterval ? repeat_from_ + repeat_wait_ : now;
  if (repeat_from_ >= 86400.0) repeat_from_ -= 86400.0;
  repeat_wait_ = kRepeatInterval;
  return true;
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
    double now = Timer();
    if (now < start) now += 86400.0;  // the clock passed midnight
    double left = seconds - (now - start);
    if (left <= 0) return;
    backend_->Sleep(left < 0.01 ? left : 0.01);
  }
}

void Console::Beep(int ticks) {
  backend_->Beep(ticks);
}

namespace {
constexpr const char* kLimitsVar = "VORLIX_LIMITS";
}  // namespace

void Console::Suspend() {
  backend_->Present(Frame());
  if (limits_on_) {
    // What is left of the session now; the idle limit starts afresh in the
    // child, as the user just acted to start it.
    SessionLimits hand = limits_;
    double now = Timer();
    if (hand.time_left >= 0)
      hand.time_left = std::max(0.0, limits_.time_left - Since(limits_from_, now));
    setenv(kLimitsVar, SessionLimitsText(hand).c_str(), 1);
  } else {
    unsetenv(kLimitsVar);
  }
  backend_->Suspend();
}

void Console::Resume(bool limit_reached) {
  if (limits_on_) {
    double now = Timer();
    if (limit_reached) {
      child_reached_ = true;  // ends the session at the next check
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
  return std::max(0.0, limits_.time_left - Since(limits_from_, Timer()));
}

void Console::SetNotice(std::string text) {
  notice_ = std::move(text);
  warning_ = false;
}

const Screen& Console::Frame() {
  if (notice_.empty()) return screen_;
  frame_ = screen_;
  Cell* row = frame_.cells[frame_.rows - 1];
  for (size_t i = 0; i < notice_.size() && i < static_cast<size_t>(kCols); ++i)
    row[i] = Cell{static_cast<uint8_t>(notice_[i]), 0x4F};  // bright white on red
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
    if (warning_) SetNotice("");
    if (limits_.on_end) limits_.on_end();
    return;
  }
  bool warn = left <= limits_.warn_before;
  if (warn && !warning_) {
    SetNotice(limits_.notice);
    warning_ = true;
  } else if (!warn && warning_) {
    SetNotice("");
  }
  // The wait for input must end in time for the notice or the end.
  double next = warn ? left : left - limits_.warn_before;
  double at = now + next;
  backend_->WakeAt(at >= 86400.0 ? at - 86400.0 : at);
  SetOutputEnd(now, left);
}

// Seconds until the first limit is reached (may be <= 0).
double Console::LimitLeft(double now) const {
  double left = 1e18;
  if (limits_.time_left >= 0) left = limits_.time_left - Since(limits_from_, now);
  if (limits_.idle >= 0) left = std::min(left, limits_.idle - Since(last_activity_, now));
  return left;
}

// Output stalled by a caller who reads nothing must not outlast the session.
void Console::SetOutputEnd(double now, double left) {
  double end = now + std::max(0.0, left);
  backend_->SetOutputDeadline(end >= 86400.0 ? end - 86400.0 : end);
}

std::string SessionLimitsText(const SessionLimits& limits) {
  std::string words;
  auto add = [&words](const char* name, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%s=%.3f", words.empty() ? "" : ",", name, value);
    words += buf;
  };
  if (limits.time_left >= 0) add("left", limits.time_left);
  if (limits.idle >= 0) add("idle", limits.idle);
  add("warn", limits.warn_before);
  return words;
}

bool ParseSessionLimits(std::string_view text, SessionLimits& limits) {
  SessionLimits got = limits;
  got.time_left = got.idle = -1;
  bool any = false;
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string word(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    size_t eq = word.find('=');
    if (eq == std::string::npos) return false;
    std::string name = word.substr(0, eq), value = word.substr(eq + 1);
    char* end = nullptr;
    double v = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || !(v >= 0) || v > 1e7) return false;
    if (name == "left") {
      got.time_left = v;
      any = true;
    } else if (name == "idle") {
      got.idle = v;
      any = true;
    } else if (name == "warn") {
      got.warn_before = v;
    } else {
      return false;
    }
  }
  if (!any) return false;
  limits = got;
  return true;
}

bool SessionLimitsFromEnv(SessionLimits& limits) {
  const char* v = std::getenv(kLimitsVar);
  return v && ParseSessionLimits(v, limits);
}
