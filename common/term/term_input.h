// Turns the bytes a terminal sends into the console's key strings and the
// mouse driver state. Pure: no terminal, no clock of its own (the caller
// passes the time), so every quirk of the input side can be tested alone.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "common/term/console.h"

// How long a lone ESC waits for the rest of a sequence before it counts as
// the Escape key. Also the time after which an unfinished sequence is dropped.
constexpr double kEscapeWait = 0.05;

class InputParser {
 public:
  // `cp437_input`: the terminal sends cp437 bytes, not UTF-8 (BBS terminals).
  explicit InputParser(bool cp437_input = false) : cp437_input_(cp437_input) {}

  // Bytes read from the terminal at time `now` (seconds, monotonic).
  void Feed(std::string_view bytes, double now);
  // The next key string, or "" when no key is complete at `now`.
  std::string NextKey(double now);
  // Applies the next step of queued mouse reports: the motions up to a
  // button change, or that change alone. A press and its release read
  // together are so seen by two polls.
  void StepMouse();
  const MouseState& mouse() const { return mouse_; }
  // A key or a mouse report is waiting (an unfinished sequence is not).
  bool HasPending() const { return !keys_.empty() || !reports_.empty(); }
  // Mouse positions are kept inside cols x rows cells.
  void SetMouseLimits(int cols, int rows);
  // Forgets everything buffered (after the terminal was handed to a child).
  void Clear();

 private:
  struct Report {
    MouseState state;
    bool button_change = false;
  };

  void Parse();
  // Each returns the bytes it used from the front of `s`, 0 when `s` holds
  // only the start of something.
  size_t ParseOne(std::string_view s);
  size_t ParseEscape(std::string_view s);
  size_t ParseCsi(std::string_view s);
  size_t ParseSs3(std::string_view s);
  size_t ParseUtf8(std::string_view s);
  void DispatchCsi(std::string_view params, char final_byte);
  void ParseMouse(std::string_view params, bool release);
  void PushByte(unsigned char b);
  void PushExtended(int scan);

  bool cp437_input_;
  std::string buf_;
  double last_feed_ = 0;
  bool skipping_ = false;  // dropping the rest of an overlong sequence
  std::deque<std::string> keys_;
  std::deque<Report> reports_;
  int target_buttons_ = 0;  // buttons after the last queued report
  MouseState mouse_;
  int max_col_ = kCols;
  int max_row_ = kMaxRows;
};
