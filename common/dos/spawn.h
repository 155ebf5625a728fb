// Starting a child program from an argument array: never through a shell,
// so no text in an argument can turn into another command.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The program file for a name: a name with "/" as it is, otherwise the first
// executable file of that name in the absolute folders of PATH; "" if none.
std::string FindOnPath(const std::string& name);
// The folder of the running executable, ending in "/"; "" if unknown.
std::string ExecutableDir();
// The program file for a bare command name: beside the running executable,
// then on PATH, never in the current folder; "" if none.
std::string FindProgram(const std::string& name);
// True for an executable regular file.
bool IsProgramFile(const std::string& host);

struct ChildSetup {
  int stdin_fd = -1;   // becomes the child's standard input when >= 0
  bool quiet = false;  // its output and errors go to /dev/null
  int stderr_fd = -1;  // becomes the child's error output when >= 0
  std::string folder;  // its working folder; "" keeps ours
  int stdout_fd = -1;  // becomes its standard output when >= 0
  // Descriptors it keeps though they are close-on-exec here, and
  // descriptors it must not have though they are not.
  std::vector<int> inherit;
  std::vector<int> close;
};
// Starts `path` with `args` (args[0] is the name it sees). Returns the
// process id, or -1 with errno set when the program could not be started.
pid_t StartProgram(const std::string& path, const std::vector<std::string>& args,
                   const ChildSetup& setup);
// Waits for it; true when it ended with status 0. `status` (when given)
// gets the wait status, for WIFEXITED and WIFSIGNALED.
bool WaitProgram(pid_t pid, int* status = nullptr);
// A descriptor that becomes readable when `pid` ends; -1 where the kernel
// has none (before Linux 5.3).
int OpenPidFd(pid_t pid);
