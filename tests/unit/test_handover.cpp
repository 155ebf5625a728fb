/*
 * Checks what one program hands the next: a terminal link, a list of comma-joined words, the
 * shared-screen mark and the session limits. Links are written by TerminalLinkText and read back
 * by ParseTerminalLink, and a refused text has to leave the caller's object as it was. The screen
 * and limits tests change the environment of the whole test process, so they clear what they set
 * before they end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/term/handover.h"

namespace {

// A field added to TerminalLink has to be compared here too, or the round trip would pass without
// checking it.
bool Same(const TerminalLink& a, const TerminalLink& b) {
  return a.fd == b.fd && a.stream == b.stream && a.telnet == b.telnet && a.rows == b.rows &&
         a.bbs == b.bbs && a.door == b.door;
}

TEST(TerminalLinkText, EveryLinkComesBackFromItsText) {
  TerminalLink links[5];
  links[1].stream = true;
  links[2].fd = 7;
  links[2].telnet = true;
  links[2].bbs = true;
  links[3].stream = true;
  links[3].rows = 50;
  // Descriptor 0 is a real value and must be written as fd=0, not taken for unset.
  links[4].fd = 0;
  links[4].stream = links[4].telnet = links[4].bbs = true;
  links[4].rows = 43;
  links[4].door = true;
  for (const TerminalLink& link : links) {
    TerminalLink back;
    // links[0] has an empty text that names no fd, so the parser itself must replace this 99 with
    // the default.
    back.fd = 99;  // overwritten whole
    ASSERT_TRUE(ParseTerminalLink(TerminalLinkText(link), back)) << TerminalLinkText(link);
    EXPECT_TRUE(Same(back, link)) << TerminalLinkText(link);
  }
  EXPECT_EQ(TerminalLinkText(links[0]), "");
  EXPECT_EQ(TerminalLinkText(links[2]), "fd=7,telnet,bbs");
  EXPECT_EQ(TerminalLinkText(links[4]), "fd=0,stream,telnet,rows=43,bbs,door");
}

TEST(TerminalLinkText, AMalformedTextLeavesTheLinkAlone) {
  for (const char* bad : {"fd=", "fd=-1", "fd=3x", "rows=a", "telnet,", ",stream", "tty", "bbs,,",
                          "fd=99999999999"}) {
    TerminalLink link;
    // If the digits of "fd=3x" were stored before the tail is checked, this 4 would turn into 3.
    link.fd = 4;
    EXPECT_FALSE(ParseTerminalLink(bad, link)) << bad;
    EXPECT_EQ(link.fd, 4) << bad;
  }
}

// The one encoding of every hand-over variable: names alone or with a
// value, joined by commas.
TEST(HandOverWords, SplitAndJoinBackAndRefuseDamage) {
  std::vector<HandOverWord> words;
  ASSERT_TRUE(SplitHandOver("fd=7,stream,warn=60.000", words));
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0].name, "fd");
  EXPECT_EQ(words[0].value, "7");
  EXPECT_TRUE(words[0].has_value);
  EXPECT_EQ(words[1].name, "stream");
  EXPECT_FALSE(words[1].has_value);
  EXPECT_EQ(JoinHandOver(words), "fd=7,stream,warn=60.000");
  ASSERT_TRUE(SplitHandOver("", words));
  EXPECT_TRUE(words.empty());
  for (const char* bad : {",", "a,", ",a", "a,,b", "=1", "a=", "a=1,=2"}) {
    // A list emptied before "," is refused would show up as size 0.
    std::vector<HandOverWord> kept(1);
    EXPECT_FALSE(SplitHandOver(bad, kept)) << bad;
    EXPECT_EQ(kept.size(), 1u) << bad;
  }
}

// The child about to start shares the screen; afterwards the variable is
// as it was, also in a program that was itself handed the screen.
TEST(HandOverScreen, SharedForTheChildThenPutBack) {
  // The null pointer stands for an unset variable; its cast gives both list elements one type,
  // without which the loop does not compile.
  for (const char* before : {static_cast<const char*>(nullptr), "1"}) {
    if (before) {
      setenv("VORLIX_SHARED_SCREEN", before, 1);
    } else {
      unsetenv("VORLIX_SHARED_SCREEN");
    }
    bool handed = ScreenHandedDown();
    EXPECT_EQ(handed, before != nullptr);
    HandScreenOver();
    EXPECT_TRUE(ScreenHandedDown());
    TakeScreenBack();
    EXPECT_EQ(ScreenHandedDown(), handed);
  }
  // The last pass leaves the variable at "1", which later tests in this process must not inherit.
  unsetenv("VORLIX_SHARED_SCREEN");
}

// The limits as a child reads them: what the parent handed down, or none.
TEST(HandOverLimits, HandedDownAndTakenBack) {
  SessionLimits l;
  l.time_left = 12.5;
  l.warn_before = 3;
  HandLimitsDown(&l);
  SessionLimits back;
  ASSERT_TRUE(SessionLimitsFromEnv(back));
  EXPECT_NEAR(back.time_left, 12.5, 1e-6);
  EXPECT_EQ(back.idle, -1);
  EXPECT_EQ(back.warn_before, 3);
  // A null pointer withdraws the limits, which also keeps them from later tests.
  HandLimitsDown(nullptr);
  EXPECT_FALSE(SessionLimitsFromEnv(back));
}

}  // namespace
