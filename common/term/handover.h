// The hand-over of the terminal to a child program (vx_vore started by
// vorlix) and back: what the parent sets in the child's environment, and
// what the child reads there.
//   VORLIX_LINK           the caller's link, so the child draws on the same
//                         caller ("" or unset: the terminal on standard
//                         input and output)
//   VORLIX_LIMITS         what is left of the session's limits
//   VORLIX_SHARED_SCREEN  the screen is set up already: draw on it without
//                         switching screens
// One encoding for all three: words joined by commas, each a name alone or
// "name=value".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/term/console.h"
#include "common/term/term_profile.h"

struct HandOverWord {
  std::string name;
  std::string value;  // "" for a name alone
  bool has_value = false;
};
// The words of a hand-over text ("" has none); false when a word is empty,
// has no name, or has a "=" and no value.
bool SplitHandOver(std::string_view text, std::vector<HandOverWord>& words);
std::string JoinHandOver(const std::vector<HandOverWord>& words);

// The link: "fd=N", "stream", "telnet", "rows=N", "bbs", "door", each only
// where it applies ("" for the default link).
std::string TerminalLinkText(const TerminalLink& link);
// False (and `link` untouched) when `text` is not such a text.
bool ParseTerminalLink(std::string_view text, TerminalLink& link);
// Sets VORLIX_LINK for the programs started from now on (unset for the
// default link).
void HandLinkDown(const TerminalLink& link);
// The link the parent passed down, or the default one.
TerminalLink TerminalLinkFromEnv();

// The limits as seconds left from the child's start: "left=S,idle=S,warn=S",
// each word only when it applies. The notices and the handler are not
// carried.
std::string SessionLimitsText(const SessionLimits& limits);
// False (and `limits` untouched) when `text` is not such a text, or sets no
// limit.
bool ParseSessionLimits(std::string_view text, SessionLimits& limits);
// Sets VORLIX_LIMITS to `limits` (null: unsets it).
void HandLimitsDown(const SessionLimits* limits);
// The limits the parent handed down; false when there are none.
bool SessionLimitsFromEnv(SessionLimits& limits);

// The child about to start shares the screen; TakeScreenBack puts the
// variable back as it was (a vorlix that is itself a child keeps its own).
void HandScreenOver();
void TakeScreenBack();
// This program was started on a screen set up already.
bool ScreenHandedDown();
