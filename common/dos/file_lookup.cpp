#include "common/dos/file_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>

#include "common/text.h"

namespace dos {

namespace {

// Deeper than any file area; a bound all the same, as each level holds a
// descriptor open while its subfolders are walked.
constexpr int kMaxDepth = 48;

struct Walk {
  std::vector<std::string> roots;                       // real paths of the folders
  std::map<std::string, std::vector<FoundFile>> found;  // upper-cased name: every file of it
};

std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

bool InsideRoots(const Walk& w, const std::string& real) {
  for (const std::string& root : w.roots) {
    if (real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
        (root == "/" || real[root.size()] == '/'))
      return true;
  }
  return false;
}

void AddFile(Walk& w, const std::string& upper, const std::string& host, const char* name,
             const struct stat& st) {
  std::vector<FoundFile>& files = w.found[upper];
  // One file reached twice (by a link, or through folders that overlap) is
  // still one file.
  for (const FoundFile& f : files)
    if (f.dev == st.st_dev && f.ino == st.st_ino) return;
  FoundFile f;
  f.state = LookupState::kFound;
  f.host = host;
  f.name = name;
  f.size = st.st_size;
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  files.push_back(f);
}

// A link counts only when it leads to a regular file inside the folders.
void AddLinkedFile(Walk& w, const std::string& upper, const std::string& link_path,
                   const char* name) {
  std::string real = RealPath(link_path);
  struct stat st;
  if (real.empty() || !InsideRoots(w, real) || ::stat(real.c_str(), &st) != 0 ||
      !S_ISREG(st.st_mode))
    return;
  AddFile(w, upper, real, name, st);
}

// Takes `fd` (an open folder) and closes it.
void WalkFolder(int fd, const std::string& path, int depth, Walk& w) {
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return;
  }
  std::vector<std::string> subfolders;
  while (dirent* e = ::readdir(d)) {
    const char* name = e->d_name;
    if (name[0] == '.') continue;  // ".", ".." and hidden names
    struct stat st;
    bool have_stat = false;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      if (::fstatat(::dirfd(d), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      have_stat = true;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
    if (type == DT_DIR) {
      subfolders.push_back(name);
      continue;
    }
    std::string upper = UpperAscii(name);
    if (!w.found.count(upper)) continue;
    if (!have_stat && ::fstatat(::dirfd(d), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    std::string host = path + "/" + name;
    if (S_ISREG(st.st_mode)) {
      AddFile(w, upper, host, name, st);
    } else if (S_ISLNK(st.st_mode)) {
      AddLinkedFile(w, upper, host, name);
    }
  }
  if (depth < kMaxDepth) {
    for (const std::string& sub : subfolders) {
      // Relative to the folder just read and never through a link, so a
      // folder swapped for a link meanwhile leads nowhere.
      int sub_fd =
          ::openat(::dirfd(d), sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub_fd >= 0) WalkFolder(sub_fd, path + "/" + sub, depth + 1, w);
    }
  }
  ::closedir(d);
}

bool SizeMatches(double wanted, long long size) {
  return wanted <= 0 || wanted == static_cast<double>(size);
}

}  // namespace

std::vector<FoundFile> LookupFiles(const std::vector<std::string>& host_folders,
                                   const std::vector<WantedFile>& wanted,
                                   std::vector<std::string>* missing_folders) {
  Walk w;
  for (const WantedFile& f : wanted) w.found[UpperAscii(f.name)];
  std::vector<std::string> roots;
  for (const std::string& folder : host_folders) {
    std::string real = RealPath(folder);
    struct stat st;
    if (real.empty() || ::stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      if (missing_folders) missing_folders->push_back(folder);
      continue;
    }
    w.roots.push_back(real);
  }
  for (const std::string& root : w.roots) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) WalkFolder(fd, root == "/" ? "" : root, 0, w);
  }
  std::vector<FoundFile> results;
  for (const WantedFile& f : wanted) {
    FoundFile result;
    int matches = 0;
    for (const FoundFile& candidate : w.found[UpperAscii(f.name)]) {
      if (!SizeMatches(f.size, candidate.size)) continue;
      if (++matches == 1) result = candidate;
    }
    if (matches == 0) result = FoundFile{};
    if (matches > 1) result.state = LookupState::kAmbiguous;
    results.push_back(result);
  }
  return results;
}

int OpenFoundFile(const FoundFile& file) {
  if (file.state != LookupState::kFound) return -1;
  int fd = ::open(file.host.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != file.dev ||
      st.st_ino != file.ino) {
    ::close(fd);
    return -1;
  }
  // Non-blocking only for the open (a FIFO put there meanwhile must not
  // hang it); a regular file reads the same either way.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace dos
