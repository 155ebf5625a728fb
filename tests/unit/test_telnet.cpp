#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "common/term/telnet.h"

namespace {

using namespace std::string_literals;

struct StripCase {
  std::string in;
  std::string keys;
};

// Each case read whole, and read in two parts at every split point: the
// keys never depend on where a read ends.
const StripCase kStripCases[] = {
    {"abc"s, "abc"s},
    {"a\xff\xfb\x01z"s, "az"s},                            // IAC WILL ECHO
    {"\xff\xfd\x03\xff\xfe\x22q"s, "q"s},                  // IAC DO SGA, IAC DONT LINEMODE
    {"\xff\xfc\xffx"s, "x"s},                              // an option byte 255 is no data
    {"\xff\xf1\xff\xf6\xff\xf9k"s, "k"s},                  // NOP, AYT, GA
    {"\xff\xf0s"s, "s"s},                                  // a stray SE
    {"\xff\xff"s, "\xff"s},                                // IAC IAC: the byte 255
    {"a\xff\xfa\x18\x00VT100\xff\xf0z"s, "az"s},           // terminal type
    {"\xff\xfa\x1f\x00\x50\xff\xff\x19\xff\xf0w"s, "w"s},  // window size holding a 255
    {"\xff\xfa\x18qx\r\xff\xf1\x1b[A\xff\xf0"
     "d"s,
     "d"s},  // keys inside a subnegotiation
    {"\r\n"s, "\r"s},
    {"\r\0"s, "\r"s},
    {"\r\r\n"s, "\r\r"s},
    {"\r\xff\xf1\n"s, "\r"s},  // a command between CR and LF
    {"\n"s, "\n"s},
    {"\0"s, "\0"s},
    {"x\r"s, "x\r"s},
    {"\x1b[B\xff\xfb\x18\x1b[A"s, "\x1b[B\x1b[A"s},
};

TEST(TelnetInputFilter, DropsCommandsAndFoldsEnterWhereverTheReadsSplit) {
  for (const StripCase& c : kStripCases) {
    for (size_t cut = 0; cut <= c.in.size(); ++cut) {
      TelnetInput st;
      std::string keys;
      TelnetStripInput(st, std::string_view(c.in).substr(0, cut), keys);
      TelnetStripInput(st, std::string_view(c.in).substr(cut), keys);
      EXPECT_EQ(keys, c.keys) << "case of " << c.in.size() << " bytes cut at " << cut;
    }
  }
}

TEST(TelnetInputFilter, ByteAtATimeGivesTheSameKeys) {
  for (const StripCase& c : kStripCases) {
    TelnetInput st;
    std::string keys;
    for (char b : c.in) TelnetStripInput(st, std::string_view(&b, 1), keys);
    EXPECT_EQ(keys, c.keys);
  }
}

TEST(TelnetInputFilter, EndsInDataStateAfterEachCompleteCommand) {
  TelnetInput st;
  std::string keys;
  TelnetStripInput(st, "\xff\xfa\x18", keys);
  EXPECT_EQ(st.state, TelnetInput::State::kSub);
  TelnetStripInput(st, "\xff\xf0", keys);
  EXPECT_EQ(st.state, TelnetInput::State::kData);
  EXPECT_EQ(keys, "");
}

// A transfer's bytes: the commands still go, but every data byte stays,
// CR LF and CR NUL included.
TEST(TelnetInputFilter, BinaryKeepsEveryDataByte) {
  const StripCase kBinary[] = {
      {"\r\n"s, "\r\n"s},
      {"\r\0"s, "\r\0"s},
      {"*\x18"
       "B01\r\x8a\x11"s,
       "*\x18"
       "B01\r\x8a\x11"s},
      {"\r\xff\xf1\n\xff\xff"s, "\r\n\xff"s},
      {"\x18\x18\xff\xfb\x00\x18"s, "\x18\x18\x18"s},
  };
  for (const StripCase& c : kBinary) {
    for (size_t cut = 0; cut <= c.in.size(); ++cut) {
      TelnetInput st;
      st.binary = true;
      std::string bytes;
      TelnetStripInput(st, std::string_view(c.in).substr(0, cut), bytes);
      TelnetStripInput(st, std::string_view(c.in).substr(cut), bytes);
      EXPECT_EQ(bytes, c.keys) << "case of " << c.in.size() << " bytes cut at " << cut;
    }
  }
}

TEST(TelnetInputFilter, ASubnegotiationWithoutItsEndIsGivenUp) {
  // Within the bound (a 255 inside counted too) it is still one command;
  // past it, what follows is the caller's input again, however it is read.
  std::string within =
      "\xff\xfa\x18" + std::string(kMaxSubnegotiation - 2, 'a') + "\xff\xff" + "\xff\xf0k";
  std::string endless = "\xff\xfa" + std::string(kMaxSubnegotiation, 'a') + "xy";
  for (size_t chunk : {size_t{1}, size_t{7}, size_t{4096}}) {
    for (const auto& [in, want] : {std::pair{within, "k"s}, std::pair{endless, "xy"s}}) {
      TelnetInput st;
      std::string keys;
      for (size_t at = 0; at < in.size(); at += chunk)
        TelnetStripInput(st, std::string_view(in).substr(at, chunk), keys);
      EXPECT_EQ(keys, want) << "read " << chunk << " bytes at a time";
      EXPECT_EQ(st.state, TelnetInput::State::kData);
    }
  }
}

TEST(TelnetOutput, DoublesEveryByte255AndNothingElse) {
  std::string out = "p";
  TelnetDoubleOutput(
      "a\xff\xff"
      "b\xfe\xfa\xf0\xff",
      out);
  EXPECT_EQ(out,
            "pa\xff\xff\xff\xff"
            "b\xfe\xfa\xf0\xff\xff");
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::string sent;
  TelnetDoubleOutput(all, sent);
  ASSERT_EQ(sent.size(), 257u);
  // What the caller's telnet layer gives back is the bytes sent.
  TelnetInput st;
  std::string back;
  TelnetStripInput(st, sent, back);
  EXPECT_EQ(back.size(), 256u);
  EXPECT_EQ(back.back(), '\xff');
}

}  // namespace
