// The command shell: our own small interpreter of the command lines the
// programs run. It never hands a line to /bin/sh.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Runs a command line and waits for it. Drive and directory changes stay in
// force for the caller. A command that cannot be carried out prints the DOS
// message ("Bad command or file name", ...) on the console and returns.
void RunCommand(std::string_view line);

// The one-line report (cp437) of the last program that failed or could not
// start ("vx_vore: File not found (vx_aide.txt)", "Bad command or file
// name"), "" when there is none; taking it clears it. The program's last
// line of error output, or how it ended when it said nothing.
std::string TakeProgramReport();

// Tests: when set, every command line is offered to the hook first; the hook
// returns true when it has handled the line.
using ShellHook = std::function<bool(const std::string&)>;
void SetShellHook(ShellHook hook);

// Prints a directory listing of the current directory for a pattern onto
// the console; raises "File not found" after the first line when nothing
// matches. Returns every cell it printed, in order (also those that the
// screen scrolled away), "." and ".." included.
std::vector<std::string> ListDirectory(std::string_view pattern);

// The command tail of this program: its arguments joined by blanks, letters
// turned to upper case, leading blanks removed.
std::string CommandTail(int argc, char** argv);
