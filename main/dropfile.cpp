#include "main/dropfile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "common/text.h"

namespace {

// A drop file is a few hundred bytes; anything much larger is not one.
constexpr size_t kMaxBytes = 64 * 1024;
constexpr int kDoor32Lines = 11;
constexpr int kDoorSysLines = 21;  // the last field read is line 21

// Lines end at LF, with or without CR; a Ctrl-Z ends the file.
std::vector<std::string> SplitLines(std::string_view bytes) {
  if (size_t z = bytes.find('\x1a'); z != std::string_view::npos) bytes = bytes.substr(0, z);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t lf = bytes.find('\n', start);
    size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// A whole number from 0 to hi, in digits alone (blanks around allowed).
bool ReadWhole(const std::string& field, long hi, int& out) {
  std::string t = Trim(field);
  if (t.empty() || t.size() > 9) return false;
  long v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

// The name part of a path, for choosing the form.
std::string_view BaseName(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool SameName(std::string_view a, const char* b) {
  return std::string(a).size() == std::string_view(b).size() &&
         strcasecmp(std::string(a).c_str(), b) == 0;
}

// A field's text as the sysop's log shows it: blanks trimmed, control
// bytes visible, cut to a length that keeps the line readable.
std::string Shown(const std::string& field) {
  std::string t = Trim(field);
  if (t.size() > 40) t = t.substr(0, 40) + "...";
  return VisibleEscapes(t);
}

// Reads the fields of one form; a field that cannot be read takes its
// default, and the note for the log says which and what was taken.
class Reader {
 public:
  Reader(const std::vector<std::string>& lines, DropFile& d) : lines_(lines), d_(d) {}

  bool Has(int line) const { return static_cast<size_t>(line) <= lines_.size(); }
  std::string Line(int line) const { return Has(line) ? Trim(lines_[line - 1]) : ""; }

  // A whole number from 0 to hi on `line`, else `fallback` and a note
  // that `what` was not there and what `instead` means.
  int Whole(int line, long hi, const char* what, int fallback, const char* instead) {
    int v = fallback;
    if (Has(line) && ReadWhole(lines_[line - 1], hi, v)) return v;
    Default(line, what, instead);
    return fallback;
  }
  void Default(int line, const char* what, const char* instead) {
    std::string where = "ligne " + std::to_string(line);
    if (!Has(line))
      d_.defaulted.push_back(where + " absente (" + what + ") : " + instead);
    else
      d_.defaulted.push_back(where + " : « " + Shown(lines_[line - 1]) + " » n'est pas " + what +
                             " : " + instead);
  }
  // A user record number, -1 when the line has none: a BBS that keeps no
  // numbers leaves the caller known by name.
  int Record(int line) const {
    int v = -1;
    return Has(line) && ReadWhole(lines_[line - 1], 999999999, v) ? v : -1;
  }
  // A line speed in bits per second, 0 when the line has none (a local
  // caller, or not a number): it only sets the download time estimate.
  int Speed(int line) const {
    int v = 0;
    return Has(line) && ReadWhole(lines_[line - 1], 100000000, v) ? v : 0;
  }
  // The first of the lines that is not empty, as the file has it.
  std::string FirstName(int line, int other) const {
    std::string name = Line(line);
    return name.empty() ? Line(other) : name;
  }

 private:
  const std::vector<std::string>& lines_;
  DropFile& d_;
};

constexpr const char* kNodeWhat = "un numéro de nœud de 0 à 999";
constexpr const char* kNodeInstead = "nœud de --node, sinon 0";
constexpr const char* kMinutesWhat = "un nombre de minutes";
constexpr const char* kMinutesInstead = "pas de limite de temps, sauf l'inactivité";

void ParseDoor32(const std::vector<std::string>& lines, DropFile& d) {
  Reader r(lines, d);
  d.kind = DropFile::Kind::kDoor32;
  d.comm_type = r.Whole(1, 2, "un type de liaison (0 local, 1 série, 2 telnet)", 0, "porte stdio");
  // -1 is how a BBS says it hands over no descriptor (ENiGMA's stdio doors).
  std::string handle = r.Line(2);
  if (handle == "-1") {
    d.handle = -1;
  } else if (d.comm_type != 0) {
    d.handle = r.Whole(2, 1 << 20, "un numéro de descripteur", -1, "porte stdio");
  } else {
    int h = -1;
    d.handle = ReadWhole(handle, 1 << 20, h) ? h : -1;
  }
  d.alias = r.FirstName(7, 6);
  d.user_record = r.Record(5);
  d.minutes_left = r.Whole(9, 1000000, kMinutesWhat, -1, kMinutesInstead);
  d.ansi = r.Whole(10, 99, "une émulation (0 ASCII, 1 ANSI...)", 1, "ANSI") != 0;
  d.node = r.Whole(11, 999, kNodeWhat, -1, kNodeInstead);
  d.page_length = 0;
  d.baud = r.Speed(3);
}

void ParseDoorSys(const std::vector<std::string>& lines, DropFile& d) {
  Reader r(lines, d);
  d.kind = DropFile::Kind::kDoorSys;
  d.comm_type = 0;
  d.handle = -1;
  d.node = r.Whole(4, 999, kNodeWhat, -1, kNodeInstead);
  d.alias = r.FirstName(36, 10);
  d.user_record = r.Record(26);
  d.last_scan = r.Line(43);
  d.minutes_left = r.Whole(19, 1000000, kMinutesWhat, -1, kMinutesInstead);
  std::string graphics = r.Line(20);
  if (strcasecmp(graphics.c_str(), "NG") == 0 || strcasecmp(graphics.c_str(), "7E") == 0) {
    d.ansi = false;
  } else {
    d.ansi = true;
    if (strcasecmp(graphics.c_str(), "GR") != 0 && strcasecmp(graphics.c_str(), "RIP") != 0)
      r.Default(20, "un mode graphique (GR ou NG)", "ANSI");
  }
  d.page_length = r.Whole(21, 999, "une longueur de page", 0, "25 lignes");
  d.baud = r.Speed(2);
}

bool LooksLikeDoorSys(const std::string& first) {
  std::string t = Trim(first);
  return t.size() >= 4 && strncasecmp(t.c_str(), "COM", 3) == 0 && t.back() == ':';
}

}  // namespace

bool ParseDropFile(std::string_view name, std::string_view bytes, DropFile& drop,
                   std::string& error) {
  // What the error line shows of the file's name goes to the sysop's log
  // or a terminal: its control bytes are made visible, never sent.
  const std::string shown = VisibleEscapes(name);
  std::vector<std::string> lines = SplitLines(bytes);
  std::string_view base = BaseName(name);
  bool door32;
  if (SameName(base, "DOOR32.SYS")) {
    door32 = true;
  } else if (SameName(base, "DOOR.SYS")) {
    door32 = false;
  } else if (!lines.empty() && LooksLikeDoorSys(lines[0])) {
    door32 = false;
  } else if (!lines.empty() && lines.size() >= kDoor32Lines && lines.size() < kDoorSysLines) {
    door32 = true;
  } else {
    error = "fichier drop " + shown + " : ni un DOOR32.SYS ni un DOOR.SYS";
    return false;
  }
  if (lines.empty()) {
    error = "fichier drop " + shown + " : vide";
    return false;
  }
  DropFile d;
  if (door32)
    ParseDoor32(lines, d);
  else
    ParseDoorSys(lines, d);
  drop = d;
  return true;
}

bool ReadDropFile(const std::string& given, DropFile& drop, std::string& error) {
  const std::string path = VisibleEscapes(given);  // as shown in the error lines
  // Not blocking on a FIFO or a device: only a regular file is read.
  int fd = ::open(given.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT || err == ENOTDIR)
      error = "fichier drop introuvable : " + path;
    else if (err == EACCES)
      error = "fichier drop illisible (lecture refusée) : " + path;
    else
      error = "fichier drop illisible : " + path;
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = "le fichier drop n'est pas un fichier ordinaire : " + path;
    return false;
  }
  std::string bytes;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      error = "fichier drop illisible : " + path;
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
    if (bytes.size() > kMaxBytes) {
      ::close(fd);
      error = "fichier drop trop grand pour un DOOR32.SYS ou un DOOR.SYS : " + path;
      return false;
    }
  }
  ::close(fd);
  return ParseDropFile(given, bytes, drop, error);
}
