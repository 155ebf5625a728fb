// What the user's terminal can do, read once at start from the terminfo
// entry of TERM: which of the renderer's forms it may use, and the strings
// that set it up and put it back. The renderer and the tty set-up choose
// everything from this record, so they stay pure and testable without a
// terminal.
#pragma once

#include <string>

struct TermCaps {
  bool usable = true;  // the screens can be shown (cursor addressing)
  bool bbs = false;    // the PC-ANSI form of bulletin-board terminals
  // Cursor moves and erases besides CUP (CSI row;col H), which every usable
  // terminal has.
  bool cuf1 = true;  // CSI C
  bool cuf = true;   // CSI n C
  bool hpa = true;   // CSI n G
  bool el = true;    // CSI K
  bool ech = true;   // CSI n X
  bool bce = true;   // an erase shows the background set, not the terminal's own
  // The terminal's own background is black (DOS colour 0), as on every PC
  // ANSI terminal: an erase without bce shows black there.
  bool own_bg_black = false;
  // A region of rows moves by one: a scroll region (CSI t;b r) and a line
  // deleted (CSI M) or inserted (CSI L) at its top.
  bool scroll = true;
  // Writing the bottom-right cell scrolls the screen (autowrap that cannot
  // be turned off, without the deferred wrap of xterm and its kin).
  bool last_cell_scrolls = false;
  // Colours: 16 (bright ones of their own), 8 (bold for bright
  // foregrounds) or none (reverse and bold stand for them).
  int colours = 16;
  std::string fg[16], bg[16];  // SGR parameters of the ANSI colours 0-15
  bool bold = true;            // SGR 1
  bool blink = true;           // SGR 5
  bool reverse = true;         // SGR 7
  bool sgr0 = true;            // SGR 0
  // Blink shows as a bright background (BBS terminals, after
  // bright_bg_on): bright backgrounds of 8 colours go out as SGR 5.
  bool blink_is_bright_bg = false;
  std::string clear;  // clears the screen to the colours set
  // Set-up strings and the ones that undo them; empty where the terminal
  // has no such mode.
  std::string alt_on, alt_off;              // the alternate screen
  std::string cursor_off, cursor_on;        // the terminal's cursor
  std::string wrap_off, wrap_on;            // autowrap at the right margin
  std::string paste_on, paste_off;          // bracketed paste
  std::string bright_bg_on, bright_bg_off;  // blink shown as a bright background
  bool mouse = true;                        // xterm mouse reporting (1000, 1002, 1006)
};

// The forms of xterm-256color, without reading terminfo.
TermCaps XtermCaps();
// The built-in PC-ANSI form: CUP, CUF, EL, ED, SGR 0/1/5/7/30-37/40-47;
// `bright_bg`: the terminal honours CSI ? 33 h (blink as a bright
// background), cursor hiding (CSI ? 25) and autowrap off (CSI ? 7), as
// SyncTERM and the BBS clients of its kind do.
TermCaps BbsCaps(bool bright_bg);

// The forms the installed terminfo entry of `term` lists (null: unset);
// unusable without an entry or without ANSI cursor addressing.
TermCaps EntryCaps(const char* term);
// A BBS TERM's own entry, where there is one, says whether the terminal
// scrolls a region, erases in colour (bce) and wraps at the last cell.
void TakeBbsEntry(TermCaps& caps, const char* term);

// The line that refuses an unusable TERM, without its line end.
std::string TermRefusal(const char* program, const char* term);
