// The terminal device itself: its saved settings, raw mode, the mode
// sequences that set it up and put it back, and writes that survive partial
// writes and signals. One terminal per process.
#pragma once

#include <cstddef>
#include <string>

#include "common/term/term_caps.h"

struct TtyModes {
  bool mouse = true;            // xterm mouse reporting, where the terminal has it
  bool shared_screen = false;   // a parent owns the alternate screen: leave it alone
  TermCaps caps = XtermCaps();  // the terminal's own mode strings
  int rows = 0;                 // the terminal's height; 0 unknown
  // Clear the screen before leaving the alternate screen (GNU screen
  // ignores the switch unless `altscreen on` is set).
  bool clear_first = false;
};

// The bytes that set the terminal up for the console, and that undo it (in
// the reverse order), each mode only where the terminal has it.
// `screen`: include the alternate screen switch; without an alternate
// screen (or with `clear_first`) the restore clears the screen to the
// terminal's own colours and leaves the cursor on the last row.
std::string TtySetupSequence(const TtyModes& modes, bool screen);
std::string TtyRestoreSequence(const TtyModes& modes, bool screen);

// Saves the terminal's settings, puts it in raw mode (signals kept) and
// sends the setup sequence. False when `in_fd` is not a terminal.
bool TtyBegin(int in_fd, int out_fd, const TtyModes& modes);
// The same on a pipe or a socket (a door's caller): no saved settings and no
// raw mode, only the sequences; the restore and the hand-over to a child
// then leave the line settings alone.
void TtyBeginStream(int in_fd, int out_fd, const TtyModes& modes);
// Hands the terminal to a child program: mouse off, cursor shown, the saved
// settings; the screen mode stays as it is.
void TtyPause();
// The terminal's height changed: the restore's last row follows it.
void TtySetRows(int rows);
// Takes the terminal back after TtyPause (or after the process was stopped).
void TtyResume();
// Puts everything back, drains reports still in flight. Idempotent.
void TtyRestore();
// The same without the drain, safe inside a signal handler.
void TtyRestoreFromSignal();

// Writes all of `data`, looping over partial writes, EINTR and a full
// buffer (waiting for room in short steps); false when the terminal is
// gone, or once a quit signal is pending or the write deadline has passed
// and the terminal has no room. Writes to the console's output never
// sleep in the kernel (a terminal, a pipe or a socket alike), and never
// change the flags of a descriptor the program was given.
bool WriteAll(int fd, const char* data, size_t len);
// The monotonic time (CLOCK_MONOTONIC seconds) past which a write that
// waits for room gives up: the session's end. < 0: no such time.
void TtySetWriteDeadline(double monotonic);
// The terminal's size in cells; false when unknown.
bool TtySize(int fd, int& rows, int& cols);
