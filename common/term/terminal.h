// The terminal back end: the real terminal in raw mode on the alternate
// screen with xterm mouse reporting; frames send only changed cells.
//
// Handing the terminal to a child program: Console::Suspend() turns the
// mouse off, shows the cursor, restores cooked mode and sets
// VORLIX_SHARED_SCREEN=1 in the environment; a back end that starts with
// that variable set (a vx_vore run meanwhile) draws on the same alternate
// screen without entering or leaving it. Console::Resume() sets the
// terminal up again, and the next frame repaints in full.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/term/console.h"

// How the program reaches its user. The default is the controlling
// terminal on standard input and output; a door run may be handed a pipe or
// a socket instead (a BBS's "stdio" door, a DOOR32 telnet socket handle).
struct TerminalLink {
  int fd = -1;          // the caller's descriptor for both ways; -1: standard input and output
  bool stream = false;  // they need not be a terminal: no termios (a door's caller)
  bool telnet = false;  // a telnet socket: IAC doubled out, telnet commands stripped in
  int rows = 0;         // screen rows on a stream (0: 25)
  bool bbs = false;     // the PC-ANSI BBS form in cp437 (the caller's emulation is ANSI)
  // A door's caller, whose link may join Escape and the next key in one
  // read: they are read as two keys, never as an Alt chord.
  bool door = false;
};
void SetTerminalLink(const TerminalLink& link);  // before RunOnTerminal
// The link set for this run (the default link when none was set).
const TerminalLink& CurrentTerminalLink();

// A link travels to a child program (vx_vore started by vorlix) in the
// environment variable VORLIX_LINK, which SetTerminalLink sets: the child
// then draws on the same caller. The text is "" for the default link, else
// words joined by commas: "fd=N", "stream", "telnet", "rows=N", "bbs".
std::string TerminalLinkText(const TerminalLink& link);
// False (and `link` untouched) when `text` is not such a text.
bool ParseTerminalLink(std::string_view text, TerminalLink& link);
// The link the parent passed down, or the default one.
TerminalLink TerminalLinkFromEnv();

// Sets the terminal up and returns its back end. Without a terminal on
// standard input and output, returns nullptr.
std::unique_ptr<Backend> MakeTerminalBackend();

// Puts the terminal back as it was (mouse modes off, main screen, cursor
// shown, saved settings). Safe to call any number of times, from any path.
void RestoreTerminal();

// Runs a program's body on the terminal console and ends the process: a
// ProgramEnd gives the status and the closing text, a QuitSignal a clean
// non-zero exit, a RunError the platform's error report
// ("vorlix: File not found (vx_dat.cfg)", status 1). `cleanup` (may be
// null) runs before the terminal is restored when the program is made to
// quit (QuitSignal) or dies of an unexpected exception. Without a terminal
// it prints "<program>: pas de terminal", and on a terminal whose TERM
// cannot show the screens one line naming TERM and what to set instead;
// either way nothing goes to standard output and the status is 1.
[[noreturn]] void RunOnTerminal(const char* program, void (*body)(), void (*cleanup)());
