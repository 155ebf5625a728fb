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

// What field `n` of the form must be, for the error line.
struct Field {
  int line;
  const char* what;
};

class Reader {
 public:
  Reader(const char* form, const std::vector<std::string>& lines, std::string& error)
      : form_(form), lines_(lines), error_(error) {}

  bool Whole(Field f, long hi, int& out) {
    if (ReadWhole(lines_[f.line - 1], hi, out)) return true;
    return Fail(f, "« " + VisibleEscapes(Trim(lines_[f.line - 1])) + " » n'est pas " + f.what);
  }
  bool Fail(Field f, const std::string& why) {
    error_ = ", ligne " + std::to_string(f.line) + " : " + why + " (" + form_ + ")";
    return false;
  }
  const std::string& Line(int n) const { return lines_[n - 1]; }

 private:
  const char* form_;
  const std::vector<std::string>& lines_;
  std::string& error_;
};

bool ParseDoor32(const std::vector<std::string>& lines, DropFile& d, std::string& error) {
  Reader r("DOOR32.SYS", lines, error);
  int emulation = 0;
  if (!r.Whole({1, "un type de liaison (0 local, 1 série, 2 telnet)"}, 2, d.comm_type))
    return false;
  if (!r.Whole({2, "un numéro de descripteur"}, 1 << 20, d.handle)) return false;
  if (!r.Whole({9, "un nombre de minutes"}, 1000000, d.minutes_left)) return false;
  if (!r.Whole({10, "une émulation (0 ASCII, 1 ANSI...)"}, 99, emulation)) return false;
  if (!r.Whole({11, "un numéro de nœud de 0 à 999"}, 999, d.node)) return false;
  // The speed only sets the download time estimate: one that cannot be
  // read is the configured one.
  if (!ReadWhole(lines[2], 100000000, d.baud)) d.baud = 0;
  d.kind = DropFile::Kind::kDoor32;
  d.ansi = emulation != 0;
  d.page_length = 0;
  return true;
}

bool ParseDoorSys(const std::vector<std::string>& lines, DropFile& d, std::string& error) {
  Reader r("DOOR.SYS", lines, error);
  if (!r.Whole({4, "un numéro de nœud de 0 à 999"}, 999, d.node)) return false;
  if (!r.Whole({19, "un nombre de minutes"}, 1000000, d.minutes_left)) return false;
  std::string graphics = Trim(r.Line(20));
  if (strcasecmp(graphics.c_str(), "GR") == 0 || strcasecmp(graphics.c_str(), "RIP") == 0) {
    d.ansi = true;
  } else if (strcasecmp(graphics.c_str(), "NG") == 0 || strcasecmp(graphics.c_str(), "7E") == 0) {
    d.ansi = false;
  } else {
    return r.Fail({20, ""}, "« " + VisibleEscapes(graphics) + " » n'est ni GR ni NG");
  }
  if (!r.Whole({21, "une longueur de page"}, 999, d.page_length)) return false;
  if (!ReadWhole(lines[1], 100000000, d.baud)) d.baud = 0;
  d.kind = DropFile::Kind::kDoorSys;
  d.comm_type = 0;
  d.handle = -1;
  return true;
}

bool LooksLikeDoorSys(const std::string& first) {
  std::string t = Trim(first);
  return t.size() >= 4 && strncasecmp(t.c_str(), "COM", 3) == 0 && t.back() == ':';
}

}  // namespace

bool ParseDropFile(std::string_view name, std::string_view bytes, DropFile& drop,
                   std::string& error) {
  // What the error line shows of the file's own text or name goes to a
  // terminal (a stdio door's standard error is the caller's screen): its
  // control bytes are made visible, never sent.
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
  const char* form = door32 ? "DOOR32.SYS" : "DOOR.SYS";
  size_t need = door32 ? kDoor32Lines : kDoorSysLines;
  if (lines.size() < need) {
    error = "fichier drop " + shown + " : " + std::to_string(lines.size()) + " lignes ; un " +
            form + " en a au moins " + std::to_string(need);
    return false;
  }
  DropFile d;
  if (!(door32 ? ParseDoor32(lines, d, error) : ParseDoorSys(lines, d, error))) {
    error = "fichier drop " + shown + error;
    return false;
  }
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
