#include "common/term/link_child.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "common/dos/spawn.h"
#include "common/term/console.h"
#include "common/term/telnet.h"
#include "common/term/term_signals.h"
#include "common/term/terminal.h"

namespace {

// Without a process descriptor the end of the child is looked for at
// least this often (a SIGCHLD wakes the wait sooner).
constexpr int kNoPidfdPollMs = 1000;
// How long a child told to stop (SIGTERM: sz cancels the transfer towards
// the caller and ends) may take before it is killed.
constexpr double kStopGrace = 2.0;
// After the child ended, its last bytes (the end of the session) still go
// out to a caller who reads them, for at most this long.
constexpr double kFlushGrace = 5.0;
constexpr size_t kChunk = 64 * 1024;
// A read of the child's output this long or longer means it is streaming
// (a transfer's data); its headers and acks are a few dozen bytes.
constexpr size_t kBurstBytes = 512;
// How long a streaming child's output gathers before it is read: what its
// pipe holds at 512 MB/s (faster than sz writes), at most half a
// millisecond, so the child never waits on a full pipe. The most read at
// once.
constexpr double kGatherRate = 512e6;
constexpr double kGatherMax = 0.0005;
constexpr size_t kBurstChunk = 1024 * 1024;
// The child's output pipe is made this large where the system allows.
constexpr int kPipeBytes = 1024 * 1024;
// A transfer program's peer may still send after it ended (a last ZFIN,
// its retries): read as keys they would act on the screen (a CR is Enter).
// What comes until the link has been quiet this long is dropped, for at
// most kLateInputLimit.
constexpr double kLateInputQuiet = 0.5;
constexpr double kLateInputLimit = 2.0;

// A child that writes less than kStallBytes in a window (a fifth of its
// stall time, kStallWindow at most) makes no progress: a ZMODEM sender whose receiver went silent
// repeats a frame of a few dozen bytes every few seconds, and one blocked on a caller who stopped
// reading writes nothing; a live transfer, even at 300 bps, writes more.
constexpr long long kStallBytes = 1024;
constexpr double kStallWindow = 60.0;
// How often the child's written bytes are looked at.
constexpr double kStallCheck = 1.0;

bool ChildHasEnded(int pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// The poll timeout until `deadline`; without a process descriptor the
// child's end is looked for by hand now and then too, in case its SIGCHLD
// came before the wait.
int TimeoutMs(double deadline, int pidfd) {
  int ms = -1;
  if (deadline >= 0) ms = static_cast<int>(std::ceil(std::max(0.0, deadline - LinkClock()) * 1000));
  if (pidfd < 0) ms = ms < 0 ? kNoPidfdPollMs : std::min(ms, kNoPidfdPollMs);
  return ms;
}

// The same in seconds (< 0: none), for ppoll.
double TimeoutSeconds(double deadline, int pidfd) {
  int ms = TimeoutMs(deadline, pidfd);
  return ms < 0 ? -1 : ms / 1000.0;
}

timespec Timespec(double seconds) {
  auto whole = static_cast<time_t>(seconds);
  return timespec{whole, static_cast<long>((seconds - static_cast<double>(whole)) * 1e9)};
}

// What the child's output can hold while it gathers: a pipe's size, or a
// socket's send buffer at its least.
double GatherSeconds(int out_fd, bool out_sock) {
  int bytes = out_sock ? 64 * 1024 : ::fcntl(out_fd, F_GETPIPE_SZ);
  if (bytes <= 0) bytes = 64 * 1024;
  return std::min(kGatherMax, bytes / kGatherRate);
}

bool IsSocket(int fd) {
  int type = 0;
  socklen_t len = sizeof type;
  return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0;
}

// Reads and writes that never wait: a socket with MSG_DONTWAIT, anything
// else as it is (poll said it is ready).
ssize_t ReadSome(int fd, bool sock, char* buf, size_t len) {
  for (;;) {
    ssize_t n = sock ? ::recv(fd, buf, len, MSG_DONTWAIT) : ::read(fd, buf, len);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

ssize_t WriteSome(int fd, bool sock, const char* buf, size_t len) {
  for (;;) {
    ssize_t n = sock ? ::send(fd, buf, len, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(fd, buf, len);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

bool Again(ssize_t n) {
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

// Bytes waiting to go one way, sent from the front.
struct Pending {
  std::string bytes;
  size_t from = 0;
  bool empty() const { return from >= bytes.size(); }
  // False when the other side is gone.
  bool SendTo(int fd, bool sock) {
    if (empty()) return true;
    ssize_t n = WriteSome(fd, sock, bytes.data() + from, bytes.size() - from);
    if (Again(n)) return true;
    if (n <= 0) return false;
    from += static_cast<size_t>(n);
    if (empty()) {
      bytes.clear();
      from = 0;
    }
    return true;
  }
};

// The child's last output after it ended, then its bytes to the caller.
void FlushToLink(int link_fd, bool link_sock, int out_fd, bool out_sock, Pending& out) {
  char buf[kChunk];
  for (;;) {
    ssize_t n = ReadSome(out_fd, out_sock, buf, sizeof buf);
    if (n <= 0) break;
    TelnetDoubleOutput(std::string_view(buf, static_cast<size_t>(n)), out.bytes);
  }
  double until = LinkClock() + kFlushGrace;
  while (!out.empty() && QuitSignalNumber() == 0) {
    pollfd p{link_fd, POLLOUT, 0};
    int ms = static_cast<int>(std::max(0.0, until - LinkClock()) * 1000);
    if (ms <= 0 || ::poll(&p, 1, ms) <= 0) return;
    if ((p.revents & (POLLERR | POLLHUP)) || !out.SendTo(link_fd, link_sock)) return;
  }
}

// Bytes the process has written so far, by its kernel's count; -1 when
// it cannot be read.
long long WrittenBy(int pid) {
  char path[40];
  std::snprintf(path, sizeof path, "/proc/%d/io", pid);
  FILE* f = std::fopen(path, "re");
  if (!f) return -1;
  long long written = -1;
  char line[128];
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "wchar: %lld", &written) == 1) break;
  std::fclose(f);
  return written;
}

// Caps a poll's wait so that a stall watch is looked at in time.
int StallTimeoutMs(int ms, const StallWatch* stall) {
  if (!stall) return ms;
  int check = static_cast<int>(kStallCheck * 1000);
  return ms < 0 ? check : std::min(ms, check);
}

// Watches a link the child uses directly, without reading it: the caller's
// hang-up shows as POLLHUP or POLLERR on its descriptors.
RelayEnd WatchDirect(int in_fd, int out_fd, int pid, int pidfd, double deadline,
                     StallWatch* stall) {
  for (;;) {
    if (QuitSignalNumber() != 0) return RelayEnd::kSignal;
    if (deadline >= 0 && LinkClock() >= deadline) return RelayEnd::kTimeUp;
    if (stall && stall->Stalled(LinkClock())) return RelayEnd::kStalled;
    pollfd p[4] = {{pidfd, POLLIN, 0},
                   {SignalWakeFd(), POLLIN, 0},
                   {in_fd, POLLRDHUP, 0},
                   {out_fd == in_fd ? -1 : out_fd, 0, 0}};
    int n = ::poll(p, 4, StallTimeoutMs(TimeoutMs(deadline, pidfd), stall));
    if (n < 0 && errno != EINTR) return RelayEnd::kHangUp;
    if (p[1].revents & POLLIN) DrainSignalWake();
    if ((p[0].revents & POLLIN) || ChildHasEnded(pid)) return RelayEnd::kChildDone;
    if ((p[2].revents & (POLLHUP | POLLERR | POLLRDHUP)) || (p[3].revents & (POLLHUP | POLLERR)))
      return RelayEnd::kHangUp;
  }
}

void SendAll(int fd, const std::string& bytes) {
  Pending out{bytes, 0};
  double until = LinkClock() + kFlushGrace;
  while (!out.empty() && LinkClock() < until) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 100) < 0 && errno != EINTR) return;
    if ((p.revents & (POLLERR | POLLHUP)) || !out.SendTo(fd, false)) return;
  }
}

void DropLateInput(int fd) {
  bool sock = IsSocket(fd);
  char buf[4096];
  double start = LinkClock(), quiet_from = start;
  for (;;) {
    double now = LinkClock();
    if (now - quiet_from >= kLateInputQuiet || now - start >= kLateInputLimit) return;
    if (QuitSignalNumber() != 0) return;
    pollfd p{fd, POLLIN, 0};
    int ms = static_cast<int>((kLateInputQuiet - (now - quiet_from)) * 1000) + 1;
    int n = ::poll(&p, 1, ms);
    if (n < 0 && errno != EINTR) return;
    if (n <= 0) continue;
    if (!(p.revents & POLLIN) || ReadSome(fd, sock, buf, sizeof buf) <= 0) return;
    quiet_from = LinkClock();
  }
}

int WaitStatus(int pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Tells the child to stop, kills it when it does not, and reaps it.
int EndChild(int pid, int pidfd) {
  ::kill(pid, SIGTERM);
  double until = LinkClock() + kStopGrace;
  while (!ChildHasEnded(pid) && LinkClock() < until) {
    pollfd p{pidfd, POLLIN, 0};
    ::poll(&p, 1, pidfd >= 0 ? 100 : 20);
  }
  if (!ChildHasEnded(pid)) ::kill(pid, SIGKILL);
  return WaitStatus(pid);
}

}  // namespace

double LinkClock() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

bool StallWatch::Stalled(double now) {
  // The relay asks at each wake-up, many times a second while it streams;
  // the count is read once a check's time.
  if (looked_at >= 0 && now - looked_at < kStallCheck) return now - progress_at >= seconds;
  long long written = WrittenBy(pid);
  if (written < 0) return false;
  looked_at = now;
  if (mark < 0 || written - mark >= kStallBytes) {
    progress_at = now;  // the first look, or a window's worth written
    mark = written;
    window_from = now;
  } else if (now - window_from >= std::min(kStallWindow, seconds / 5)) {
    mark = written;  // a window of next to nothing: the next one starts
    window_from = now;
  }
  return now - progress_at >= seconds;
}

RelayEnd RelayTelnet(int link_fd, int child_fd, int child_out_fd, int pid, int pidfd,
                     double deadline, StallWatch* stall) {
  bool link_sock = IsSocket(link_fd);
  int out_fd = child_out_fd >= 0 ? child_out_fd : child_fd;
  bool out_sock = child_out_fd < 0 || IsSocket(child_out_fd);
  if (!out_sock) ::fcntl(out_fd, F_SETFL, ::fcntl(out_fd, F_GETFL) | O_NONBLOCK);
  double gather_seconds = GatherSeconds(out_fd, out_sock);
  TelnetInput in;
  in.binary = true;
  Pending to_child, to_link;
  char buf[kChunk];
  std::string burst(kBurstChunk, '\0');
  bool in_open = true;     // the child still reads its input
  bool out_open = true;    // its output has not ended
  bool streaming = false;  // its last output came as a burst: more follows
  std::string stripped;
  for (;;) {
    if (QuitSignalNumber() != 0) return RelayEnd::kSignal;
    if (deadline >= 0 && LinkClock() >= deadline) return RelayEnd::kTimeUp;
    if (stall && stall->Stalled(LinkClock())) return RelayEnd::kStalled;
    // Each way reads only when what it read before is out: a caller who
    // reads slowly holds the child back instead of filling memory.
    short link_events = POLLRDHUP;
    if (to_child.empty()) link_events |= POLLIN;
    if (!to_link.empty()) link_events |= POLLOUT;
    // A child that streams writes about a kilobyte at a time: waking for
    // each would cost a poll, a read and a write per kilobyte on both
    // sides. While it streams, its output is left to gather for a moment
    // and then taken whole.
    bool want_out = out_open && to_link.empty();
    bool gather = want_out && streaming;
    short out_events = want_out && !gather ? POLLIN : 0;
    short in_events = in_open && !to_child.empty() ? POLLOUT : 0;
    // A child on one socket pair both ways has it once in the poll.
    bool shared = out_fd == child_fd;
    if (shared) out_events |= in_events;
    pollfd p[5] = {{link_fd, link_events, 0},
                   {want_out || (shared && in_events) ? out_fd : -1, out_events, 0},
                   {pidfd, POLLIN, 0},
                   {SignalWakeFd(), POLLIN, 0},
                   {!shared && in_events ? child_fd : -1, in_events, 0}};
    double wait = TimeoutSeconds(deadline, pidfd);
    if (stall && (wait < 0 || wait > kStallCheck)) wait = kStallCheck;
    if (gather && (wait < 0 || wait > gather_seconds)) wait = gather_seconds;
    timespec ts = Timespec(wait);
    int n = ::ppoll(p, 5, wait < 0 ? nullptr : &ts, nullptr);
    if (n < 0 && errno != EINTR) return RelayEnd::kHangUp;
    if (p[3].revents & POLLIN) DrainSignalWake();
    if ((p[2].revents & POLLIN) || (pidfd < 0 && ChildHasEnded(pid))) {
      FlushToLink(link_fd, link_sock, out_fd, out_sock, to_link);
      return RelayEnd::kChildDone;
    }
    if (p[0].revents & POLLIN) {
      ssize_t got = ReadSome(link_fd, link_sock, buf, sizeof buf);
      if (got == 0 || (got < 0 && !Again(got))) return RelayEnd::kHangUp;
      if (got > 0) {
        stripped.clear();
        TelnetStripInput(in, std::string_view(buf, static_cast<size_t>(got)), stripped);
        to_child.bytes += stripped;
        if (in_open && !to_child.SendTo(child_fd, true)) in_open = false;
      }
    } else if (p[0].revents & (POLLHUP | POLLERR | POLLRDHUP)) {
      return RelayEnd::kHangUp;
    }
    if ((p[0].revents & POLLOUT) && !to_link.SendTo(link_fd, link_sock)) return RelayEnd::kHangUp;
    // The child's output, all that is there in one read, sent on at once.
    if (want_out && (gather || (p[1].revents & (POLLIN | POLLHUP | POLLERR)))) {
      ssize_t got = ReadSome(out_fd, out_sock, burst.data(), burst.size());
      if (got > 0) {
        streaming = static_cast<size_t>(got) >= kBurstBytes;
        TelnetDoubleOutput(std::string_view(burst.data(), static_cast<size_t>(got)), to_link.bytes);
        if (!to_link.SendTo(link_fd, link_sock)) return RelayEnd::kHangUp;
      } else {
        streaming = false;
        if (!Again(got)) out_open = false;  // it closed its output: its end is near
      }
    }
    pollfd& in_p = shared ? p[1] : p[4];
    if ((in_p.revents & POLLOUT) && !to_child.SendTo(child_fd, true)) in_open = false;
    if ((in_p.revents & (POLLHUP | POLLERR)) || (shared && !out_open)) in_open = false;
    // What the child can no longer take is dropped.
    if (!in_open) to_child = Pending{};
  }
}

LinkChildResult RunOnCallerLink(const LinkChild& child) {
  const TerminalLink& link = CurrentTerminalLink();
  LinkChildResult result;
  int pair[2] = {-1, -1}, out_pipe[2] = {-1, -1};
  ChildSetup setup;
  setup.folder = child.folder;
  setup.inherit = child.inherit;
  int null_fd = -1;
  if (child.stderr_fd >= 0) {
    setup.stderr_fd = child.stderr_fd;
  } else if ((null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC)) >= 0) {
    // On a stdio door the error output is the caller's screen.
    setup.stderr_fd = null_fd;
  }
  if (link.telnet) {
    // The child reads a socket pair and writes into a pipe, which holds a
    // streaming child's output while the relay gathers it.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0 ||
        ::pipe2(out_pipe, O_CLOEXEC) != 0) {
      for (int fd : {pair[0], pair[1], null_fd}) {
        if (fd >= 0) ::close(fd);
      }
      return result;
    }
    ::fcntl(out_pipe[0], F_SETPIPE_SZ, kPipeBytes);  // the default pipe will do
    setup.stdin_fd = pair[1];
    setup.stdout_fd = out_pipe[1];
    setup.close = {link.fd};  // the caller's socket is ours alone
  } else {
    setup.stdin_fd = link.fd >= 0 ? link.fd : 0;
    setup.stdout_fd = link.fd >= 0 ? link.fd : 1;
  }
  // As system() does: Ctrl-C and Ctrl-\ belong to the child while it runs.
  struct sigaction ignore = {}, old_int, old_quit;
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  if (HaveConsole()) Con().Suspend();
  double deadline = child.seconds >= 0 ? LinkClock() + child.seconds : -1;
  pid_t pid = StartProgram(child.path, child.args, setup);
  int start_err = errno;
  for (int fd : {pair[1], out_pipe[1]}) {
    if (fd >= 0) ::close(fd);
  }
  if (null_fd >= 0) ::close(null_fd);
  if (pid > 0) {
    int pidfd = OpenPidFd(pid);
    // Without a process descriptor the child's end (SIGCHLD) wakes the wait.
    if (pidfd < 0) WakeOnChildEnd(true);
    StallWatch watch{pid, child.stall_seconds};
    StallWatch* stall = child.stall_seconds >= 0 ? &watch : nullptr;
    RelayEnd r = link.telnet
                     ? RelayTelnet(link.fd, pair[0], out_pipe[0], pid, pidfd, deadline, stall)
                     : WatchDirect(setup.stdin_fd, setup.stdout_fd, pid, pidfd, deadline, stall);
    if (r == RelayEnd::kChildDone) {
      result.end = LinkChildEnd::kExited;
      result.status = WaitStatus(pid);
      if (!link.telnet && WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0 &&
          ::isatty(setup.stdout_fd))
        SendAll(setup.stdout_fd, child.bytes_after);
      DropLateInput(link.telnet ? link.fd : setup.stdin_fd);
    } else {
      // A relayed child blocked on output to a caller who is gone ends at
      // once when its output has no reader any more.
      if (r == RelayEnd::kHangUp && pair[0] >= 0) {
        ::close(pair[0]);
        ::close(out_pipe[0]);
        pair[0] = out_pipe[0] = -1;
      }
      result.end = r == RelayEnd::kHangUp    ? LinkChildEnd::kHangUp
                   : r == RelayEnd::kTimeUp  ? LinkChildEnd::kTimeUp
                   : r == RelayEnd::kStalled ? LinkChildEnd::kStalled
                                             : LinkChildEnd::kSignal;
      result.status = EndChild(pid, pidfd);
    }
    if (pidfd >= 0) ::close(pidfd);
    if (pidfd < 0) WakeOnChildEnd(false);
  }
  for (int fd : {pair[0], out_pipe[0]}) {
    if (fd >= 0) ::close(fd);
  }
  // A stalled child means a caller who did nothing all that time: the
  // session ends as the idle limit ends it.
  if (HaveConsole()) Con().Resume(result.end == LinkChildEnd::kStalled, true);
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  errno = start_err;
  return result;
}
