// vorlix as a bulletin-board door: the command line, the drop file, the
// per-node working files and their lock, the time and idle limits, and
// the link to the caller.
#pragma once

#include <string>

#include "common/term/terminal.h"
#include "main/dropfile.h"
#include "main/options.h"

struct DoorRun {
  Options options;
  bool have_drop = false;
  DropFile drop;
  int node = -1;               // the node of this run's working files; -1: none
  bool door = false;           // door mode (vorlix.cfg or a drop file)
  double minute = 60;          // seconds in a minute of the limits (tests shorten it)
  int idle_minutes = 0;        // 0: no idle limit
  int time_left_minutes = -1;  // -1: no time limit
};

extern DoorRun Door;

// Reads the command line and the drop file. Returns the exit status when
// the program ends here (help, version, a usage error, a bad drop file, an
// ASCII-only caller), or -1 to go on. Touches no file and no terminal.
int ReadDoorCommandLine(int argc, char** argv);

// A refusal before the screen is set up: one line in the sysop's log
// (UTF-8, without "vorlix : "), and on standard error, which a stdio
// door has silenced, unless the log cannot be written.
void TellSysop(const std::string& line, int status);

// After the start checks: the door mode, the working file names, the lock
// and the caller's link. Returns the exit status when the program must not
// start, or -1 to go on.
int PrepareDoorRun();

// Arms the limits on the console (call once it is installed).
void ArmDoorLimits();

// "TMP.003": a valid DOS name for the node's own copy of a working file.
std::string NodeFileName(const std::string& base, int node);
// The lock file of a set of working files (a hidden host name).
std::string LockFileName(int node);
// Takes the lock for this run's working files, for the life of the
// process. False when another vorlix holds it or it cannot be made:
// `error` is then the French line.
bool LockWorkingFiles(int node, std::string& error);

// The link to the caller that the run asks for. Its rows, for a caller on
// a pipe or a socket (a pty has its own size): `rows_option` (--rows) when
// given, else the drop file's page length when it is 24 or more (at most
// 50 are used), else 0 (25 rows). `raw_socket`: the DOOR32 socket is a
// plain stream (the bridge does the telnet).
TerminalLink ChooseTerminalLink(bool door, const DropFile* drop, bool stdin_is_terminal,
                                const char* charset_setting, int rows_option = 0,
                                bool raw_socket = false);

// The sysop log's lines of the start (drop file, link, rows, charset,
// limits) and of the end (its cause and status; `signal` > 0: ended by it).
std::string DoorStartText(const TerminalLink& link);
std::string DoorEndText(int status, int signal);

// The limits of the run, in console seconds, with the door's ending.
SessionLimits DoorLimits(int time_left_minutes, int idle_minutes, double minute);

// The end of a door session on a limit: "Temps écoulé" for 2 s (unless
// vx_vore showed it already, the limit reached there), then the
// door quits as Quitter does, with the status of the limit reached.
[[noreturn]] void EndDoorOnLimit();
