/*
 * Turns terminal links into comma-separated text and parses them back, expecting the same link
 * each time. Malformed texts must be refused with the caller's link unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/term/terminal.h"

namespace {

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
  links[4].fd = 0;
  links[4].stream = links[4].telnet = links[4].bbs = true;
  links[4].rows = 43;
  links[4].door = true;
  for (const TerminalLink& link : links) {
    TerminalLink back;
    // A link without a descriptor, such as links[0], has no fd item in its text, so the parser
    // must itself put the default back over 99.
    back.fd = 99;  // overwritten whole
    ASSERT_TRUE(ParseTerminalLink(TerminalLinkText(link), back)) << TerminalLinkText(link);
    EXPECT_TRUE(Same(back, link)) << TerminalLinkText(link);
  }
  // A default link writes as empty text, while descriptor 0 in links[4] is still written as fd=0.
  EXPECT_EQ(TerminalLinkText(links[0]), "");
  EXPECT_EQ(TerminalLinkText(links[2]), "fd=7,telnet,bbs");
  EXPECT_EQ(TerminalLinkText(links[4]), "fd=0,stream,telnet,rows=43,bbs,door");
}

TEST(TerminalLinkText, AMalformedTextLeavesTheLinkAlone) {
  for (const char* bad : {"fd=", "fd=-1", "fd=3x", "rows=a", "telnet,", ",stream", "tty", "bbs,,",
                          "fd=99999999999"}) {
    TerminalLink link;
    link.fd = 4;
    EXPECT_FALSE(ParseTerminalLink(bad, link)) << bad;
    EXPECT_EQ(link.fd, 4) << bad;
  }
}

}  // namespace
