// Turns the bytes a terminal sends into the console's key strings and the
// mouse driver state. Pure: no terminal, no clock of its own (the caller
// passes the time), so every quirk of the input side can be tested alone.
//
// What never becomes a command: an Alt chord (ESC then a byte) is dropped,
// except where the terminal or its link joins a lone Escape to the next key
// (GNU screen, BBS links): there ESC and a printable byte read together
// are Escape and then that key;
// an escape sequence that has begun (ESC [, ESC O) is read to its final
// byte however late that comes; mouse reports in every form (SGR, X10,
// 1005, 1015) feed the mouse state; a bracketed paste is typed only while
// paste is accepted, without its control bytes. The wheel gives Up and Down.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "common/term/console.h"

// How long a lone ESC waits for a following byte before it counts as the
// Escape key (a byte within the wait makes it an Alt chord).
constexpr double kEscapeWait = 0.05;

class InputParser {
 public:
  // `cp437_input`: the terminal sends cp437 bytes, not UTF-8 (BBS terminals);
  // a UTF-8 character of a cp437 letter is still read as that letter, for
  // the callers whose client speaks UTF-8.
  // `escape_joins_key`: ESC and a printable byte in one read are Escape and
  // that key (an Alt chord cannot be told from them there).
  // `bbs_keys`: the ANSI-BBS forms of SyncTERM and its kind, ESC [ K End,
  // ESC [ V PgUp, ESC [ U PgDn (ESC [ H is Home everywhere).
  explicit InputParser(bool cp437_input = false, bool escape_joins_key = false,
                       bool bbs_keys = false)
      : cp437_input_(cp437_input), escape_joins_key_(escape_joins_key), bbs_keys_(bbs_keys) {}

  // Bytes read from the terminal at time `now` (seconds, monotonic).
  void Feed(std::string_view bytes, double now);
  // The next key string, or "" when no key is complete at `now`.
  std::string NextKey(double now);
  // Applies the next step of queued mouse reports: the motions up to a
  // button change, or that change alone. A press and its release read
  // together are so seen by two polls.
  void StepMouse();
  // Applies every queued report: the state becomes the state of now.
  void SettleMouse();
  const MouseState& mouse() const { return mouse_; }
  bool HasKey() const { return !keys_.empty(); }
  // The key queue is full: what comes now is dropped (but a quit key), so
  // the caller reads no more input until a key is taken out.
  bool Full() const { return keys_.size() >= kMaxKeys; }
  // A key or a mouse report is waiting (an unfinished sequence is not).
  bool HasPending() const { return !keys_.empty() || !reports_.empty(); }
  bool HasReports() const { return !reports_.empty(); }
  // Counts every mouse report taken in, so a caller can tell new ones came.
  unsigned ReportsTaken() const { return reports_taken_; }
  // The time at which the bytes held now resolve without more input (a
  // lone ESC becomes Escape), or a negative value when nothing waits on time.
  double Deadline() const;
  // Whether a text field reads: a bracketed paste is typed (true) or
  // dropped (false), and a character with no cp437 cell is typed as its
  // nearest letters or dropped.
  void AcceptPaste(bool on) { accept_paste_ = on; }
  // Mouse positions are kept inside cols x rows cells.
  void SetMouseLimits(int cols, int rows);
  // Forgets everything buffered (after the terminal was handed to a child).
  void Clear();

  // Reports kept for a loop that does not read the mouse; older ones are
  // applied unseen.
  static constexpr size_t kMaxReports = 64;
  // Unread keys held, as a PC's keyboard buffer held 15: a key that comes
  // while the queue is full is dropped, so no flood grows memory.
  static constexpr size_t kMaxKeys = 256;
  // Room kept beyond that for Escape and Q, so a quit typed after a flood
  // is never lost to it.
  static constexpr size_t kQuitReserve = 16;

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
  size_t ParseX10(std::string_view s);
  size_t ParsePaste(std::string_view s);
  size_t ParseUtf8(std::string_view s, bool deliver);
  size_t ParseHighByte(std::string_view s);
  void DispatchCsi(std::string_view params, char final_byte);
  void ParseSgrMouse(std::string_view params, bool release);
  void ParseUrxvtMouse(std::string_view params);
  // One mouse event in the xterm button code (0 left, 2 right, +32 motion,
  // +64 wheel); `release`: an SGR release. X10 and 1015 forms say 3 for a
  // release of whichever button.
  void MouseEvent(int code, int col, int row, bool sgr, bool release);
  void PushKey(std::string key);
  void PushByte(unsigned char b);
  void PushNearest(std::string_view utf8);
  void PushExtended(int scan);
  bool SequenceBegun() const;
  void ResolveTimedOut(double now);

  bool cp437_input_;
  bool escape_joins_key_;
  bool bbs_keys_;
  std::string buf_;
  double last_feed_ = 0;
  bool skipping_ = false;      // dropping the rest of an overlong sequence
  bool paste_ = false;         // inside a bracketed paste
  bool accept_paste_ = false;  // a text field reads: a paste is typed
  int muted_ = 0;              // inside an Alt chord: keys are dropped
  std::deque<std::string> keys_;
  std::deque<Report> reports_;
  unsigned reports_taken_ = 0;
  int target_buttons_ = 0;  // buttons after the last queued report
  MouseState mouse_;
  int max_col_ = kCols;
  int max_row_ = kMaxRows;
};
