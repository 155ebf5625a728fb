#include "common/term/term_caps.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

#include <cstring>
#include <initializer_list>

namespace {

void SetAnsiColours(TermCaps& c, int count) {
  for (int i = 0; i < 16; ++i) {
    bool bright = i >= 8;
    c.fg[i] = i < count ? std::to_string((bright ? 90 : 30) + i % 8) : "";
    c.bg[i] = i < count ? std::to_string((bright ? 100 : 40) + i % 8) : "";
  }
  c.colours = count;
}

// Drops the padding ("$<5>", "$<2/>") that terminfo strings may carry: a
// terminal emulator needs none, and it is not part of the sequence.
std::string WithoutPadding(const char* s) {
  std::string out;
  for (; s && *s; ++s) {
    if (s[0] == '$' && s[1] == '<') {
      const char* end = std::strchr(s, '>');
      if (end) {
        s = end;
        continue;
      }
    }
    out += *s;
  }
  return out;
}

// The string capability `name` of the current entry, "" when absent.
std::string Str(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return "";
  return WithoutPadding(s);
}

bool Flag(const char* name) {
  return tigetflag(name) > 0;
}

// The capability `name` with its parameters applied is `want`: the entry
// has that sequence in the ANSI form the renderer sends.
bool Gives(const char* name, std::initializer_list<int> args, const char* want) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return false;
  int a[2] = {0, 0};
  int n = 0;
  for (int v : args) a[n++] = v;
  const char* out = n == 0 ? s : n == 1 ? tiparm(s, a[0]) : tiparm(s, a[0], a[1]);
  return out && WithoutPadding(out) == want;
}

// The SGR parameters of a colour capability applied to `i` ("31" of
// ESC [ 31 m), "" when it gives something else.
std::string SgrParams(const char* name, int i) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return "";
  const char* out = tiparm(s, i);
  std::string seq = out ? WithoutPadding(out) : "";
  if (seq.size() < 4 || seq.compare(0, 2, "\x1b[") != 0 || seq.back() != 'm') return "";
  std::string params = seq.substr(2, seq.size() - 3);
  for (char ch : params)
    if (!(ch >= '0' && ch <= '9') && ch != ';') return "";
  return params;
}

void ReadColours(TermCaps& c) {
  int colors = tigetnum("colors");
  int count = colors >= 16 ? 16 : colors >= 8 ? 8 : 0;
  for (int i = 0; i < count; ++i) {
    c.fg[i] = SgrParams("setaf", i);
    c.bg[i] = SgrParams("setab", i);
    if (c.fg[i].empty() || c.bg[i].empty()) {
      count = i >= 8 ? 8 : 0;  // only what works from 0 on
      break;
    }
  }
  for (int i = count; i < 16; ++i) c.fg[i] = c.bg[i] = "";
  c.colours = count;
}

bool ScrollsByLines() {
  return Gives("csr", {4, 19}, "\x1b[5;20r") && Gives("il1", {}, "\x1b[L") &&
         Gives("dl1", {}, "\x1b[M");
}

TermCaps FromEntry() {
  TermCaps c;
  c.cuf1 = Gives("cuf1", {}, "\x1b[C");
  c.cuf = Gives("cuf", {5}, "\x1b[5C");
  c.hpa = Gives("hpa", {9}, "\x1b[10G");
  c.el = Gives("el", {}, "\x1b[K");
  c.ech = Gives("ech", {5}, "\x1b[5X");
  c.bce = Flag("bce");
  c.scroll = ScrollsByLines();
  c.wrap_off = Str("rmam");
  c.wrap_on = Str("smam");
  c.last_cell_scrolls = Flag("am") && !Flag("xenl") && c.wrap_off.empty();
  ReadColours(c);
  c.bold = Gives("bold", {}, "\x1b[1m");
  c.blink = Gives("blink", {}, "\x1b[5m");
  c.reverse = Gives("rev", {}, "\x1b[7m");
  c.sgr0 = !Str("sgr0").empty();
  c.clear = Str("clear");
  if (c.clear.empty() && Gives("ed", {}, "\x1b[J")) c.clear = "\x1b[H\x1b[J";
  c.alt_on = Str("smcup");
  c.alt_off = Str("rmcup");
  if (c.alt_on.empty() || c.alt_off.empty()) c.alt_on = c.alt_off = "";
  c.cursor_off = Str("civis");
  c.cursor_on = Str("cnorm");
  if (c.cursor_off.empty() || c.cursor_on.empty()) c.cursor_off = c.cursor_on = "";
  if (c.wrap_off.empty() || c.wrap_on.empty()) c.wrap_off = c.wrap_on = "";
  // Bracketed paste where the entry says the terminal has it (xterm and
  // its kin list it as BE / BD).
  c.paste_on = Str("BE");
  c.paste_off = Str("BD");
  if (c.paste_on.empty() || c.paste_off.empty()) c.paste_on = c.paste_off = "";
  c.mouse = !Str("kmous").empty();
  c.usable = Gives("cup", {4, 9}, "\x1b[5;10H") && !c.clear.empty();
  return c;
}

