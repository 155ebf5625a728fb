/*
 * Plays a prepared list of input steps as a console backend, with a simulated clock in place of
 * real waiting. The chained calls append steps to script_, and PollKey takes them from the front,
 * returning at most one key a poll. Polling once the steps have run out throws ScriptStop, so a
 * script must hold enough steps for the code it drives.
 */
#include "common/term/script_backend.h"

#include "common/errors.h"

ScriptBackend& ScriptBackend::Key(std::string key) {
  Step s;
  s.kind = Step::kKey;
  s.key = std::move(key);
  script_.push_back(s);
  return *this;
}

ScriptBackend& ScriptBackend::Type(std::string_view text) {
  for (char c : text) Key(std::string(1, c));
  return *this;
}

// Built by count because a "\0" literal would give an empty string; the key is two bytes, NUL then
// the scan code.
ScriptBackend& ScriptBackend::Ext(int scan) {
  return Key(std::string(1, '\0') + static_cast<char>(scan));
}

// Cells count from 1 and are 8 units each way: row 3, column 10 becomes 72 across and 16 down.
ScriptBackend& ScriptBackend::Mouse(int buttons, int row, int col) {
  Step s;
  s.kind = Step::kMouse;
  s.mouse = MouseState{buttons, (col - 1) * 8, (row - 1) * 8};
  script_.push_back(s);
  return *this;
}

ScriptBackend& ScriptBackend::Click(int row, int col) {
  return Mouse(1, row, col).Mouse(0, row, col);
}

// A count of 0 or less still takes one poll.
ScriptBackend& ScriptBackend::Idle(int polls) {
  Step s;
  s.kind = Step::kIdle;
  s.count = polls;
  script_.push_back(s);
  return *this;
}

ScriptBackend& ScriptBackend::Wait(double seconds) {
  Step s;
  s.kind = Step::kWait;
  s.seconds = seconds;
  script_.push_back(s);
  return *this;
}

ScriptBackend& ScriptBackend::Resize(int rows) {
  Step s;
  s.kind = Step::kResize;
  s.count = rows;
  script_.push_back(s);
  return *this;
}

ScriptBackend& ScriptBackend::Paste(std::string_view text) {
  Step s;
  s.kind = Step::kPaste;
  s.key = std::string(text);
  script_.push_back(s);
  return *this;
}

void ScriptBackend::Present(const Screen& screen) {
  ++presents;
  shown = screen;
}

std::string ScriptBackend::PollKey() {
  ++polls;
  clock = ClockAfter(clock, step);
  if (script_.empty()) throw ScriptStop{};
  if (script_.front().kind == Step::kPaste) {
    Step paste = script_.front();
    script_.pop_front();
    // Typed from this poll on, one byte a poll, control bytes left out.
    int typed = 0;
    // Walks backwards because each byte goes to the front: "ab" pushes b, then a, so a is typed
    // first.
    for (auto it = paste.key.rbegin(); accept_paste && it != paste.key.rend(); ++it) {
      unsigned char b = static_cast<unsigned char>(*it);
      if (b < 0x20 || b == 0x7F) continue;
      Step k;
      k.key = std::string(1, *it);
      script_.push_front(k);
      ++typed;
    }
    // Also keeps front() below from running on an empty script.
    if (typed == 0) return "";
  }
  // A reference, so an idle step's countdown lasts between polls; it dangles after pop_front,
  // hence values are copied out first.
  Step& s = script_.front();
  std::string key;
  switch (s.kind) {
    case Step::kKey:
      key = s.key;
      script_.pop_front();
      break;
    case Step::kMouse:
      mouse = s.mouse;
      script_.pop_front();
      break;
    case Step::kIdle:
      if (--s.count <= 0) script_.pop_front();
      break;
    case Step::kResize:
      terminal_rows = s.count;
      script_.pop_front();
      break;
    case Step::kPaste:  // taken above
    case Step::kWait:
      // Comes on top of the step already added for this poll.
      clock = ClockAfter(clock, s.seconds);
      script_.pop_front();
      break;
  }
  return key;
}

void ScriptBackend::Sleep(double seconds) {
  clock = ClockAfter(clock, seconds);
}

ScriptBackend& InstallScriptConsole() {
  auto backend = std::make_unique<ScriptBackend>();
  ScriptBackend& ref = *backend;
  InstallConsole(std::move(backend));
  return ref;
}
