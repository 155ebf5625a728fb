#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/term/term_caps.h"
#include "common/term/term_render.h"
#include "support/fixtures.h"

namespace {

// What the installed terminfo entries give (ncurses-base ships them all).
TEST(TermCaps, FormsFollowTheTerminfoEntry) {
  struct Case {
    const char* term;
    bool bce, scroll, hpa, ech, alt, mouse, paste;
    int colours;
  };
  for (const Case& c : {
           Case{"xterm-256color", true, true, true, true, true, true, true, 16},
           Case{"tmux-256color", false, true, true, false, true, true, true, 16},
           Case{"screen", false, true, true, false, true, true, false, 8},
           Case{"linux", true, true, true, true, false, false, false, 8},
           Case{"vt220", false, true, false, true, false, false, false, 0},
       }) {
    TermCaps k = ProfileOfTerm(c.term).caps;
    EXPECT_TRUE(k.usable) << c.term;
    EXPECT_FALSE(k.bbs) << c.term;
    EXPECT_EQ(k.bce, c.bce) << c.term;
    EXPECT_EQ(k.scroll, c.scroll) << c.term;
    EXPECT_EQ(k.hpa, c.hpa) << c.term;
    EXPECT_EQ(k.ech, c.ech) << c.term;
    EXPECT_EQ(!k.alt_on.empty(), c.alt) << c.term;
    EXPECT_EQ(k.mouse, c.mouse) << c.term;
    EXPECT_EQ(!k.paste_on.empty(), c.paste) << c.term;
    EXPECT_EQ(k.colours, c.colours) << c.term;
    EXPECT_FALSE(k.last_cell_scrolls) << c.term;
  }
  TermCaps xterm = ProfileOfTerm("xterm-256color").caps;
  EXPECT_EQ(xterm.fg[9], "91");
  EXPECT_EQ(xterm.bg[4], "44");
  EXPECT_EQ(xterm.alt_on, "\x1b[?1049h\x1b[22;0;0t");
  EXPECT_EQ(ProfileOfTerm("screen").caps.fg[12], "");  // 8 colours only
}

// The BBS TERMs keep the built-in PC-ANSI form with or without an entry
// (whose bce counts where there is one); the BBS clients (and any door
// caller) show blink as a bright background and erase in colour.
TEST(TermCaps, BbsTermsKeepThePcAnsiForm) {
  struct Case {
    const char* term;
    bool force;
    bool bright_bg;  // and bce
  };
  for (const Case& c :
       {Case{"ansi", false, false}, Case{"pcansi", false, false}, Case{"ansi-bbs", false, true},
        Case{"syncterm", false, true}, Case{"dumb", true, true}, Case{nullptr, true, true},
        Case{"xterm-256color", true, true}}) {
    std::string name = c.term ? c.term : "(unset)";
    TermEnv env;
    env.term = c.term;
    TerminalLink link;
    link.bbs = c.force;
    TermCaps k = ResolveTermProfile(env, link).caps;
    EXPECT_TRUE(k.usable) << name;
    EXPECT_TRUE(k.bbs) << name;
    EXPECT_EQ(k.colours, 8) << name;
    EXPECT_FALSE(k.hpa || k.ech || k.mouse || k.scroll) << name;
    EXPECT_TRUE(k.paste_on.empty() && k.alt_on.empty()) << name;
    EXPECT_EQ(k.blink_is_bright_bg, c.bright_bg) << name;
    EXPECT_EQ(k.bce, c.bright_bg) << name;
    EXPECT_EQ(k.bright_bg_on, c.bright_bg ? "\x1b[?33h" : "") << name;
    // Without autowrap off, the bottom-right cell would scroll the screen.
    EXPECT_EQ(k.last_cell_scrolls, k.wrap_off.empty()) << name;
  }
}

TEST(TermCaps, TerminalsThatCannotShowTheScreens) {
  for (const char* term : {static_cast<const char*>(nullptr), "", "dumb", "no-such-terminal-xyz"})
    EXPECT_FALSE(ProfileOfTerm(term).caps.usable) << (term ? term : "(unset)");
  std::string dumb = TermRefusal("vorlix", "dumb");
  EXPECT_NE(dumb.find("vorlix : "), std::string::npos) << dumb;
  EXPECT_NE(dumb.find("TERM=dumb"), std::string::npos) << dumb;
  EXPECT_NE(dumb.find("TERM=xterm-256color"), std::string::npos) << dumb;
  std::string unset = TermRefusal("vx_vore", nullptr);
  EXPECT_NE(unset.find("vx_vore : "), std::string::npos) << unset;
  EXPECT_NE(unset.find("TERM n'est pas définie"), std::string::npos) << unset;
  std::string unknown = TermRefusal("vorlix", "no-such\x1b[2J");
  EXPECT_NE(unknown.find("inconnu"), std::string::npos) << unknown;
  EXPECT_EQ(unknown.find('\x1b'), std::string::npos) << "a control byte of TERM is shown";
  EXPECT_EQ(dumb.find('\n'), std::string::npos);
}

// The colours a terminal lacks become the nearest ones it has.
TEST(FrameRendererShown, ColoursTheTerminalLacks) {
  struct Case {
    const char* what;
    TermCaps caps;
    uint8_t attr, shown;
  };
  TermCaps mono = ProfileOfTerm("vt220").caps;
  for (const Case& c : {
           Case{"16 colours keep all", XtermCaps(), 0xE9, 0xE9},
           Case{"8: bright background to its dark pair", ProfileOfTerm("screen").caps, 0xE9, 0x69},
           Case{"BBS console: the dark pair too", BbsCaps(false), 0xBF, 0x3F},
           Case{"BBS client: blink shows it", BbsCaps(true), 0xBF, 0xBF},
           Case{"no colour: light background reversed", mono, 0x30, 0x70},
           Case{"no colour: bright text bold", mono, 0x1F, 0x0F},
           Case{"no colour: dark text on dark", mono, 0x14, 0x07},
           Case{"no colour: light on light reversed", mono, 0x7E, 0x70},
       }) {
    FrameRenderer r(Charset::kUtf8, c.caps);
    EXPECT_EQ(int(r.Shown(Cell{'x', c.attr}).attr), int(c.shown)) << c.what;
  }
}

// Without bce, blanks go out as blanks (an erase would show the
// terminal's own colours); with it, as an erase.
TEST(FrameRendererShown, ErasesOnlyWhereTheyShowTheBackground) {
  Screen s;
  for (const char* term : {"screen", "linux"}) {
    FrameRenderer r(Charset::kUtf8, ProfileOfTerm(term).caps);
    r.SetTerminalSize(25, 80);
    std::string out;
    r.Render(s, out);
    Screen blue = s;
    for (int c = 1; c <= 80; ++c) blue.At(3, c).attr = 0x1F;
    out.clear();
    r.Render(blue, out);
    bool bce = std::string(term) == "linux";
    EXPECT_EQ(out.find("\x1b[K") != std::string::npos, bce) << term;
    EXPECT_EQ(out.find(std::string(80, ' ')) != std::string::npos, !bce) << term;
  }
  // A PC ANSI terminal without bce still erases to its own black.
  FrameRenderer ansi(Charset::kCp437, ProfileOfTerm("ansi").caps);
  ansi.SetTerminalSize(25, 80);
  Screen text = s;
  for (int c = 1; c <= 80; ++c) text.At(4, c) = Cell{'x', 0x1F};
  std::string out;
  ansi.Render(text, out);
  out.clear();
  ansi.Render(s, out);
  EXPECT_EQ(out, "\x1b[4;1H\x1b[K");  // grey on black already set
}

}  // namespace
