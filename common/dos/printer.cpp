// The printer "LPT1": a file appended to, or a command fed through a pipe.
#include "common/dos/printer.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "common/cp437.h"
#include "common/dos/spawn.h"
#include "common/errors.h"

namespace {
const char kDevice[] = "LPT1";

std::string Setting() {
  const char* p = std::getenv("VORLIX_PRINTER");
  return p && *p ? p : "|lp";
}

std::vector<std::string> SplitBlanks(const std::string& s) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    size_t b = i;
    while (i < s.size() && s[i] != ' ') ++i;
    if (i > b) words.push_back(s.substr(b, i - b));
  }
  return words;
}

std::array<std::string, 256> BuildPrinterTable() {
  std::array<std::string, 256> t;
  for (int b = 0; b < 256; ++b) t[b] = Utf8Of(kCp437Glyph[b]);
  t['\r'] = "\r";
  t['\n'] = "\n";
  return t;
}
}  // namespace

bool PrinterWantsUtf8() {
  const char* v = std::getenv("VORLIX_PRINTER_CHARSET");
  return !(v && strcasecmp(v, "cp437") == 0);
}

void AppendPrinterUtf8(std::string_view cp437, std::string& out) {
  static const std::array<std::string, 256> table = BuildPrinterTable();
  for (unsigned char b : cp437) out += table[b];
}

bool IsPrinterName(std::string_view name) {
  std::string n(name);
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return n == "LPT1" || n == "LPT1:";
}

PrinterHandle PrinterOpen() {
  // A printer command that quits early must show as a failed write, not
  // end the program.
  std::signal(SIGPIPE, SIG_IGN);
  std::string setting = Setting();
  if (setting[0] != '|') {
    int fd = ::open(setting.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) Raise(ErrCode::DeviceFault, kDevice);
    return PrinterHandle{fd, -1, PrinterWantsUtf8()};
  }
  // "|lp -d bureau": the words are the program and its arguments, no shell.
  std::vector<std::string> args = SplitBlanks(setting.substr(1));
  std::string program = args.empty() ? "" : FindOnPath(args[0]);
  if (program.empty()) Raise(ErrCode::DeviceFault, kDevice);
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) Raise(ErrCode::DeviceFault, kDevice);
  ChildSetup setup;
  setup.stdin_fd = pipe_fds[0];
  setup.quiet = true;  // what lp says would land on the screen
  pid_t pid = StartProgram(program, args, setup);
  ::close(pipe_fds[0]);
  if (pid < 0) {
    ::close(pipe_fds[1]);
    Raise(ErrCode::DeviceFault, kDevice);
  }
  return PrinterHandle{pipe_fds[1], pid, PrinterWantsUtf8()};
}

void PrinterClose(PrinterHandle h) {
  bool ok = h.fd < 0 || ::close(h.fd) == 0;
  if (h.child >= 0 && !WaitProgram(h.child)) ok = false;
  if (!ok) Raise(ErrCode::DeviceFault, kDevice);
}
