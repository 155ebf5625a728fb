#include "common/dos/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace dos {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows in one path

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t CurrentUmask() {
  mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

bool MayWrite(const std::string& path, int how) {
  return ::faccessat(AT_FDCWD, path.c_str(), how, AT_EACCESS) == 0;
}

// Only a privileged process may give a file away; the group alone may
// still be kept by its members.
void KeepOwner(int fd, const struct stat& st) {
  if (::fchown(fd, st.st_uid, st.st_gid) == 0) return;
  if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0) return;
}

}  // namespace

std::string LinkTarget(const std::string& host) {
  std::string path = host;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    char buf[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return path;
    std::string to(buf, static_cast<size_t>(n));
    // A relative link is read from the folder that holds it.
    if (to[0] != '/') to = FolderOf(path) + "/" + to;
    path = to;
  }
  return path;
}

int BeginReplace(const std::string& host, Replacement& r) {
  r = Replacement{};
  r.target = LinkTarget(host);
  struct stat st;
  bool exists = ::lstat(r.target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return errno;
  if (exists) {
    if (S_ISLNK(st.st_mode)) return ELOOP;  // links that never end
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // A device or a pipe is not a file to put another in place of.
    if (!S_ISREG(st.st_mode)) return EACCES;
    // A file the process may not write stays as it is, even though its
    // folder would let another take its place.
    if (!MayWrite(r.target, W_OK)) return errno;
  }
  const std::string folder = FolderOf(r.target);
  if (!MayWrite(folder, W_OK | X_OK)) return errno;
  // Hidden (a leading dot), so no listing of the folder ever offers a
  // leftover of a writer that was killed; unique, so none is ever reused.
  std::string name = folder + "/." + BaseOf(r.target) + ".XXXXXX";
  int fd = ::mkostemp(name.data(), O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno;
  r.fd = fd;
  r.temp = name;
  // The owner first: changing it may clear the set-id bits of the mode.
  if (exists) KeepOwner(fd, st);
  mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (::fchmod(fd, mode) != 0) {
    int err = errno;
    AbandonReplace(r);
    return err;
  }
  return 0;
}

int CommitReplace(Replacement& r, bool sync) {
  int err = 0;
  if (sync && ::fsync(r.fd) != 0) err = errno;
  if (::close(r.fd) != 0 && err == 0) err = errno;
  r.fd = -1;
  if (err == 0 && ::rename(r.temp.c_str(), r.target.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(r.temp.c_str());
  r.temp.clear();
  return err;
}

void AbandonReplace(Replacement& r) noexcept {
  if (r.fd >= 0) ::close(r.fd);
  if (!r.temp.empty()) ::unlink(r.temp.c_str());
  r.fd = -1;
  r.temp.clear();
}

}  // namespace dos
