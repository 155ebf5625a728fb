// The telnet layer of a door's socket: what the BBS's caller sends holds
// telnet commands between the keys, and what goes out must keep byte 255
// (the interpret-as-command byte, cp437's last glyph) from being taken for
// one. Pure, so every split of a command across reads can be tested alone.
#pragma once

#include <string>
#include <string_view>

// Longer than any option a client sends (a terminal type, a window size,
// an environment of a few variables).
constexpr unsigned kMaxSubnegotiation = 512;

// What the input filter carries from one read to the next.
struct TelnetInput {
  enum class State { kData, kIac, kOption, kSub, kSubIac };
  State state = State::kData;
  unsigned sub_length = 0;  // bytes of the subnegotiation so far
  bool after_cr = false;    // the last data byte was CR: a NUL or LF after it is dropped
  // A file transfer's bytes: every data byte counts, CR pairs included (a
  // ZMODEM header's CR LF is two bytes its reader expects).
  bool binary = false;
};

// Appends to `keys` the data bytes of `bytes`: telnet commands (IAC and a
// verb, IAC WILL/WONT/DO/DONT and an option, a subnegotiation up to IAC SE)
// are dropped, IAC IAC gives one byte 255, and CR NUL or CR LF give one CR.
// A subnegotiation longer than kMaxSubnegotiation bytes is given up and what
// follows is data again: a caller who never sends IAC SE loses no more.
void TelnetStripInput(TelnetInput& state, std::string_view bytes, std::string& keys);

// Appends `bytes` to `out` with every byte 255 sent twice (IAC IAC).
void TelnetDoubleOutput(std::string_view bytes, std::string& out);
