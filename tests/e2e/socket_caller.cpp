/*
 * Forks a program on one end of a Unix socketpair and plays the caller on the other, drawing what
 * arrives on a libvterm screen that the waits search. Bytes go from ReadOnce to Take, which logs
 * them raw, folds doubled 255s and converts cp437 to UTF-8 for the emulator. Nothing reads in the
 * background: the screen advances only while a wait, a blocked Send or a reading WaitExit calls
 * ReadOnce.
 */
#include "e2e/socket_caller.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdlib>
#include <cstring>

#include "common/cp437.h"
#include "e2e/harness.h"

extern char** environ;

namespace e2e {

namespace {

// The names are gathered first because unsetenv shifts the environ array being walked. This runs
// in the forked child, so the test's own environment stays as it was.
void PrepareEnv(const std::vector<std::string>& changes) {
  std::vector<std::string> ours;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "VORLIX_", 7) == 0) ours.emplace_back(*e, std::strchr(*e, '=') - *e);
  for (const std::string& name : ours) unsetenv(name.c_str());
  setenv("TERM", "ansi", 1);
  for (const std::string& c : changes) {
    // Only the first '=' splits: "A=b=c" sets A to "b=c", and "A=" sets it empty rather than
    // removing it.
    size_t eq = c.find('=');
    if (eq == std::string::npos) {
      unsetenv(c.c_str());
    } else {
      setenv(c.substr(0, eq).c_str(), c.substr(eq + 1).c_str(), 1);
    }
  }
}

// In the child: the socket on its descriptor, nothing else of ours open.
[[noreturn]] void RunChild(const SocketCallerOptions& o, int sock) {
  // It also makes the child a process group leader, which the destructor's kill of -pid_ relies
  // on.
  setsid();  // no controlling terminal
  int null_fd = open("/dev/null", O_RDWR);
  int err_fd = o.stderr_path.empty()
                   ? null_fd
                   : open(o.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int io = o.child_fd < 0 ? sock : null_fd;
  dup2(io, 0);
  dup2(io, 1);
  dup2(err_fd, 2);
  // Done after the other dup2 calls, since null_fd or err_fd may have been given this very number.
  if (o.child_fd >= 0) dup2(sock, o.child_fd);
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != o.child_fd) close(fd);
  if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(126);
  PrepareEnv(o.env);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(o.program.c_str()));
  for (const std::string& a : o.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(o.program.c_str(), argv.data());
  _exit(127);
}

}  // namespace

SocketCaller::SocketCaller(const SocketCallerOptions& o) : telnet_(o.telnet) {
  vt_ = vterm_new(o.rows, 80);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  int sv[2];
  int type = o.packets ? SOCK_SEQPACKET : SOCK_STREAM;
  if (socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, sv) != 0) return;
  // The size belongs to the socket, not to the descriptor, so it still holds for the child's
  // duplicates.
  if (o.send_buffer > 0)
    setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &o.send_buffer, sizeof o.send_buffer);
  pid_ = fork();
  if (pid_ == 0) {
    // The child's end must survive the exec: a copy without close-on-exec.
    int child_end = fcntl(sv[1], F_DUPFD, 100);
    RunChild(o, child_end);
  }
  // With this copy left open, the end of the program would never show as end of stream on sock_.
  close(sv[1]);
  sock_ = sv[0];
  if (pid_ < 0) Close();
}

