// The drop file a bulletin-board system writes for its door: DOOR32.SYS
// (11 lines) or DOOR.SYS (52 lines), in either line-end form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Read leniently, as door kits read them: a field that cannot be read takes
// its safe default and `defaulted` says so, for the sysop's log.
struct DropFile {
  enum class Kind { kDoor32, kDoorSys };
  Kind kind = Kind::kDoor32;
  int comm_type = 0;      // DOOR32.SYS: 0 local (stdio), 1 serial, 2 telnet
  int handle = -1;        // DOOR32.SYS: the comm or socket descriptor; -1: none
  int node = -1;          // -1: none given, or not readable
  int minutes_left = -1;  // -1: not readable, no limit but the idle one
  bool ansi = true;       // false: the caller's terminal is ASCII only
  int page_length = 0;    // DOOR.SYS: the caller's screen rows; 0: not said
  int baud = 0;           // the line's speed in bits per second; 0: local, or not said
  std::string alias;      // the caller's name on the BBS, as the file has it
  // The caller's user record number (DOOR32.SYS line 5, DOOR.SYS line 26;
  // -1: none), which tells one caller's last visit from another's.
  int user_record = -1;
  std::string last_scan;  // DOOR.SYS line 43, the last new-files scan date, as written
  // One UTF-8 line for each field that took its default ("ligne 9 : « x »
  // n'est pas un nombre de minutes : pas de limite de temps").
  std::vector<std::string> defaulted;
};

// Reads the drop file at the host path `path`. False only when it cannot be
// read at all (missing, unreadable, not a regular file, far too large,
// empty, of neither form): `error` is then one French line (UTF-8, without
// "vorlix : " and the line end).
bool ReadDropFile(const std::string& path, DropFile& drop, std::string& error);

// The same from the file's name and bytes. The name chooses the form
// ("DOOR32.SYS", "DOOR.SYS", any case); any other name is judged by the
// first line ("COM1:" and the like for DOOR.SYS, a comm type for DOOR32.SYS).
// Lines missing at the end are fields that cannot be read.
bool ParseDropFile(std::string_view name, std::string_view bytes, DropFile& drop,
                   std::string& error);
