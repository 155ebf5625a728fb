#include <gtest/gtest.h>

#include <string>

#include "common/term/term_profile.h"

namespace {

using L = ScreenLeave;
constexpr Charset U = Charset::kUtf8, C = Charset::kCp437;

// Where vorlix runs: on its own, inside tmux (TMUX set), inside GNU screen
// (STY set).
enum Where { kAlone, kTmux, kScreen };

struct ProfileCase {
  const char* term;
  Where where;
  Charset charset;
  bool joins;  // Escape read with a key is Escape, then that key
  ScreenLeave leave;
  bool mouse, paste, alt;
  int colours;
};

std::string Name(const ProfileCase& c) {
  static const char* kWhere[] = {"alone", "in tmux", "in screen"};
  return std::string(c.term) + " " + kWhere[c.where];
}

// Every TERM of the README's table, on its own and inside tmux and screen.
TEST(TermProfile, EveryListedTermInsideAndOutsideMultiplexers) {
  const ProfileCase cases[] = {
      {"xterm-256color", kAlone, U, false, L::kAltScreen, true, true, true, 16},
      {"xterm-256color", kTmux, U, true, L::kAltScreen, true, true, true, 16},
      {"xterm-256color", kScreen, U, true, L::kClearThenAltScreen, true, true, true, 16},
      {"xterm", kAlone, U, false, L::kAltScreen, true, true, true, 8},
      {"tmux-256color", kAlone, U, true, L::kAltScreen, true, true, true, 16},
      {"tmux-256color", kTmux, U, true, L::kAltScreen, true, true, true, 16},
      // tmux's old default TERM is "screen": inside tmux it is not screen.
      {"screen", kAlone, U, true, L::kClearThenAltScreen, true, false, true, 8},
      {"screen", kTmux, U, true, L::kAltScreen, true, false, true, 8},
      {"screen", kScreen, U, true, L::kClearThenAltScreen, true, false, true, 8},
      {"screen-256color", kScreen, U, true, L::kClearThenAltScreen, true, false, true, 16},
      {"linux", kAlone, U, false, L::kClear, false, false, false, 8},
      {"linux", kTmux, U, true, L::kClear, false, false, false, 8},
      {"linux", kScreen, U, true, L::kClear, false, false, false, 8},
      {"vt220", kAlone, U, false, L::kClear, false, false, false, 0},
      {"vt220", kScreen, U, true, L::kClear, false, false, false, 0},
      {"ansi", kAlone, C, true, L::kClear, false, false, false, 8},
      {"pcansi", kTmux, C, true, L::kClear, false, false, false, 8},
      {"syncterm", kAlone, C, true, L::kClear, false, false, false, 8},
      {"ansi-bbs", kScreen, C, true, L::kClear, false, false, false, 8},
  };
  for (const ProfileCase& c : cases) {
    TermEnv env;
    env.term = c.term;
    if (c.where == kTmux) env.tmux = "/tmp/tmux-1000/default,4242,0";
    if (c.where == kScreen) env.sty = "4242.pts-0.host";
    TermProfile p = ResolveTermProfile(env);
    ASSERT_TRUE(p.usable()) << Name(c);
    EXPECT_EQ(p.charset, c.charset) << Name(c);
    EXPECT_EQ(p.escape_joins_key, c.joins) << Name(c);
    EXPECT_EQ(p.leave, c.leave) << Name(c);
    EXPECT_EQ(p.mouse(), c.mouse) << Name(c);
    EXPECT_EQ(p.paste(), c.paste) << Name(c);
    EXPECT_EQ(p.alt_screen(), c.alt) << Name(c);
    EXPECT_EQ(p.caps.colours, c.colours) << Name(c);
    EXPECT_EQ(p.caps.bbs, c.charset == C) << Name(c);
    EXPECT_FALSE(p.stream()) << Name(c);
  }
}

// VORLIX_CHARSET wins over TERM and the link; unset or empty, the BBS
// terminals and a BBS caller get cp437.
TEST(TermProfile, CharsetFromSettingTermAndLink) {
  struct Case {
    const char* charset;
    const char* term;
    bool bbs_link;
    Charset want;
  };
  for (const Case& c :
       {Case{nullptr, nullptr, false, U}, Case{"cp437", "xterm", false, C},
        Case{"CP437", nullptr, false, C}, Case{nullptr, "ansi-m", false, U},
        Case{"utf-8", "syncterm", false, U}, Case{"", "ansi", false, C},
        Case{nullptr, "xterm-256color", true, C}, Case{"utf8", "xterm-256color", true, U}}) {
    TermEnv env;
    env.term = c.term;
    env.charset = c.charset;
    TerminalLink link;
    link.bbs = c.bbs_link;
    EXPECT_EQ(ResolveTermProfile(env, link).charset, c.want)
        << (c.charset ? c.charset : "-") << " / " << (c.term ? c.term : "-") << " / " << c.bbs_link;
  }
}

// A door's caller: whatever TERM says (even none), the BBS form, Escape
// joined with a key, cleared on leaving; the link's rows and stream carried.
TEST(TermProfile, ADoorCallerGetsTheBbsForm) {
  TerminalLink link;
  link.bbs = link.door = link.stream = true;
  link.rows = 43;
  for (const char* term : {static_cast<const char*>(nullptr), "dumb", "xterm-256color"}) {
    TermEnv env;
    env.term = term;
    TermProfile p = ResolveTermProfile(env, link);
    std::string name = term ? term : "(unset)";
    EXPECT_TRUE(p.usable()) << name;
    EXPECT_TRUE(p.caps.bbs && p.caps.blink_is_bright_bg) << name;
    EXPECT_TRUE(p.escape_joins_key) << name;
    EXPECT_EQ(p.leave, L::kClear) << name;
    EXPECT_TRUE(p.stream()) << name;
    EXPECT_EQ(p.stream_rows(), 43) << name;
  }
  // A door on the user's own terminal (no ANSI in the drop file) keeps
  // TERM's forms, but a link that packs keys still joins Escape.
  TerminalLink plain;
  plain.door = true;
  TermEnv env;
  env.term = "xterm-256color";
  TermProfile p = ResolveTermProfile(env, plain);
  EXPECT_FALSE(p.caps.bbs);
  EXPECT_TRUE(p.escape_joins_key);
  EXPECT_EQ(p.stream_rows(), 25);
  // A caller's rows from 24 up are used, up to the tallest screen.
  for (auto [rows, used] : {std::pair{23, 25}, {24, 24}, {30, 30}, {66, 50}}) {
    link.rows = rows;
    EXPECT_EQ(ResolveTermProfile(env, link).stream_rows(), used) << rows;
  }
}

TEST(TermProfile, TermsThatCannotShowTheScreens) {
  for (const char* term : {static_cast<const char*>(nullptr), "", "dumb", "no-such-terminal-xyz"}) {
    TermEnv env;
    env.term = term;
    env.tmux = "/tmp/tmux-1000/default,1,0";
    EXPECT_FALSE(ResolveTermProfile(env).usable()) << (term ? term : "(unset)");
  }
}

}  // namespace
