// A door's caller on a telnet socket or a pipe: the terminal back end with
// no terminal at all, driven from the other end as a BBS client would.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/harness.h"
#include "e2e/socket_caller.h"

namespace fs = std::filesystem;
using namespace std::string_literals;
using e2e::SocketCaller;
using e2e::SocketCallerOptions;

namespace {

class DoorLinkE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vxlink-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return (fs::path(dir_) / name).string(); }
  std::string Slurp(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  SocketCallerOptions ChildOn(const std::string& link) const {
    SocketCallerOptions o;
    o.program = e2e::BuildPath("term_child");
    o.cwd = dir_;
    o.env = {"VORLIX_LINK=" + link, "TERM_CHILD_MARK=" + Path("mark"), "VORLIX_MOUSE=off"};
    o.stderr_path = Path("stderr");
    return o;
  }

  std::string dir_;
};

TEST_F(DoorLinkE2E, TelnetCommandsNeverBecomeKeysAndByte255IsDoubled) {
  SocketCaller c(ChildOn("fd=5,telnet,bbs"));
  ASSERT_TRUE(c.Started());
  ASSERT_TRUE(c.WaitForRowText(1, "term_child prêt")) << c.Dump() << Slurp("stderr");
  ASSERT_TRUE(c.WaitForRowText(8, "octet 255: :")) << c.Dump();
  EXPECT_NE(c.Raw().find("255:\xff\xff:"), std::string::npos) << "byte 255 goes out as IAC IAC";
  EXPECT_FALSE(c.SentTelnetCommand());

  // A client's negotiation and window size around a key, then a command
  // split across two writes.
  c.Send(
      "\xff\xfb\x01\xff\xfd\x03"
      "a\xff\xfa\x1f\x00\x50\xff\xff\x19\xff\xf0"s);
  ASSERT_TRUE(c.WaitForRowText(3, "touche: 97 ")) << c.Dump();
  c.Send("\xff");
  c.Send(
      "\xfd\x18"
      "b");
  ASSERT_TRUE(c.WaitForRowText(3, "touche: 98 ")) << c.Dump();
  c.Send(std::string("\r\0", 2));
  ASSERT_TRUE(c.WaitForRowText(3, "touche: 13 ")) << c.Dump();
  c.Send("\r\n");
  ASSERT_TRUE(c.WaitForRowText(9, "touches 4 ")) << c.Dump();
  c.Send("\xff\xff");
  ASSERT_TRUE(c.WaitForRowText(3, "touche: 255 ")) << c.Dump();
  EXPECT_TRUE(c.WaitForRowText(9, "touches 5 ")) << "each Enter pair is one key: " << c.Dump();

  c.Send("q");
  EXPECT_EQ(c.WaitExit(), 0) << c.Dump() << Slurp("stderr");
  EXPECT_FALSE(c.SentTelnetCommand());
}

TEST_F(DoorLinkE2E, AChildStartedMeanwhileDrawsOnTheSameLink) {
  SocketCaller c(ChildOn("fd=5,telnet,bbs"));
  ASSERT_TRUE(c.WaitForRowText(1, "term_child prêt")) << c.Dump() << Slurp("stderr");
  c.Send("s");
  ASSERT_TRUE(c.WaitForRowText(1, "enfant prêt")) << c.Dump() << Slurp("stderr");
  EXPECT_TRUE(c.WaitForRowText(2, "partagé=1")) << c.Dump();
  c.Send("\xff\xfb\x01z");
  ASSERT_TRUE(c.WaitForRowText(3, "touche: 122 ")) << "the child reads the caller: " << c.Dump();
  c.Send("q");
  ASSERT_TRUE(c.WaitForRowText(6, "enfant fini 0")) << c.Dump() << Slurp("stderr");
  ASSERT_TRUE(c.WaitForRowText(1, "term_child prêt")) << "repainted after the child: " << c.Dump();
  c.Send("y");
  ASSERT_TRUE(c.WaitForRowText(3, "touche: 121 ")) << c.Dump();
  c.Send("q");
  EXPECT_EQ(c.WaitExit(), 0) << c.Dump();
}

TEST_F(DoorLinkE2E, TheCallerHangingUpEndsTheRunWithItsCleanup) {
  // Both forms of door link: a telnet socket handle, and a "stdio" door
  // whose standard input and output are the socket.
  for (const char* link : {"fd=5,telnet,bbs", "stream"}) {
    SocketCallerOptions o = ChildOn(link);
    if (std::string(link) == "stream") {
      o.child_fd = -1;
      o.telnet = false;
    }
    fs::remove(Path("mark"));
    SocketCaller c(o);
    ASSERT_TRUE(c.WaitForRowText(1, "term_child prêt")) << link << c.Dump() << Slurp("stderr");
    c.Send("k");
    ASSERT_TRUE(c.WaitForRowText(3, "touche: 107 ")) << link << c.Dump();
    c.Close();
    EXPECT_EQ(c.WaitExit(1.0), 1) << link << ": ends within a second of the hang-up";
    EXPECT_EQ(Slurp("mark"), "cleanup\n") << link;
    EXPECT_EQ(Slurp("stderr"), "") << link;
  }
}

TEST_F(DoorLinkE2E, AClosedHandleIsRefusedInOneLine) {
  SocketCallerOptions o = ChildOn("fd=7,telnet,bbs");
  SocketCaller c(o);
  EXPECT_EQ(c.WaitExit(), 1);
  EXPECT_EQ(Slurp("stderr"), "term_child: pas de liaison avec l'appelant (descripteur 7 fermé)\n");
  EXPECT_EQ(c.Raw(), "");
}

}  // namespace
