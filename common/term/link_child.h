// A program run on the caller's own link, as a door runs a file transfer:
// on a terminal, a pipe or a plain socket it gets the link as its standard
// input and output; on a telnet socket it reads a socket pair and writes
// into a pipe, which this program relays through its telnet layer (byte 255
// doubled out, telnet commands dropped in). Meanwhile the program watches for the
// caller hanging up, the session's end and a quit signal, and ends the
// child on any of them: no child is ever left behind.
#pragma once

#include <string>
#include <vector>

struct LinkChild {
  std::string path;               // the program file
  std::vector<std::string> args;  // args[0] is the name it sees
  std::string folder;             // its working folder; "" keeps ours
  int stderr_fd = -1;             // its error output (-1: /dev/null)
  std::vector<int> inherit;       // descriptors it keeps (close-on-exec here)
  double seconds = -1;            // how long it may run; < 0: no limit
  // How long it may write next to nothing (a caller who stopped reading
  // leaves it blocked, or repeating a short frame forever); < 0: no limit.
  double stall_seconds = -1;
  // Sent to the caller when it ended with status 0 directly on a terminal
  // (its last bytes may be lost there: sz flushes the terminal as it ends).
  std::string bytes_after;
};

enum class LinkChildEnd {
  kExited,      // it ended by itself: see the status
  kHangUp,      // the caller's link is gone
  kTimeUp,      // `seconds` ran out
  kStalled,     // it wrote next to nothing for `stall_seconds`
  kSignal,      // this program was told to quit
  kNotStarted,  // it could not be started (errno is set)
};

struct LinkChildResult {
  LinkChildEnd end = LinkChildEnd::kNotStarted;
  int status = 0;  // the wait status when it exited
};

// Runs the child on the link of this run (CurrentTerminalLink) with the
// console handed over (Suspend) and takes the console back (Resume) after.
LinkChildResult RunOnCallerLink(const LinkChild& child);

// The relay between a telnet link and a child, until the child `pid` has
// ended (it is left for the caller to reap) and its last bytes are out, or
// the link is gone, `deadline` (monotonic seconds, < 0: none) passes, or a
// quit signal comes. `child_fd` is our end of the socket pair the child
// reads; it writes into `child_out_fd` (the read end of its pipe, made
// non-blocking here), or into the same socket pair when that is -1.
// `pidfd` is the child's process descriptor, or -1. The sockets may be
// blocking.
// Whether the process `pid` has written next to nothing (less than a
// kilobyte in each fifth of the time, a minute at most, by the kernel's
// count of its writes) for `seconds`;
// `now` in monotonic seconds. The first look starts the count.
struct StallWatch {
  int pid = -1;
  double seconds = -1;
  long long mark = -1;     // its written bytes when the current window began
  double window_from = 0;  // when that window began
  double progress_at = 0;  // when it last wrote enough within a window
  double looked_at = -1;   // when its count was last read
  bool Stalled(double now);
};

// With `stall`, it also ends when the child has written next to nothing
// for the watch's time.
enum class RelayEnd { kChildDone, kHangUp, kTimeUp, kSignal, kStalled };
RelayEnd RelayTelnet(int link_fd, int child_fd, int child_out_fd, int pid, int pidfd,
                     double deadline, StallWatch* stall = nullptr);

// Monotonic seconds.
double LinkClock();
