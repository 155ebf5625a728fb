// The BBS caller's side of a door run on a socket: the program runs with a
// socketpair as its only way to the user (no pty, no controlling terminal,
// standard input and output on /dev/null, standard error in a file), and
// this side reads the bytes, undoes the telnet doubling of byte 255, turns
// cp437 into Unicode and shows the result through libvterm, as a BBS
// terminal would.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

struct SocketCallerOptions {
  std::string program;
  std::vector<std::string> args;
  // "NAME=value" sets, "NAME" removes; before them every VORLIX_* variable
  // is removed and TERM set to "ansi".
  std::vector<std::string> env;
  std::string cwd;
  // The program's descriptor of the socket; -1: its standard input and
  // output (a "stdio" door).
  int child_fd = 5;
  bool telnet = true;       // undo IAC IAC in what the program sends
  std::string stderr_path;  // where its standard error goes ("": /dev/null)
  // The send buffer of the program's end of the socket, in bytes (0: the
  // system's): a small one fills after a few frames the caller leaves unread.
  int send_buffer = 0;
  // A socket that keeps message boundaries (SOCK_SEQPACKET): each write of
  // the program arrives as one message, so Writes() counts them.
  bool packets = false;
  int rows = 25;  // the caller's screen: 80 columns by `rows`
};

class SocketCaller {
 public:
  explicit SocketCaller(const SocketCallerOptions& options);
  ~SocketCaller();
  SocketCaller(const SocketCaller&) = delete;
  SocketCaller& operator=(const SocketCaller&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Bytes as the caller's client sends them, telnet commands included.
  bool Send(std::string_view bytes);
  bool WaitForText(std::string_view utf8, double timeout = 5.0);
  bool WaitForRowText(int row, std::string_view utf8, double timeout = 5.0);
  // True once row `row` no longer contains `utf8`.
  bool WaitUntilRowLacks(int row, std::string_view utf8, double timeout = 5.0);
  std::string Row(int row) const;
  // The caller hangs up: our end of the socket closes.
  void Close();
  // The caller's end itself, for a test that talks through it without the
  // emulator (a file transfer); -1 after Close.
  int Fd() const { return sock_; }
  // The exit status (128 + signal), or -1 when it still runs after `timeout`.
  // `reading`: take in what the program sends meanwhile (false: the caller
  // goes on reading nothing).
  int WaitExit(double timeout = 5.0, bool reading = true);
  // Bytes the program has sent that the caller has not read yet.
  size_t Unread() const;
  // Every byte received, before the telnet layer.
  const std::string& Raw() const { return raw_; }
  // The size of each read so far: with `packets`, of each write the
  // program made.
  const std::vector<size_t>& Writes() const { return writes_; }
  // A byte 255 not followed by another: a telnet command, which a door
  // never sends.
  bool SentTelnetCommand() const { return stray_iac_; }
  std::string Dump() const;

 private:
  bool ReadOnce(int timeout_ms);
  void Take(const char* data, size_t len);

  int sock_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
  bool telnet_ = true;
  bool iac_ = false;  // the last byte received was a lone 255
  bool stray_iac_ = false;
  std::string raw_;
  std::vector<size_t> writes_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

}  // namespace e2e
