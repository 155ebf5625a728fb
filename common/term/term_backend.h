// The console's back end on a real terminal: frames out through the frame
// renderer, keys and mouse in through the input parser, signals noted by the
// terminal signal handlers and acted on at the next poll.
#pragma once

#include <memory>
#include <string>

#include "common/term/console.h"
#include "common/term/term_render.h"

struct TerminalOptions {
  int in_fd = 0;
  int out_fd = 1;
  Charset charset = Charset::kUtf8;
  bool mouse = true;           // false: no mouse driver (VORLIX_MOUSE=off)
  bool shared_screen = false;  // started by a program that owns the screen
  bool bbs = false;            // the PC-ANSI BBS form (cp437) whatever TERM says (a door caller)
  // ESC and a printable byte read together are Escape then that key, not an
  // Alt chord (GNU screen, BBS terminals and their links join them).
  bool escape_joins_key = false;
  // A door's caller on a pipe or a socket: no termios, no size queries, a
  // screen of 80 x stream_rows; the caller's hang-up is end of input or a
  // failed write.
  bool stream = false;
  bool telnet = false;  // a telnet socket: byte 255 doubled out, commands dropped in
  int stream_rows = 25;
};

// The options the environment asks for (VORLIX_CHARSET, TERM, VORLIX_MOUSE,
// VORLIX_SHARED_SCREEN).
TerminalOptions TerminalOptionsFromEnv();

// Why the terminal cannot show the screens ("" when it can): TERM unset,
// dumb, unknown to terminfo or without cursor addressing, unless the BBS
// form is asked for. One French line naming TERM and what to set instead.
std::string TerminalRefusal(const TerminalOptions& options, const char* program);

// Sets the terminal up (raw mode, screen, mouse, signal handlers) in the
// forms TERM's capabilities allow and returns its back end; nullptr when
// `in_fd` is not a terminal (a stream: when its descriptor is not open) or
// TERM cannot show the screens.
std::unique_ptr<Backend> MakeTerminalBackendOn(const TerminalOptions& options);
