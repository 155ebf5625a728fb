// The command shell: drive changes, "cd", "if exist", "erase" and running a
// program by name. Every line is taken apart here; nothing is handed to
// /bin/sh, so a folder name is only ever a folder name.
#include "common/dos/shell.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <utility>
#include <vector>

#include "common/cp437.h"
#include "common/dos/dosfs.h"
#include "common/dos/names83.h"
#include "common/dos/spawn.h"
#include "common/errors.h"
#include "common/term/console.h"
#include "common/term/terminal.h"
#include "common/text.h"

namespace {
ShellHook g_hook;
std::string g_report;  // the one-line report of the program run last, when it failed

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    size_t b = i;
    while (i < s.size() && !IsBlank(s[i])) ++i;
    if (i > b) words.emplace_back(s.substr(b, i - b));
  }
  return words;
}

void Say(std::string_view message) {
  if (HaveConsole()) Con().PrintLn(message);
}

// True when `line` starts with the command word `word` (any letter case)
// followed by the end, a blank or one of `joined` ("cd\" and "cd.." need no
// blank).
bool IsCommand(std::string_view line, std::string_view word, std::string_view joined = "") {
  if (line.size() < word.size() || UpperAscii(line.substr(0, word.size())) != word) return false;
  if (line.size() == word.size()) return true;
  char next = line[word.size()];
  return IsBlank(next) || joined.find(next) != std::string_view::npos;
}

bool Exists(const std::string& name) {
  try {
    dos::ResolveExisting(name);
    return true;
  } catch (const RunError&) {
    return false;
  }
}

void ChangeDirectory(const std::string& arg) {
  if (arg.empty()) {
    Say(dos::CurrentDir());
    return;
  }
  if (dos::ChangeDir(arg)) return;
  Say("Invalid directory");
}

void Erase(const std::string& name) {
  std::string host;
  try {
    host = dos::ResolveExisting(name);
  } catch (const RunError&) {
    Say("File not found");
    return;
  }
  // Erase takes files only: a folder and what it holds stay.
  struct stat st;
  if (::stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || ::unlink(host.c_str()) != 0)
    Say("Access denied");
}

bool IsProgramName(const std::string& name) {
  for (unsigned char c : UpperAscii(name))
    if (c != '.' && !dos::IsLegalChar(c)) return false;
  return !name.empty() && name != "." && name != "..";
}

// A program's error output in the user's terminal encoding, as cp437.
std::string FromUserText(std::string_view text) {
  if (UserTermProfile().charset == Charset::kCp437) return std::string(text);
  std::string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    char32_t u = len == 1 ? b : b & (0x7F >> len);
    for (size_t k = 1; k < len && i + k < text.size(); ++k)
      u = (u << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    int c = u < 0x80 ? static_cast<int>(u) : Cp437FromUnicode(u);
    out += c >= 0 ? static_cast<char>(c) : '?';
    i += len;
  }
  return out;
}

// The last line a program wrote on its error output (held in memory, so a
// program that writes much never blocks on it), at most a row long.
std::string LastLine(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) return "";
  char buf[4096];
  off_t from = std::max<off_t>(0, st.st_size - static_cast<off_t>(sizeof buf));
  ssize_t n = ::pread(fd, buf, sizeof buf, from);
  if (n <= 0) return "";
  std::string_view text(buf, static_cast<size_t>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.remove_suffix(1);
  size_t cut = text.find_last_of("\r\n");
  if (cut != std::string_view::npos) text.remove_prefix(cut + 1);
  return FromUserText(text.substr(0, 4 * kCols)).substr(0, kCols);
}

// Ended by the user's own Ctrl-C (the signal, or the status a program
// that quits cleanly on it gives): not a failure to report.
bool Interrupted(int status) {
  return (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) ||
         (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGINT);
}

// What is said of a program that ended in failure without a word.
std::string EndReport(const std::string& name, int status) {
  if (WIFSIGNALED(status))
    return name + " : arrêté par le signal "_cp + std::to_string(WTERMSIG(status));
  if (WIFEXITED(status)) return name + " : échec, code "_cp + std::to_string(WEXITSTATUS(status));
  return name + " : échec"_cp;
}

