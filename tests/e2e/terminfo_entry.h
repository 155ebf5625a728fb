// What a terminal type's installed terminfo entry says, read with the
// ncurses terminfo library, for the tests that check what the programs send
// to each TERM. Kept apart from <term.h>, whose macros (lines, columns,
// bell ...) would clash with ordinary names.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace e2e {

struct TermEntry {
  bool found = false;
  std::set<std::string> flags;                 // boolean capabilities present
  std::map<std::string, int> numbers;          // numeric capabilities
  std::map<std::string, std::string> strings;  // string capabilities, as stored
  // Every output string the entry can produce: the plain ones as they are,
  // the parametrised ones instantiated over a grid of parameter values wide
  // enough for a 100-column, 60-row screen and 256 colours. Key strings
  // (k*) and the answer formats (u6, u8) are input, not output: left out.
  std::vector<std::string> outputs;
};

// Reads TERM `term` from the installed database (extended capabilities
// included). `found` is false when the database has no such entry.
TermEntry ReadTermEntry(const std::string& term);

}  // namespace e2e
