// The drop file a bulletin-board system writes for its door: DOOR32.SYS
// (11 lines) or DOOR.SYS (52 lines), in either line-end form.
#pragma once

#include <string>
#include <string_view>

struct DropFile {
  enum class Kind { kDoor32, kDoorSys };
  Kind kind = Kind::kDoor32;
  int comm_type = 0;  // DOOR32.SYS: 0 local, 1 serial, 2 telnet
  int handle = -1;    // DOOR32.SYS: the comm or socket descriptor
  int node = -1;      // -1: none given
  int minutes_left = 0;
  bool ansi = true;     // false: the caller's terminal is ASCII only
  int page_length = 0;  // DOOR.SYS: the caller's screen rows; 0: not said
  int baud = 0;         // the line's speed in bits per second; 0: local, or not said
};

// Reads the drop file at the host path `path`. False when it is missing,
// unreadable or malformed: `error` is then one French line (UTF-8, without
// "vorlix : " and the line end).
bool ReadDropFile(const std::string& path, DropFile& drop, std::string& error);

// The same from the file's name and bytes. The name chooses the form
// ("DOOR32.SYS", "DOOR.SYS", any case); any other name is judged by the
// first line ("COM1:" and the like for DOOR.SYS, a comm type for DOOR32.SYS).
bool ParseDropFile(std::string_view name, std::string_view bytes, DropFile& drop,
                   std::string& error);
