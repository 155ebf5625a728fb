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
#include "common/term/handover.h"
#include "common/term/term_profile.h"

void SetTerminalLink(const TerminalLink& link);  // before RunOnTerminal
// The link set for this run (the default link when none was set).
const TerminalLink& CurrentTerminalLink();

// The profile of the user's terminal on the link set: resolved once when
// the program's terminal is set up, from the environment before that.
TermProfile UserTermProfile();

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
// it prints "<program> : pas de terminal", and on a terminal whose TERM
// cannot show the screens one line naming TERM and what to set instead;
// either way nothing goes to standard output and the status is 1.
[[noreturn]] void RunOnTerminal(const char* program, void (*body)(), void (*cleanup)());
