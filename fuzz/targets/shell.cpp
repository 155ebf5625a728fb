// The command shell on fuzzed command lines, with a scratch tree as drives
// C: and D: and PATH naming an empty folder. It may start only a program
// file of the scratch tree or one beside the running executable (where the
// companion is looked for), and erase only files; whatever the line, it
// returns without an exception and leaves the working folder on a drive.
//
// No program really runs: exec is replaced here, and the child it was
// called in reports the path through shared memory and ends at once.
// Unlinking outside the scratch tree is refused (a host path is a valid
// name, but the fuzzer must not erase the machine's files).
#include "common/dos/shell.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>

#include "common/dos/dosfs.h"
#include "common/errors.h"
#include "common/term/script_backend.h"
#include "fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

struct Started {
  int count;
  char path[PATH_MAX];
};
Started* g_started = nullptr;
std::string g_root, g_self_dir;
bool g_armed = false;

bool Under(const std::string& path, const std::string& folder) {
  return path == folder || path.starts_with(folder + "/");
}

void RecordStart(const char* path) {
  if (!g_started) return;
  ++g_started->count;
  std::strncpy(g_started->path, path, sizeof g_started->path - 1);
}

void BuildTree() {
  std::string c = FreshFolder(g_root + "/c"), d = FreshFolder(g_root + "/d");
  fs::create_directories(c + "/sub/deeper");
  fs::create_directories(c + "/Long Folder Name");
  fs::create_directories(c + "/bin");  // PATH: empty
  fs::create_directories(d + "/x");
  for (const char* f : {"data.txt", "tmp", "sub/file.txt", "Long Folder Name/notes.txt"})
    WriteBytes(c + "/" + f, "x");
  WriteBytes(d + "/x/y.txt", "x");
  for (const char* p : {"tool", "sub/inner", "vx_vore", "d/x/prog"}) {
    std::string host = std::string(p).starts_with("d/") ? g_root + "/" + p : c + "/" + p;
    WriteBytes(host, "#!/bin/sh\n");
    ::chmod(host.c_str(), 0755);
  }
}

// The folders of the tree, which no command may remove.
const char* const kFolders[] = {"c",     "c/sub", "c/sub/deeper", "c/Long Folder Name",
                                "c/bin", "d",     "d/x"};

}  // namespace

// Replaces the C library's exec: the shell's child lands here.
extern "C" int execv(const char* path, char* const argv[]) {
  (void)argv;
  RecordStart(path);
  ::_exit(0);
}
extern "C" int execve(const char* path, char* const argv[], char* const envp[]) {
  (void)envp;
  return execv(path, argv);
}
extern "C" int execvp(const char* path, char* const argv[]) {
  return execv(path, argv);
}

// Refuses to unlink outside the scratch tree while a command runs.
extern "C" int unlink(const char* path) {
  if (g_armed) {
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    std::string host = fs::weakly_canonical(abs, ec).string();
    if (ec || !Under(host, g_root)) {
      errno = EACCES;
      return -1;
    }
  }
  return ::unlinkat(AT_FDCWD, path, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_root.empty()) {
    g_root = ScratchDir();
    void* shared =
        ::mmap(nullptr, sizeof(Started), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    FUZZ_CHECK(shared != MAP_FAILED, "mmap");
    g_started = static_cast<Started*>(shared);
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    FUZZ_CHECK(n > 0, "readlink");
    g_self_dir = std::string(self, static_cast<size_t>(n));
    g_self_dir.resize(g_self_dir.rfind('/'));
    InstallScriptConsole();
  }
  BuildTree();
  ::setenv("PATH", (g_root + "/c/bin").c_str(), 1);
  MapDrives(g_root + "/c", "C=" + g_root + "/c;D=" + g_root + "/d");
  std::memset(g_started, 0, sizeof *g_started);

  std::string_view all(reinterpret_cast<const char*>(data), size);
  for (int n = 0; n < 4 && !all.empty(); ++n) {
    size_t end = std::min(all.find('\n'), all.size());
    std::string line(all.substr(0, end));
    all.remove_prefix(std::min(end + 1, all.size()));
    g_armed = true;
    try {
      RunCommand(line);
    } catch (const RunError& e) {
      FUZZ_CHECK(false, Shown(line) + ": " + e.Report());
    } catch (const std::exception& e) {
      FUZZ_CHECK(false, Shown(line) + ": " + e.what());
    }
    g_armed = false;
    if (g_started->count > 0) {
      std::string started = g_started->path;
      std::string dir = started.substr(0, started.rfind('/'));
      FUZZ_CHECK(Under(started, g_root) || dir == g_self_dir,
                 Shown(line) + " started " + Shown(started));
      g_started->count = 0;
    }
    for (const char* f : kFolders)
      FUZZ_CHECK(fs::is_directory(g_root + "/" + f), Shown(line) + " removed " + f);
    std::string host = dos::CurrentHostDir();
    FUZZ_CHECK(Under(host, g_root), Shown(line) + " left us in " + host);
    char cwd[PATH_MAX];
    FUZZ_CHECK(::getcwd(cwd, sizeof cwd) && fs::equivalent(cwd, host),
               Shown(line) + ": working folder " + cwd + " vs " + host);
  }
  return 0;
}
