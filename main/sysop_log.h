// The sysop's log of a door: one line per event (start, a drop-file field
// that took its default, a refusal, a run-time error, the end and its
// cause) appended to VORLIX.LOG in the door folder, which every node of
// the door shares. Outside door mode nothing is written. Writing the log
// never stops the door: a log that cannot be written is silently skipped.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

// The log's name in the door folder (a valid DOS name).
constexpr const char* kSysopLogName = "VORLIX.LOG";

// From now on events go to VORLIX.LOG in `folder` (a host path), each line
// naming `node` (-1: none) and the caller's `alias` (bytes of the drop
// file: UTF-8 or cp437).
void StartSysopLog(const std::string& folder, int node, std::string_view alias);
// The node changed after the start (the drop file's own, once it is read).
void SetSysopLogNode(int node);
bool SysopLogOn();
// No more events are written (the end of a test).
void StopSysopLog();

// Appends one event (UTF-8 text, one line: a control byte in it is written
// as a visible escape). Does nothing before StartSysopLog; never throws.
// True when the line was written.
bool SysopLog(std::string_view event);

// A cp437 text of the program (a run-time error's report, a file name) as
// the log writes it: control bytes as visible escapes, then UTF-8.
std::string SysopText(std::string_view cp437);

// A UTF-8 text with its controls, C1 ones included, and its bytes that are
// not UTF-8 shown as escapes.
std::string Utf8Shown(std::string_view s);

// The line as it goes to the file, without its line end: the date and
// time, the node, the alias, then the event.
std::string SysopLogLine(const std::tm& when, int node, std::string_view alias,
                         std::string_view event);
