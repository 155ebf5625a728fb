// 8.3 names: the one set of legal name characters, the check of an 8.3 name,
// the "~N" aliases of a folder's host names and the DOS wildcard match.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace dos {

// Upper-case letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~. Blanks,
// dots, separators, wildcards, control bytes and bytes above 127 are not.
bool IsLegalChar(unsigned char c);
// "BASE" or "BASE.EXT": 1 to 8 legal characters, then at most one dot and
// 1 to 3 legal characters. The name must already be upper case.
bool IsValid83(std::string_view name);
// Names starting with "." are hidden: never listed, never given a short name.
inline bool IsHidden(std::string_view host) {
  return !host.empty() && host[0] == '.';
}
// The order of a folder's entries: letter case ignored, then byte order.
bool NameOrder(const std::string& a, const std::string& b);

// The "~N" aliases already handed out in one folder: host name to alias.
using HeldAliases = std::map<std::string, std::string>;

// The short name of each host name of one folder, given in NameOrder ("" for
// a hidden name). A valid 8.3 name unique without regard to case keeps its
// upper-case form; any other gets BASE~N.EXT, N counted in the given order
// and never equal to another name of the folder. With `held`, an alias once
// handed out stays with its host name (and stays taken when that entry has
// gone), a host name equal to another entry's held alias gets an alias of
// its own, and every new alias is added to `held`: names seen earlier keep
// naming the same entries whatever is created or removed beside them.
std::vector<std::string> ShortNames(const std::vector<std::string>& hosts,
                                    HeldAliases* held = nullptr);

// DOS wildcard match on an 8.3 name ("." and ".." included), as DOS does it:
// both are laid out as 8 + 3 blank-padded characters, "*" fills the rest of
// its part with "?", "?" matches any character or the padding, a blank ends
// the pattern, and a pattern without a dot matches only names without an
// extension. Letter case is ignored.
bool WildcardMatch(std::string_view pattern, std::string_view short_name);

}  // namespace dos
