// When the user last looked at a listing, the moment the new entries are
// counted from. In normal mode it is the last open of the listing in an
// earlier run; in door mode, the caller's last visit (or the BBS's last
// new-files scan where DOOR.SYS gives it). Each is kept in a small file of
// the news folder, one a (listing, caller), replaced whole under a lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The caller a visit belongs to: "#12" for user record 12, "@SYSOP" for an
// alias (letter case folded), "" in normal mode or when the drop file says
// neither.
std::string CallerKey(int user_record, std::string_view alias);

// A date "MM/DD/YY" or "MM/DD/YYYY" (also with "-" or "."), as DOOR.SYS
// writes it: the moment that day begins (local time), 0 when the text is
// no such date.
uint32_t DayStartFrom(std::string_view mmddyy);
// A date "JJ/MM/AAAA" as the user types it: the same.
uint32_t DayStartFromFrench(std::string_view ddmmyyyy);
// "12/11/2026": the day of a moment (local time).
std::string FrenchDay(uint32_t moment);

// One visit file's content: the last look, the run that made it, and the
// look before that run.
struct Visit {
  uint32_t last = 0;
  uint64_t run = 0;
  uint32_t before = 0;
};
std::string VisitText(const std::string& key, const Visit& v);
// False when the text is not a visit file of that key.
bool ReadVisitText(std::string_view text, const std::string& key, Visit& v);

// After a listing was loaded: reads and rewrites the look of this user at
// this listing, sets LastLook and the notice of what is new. Never raises.
void TakeLook();

// The notice of `count` entries new since LastLook.
std::string NewsNoticeText(int64_t count);

// Tests only: the looks from now on are those of another, later run.
void BeginAnotherRun();
