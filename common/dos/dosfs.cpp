// The drive map, the current directory of each drive and the resolution of
// DOS paths against host folders.
#include "common/dos/dosfs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <optional>

#include "common/cp437.h"
#include "common/dos/names83.h"
#include "common/errors.h"
#include "common/text.h"

namespace dos {
namespace {

constexpr int kDrives = 11;  // A: to K:
constexpr size_t kMaxHomeDir = 50;

struct Drive {
  std::string root;              // host folder, "" when the letter is not mapped
  std::vector<std::string> dir;  // host names from the root to the current directory
};

struct State {
  bool ready = false;
  Drive drives[kDrives];
  int current = 2;
  std::string start;   // the host folder current at InitDrives
  std::string synced;  // the host working folder as we last left it
};
State g;

// The aliases handed out so far, by folder, for the life of the process:
// HomeDir or a folder shown in a dialog keeps naming the same entry when a
// name with the same base is created or removed beside it.
std::map<std::string, HeldAliases> g_held;

std::string HostCwd() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool IsDir(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0;
}

std::string Join(const std::string& root, const std::vector<std::string>& parts) {
  std::string p = root;
  for (const std::string& s : parts) {
    if (p.empty() || p.back() != '/') p += '/';
    p += s;
  }
  return p;
}

std::string Child(const std::string& folder, const std::string& name) {
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// "/srv/bbs/" and "/srv//bbs" as "/srv/bbs"; the real folder when it exists.
std::string Normalize(const std::string& host) {
  char buf[PATH_MAX];
  if (::realpath(host.c_str(), buf)) return buf;
  std::string out;
  for (char c : host)
    if (c != '/' || out.empty() || out.back() != '/') out += c;
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

void ReadDriveMap() {
  for (Drive& d : g.drives) d = Drive{};
  const char* env = std::getenv("VORLIX_DRIVES");
  std::string map = env && *env ? env : "C=/";
  for (const std::string& piece : SplitOn(map, ';')) {
    std::string item = TrimBlanks(piece);
    // "X=/folder"; anything else names no drive.
    if (item.size() < 3 || item[1] != '=' || item[2] != '/') continue;
    int letter = UpperAscii(item.substr(0, 1))[0] - 'A';
    if (letter < 0 || letter >= kDrives) continue;
    g.drives[letter].root = Normalize(item.substr(2));
  }
}

// The drive holding a host folder (the longest root wins) and the host names
// below its root.
std::optional<int> HostToDrive(const std::string& host, std::vector<std::string>& parts) {
  int best = -1;
  for (int i = 0; i < kDrives; ++i) {
    const std::string& r = g.drives[i].root;
    if (r.empty()) continue;
    bool inside = r == "/" ? host.starts_with('/')
                           : host == r || (host.starts_with(r) && host[r.size()] == '/');
    if (inside && (best < 0 || r.size() > g.drives[best].root.size())) best = i;
  }
  if (best < 0) return std::nullopt;
  parts.clear();
  std::string rest = host.substr(g.drives[best].root == "/" ? 0 : g.drives[best].root.size());
  size_t pos = 0;
  while (pos < rest.size()) {
    size_t end = rest.find('/', pos);
    if (end == std::string::npos) end = rest.size();
    if (end > pos) parts.push_back(rest.substr(pos, end - pos));
    pos = end + 1;
  }
  return best;
}

// The host names of a folder in name order; false when it cannot be read.
bool ReadNames(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  DIR* d = ::opendir(folder.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end(), NameOrder);
  return true;
}

HeldAliases& HeldIn(const std::string& folder) {
  return g_held[Normalize(folder)];
}

// The short names of a folder's host names (in name order), keeping the
// aliases handed out before.
std::vector<std::string> ShortNamesIn(const std::string& folder,
                                      const std::vector<std::string>& names) {
  return ShortNames(names, &HeldIn(folder));
}

// The host name an alias handed out in a folder stands for.
std::optional<std::string> HeldHost(const std::string& folder, const std::string& name) {
  if (IsHidden(name) || name.find('~') == std::string::npos) return std::nullopt;
  std::string u = UpperAscii(name);
  for (const auto& [host, alias] : HeldIn(folder))
    if (alias == u) return host;
  return std::nullopt;
}

// A host name equal to an upper-cased name when a to z count as A to Z.
bool SameLetters(std::string_view host, std::string_view upper) {
  if (host.size() != upper.size()) return false;
  for (size_t i = 0; i < host.size(); ++i) {
    char c = host[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

// The host name in a folder that a DOS name component means: the first
// host name in name order equal to it without regard to case, so every
// spelling ("tagList", "TagList") means the same entry even when the folder
// holds several of them; otherwise the entry with that "~N" short name (no
// alias equals an upper-cased host name, so the two never disagree). An
// alias handed out before names its entry first, also when a host name
// spelt like it has appeared since, and nothing once that entry has gone. A
// hidden name, or a folder that cannot be read, goes by the exact host name.
std::optional<std::string> FindEntry(const std::string& folder, const std::string& name) {
  if (name.find('\0') != std::string::npos) return std::nullopt;
  std::string u = UpperAscii(name);
  if (std::optional<std::string> held = HeldHost(folder, name)) {
    if (Exists(Child(folder, *held))) return held;
    return std::nullopt;
  }
  DIR* d = IsHidden(name) ? nullptr : ::opendir(folder.c_str());
  if (!d) {
    if (Exists(Child(folder, name))) return name;
    return std::nullopt;
  }
  std::optional<std::string> first;
  while (dirent* e = ::readdir(d))
    if (SameLetters(e->d_name, u) && (!first || NameOrder(e->d_name, *first))) first = e->d_name;
  ::closedir(d);
  // Any other short name is an alias.
  if (first || u.find('~') == std::string::npos) return first;
  std::vector<std::string> names;
  if (!ReadNames(folder, names)) return std::nullopt;
  std::vector<std::string> shorts = ShortNamesIn(folder, names);
  for (size_t i = 0; i < names.size(); ++i)
    if (shorts[i] == u) return names[i];
  return std::nullopt;
}

// The short name of one host entry; `exact` turns false when the entry
// cannot be named in 8.3 form that reads back to it.
std::string ShortOf(const std::string& folder, const std::string& host, bool& exact) {
  std::vector<std::string> names;
  if (!IsHidden(host) && ReadNames(folder, names)) {
    std::vector<std::string> shorts = ShortNamesIn(folder, names);
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == host) return shorts[i];
  }
  // A hidden or unlisted entry still opens by its exact host name.
  for (unsigned char c : host)
    if (c != '.' && !IsLegalChar(c) && !(c >= 'a' && c <= 'z')) exact = false;
  return host;
}

std::string DosForm(int drive, const std::vector<std::string>& parts, bool& exact) {
  std::string s(1, static_cast<char>('A' + drive));
  s += ":\\";
  std::string folder = g.drives[drive].root;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) s += '\\';
    s += ShortOf(folder, parts[i], exact);
    folder = Child(folder, parts[i]);
  }
  return s;
}

// Code that changed the host working folder behind our back (a test
// fixture, a library) leaves the DOS view behind: start over from it.
void Sync() {
  if (!g.ready) {
    InitDrives();
    return;
  }
  std::string cwd = HostCwd();
  if (!cwd.empty() && cwd != g.synced) InitDrives();
}

struct Parsed {
  int drive = -1;
  std::vector<std::string> start;  // where the walk begins
  std::vector<std::string> parts;  // components to walk, the last may be ""
};

// Splits a DOS path into its drive, starting directory and components
// without their trailing blanks; a letter beyond K: is "Path not found".
Parsed ParseDos(std::string_view path) {
  Parsed p;
  p.drive = g.current;
  std::string given(path);
  if (path.size() >= 2 && path[1] == ':') {
    p.drive = UpperAscii(path.substr(0, 1))[0] - 'A';
    path.remove_prefix(2);
    if (p.drive < 0 || p.drive >= kDrives) Raise(ErrCode::PathNotFound, given);
  }
  bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
  if (!absolute) p.start = g.drives[p.drive].dir;
  size_t pos = absolute ? 1 : 0;
  while (pos <= path.size()) {
    size_t end = path.find_first_of("\\/", pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(pos, end - pos);
    // DOS ignores blanks at the end of a name ("FILES.LST " is FILES.LST).
    while (part.ends_with(' ')) part.remove_suffix(1);
    p.parts.emplace_back(part);
    pos = end + 1;
  }
  return p;
}

// Walks the folder components; the last one is left to the caller. Raises
// "Path not found" (with the name as given) when a folder is missing.
std::vector<std::string> WalkFolders(const Parsed& p, size_t count, std::string_view given) {
  if (g.drives[p.drive].root.empty()) Raise(ErrCode::PathNotFound, std::string(given));
  const std::string& root = g.drives[p.drive].root;
  std::vector<std::string> at = p.start;
  for (size_t i = 0; i < count; ++i) {
    const std::string& c = p.parts[i];
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (!at.empty()) at.pop_back();  // never above the root
      continue;
    }
    std::string folder = Join(root, at);
    std::optional<std::string> host = FindEntry(folder, c);
    if (!host || !IsDir(Child(folder, *host))) Raise(ErrCode::PathNotFound, std::string(given));
    at.push_back(*host);
  }
  if (!IsDir(Join(root, at))) Raise(ErrCode::PathNotFound, std::string(given));
  return at;
}

bool IsLegalNewName(const std::string& name) {
  for (unsigned char c : UpperAscii(name))
    if (c != '.' && !IsLegalChar(c)) return false;
  return true;
}

}  // namespace

void InitDrives() {
  g.ready = true;
  ReadDriveMap();
  // Without a drive holding the start folder, the first mapped drive.
  g.current = 2;
  for (int i = kDrives - 1; i >= 0; --i)
    if (!g.drives[i].root.empty()) g.current = i;
  g.start = HostCwd();
  g.synced = g.start;
  std::vector<std::string> parts;
  if (std::optional<int> d = HostToDrive(g.start, parts)) {
    g.current = *d;
    g.drives[*d].dir = parts;
  }
}

// The message is French like the screens; the host folder is shown with
// "?" for bytes that cp437 would show as something else.
std::string StartFolderProblem() {
  if (!g.ready) InitDrives();
  std::vector<std::string> parts;
  std::optional<int> d = g.start.empty() ? std::nullopt : HostToDrive(g.start, parts);
  std::string why;
  bool exact = true;
  std::string form = d ? DosForm(*d, parts, exact) : "";
  if (!d) {
    why = "il n'est sur aucun disque DOS";
  } else if (!exact) {
    why = "son nom ne s'écrit pas en noms DOS 8.3"_cp;
  } else if (form.size() > kMaxHomeDir) {
    why = "son nom DOS " + form + " dépasse 50 caractères"_cp;
  } else {
    return "";
  }
  std::string shown = g.start;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  return "Vorlix ne peut pas démarrer dans ce dossier : "_cp + why +
         ".\n"
         "Dossier de départ : "_cp +
         VisibleEscapes(shown) +
         "\n"
         "Associez un disque DOS à un dossier proche avec VORLIX_DRIVES, par exemple :\n"_cp
         "  VORLIX_DRIVES=\"C=/home/moi/bbs\" vorlix\n";
}

std::string CurrentDir() {
  Sync();
  bool exact = true;
  return DosForm(g.current, g.drives[g.current].dir, exact);
}

std::string CurrentHostDir() {
  Sync();
  const Drive& d = g.drives[g.current];
  return d.root.empty() ? HostCwd() : Join(d.root, d.dir);
}

char CurrentDrive() {
  Sync();
  return static_cast<char>('A' + g.current);
}

std::string DosFormOf(const std::string& host_folder) {
  Sync();
  std::vector<std::string> parts;
  std::optional<int> d = HostToDrive(Normalize(host_folder), parts);
  if (!d) return "";
  bool exact = true;
  return DosForm(*d, parts, exact);
}

bool ChangeDrive(char letter) {
  Sync();
  int i = UpperAscii(std::string(1, letter))[0] - 'A';
  if (i < 0 || i >= kDrives || !IsDir(g.drives[i].root)) return false;
  Drive& d = g.drives[i];
  if (!IsDir(Join(d.root, d.dir))) d.dir.clear();  // its directory has gone
  if (::chdir(Join(d.root, d.dir).c_str()) != 0) return false;
  g.synced = HostCwd();
  g.current = i;
  return true;
}

bool ChangeDir(std::string_view path) {
  Sync();
  int drive;
  std::vector<std::string> parts;
  if (path.starts_with('/')) {
    std::string host = Normalize(std::string(path));
    std::optional<int> d = IsDir(host) ? HostToDrive(host, parts) : std::nullopt;
    if (!d) return false;
    drive = *d;
  } else {
    try {
      Parsed p = ParseDos(path);
      parts = WalkFolders(p, p.parts.size(), path);
      drive = p.drive;
    } catch (const RunError&) {
      return false;
    }
  }
  std::string host = Join(g.drives[drive].root, parts);
  if (::access(host.c_str(), X_OK) != 0) return false;
  // As DOS limited its paths: no current directory is longer than HomeDir,
  // the probe and the remembered listings can carry.
  bool exact = true;
  if (DosForm(drive, parts, exact).size() > kMaxHomeDir) return false;
  if (drive == g.current) {
    if (::chdir(host.c_str()) != 0) return false;
    g.synced = HostCwd();
  }
  g.drives[drive].dir = parts;
  return true;
}

std::string ResolveExisting(std::string_view path) {
  Sync();
  std::string given(path);
  if (TrimBlanks(given).empty()) Raise(ErrCode::BadFileName, given);
  if (given[0] == '/') {
    if (Exists(given)) return given;
    std::string parent = given.substr(0, given.rfind('/') + 1);
    Raise(IsDir(parent) ? ErrCode::FileNotFound : ErrCode::PathNotFound, given);
  }
  Parsed p = ParseDos(path);
  std::vector<std::string> at = WalkFolders(p, p.parts.size() - 1, path);
  std::string folder = Join(g.drives[p.drive].root, at);
  const std::string& last = p.parts.back();
  if (last.empty() || last == ".") return folder;
  if (last == "..") {
    if (!at.empty()) at.pop_back();
    return Join(g.drives[p.drive].root, at);
  }
  std::optional<std::string> host = FindEntry(folder, last);
  if (!host) Raise(ErrCode::FileNotFound, given);
  return Child(folder, *host);
}

std::string ResolveForCreate(std::string_view path) {
  Sync();
  std::string given(path);
  if (TrimBlanks(given).empty()) Raise(ErrCode::BadFileName, given);
  if (given[0] == '/') return given;
  Parsed p = ParseDos(path);
  std::vector<std::string> at = WalkFolders(p, p.parts.size() - 1, path);
  std::string folder = Join(g.drives[p.drive].root, at);
  const std::string& last = p.parts.back();
  if (last.empty() || last == "." || last == "..") Raise(ErrCode::BadFileName, given);
  if (std::optional<std::string> host = FindEntry(folder, last)) return Child(folder, *host);
  // An alias whose entry has gone makes that entry again, so it still reads
  // back by the same name.
  if (std::optional<std::string> held = HeldHost(folder, last)) return Child(folder, *held);
  // A new name holds only what a DOS name may hold.
  if (!IsLegalNewName(last)) Raise(ErrCode::BadFileName, given);
  return Child(folder, last);
}

std::string ResolveFolder(std::string_view path, bool* at_root) {
  Sync();
  std::string given(path);
  std::vector<std::string> parts;
  if (given.starts_with('/')) {
    std::string host = Normalize(given);
    if (!IsDir(host)) Raise(ErrCode::PathNotFound, given);
    if (at_root) *at_root = !HostToDrive(host, parts) || parts.empty();
    return host;
  }
  Parsed p = ParseDos(path);
  parts = WalkFolders(p, p.parts.size(), path);
  if (at_root) *at_root = parts.empty();
  return Join(g.drives[p.drive].root, parts);
}

std::vector<Entry> ReadFolder(const std::string& host_folder) {
  std::vector<std::string> names;
  std::vector<Entry> out;
  if (!ReadNames(host_folder, names)) return out;
  std::vector<std::string> shorts = ShortNamesIn(host_folder, names);
  for (size_t i = 0; i < names.size(); ++i) {
    if (IsHidden(names[i])) continue;
    out.push_back(Entry{names[i], shorts[i], IsDir(Child(host_folder, names[i]))});
  }
  return out;
}

unsigned long long FreeBytes(const std::string& host_folder) {
  struct statvfs v;
  if (::statvfs(host_folder.c_str(), &v) != 0) return 0;
  return static_cast<unsigned long long>(v.f_bavail) * v.f_frsize;
}

}  // namespace dos
