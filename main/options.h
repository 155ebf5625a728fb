// vorlix's command line: the door options a bulletin-board system passes
// (node number, drop file, idle limit), --help and --version.
#pragma once

#include <string>

#ifndef VORLIX_VERSION
#define VORLIX_VERSION "1.0.0"
#endif

struct Options {
  int node = -1;            // -1: no node number given
  std::string dropfile;     // "": none
  int idle = -1;            // minutes; -1: the mode's default, 0: no idle limit
  int rows = 0;             // a door caller's rows on a pipe or a socket; 0: not given
  bool raw_socket = false;  // the DOOR32 socket carries no telnet (a bridge does it)
  bool help = false;
  bool version = false;
};

// Reads argv with getopt_long. False on a usage error: `error` is then the
// one French line (UTF-8, without "vorlix : " and the line end) naming it.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

// "usage : vorlix [--node N] ..." (UTF-8, no line end).
std::string UsageLine();
// What --help prints: usage, options, settings, files (UTF-8).
std::string HelpText();
// What --version prints: "vorlix 1.0.0" and a line end.
std::string VersionText();

// The node numbers that fit the three digits of a per-node file name.
constexpr int kMaxNode = 999;
