// The one run-time error of the platform: a code, the platform's message and
// what failed (usually a file name). The main program's error trap catches it.
#pragma once

#include <stdexcept>
#include <string>

enum class ErrCode {
  IllegalFunctionCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
  SubscriptOutOfRange = 9,
  DeviceFault = 25,
  FileNotFound = 53,
  BadFileName = 64,
  InputPastEnd = 62,
  DeviceUnavailable = 68,
  PermissionDenied = 70,
  PathNotFound = 76,
};

// The platform's wording for each code ("File not found", ...).
const char* ErrMessage(ErrCode code);

class RunError : public std::runtime_error {
 public:
  RunError(ErrCode code, std::string what_failed);
  ErrCode code;
  std::string what_failed;
  // "File not found (vx_dat.cfg)" or just "Overflow".
  std::string Report() const;
};

[[noreturn]] void Raise(ErrCode code, const std::string& what_failed = "");

// Why a program ended, as its exit status says (the README and --help
// list them, as door kits list theirs). Ended by a signal, a program ends
// by that same signal instead.
enum ExitStatus : int {
  kExitQuit = 0,         // the user quit (Quitter)
  kExitCannotStart = 1,  // the folder, a configuration file, the lock, the terminal
  kExitUsage = 2,        // the command line
  kExitTimeLimit = 3,    // a door's time left ran out
  kExitIdleLimit = 4,    // a door's caller did nothing for too long
  kExitHangUp = 5,       // the caller's link ended (hang-up, end of input)
  kExitDropFile = 6,     // the drop file cannot be read at all
  kExitRunError = 7,     // a run-time error that no trap served
};

// Thrown by the console when the program must end at once: hang-up, end of
// input, SIGTERM, Ctrl-C, or Escape or Q under the small-terminal notice
// (status 0). Not a run-time error: the error trap never takes it.
struct QuitSignal {
  int status = 1;
};

// Thrown by the scripted console when its script has run out (tests only).
struct ScriptStop {};

// Thrown to end the program: the entry point restores the terminal, then
// writes `text` (cp437, lines ended by "\n") on the user's own terminal,
// `to_stderr` chooses the stream, and exits with `status`.
struct ProgramEnd {
  int status = 0;
  std::string text;
  bool to_stderr = false;
};
