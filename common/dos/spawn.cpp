#include "common/dos/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "common/term/term_signals.h"
#include "common/text.h"

bool IsProgramFile(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(host.c_str(), X_OK) == 0;
}

namespace {

std::string SystemPath() {
  char buf[256];
  size_t n = ::confstr(_CS_PATH, buf, sizeof buf);
  return n > 0 && n <= sizeof buf ? std::string(buf) : "/bin:/usr/bin";
}

}  // namespace

std::string FindOnPath(const std::string& name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return IsProgramFile(name) ? name : "";
  // Without PATH at all, the system's folders, as execvp takes them.
  const char* env = std::getenv("PATH");
  std::string path = env ? env : SystemPath();
  for (const std::string& dir : SplitOn(path, ':')) {
    // An empty or relative entry would make the current folder decide.
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = dir + "/" + name;
    if (IsProgramFile(candidate)) return candidate;
  }
  return "";
}

std::string ExecutableDir() {
  char self[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

std::string FindProgram(const std::string& name) {
  // Never the current folder: whoever may write there would choose the
  // code that runs.
  if (name.empty() || name.find('/') != std::string::npos) return "";
  std::string dir = ExecutableDir();
  if (!dir.empty() && IsProgramFile(dir + name)) return dir + name;
  return FindOnPath(name);
}

pid_t StartProgram(const std::string& path, const std::vector<std::string>& args,
                   const ChildSetup& setup) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int null_fd = -1;
  if (setup.quiet && (null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC)) < 0) return -1;
  // The child reports a failed exec through this pipe; a successful exec
  // closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    int err = errno;
    if (null_fd >= 0) ::close(null_fd);
    errno = err;
    return -1;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGXFSZ})
      ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int err = 0;
    if (setup.stdin_fd >= 0 && ::dup2(setup.stdin_fd, 0) < 0) err = errno;
    if (!err && setup.stdout_fd >= 0 && ::dup2(setup.stdout_fd, 1) < 0) err = errno;
    for (int fd : setup.inherit)
      if (!err && ::fcntl(fd, F_SETFD, 0) != 0) err = errno;
    for (int fd : setup.close)
      if (fd > 2) ::close(fd);
    if (!err && null_fd >= 0 && (::dup2(null_fd, 1) < 0 || ::dup2(null_fd, 2) < 0)) err = errno;
    if (!err && setup.stderr_fd >= 0 && ::dup2(setup.stderr_fd, 2) < 0) err = errno;
    if (!err && !setup.folder.empty() && ::chdir(setup.folder.c_str()) != 0) err = errno;
    if (!err) {
      ::execv(path.c_str(), argv.data());
      err = errno;
    }
    ssize_t w = ::write(report[1], &err, sizeof err);
    (void)w;
    ::_exit(127);
  }
  int fork_err = errno;
  ::close(report[1]);
  if (null_fd >= 0) ::close(null_fd);
  if (pid < 0) {
    ::close(report[0]);
    errno = fork_err;
    return -1;
  }
  int child_err = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &child_err, sizeof child_err);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof child_err)) {
    WaitProgram(pid);
    errno = child_err;
    return -1;
  }
  return pid;
}

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

namespace {

// Sleeps until the child ends (`pidfd`) or a signal comes (`wake`); with
// neither to watch, a short nap.
void AwaitChildOrSignal(int pidfd, int wake) {
  pollfd pfd[2];
  nfds_t n = 0;
  if (pidfd >= 0) pfd[n++] = {pidfd, POLLIN, 0};
  if (wake >= 0) pfd[n++] = {wake, POLLIN, 0};
  if (::poll(pfd, n, n > 0 ? -1 : 50) > 0 && wake >= 0) DrainSignalWake();
}

}  // namespace

bool WaitProgram(pid_t pid, int* status_out) {
  // Asleep until the child ends or a signal comes, never woken by a clock:
  // a quit signal that comes meanwhile is passed on to the child (a BBS
  // ending its door), which ends cleanly, and the program follows.
  int pidfd = OpenPidFd(pid);
  int wake = SignalWakeFd();
  bool child_wake = pidfd < 0 && wake >= 0;
  if (child_wake) WakeOnChildEnd(true);
  int status = 0;
  bool ended = false, passed_on = false;
  for (;;) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      ended = true;
      break;
    }
    if (r < 0 && errno != EINTR) break;
    if (!passed_on && QuitSignalNumber() != 0) {
      ::kill(pid, SIGTERM);
      passed_on = true;
    }
    AwaitChildOrSignal(pidfd, wake);
  }
  if (child_wake) WakeOnChildEnd(false);
  if (pidfd >= 0) ::close(pidfd);
  if (!ended) return false;
  if (status_out) *status_out = status;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
