// The scripted back end for tests: a script of key strings, mouse states and
// clock steps. The virtual clock advances a small step on every poll; when
// the script has run out, the next poll throws ScriptStop.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "common/term/console.h"

class ScriptBackend : public Backend {
 public:
  // One poll returns this key string.
  ScriptBackend& Key(std::string key);
  // Each byte of the text is one key.
  ScriptBackend& Type(std::string_view text);
  // An extended key: NUL and the scan code.
  ScriptBackend& Ext(int scan);
  // From the next poll on, the mouse reads this state (a text cell).
  ScriptBackend& Mouse(int buttons, int row, int col);
  // A left click on a cell: pressed for one poll, then released.
  ScriptBackend& Click(int row, int col);
  // Polls that find nothing.
  ScriptBackend& Idle(int polls = 1);
  // The clock jumps ahead, then one empty poll.
  ScriptBackend& Wait(double seconds);
  // The terminal shows `rows` rows from this poll on (a resize; 0: not
  // known). Counts as one empty poll.
  ScriptBackend& Resize(int rows);
  // A bracketed paste arriving at this poll: while paste is accepted each
  // byte but the control bytes is one key, at the polls that follow;
  // otherwise the whole text is dropped (one empty poll).
  ScriptBackend& Paste(std::string_view text);

  void Present(const Screen& screen) override;
  std::string PollKey() override;
  MouseState ReadMouse() override { return mouse; }
  void AcceptPaste(bool on) override { accept_paste = on; }
  bool MousePresent() override { return mouse_present; }
  int TerminalRows() override { return terminal_rows; }
  double Clock() override { return clock; }
  void Sleep(double seconds) override;
  void WakeAt(double at) override { wake_at = at; }
  void SetOutputDeadline(double at) override { output_deadline = at; }
  void Beep(int ticks) override { beeps.push_back(ticks); }
  void Suspend() override { ++suspends; }
  void Resume() override { ++resumes; }

  bool Done() const { return script_.empty(); }

  double clock = 36000.0;  // 10:00 by default
  double step = 0.01;
  bool mouse_present = true;
  int terminal_rows = 0;  // the rows the terminal shows; 0: any screen fits
  bool accept_paste = false;
  MouseState mouse;
  std::vector<int> beeps;
  Screen shown;                 // the last frame presented
  double wake_at = -1;          // the last time a wait was asked to end by
  double output_deadline = -1;  // the last time output was allowed to wait until
  int presents = 0, suspends = 0, resumes = 0, polls = 0;

 private:
  struct Step {
    enum Kind { kKey, kMouse, kIdle, kWait, kPaste, kResize } kind = kKey;
    std::string key;
    MouseState mouse;
    double seconds = 0;
    int count = 0;
  };
  std::deque<Step> script_;
};

// Installs a fresh scripted console and returns its back end.
ScriptBackend& InstallScriptConsole();