// Runs a program and waits; the terminal is the child's meanwhile.
void RunProgram(const std::vector<std::string>& words) {
  std::string name = words[0];
  if (name.size() > 4 && UpperAscii(name.substr(name.size() - 4)) == ".EXE")
    name.resize(name.size() - 4);
  // The logo at exit is optional and nothing is expected of it: it is
  // silently skipped when there is none, and its failures are its own.
  bool logo = UpperAscii(name) == "VX_LOGO";
  g_report.clear();
  std::string path = IsProgramName(name) ? FindProgram(name) : "";
  if (path.empty()) {
    if (!logo) {
      Say("Bad command or file name");
      g_report = "Bad command or file name";
    }
    return;
  }
  std::vector<std::string> args = words;
  args[0] = name;
  ChildSetup setup;
  setup.folder = dos::CurrentHostDir();
  // Its error output is kept, so a failure it reports can be shown after
  // the screen is back (the companion ends on the screen it shares).
  int errors = logo ? -1 : ::memfd_create("vx_errors", MFD_CLOEXEC);
  setup.stderr_fd = errors;
  // Ctrl-C and Ctrl-\ reach the child and us alike: the child ends, then
  // we quit as any quit signal makes us (the area file erased, the tags
  // kept). Unlike system(), which would leave us running.
  if (HaveConsole()) Con().Suspend();
  pid_t pid = StartProgram(path, args, setup);
  int status = 0;
  bool passed = pid > 0 && WaitProgram(pid, &status);
  // The companion ran out of the session's time: not a failure, the end.
  int code = pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  bool on_limit =
      UpperAscii(name) == "VX_VORE" && (code == kExitTimeLimit || code == kExitIdleLimit);
  if (HaveConsole()) Con().Resume(on_limit, code == kExitIdleLimit);
  if (pid < 0) {
    Say("Bad command or file name");
    if (!logo) g_report = "Bad command or file name";
  } else if (!passed && !logo && !on_limit && !Interrupted(status)) {
    g_report = errors >= 0 ? LastLine(errors) : "";
    if (g_report.empty()) g_report = EndReport(name, status);
  }
  if (errors >= 0) ::close(errors);
}

void Interpret(std::string_view line);

// "IF EXIST name command": the command runs when the file or folder exists.
void IfExist(const std::string& condition) {
  if (!IsCommand(condition, "EXIST")) {
    Say("Syntax error");
    return;
  }
  std::string rest = Trim(std::string_view(condition).substr(5));
  size_t cut = 0;
  while (cut < rest.size() && !IsBlank(rest[cut])) ++cut;
  std::string name = rest.substr(0, cut), command = Trim(std::string_view(rest).substr(cut));
  if (name.empty() || command.empty()) {
    Say("Syntax error");
    return;
  }
  if (Exists(name)) Interpret(command);
}

void Interpret(std::string_view line) {
  std::string t = Trim(line);
  if (t.empty()) return;
  if (t.size() == 2 && t[1] == ':') {
    if (!dos::ChangeDrive(t[0])) Say("Invalid drive");
    return;
  }
  if (IsCommand(t, "CD", "\\./")) {
    ChangeDirectory(Trim(std::string_view(t).substr(2)));
    return;
  }
  if (IsCommand(t, "IF")) {
    IfExist(Trim(std::string_view(t).substr(2)));
    return;
  }
  for (std::string_view word : {"ERASE", "DEL"}) {
    if (IsCommand(t, word)) {
      std::string name = Trim(std::string_view(t).substr(word.size()));
      if (name.empty()) {
        Say("Required parameter missing");
        return;
      }
      Erase(name);
      return;
    }
  }
  RunProgram(Words(t));
}
}  // namespace

void SetShellHook(ShellHook hook) {
  g_hook = std::move(hook);
}

std::string TakeProgramReport() {
  return std::exchange(g_report, std::string());
}

void RunCommand(std::string_view line) {
  std::string l(line);
  if (g_hook && g_hook(l)) return;
  Interpret(l);
}

std::string CommandTail(int argc, char** argv) {
  std::string t;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) t += ' ';
    t += argv[i];
  }
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  size_t i = t.find_first_not_of(' ');
  return i == std::string::npos ? std::string() : t.substr(i);
}
