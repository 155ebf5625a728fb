// Small text helpers on cp437 bytes, as the programs compare key texts and
// names: only the letters a to z change case, only the blank is trimmed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The letters a to z turned to A to Z; every other byte unchanged.
std::string UpperAscii(std::string_view s);
// Blanks (code 32) removed at both ends; tabs and other bytes stay.
std::string TrimBlanks(std::string_view s);
// The pieces between the separators ("a;;b" gives "a", "", "b").
std::vector<std::string> SplitOn(std::string_view s, char separator);
// A name made safe for a message on the user's terminal: every control
// byte (0 to 31 and 127) is written as a visible escape, "\n", "\r",
// "\t" or "\x1b", so a newline or an ESC in a folder or file name can
// neither break the message's line nor reach the terminal as a command.
// Every other byte is kept.
std::string VisibleEscapes(std::string_view s);
// "0 ligne", "1 ligne", "2 lignes": a count of lines in French, the plural
// from 2 on.
std::string LinesText(size_t n);