SocketCaller::~SocketCaller() {
  if (pid_ > 0 && !exited_) {
    // The group exists only once the child has run setsid; the second kill covers a child that has
    // not got there yet.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Close();
  if (vt_) vterm_free(vt_);
}

void SocketCaller::Take(const char* data, size_t len) {
  raw_.append(data, len);
  std::string utf8;
  for (size_t i = 0; i < len; ++i) {
    auto b = static_cast<unsigned char>(data[i]);
    // iac_ outlives the call, so a pair split between two reads is still folded. 255 255 65 shows
    // one character 255 and then "A"; 255 65 drops the 255, sets stray_iac_ and shows "A".
    if (telnet_ && b == 255) {
      iac_ = !iac_;
      if (iac_) continue;  // the first of the pair
    } else if (iac_) {
      stray_iac_ = true;
      iac_ = false;
    }
    if (b < 0x80) {
      utf8 += static_cast<char>(b);
    } else {
      utf8 += Cp437Utf8(b);
    }
  }
  vterm_input_write(vt_, utf8.data(), utf8.size());
}

// False stands alike for a timeout, an error and the end of the stream; sock_ stays open in each
// case.
bool SocketCaller::ReadOnce(int timeout_ms) {
  if (sock_ < 0) return false;
  pollfd pfd{sock_, POLLIN, 0};
  if (poll(&pfd, 1, timeout_ms) <= 0) return false;
  static char buf[1 << 16];  // a whole message, however large a frame is
  ssize_t got = read(sock_, buf, sizeof buf);
  if (got <= 0) return false;
  writes_.push_back(static_cast<size_t>(got));
  Take(buf, static_cast<size_t>(got));
  return true;
}

bool SocketCaller::Send(std::string_view bytes) {
  while (!bytes.empty() && sock_ >= 0) {
    // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end the
    // test; MSG_DONTWAIT makes a full buffer return EAGAIN, so the loop can read.
    ssize_t n = send(sock_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      ReadOnce(10);  // it may be waiting for us to read first
    } else {
      return false;
    }
  }
  return bytes.empty();
}

std::string SocketCaller::Row(int row) const {
  std::string out;
  for (int c = 0; c < 80; ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, c}, &cell);
    uint32_t u = cell.chars[0];
    out += Utf8Of(u == 0 ? U' ' : static_cast<char32_t>(u));
  }
  return out;
}

bool SocketCaller::WaitForRowText(int row, std::string_view utf8, double timeout) {
  double end = MonotonicSeconds() + timeout;
  for (;;) {
    // Looked at before the deadline, so a timeout of 0 still checks the screen as it stands, and
    // the last read is examined before giving up.
    if (Row(row).find(utf8) != std::string::npos) return true;
    if (MonotonicSeconds() >= end) return false;
    ReadOnce(20);
  }
}

bool SocketCaller::WaitUntilRowLacks(int row, std::string_view utf8, double timeout) {
  double end = MonotonicSeconds() + timeout;
  for (;;) {
    // A row that never showed the text passes at once.
    if (Row(row).find(utf8) == std::string::npos) return true;
    if (MonotonicSeconds() >= end) return false;
    ReadOnce(20);
  }
}

bool SocketCaller::WaitForText(std::string_view utf8, double timeout) {
  double end = MonotonicSeconds() + timeout;
  for (;;) {
    for (int r = 1; r <= 25; ++r)
      if (Row(r).find(utf8) != std::string::npos) return true;
    if (MonotonicSeconds() >= end) return false;
    ReadOnce(20);
  }
}

void SocketCaller::Close() {
  if (sock_ >= 0) close(sock_);
  // With -1 here, Send, ReadOnce and Unread leave the closed descriptor number alone, and a second
  // Close does nothing.
  sock_ = -1;
}

size_t SocketCaller::Unread() const {
  int n = 0;
  if (sock_ < 0 || ioctl(sock_, FIONREAD, &n) != 0 || n < 0) return 0;
  return static_cast<size_t>(n);
}

int SocketCaller::WaitExit(double timeout, bool reading) {
  double end = MonotonicSeconds() + timeout;
  // Once the child is reaped, later calls skip waitpid and return the stored status, such as 137
  // (128 + 9) after SIGKILL.
  while (!exited_ && pid_ > 0) {
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    if (MonotonicSeconds() >= end) return -1;
    // After the end of the stream poll returns immediately, so the 5 ms pause keeps this loop from
    // spinning.
    if (!reading || !ReadOnce(10)) {
      timespec ms{0, 5000000};
      nanosleep(&ms, nullptr);
    }
  }
  // Output written just before the exit is still queued in the socket.
  while (reading && ReadOnce(0)) {
  }
  return status_;
}

std::string SocketCaller::Dump() const {
  std::string out = "screen:\n";
  for (int r = 1; r <= 25; ++r) out += Row(r) + "\n";
  out += "bytes received: " + std::to_string(raw_.size());
  return out;
}

}  // namespace e2e
