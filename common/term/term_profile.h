// What the user's terminal is, decided in one place: TERM's terminfo entry,
// the environment (TMUX, STY, VORLIX_CHARSET) and the caller's link give
// the whole profile once, beside one table of TERM-name quirks. The
// renderer, the input parser, the tty set-up, the shell and the exit texts
// read the profile; none of them looks at TERM or the link again.
#pragma once

#include <algorithm>

#include "common/term/console.h"
#include "common/term/term_caps.h"
#include "common/term/term_render.h"

// How the program reaches its user. The default is the controlling
// terminal on standard input and output; a door run may be handed a pipe or
// a socket instead (a BBS's "stdio" door, a DOOR32 telnet socket handle).
struct TerminalLink {
  int fd = -1;          // the caller's descriptor for both ways; -1: standard input and output
  bool stream = false;  // they need not be a terminal: no termios (a door's caller)
  bool telnet = false;  // a telnet socket: IAC doubled out, telnet commands stripped in
  int rows = 0;         // the caller's rows on a stream, 24 to 50 (0: 25)
  bool bbs = false;     // the PC-ANSI BBS form in cp437 (the caller's emulation is ANSI)
  // A door's caller, whose link may join Escape and the next key in one
  // read: they are read as two keys, never as an Alt chord.
  bool door = false;
};

// The environment the profile is resolved from; null: unset.
struct TermEnv {
  const char* term = nullptr;
  const char* tmux = nullptr;     // TMUX: inside tmux
  const char* sty = nullptr;      // STY: inside GNU screen
  const char* charset = nullptr;  // VORLIX_CHARSET
};
// This process's own environment.
TermEnv TermEnvOfProcess();

// How the screen is left at the end.
enum class ScreenLeave {
  kAltScreen,           // back to the main screen
  kClearThenAltScreen,  // cleared first, the cursor on the last row: the switch may be ignored
  kClear,               // no alternate screen: cleared, the cursor on the last row
};

struct TermProfile {
  TermCaps caps;  // the forms the renderer and the set-up may use
  Charset charset = Charset::kUtf8;
  // ESC and a printable byte (or a second ESC) read together are Escape
  // then that key, never an Alt chord: tmux and GNU screen hold a lone
  // Escape and send it with the next key, BBS links pack keys together.
  bool escape_joins_key = false;
  // The ANSI-BBS key forms ESC [ K End, ESC [ V PgUp, ESC [ U PgDn: what
  // SyncTERM and its kind send, on door links and for the BBS TERMs.
  bool bbs_keys = false;
  ScreenLeave leave = ScreenLeave::kAltScreen;
  TerminalLink link;  // the caller's line

  bool usable() const { return caps.usable; }
  bool mouse() const { return caps.mouse; }  // xterm mouse reporting
  bool paste() const { return !caps.paste_on.empty(); }
  bool alt_screen() const { return !caps.alt_on.empty(); }
  // Not a terminal the program may set (a pipe or a socket to a caller).
  bool stream() const { return link.stream || link.telnet; }
  // The rows of a caller on a stream, who has no size to ask: the link's
  // when it says 24 or more (at most 50 are used), else 25.
  int stream_rows() const { return link.rows >= kMinRows ? std::min(link.rows, kMaxRows) : 25; }
};

// The profile of the terminal `env` and `link` describe. Reads only the
// terminfo database; unusable (caps.usable false) when TERM cannot show the
// screens and no BBS form is asked for.
TermProfile ResolveTermProfile(const TermEnv& env, const TerminalLink& link = {});
