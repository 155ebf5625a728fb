#include "main/sysop_log.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/cp437.h"
#include "common/text.h"

namespace {

struct LogTarget {
  bool on = false;
  std::string path;
  int node = -1;
  std::string alias;  // UTF-8, control bytes escaped
};
LogTarget g_log;

// An alias longer than any BBS allows is cut: a line stays one line.
constexpr size_t kMaxAlias = 60;
constexpr size_t kMaxEvent = 2000;

// The length of the UTF-8 character at s[i], 0 when none starts there.
size_t Utf8Length(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t len = c < 0x80                 ? 1
               : c >= 0xC2 && c <= 0xDF ? 2
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4
                                        : 0;
  if (len == 0 || i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  return len;
}

bool ValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    size_t len = Utf8Length(s, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// A name from a drop file as the sysop's terminal shows it. A UTF-8 name
// is cut between characters, never inside one, so it stays UTF-8.
std::string ReadableAlias(std::string_view raw) {
  std::string utf8;
  if (ValidUtf8(raw)) {
    size_t end = 0;
    while (end < raw.size() && end + Utf8Length(raw, end) <= kMaxAlias) end += Utf8Length(raw, end);
    utf8 = raw.substr(0, end);
  } else {
    utf8 = Cp437ToUtf8(raw.substr(0, kMaxAlias));
  }
  return VisibleEscapes(TrimBlanks(utf8));
}

// The log's name as the folder has it in any letter case (the program's
// files are one file whatever their case), else as spelled.
std::string LogName(const std::string& folder) {
  std::string name = kSysopLogName;
  if (DIR* d = ::opendir(folder.empty() ? "." : folder.c_str())) {
    while (dirent* e = ::readdir(d))
      if (strcasecmp(e->d_name, kSysopLogName) == 0) {
        name = e->d_name;
        break;
      }
    ::closedir(d);
  }
  return name;
}

}  // namespace

// The log and standard error are read on UTF-8 terminals: the C1 controls
// a UTF-8 text can carry (U+0080 to U+009F, CSI among them) and bytes that
// are not UTF-8 are shown as escapes, as the C0 ones are.
std::string Utf8Shown(std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < s.size();) {
    size_t len = Utf8Length(s, i);
    unsigned char c = static_cast<unsigned char>(s[i]);
    unsigned char c1 = len == 2 && c == 0xC2 ? static_cast<unsigned char>(s[i + 1]) : 0;
    if (len == 0 || (c1 >= 0x80 && c1 <= 0x9F)) {
      unsigned char shown = len == 0 ? c : c1;
      out += "\\x";
      out += kHex[shown >> 4];
      out += kHex[shown & 15];
      i += len == 0 ? 1 : len;
    } else if (len == 1 && (c < 0x20 || c == 0x7F)) {
      out += VisibleEscapes(s.substr(i, 1));
      ++i;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string SysopText(std::string_view cp437) {
  return Cp437ToUtf8(VisibleEscapes(cp437));
}

void StartSysopLog(const std::string& folder, int node, std::string_view alias) {
  g_log.on = true;
  g_log.path = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  g_log.path += LogName(folder);
  g_log.node = node;
  g_log.alias = ReadableAlias(alias);
}

void SetSysopLogNode(int node) {
  g_log.node = node;
}

void StopSysopLog() {
  g_log = LogTarget{};
}

bool SysopLogOn() {
  return g_log.on;
}

std::string SysopLogLine(const std::tm& when, int node, std::string_view alias,
                         std::string_view event) {
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &when);
  std::string line = date;
  line += node >= 0 ? " nœud " + std::to_string(node) : std::string(" nœud -");
  line += " « " + Utf8Shown(alias.empty() ? "?" : alias) + " » ";
  line += Utf8Shown(VisibleEscapes(event.substr(0, kMaxEvent)));
  return line;
}

bool SysopLog(std::string_view event) {
  if (!g_log.on) return false;
  std::time_t now = std::time(nullptr);
  std::tm when{};
  ::localtime_r(&now, &when);
  std::string line = SysopLogLine(when, g_log.node, g_log.alias, event) + "\n";
  // Opened for each event, in append mode, and written in one write: the
  // nodes' lines never mix, and the sysop may move the file away at any
  // time. Never through a link, as the door's other files.
  // Not blocking on a FIFO planted in its place: only a regular file is
  // written.
  int fd = ::open(g_log.path.c_str(),
                  O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  ssize_t n;
  do {
    n = ::write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  return n == static_cast<ssize_t>(line.size());
}