// Loads the entry of `term` as the current one; false when there is none.
bool SetUpEntry(const char* term) {
  int err = 0;
  return setupterm(term, 1, &err) == OK && err == 1;
}

void DropEntry() {
  TERMINAL* t = cur_term;
  set_curterm(nullptr);
  del_curterm(t);
}

}  // namespace

TermCaps XtermCaps() {
  TermCaps c;
  SetAnsiColours(c, 16);
  c.clear = "\x1b[H\x1b[2J";
  c.alt_on = "\x1b[?1049h";
  c.alt_off = "\x1b[?1049l";
  c.cursor_off = "\x1b[?25l";
  c.cursor_on = "\x1b[?25h";
  c.wrap_off = "\x1b[?7l";
  c.wrap_on = "\x1b[?7h";
  c.paste_on = "\x1b[?2004h";
  c.paste_off = "\x1b[?2004l";
  return c;
}

TermCaps BbsCaps(bool bright_bg) {
  TermCaps c;
  c.bbs = true;
  c.own_bg_black = true;  // grey on black, as the PC's text screen
  c.hpa = c.ech = false;
  c.scroll = false;
  c.mouse = false;
  SetAnsiColours(c, 8);
  c.blink_is_bright_bg = bright_bg;
  c.clear = "\x1b[2J";
  if (bright_bg) {
    c.bright_bg_on = "\x1b[?33h";
    c.bright_bg_off = "\x1b[?33l";
    c.cursor_off = "\x1b[?25l";
    c.cursor_on = "\x1b[?25h";
    c.wrap_off = "\x1b[?7l";
    c.wrap_on = "\x1b[?7h";
  } else {
    c.last_cell_scrolls = true;  // ANSI.SYS and its kind wrap at once
  }
  return c;
}

TermCaps EntryCaps(const char* term) {
  TermCaps none;
  none.usable = false;
  if (!term || !*term || !SetUpEntry(term)) return none;
  TermCaps c = FromEntry();
  DropEntry();
  return c;
}

void TakeBbsEntry(TermCaps& c, const char* term) {
  if (!term || !*term || !SetUpEntry(term)) return;
  c.scroll = ScrollsByLines();
  c.bce = Flag("bce");
  if (c.wrap_off.empty()) c.last_cell_scrolls = Flag("am") && !Flag("xenl");
  DropEntry();
}

std::string TermRefusal(const char* program, const char* term) {
  std::string head = std::string(program) + " : ";
  const char* fix =
      " : impossible d'afficher les écrans ; lancez-le avec TERM=xterm-256color"
      " (ou le nom de votre terminal)";
  if (!term || !*term) return head + "la variable TERM n'est pas définie" + fix;
  std::string name;
  for (const char* p = term; *p && name.size() < 40; ++p)
    name += static_cast<unsigned char>(*p) >= 0x20 && *p != 0x7F ? *p : '?';
  int err = 0;
  bool known = setupterm(term, 1, &err) == OK && err == 1;
  if (known) DropEntry();
  if (!known) return head + "le terminal TERM=" + name + " est inconnu de terminfo" + fix;
  return head + "le terminal TERM=" + name + " ne sait pas placer le curseur" + fix;
}
