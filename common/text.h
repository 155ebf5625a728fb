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
