#include "common/term/term_profile.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

namespace {

// The form a TERM name asks for.
enum class Form {
  kEntry,      // what its terminfo entry lists
  kPcAnsi,     // the PC-ANSI form, no private modes (ANSI.SYS and its kind)
  kBbsClient,  // the PC-ANSI form with SyncTERM's private modes
};

// What a TERM name says beyond its terminfo entry.
struct TermQuirk {
  const char* name;
  bool prefix;  // also the names that start with it ("screen.xterm-256color")
  Form form;
  bool no_mouse;  // lists a mouse key but answers none of xterm's mouse modes
  bool tmux;      // tmux: holds a lone Escape and sends it with the next key
  bool screen;    // GNU screen: the same, and ignores the alternate screen
                  // unless `altscreen on` is set
};

constexpr TermQuirk kQuirks[] = {
    {"ansi", false, Form::kPcAnsi, false, false, false},
    {"pcansi", false, Form::kPcAnsi, false, false, false},
    {"ansi-bbs", false, Form::kBbsClient, false, false, false},
    {"syncterm", false, Form::kBbsClient, false, false, false},
    {"linux", true, Form::kEntry, true, false, false},
    {"tmux", true, Form::kEntry, false, true, false},
    {"screen", true, Form::kEntry, false, false, true},
};

TermQuirk QuirkOf(const char* term) {
  if (term)
    for (const TermQuirk& q : kQuirks) {
      size_t n = std::strlen(q.name);
      if (q.prefix ? std::strncmp(term, q.name, n) == 0 : std::strcmp(term, q.name) == 0) return q;
    }
  return TermQuirk{"", false, Form::kEntry, false, false, false};
}

bool Set(const char* v) {
  return v && *v;
}

}  // namespace

TermEnv TermEnvOfProcess() {
  TermEnv env;
  env.term = std::getenv("TERM");
  env.tmux = std::getenv("TMUX");
  env.sty = std::getenv("STY");
  env.charset = std::getenv("VORLIX_CHARSET");
  return env;
}

TermProfile ResolveTermProfile(const TermEnv& env, const TerminalLink& link) {
  TermProfile p;
  p.link = link;
  TermQuirk q = QuirkOf(env.term);
  if (link.bbs) {
    // A door's caller is not the terminal TERM names: the BBS client form.
    p.caps = BbsCaps(true);
  } else if (q.form != Form::kEntry) {
    p.caps = BbsCaps(q.form == Form::kBbsClient);
    TakeBbsEntry(p.caps, env.term);
  } else {
    p.caps = EntryCaps(env.term);
    if (q.no_mouse) p.caps.mouse = false;
  }
  bool bbs = p.caps.bbs;
  // The terminals of bulletin-board users speak cp437.
  if (Set(env.charset)) {
    p.charset = strcasecmp(env.charset, "cp437") == 0 ? Charset::kCp437 : Charset::kUtf8;
  } else {
    p.charset = bbs ? Charset::kCp437 : Charset::kUtf8;
  }
  bool in_tmux = Set(env.tmux) || q.tmux;
  // TERM=screen is also tmux's old default name for itself.
  bool in_screen = Set(env.sty) || (q.screen && !Set(env.tmux));
  p.escape_joins_key = in_tmux || in_screen || q.screen || bbs || link.door;
  p.bbs_keys = bbs || link.door;
  if (!p.alt_screen()) {
    p.leave = ScreenLeave::kClear;
  } else if (in_screen) {
    p.leave = ScreenLeave::kClearThenAltScreen;
  }
  return p;
}
