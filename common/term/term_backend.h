// The console's back end on a real terminal: frames out through the frame
// renderer, keys and mouse in through the input parser, signals noted by the
// terminal signal handlers and acted on at the next poll.
#pragma once

#include <memory>
#include <string>

#include "common/term/console.h"
#include "common/term/term_profile.h"

struct TerminalOptions {
  int in_fd = 0;
  int out_fd = 1;
  TermProfile profile;         // what the terminal is and how the caller is reached
  bool mouse = true;           // false: no mouse driver (VORLIX_MOUSE=off)
  bool shared_screen = false;  // started by a program that owns the screen
};

// The options this process's environment asks for (the terminal's profile
// on the default link, VORLIX_MOUSE, VORLIX_SHARED_SCREEN).
TerminalOptions TerminalOptionsFromEnv();

// Why the terminal cannot show the screens ("" when its profile can): TERM
// unset, dumb, unknown to terminfo or without cursor addressing. One French
// line naming TERM and what to set instead.
std::string TerminalRefusal(const TerminalOptions& options, const char* program);

// Sets the terminal up (raw mode, screen, mouse, signal handlers) in the
// forms TERM's capabilities allow and returns its back end; nullptr when
// `in_fd` is not a terminal (a stream: when its descriptor is not open) or
// TERM cannot show the screens.
std::unique_ptr<Backend> MakeTerminalBackendOn(const TerminalOptions& options);
