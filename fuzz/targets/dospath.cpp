// DOS path resolution on a scratch tree mapped as drives C: and D:, with a
// folder C:\FZ whose host names come from the input. Every entry of a folder
// opens by its 8.3 name and by its host name in any letter case; fuzzed DOS
// paths resolve inside the drives (or fail with a path error), to something
// that exists; the current directory always reads back to the host folder
// the layer keeps as the working folder.
//
// Input: a count byte and that many names (a flag byte with a length in it,
// then the name), then DOS paths, each after an operation byte and ended by
// a newline.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "common/dos/dosfs.h"
#include "common/dos/names83.h"
#include "common/errors.h"
#include "common/text.h"
#include "fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

std::string g_root, g_c, g_d;

void BuildTree() {
  g_root = ScratchDir();
  g_c = FreshFolder(g_root + "/c");
  g_d = FreshFolder(g_root + "/d");
  fs::create_directories(g_c + "/Bbs/Sub Dir");
  fs::create_directories(g_c + "/ANCIENS");
  fs::create_directories(g_d + "/x/y");
  for (const char* f :
       {"Bbs/Files.lst", "Bbs/files.LST", "Bbs/LongFileName.txt", "Bbs/long file name.txt",
        "Bbs/.hidden", "UPPER.TXT", "d~1.txt", "ANCIENS/MARS95.LST"})
    WriteBytes(g_c + "/" + f, "x");
  WriteBytes(g_d + "/x/y/z.txt", "x");
  fs::create_directory_symlink(".", g_c + "/loop");
}

bool Inside(const std::string& host) {
  return host == g_c || host == g_d || host.starts_with(g_c + "/") || host.starts_with(g_d + "/");
}

bool IsDir(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0;
}

std::string Cwd() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? buf : "";
}

bool IsPathError(ErrCode c) {
  return c == ErrCode::PathNotFound || c == ErrCode::FileNotFound || c == ErrCode::BadFileName;
}

// The current directory reads back to the working folder the layer keeps.
void CheckCurrent() {
  std::string dos = dos::CurrentDir();
  std::string host = dos::CurrentHostDir();
  FUZZ_CHECK(Inside(host), host);
  FUZZ_CHECK(fs::equivalent(Cwd(), host), Cwd() + " vs " + host);
  std::string back;
  try {
    back = dos::ResolveFolder(dos);
  } catch (const RunError& e) {
    FUZZ_CHECK(false, Shown(dos) + ": " + e.Report());
  }
  FUZZ_CHECK(back == host, Shown(dos) + " gives " + back + ", not " + host);
}

// C:\FZ holds this run's names. The file layer keeps the aliases it
// handed out in a folder for the life of the process, so every run gets a
// new real folder (C:\.RUNS\N, hidden) and FZ is a link to it: one input
// always gives the same names, under the same DOS path.
std::string g_fz, g_run;

void NextFolder() {
  static unsigned long runs = 0;
  std::error_code ec;
  if (!g_run.empty()) fs::remove_all(g_run, ec);
  std::string n = std::to_string(runs++);
  g_run = FreshFolder(g_c + "/.runs/" + n);
  g_fz = g_c + "/FZ";
  fs::remove(g_fz, ec);
  fs::create_directory_symlink(".runs/" + n, g_fz);
}

// The host names of the run's folder from the input; each a file or a folder.
std::vector<std::string> MakeNames(Input& in) {
  NextFolder();
  const std::string& fz = g_fz;
  std::vector<std::string> made;
  int count = in.Byte() % 9;
  for (int i = 0; i < count; ++i) {
    uint8_t flag = in.Byte();
    std::string name(in.Take(flag % 16));
    std::replace(name.begin(), name.end(), '/', '_');
    name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
    if (name.empty() || name == "." || name == ".." || Exists(fz + "/" + name)) continue;
    if (flag & 0x80) {
      if (::mkdir((fz + "/" + name).c_str(), 0755) != 0) continue;
    } else {
      WriteBytes(fz + "/" + name, "x");
    }
    made.push_back(name);
  }
  std::sort(made.begin(), made.end(), dos::NameOrder);
  return made;
}

void CheckNames(const std::vector<std::string>& made) {
  const std::string& fz = g_fz;
  std::string dos_fz = "C:\\FZ\\";
  std::vector<dos::Entry> entries = dos::ReadFolder(fz);
  std::vector<std::string> shorts;
  for (const dos::Entry& e : entries) {
    FUZZ_CHECK(!dos::IsHidden(e.host), Shown(e.host));
    FUZZ_CHECK(dos::IsValid83(e.short_name), Shown(e.host) + " as " + Shown(e.short_name));
    FUZZ_CHECK(std::find(shorts.begin(), shorts.end(), e.short_name) == shorts.end(),
               "two entries named " + e.short_name);
    shorts.push_back(e.short_name);
    FUZZ_CHECK(e.is_dir == IsDir(fz + "/" + e.host), Shown(e.host));
    std::string by_short = dos::ResolveExisting(dos_fz + e.short_name);
    FUZZ_CHECK(by_short == fz + "/" + e.host,
               e.short_name + " opens " + Shown(by_short) + ", not " + Shown(e.host));
  }
  for (const std::string& h : made) {
    // A separator in DOS paths, or blanks at the end, which DOS ignores:
    // such a name opens by its 8.3 name only.
    if (h.find('\\') != std::string::npos || h.back() == ' ') continue;
    bool listed = std::any_of(entries.begin(), entries.end(),
                              [&](const dos::Entry& e) { return e.host == h; });
    FUZZ_CHECK(listed == !dos::IsHidden(h), Shown(h));
    // Letter case aside, a name means the first host name in name order.
    std::string want = h;
    if (!dos::IsHidden(h))
      for (const std::string& o : made)
        if (UpperAscii(o) == UpperAscii(h)) {
          want = o;
          break;
        }
    for (const std::string& spelled : {h, UpperAscii(h)}) {
      if (dos::IsHidden(h) && spelled != h) continue;
      try {
        std::string got = dos::ResolveExisting(dos_fz + spelled);
        FUZZ_CHECK(got == fz + "/" + want, Shown(spelled) + " opens " + Shown(got));
      } catch (const RunError& e) {
        FUZZ_CHECK(false, Shown(spelled) + ": " + e.Report());
      }
    }
  }
}

void Operate(uint8_t op, const std::string& path) {
  try {
    switch (op % 6) {
      case 0: {
        std::string host = dos::ResolveExisting(path);
        FUZZ_CHECK(Exists(host), Shown(path) + " gives " + Shown(host));
        if (path[0] != '/') FUZZ_CHECK(Inside(host), Shown(path) + " gives " + Shown(host));
        break;
      }
      case 1: {
        std::string host = dos::ResolveForCreate(path);
        if (path[0] == '/') break;
        FUZZ_CHECK(Inside(host), Shown(path) + " gives " + Shown(host));
        std::string parent = host.substr(0, host.rfind('/'));
        FUZZ_CHECK(IsDir(parent), Shown(path) + " gives " + Shown(host));
        std::string last = host.substr(host.rfind('/') + 1);
        FUZZ_CHECK(!last.empty() && last != "." && last != "..", Shown(path));
        break;
      }
      case 2: {
        bool at_root = false;
        std::string host = dos::ResolveFolder(path, &at_root);
        FUZZ_CHECK(IsDir(host), Shown(path) + " gives " + Shown(host));
        if (path[0] == '/') break;
        FUZZ_CHECK(Inside(host), Shown(path) + " gives " + Shown(host));
        FUZZ_CHECK(at_root == (host == g_c || host == g_d), Shown(path) + " gives " + host);
        // The DOS form of the folder names it again.
        std::string dos = dos::DosFormOf(host);
        FUZZ_CHECK(!dos.empty() && fs::equivalent(dos::ResolveFolder(dos), host),
                   Shown(dos) + " for " + host);
        break;
      }
      case 3:
        dos::ChangeDir(path);
        break;
      case 4:
        dos::ChangeDrive(path[0]);
        break;
      case 5: {
        bool m = dos::WildcardMatch(path, "FILES.LST");
        (void)m;
        break;
      }
    }
  } catch (const RunError& e) {
    FUZZ_CHECK(IsPathError(e.code), Shown(path) + ": " + e.Report());
  }
  CheckCurrent();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_root.empty()) BuildTree();
  MapDrives(g_c, "C=" + g_c + ";D=" + g_d + ";E=" + g_root + "/none");
  Input in(data, size);
  std::vector<std::string> made = MakeNames(in);
  CheckNames(made);
  std::string_view rest = in.Rest();
  for (int n = 0; n < 8 && !rest.empty(); ++n) {
    uint8_t op = static_cast<uint8_t>(rest[0]);
    rest.remove_prefix(1);
    size_t end = std::min(rest.find('\n'), rest.size());
    std::string path(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (path.empty()) continue;
    Operate(op, path);
  }
  return 0;
}
