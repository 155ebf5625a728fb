/*
 * Passes the terminal link, the session limits and the shared-screen mark to child programs
 * through environment variables. The link and the limits travel as comma-separated words, `name`
 * or `name=value`, which JoinHandOver writes and SplitHandOver takes apart for the two parsers.
 * The writers change this process's own environment, so they must run before the child starts.
 * HandScreenOver and TakeScreenBack form a pair: the first keeps the variable's earlier state in
 * file-level variables, the second puts it back.
 */
#include "common/term/handover.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr const char* kLinkVar = "VORLIX_LINK";
constexpr const char* kLimitsVar = "VORLIX_LIMITS";
constexpr const char* kSharedScreenVar = "VORLIX_SHARED_SCREEN";

// The shared screen's variable as it was before HandScreenOver.
std::optional<std::string> g_saved_shared;
bool g_screen_over = false;

// Empty text removes the variable, so a child cannot inherit a value left from before.
void SetOrUnset(const char* name, const std::string& text) {
  if (text.empty()) {
    unsetenv(name);
  } else {
    setenv(name, text.c_str(), 1);
  }
}

HandOverWord Flag(const char* name) {
  return HandOverWord{name, "", false};
}

HandOverWord Value(const char* name, std::string value) {
  return HandOverWord{name, std::move(value), true};
}

std::string Seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", s);
  return buf;
}

bool ReadInt(const std::string& text, int& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number: "12x", "+5", "-1" and a value too big for int fail. `value`
  // may be overwritten even so, which is why ParseTerminalLink reads into a local copy.
  return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

// Seconds from 0 to 10^7 (a session of months is a damaged text).
bool ReadSeconds(const std::string& text, double& value) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // Written as !(v >= 0) so that NaN is refused too; infinity fails the upper bound. An empty text
  // would pass as 0, but SplitHandOver has refused empty values by then.
  if (*end != '\0' || !(v >= 0) || v > 1e7) return false;
  value = v;
  return true;
}

}  // namespace

bool SplitHandOver(std::string_view text, std::vector<HandOverWord>& words) {
  std::vector<HandOverWord> got;
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view word = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    // A comma at the end leaves an empty last word.
    if (word.empty() || (comma != std::string_view::npos && text.empty())) return false;
    // The first '=' divides the word, so "a=b=c" has the value "b=c".
    size_t eq = word.find('=');
    HandOverWord w;
    w.name = std::string(word.substr(0, eq));
    if (eq != std::string_view::npos) {
      w.value = std::string(word.substr(eq + 1));
      w.has_value = true;
      if (w.value.empty()) return false;
    }
    if (w.name.empty()) return false;
    got.push_back(std::move(w));
  }
  words = std::move(got);
  return true;
}

std::string JoinHandOver(const std::vector<HandOverWord>& words) {
  std::string text;
  for (const HandOverWord& w : words) {
    if (!text.empty()) text += ',';
    text += w.name;
    if (w.has_value) text += '=' + w.value;
  }
  return text;
}

std::string TerminalLinkText(const TerminalLink& link) {
  std::vector<HandOverWord> words;
  // Fields at their "not set" value get no word: fd 3 with telnet and 24 rows gives
  // "fd=3,telnet,rows=24".
  if (link.fd >= 0) words.push_back(Value("fd", std::to_string(link.fd)));
  if (link.stream) words.push_back(Flag("stream"));
  if (link.telnet) words.push_back(Flag("telnet"));
  if (link.rows != 0) words.push_back(Value("rows", std::to_string(link.rows)));
  if (link.bbs) words.push_back(Flag("bbs"));
  if (link.door) words.push_back(Flag("door"));
  return JoinHandOver(words);
}

bool ParseTerminalLink(std::string_view text, TerminalLink& link) {
  std::vector<HandOverWord> words;
  if (!SplitHandOver(text, words)) return false;
  TerminalLink got;
  for (const HandOverWord& w : words) {
    if (w.has_value) {
      // An unknown name, a flag with a value or a number without one fails the whole text, and
      // `link` stays untouched.
      int* number = w.name == "fd" ? &got.fd : w.name == "rows" ? &got.rows : nullptr;
      if (!number || !ReadInt(w.value, *number)) return false;
      continue;
    }
    bool* flag = w.name == "stream"   ? &got.stream
                 : w.name == "telnet" ? &got.telnet
                 : w.name == "bbs"    ? &got.bbs
                 : w.name == "door"   ? &got.door
                                      : nullptr;
    if (!flag) return false;
    *flag = true;
  }
  link = got;
  return true;
}

void HandLinkDown(const TerminalLink& link) {
  SetOrUnset(kLinkVar, TerminalLinkText(link));
}

TerminalLink TerminalLinkFromEnv() {
  TerminalLink link;
  if (const char* v = std::getenv(kLinkVar)) ParseTerminalLink(v, link);
  return link;
}

std::string SessionLimitsText(const SessionLimits& limits) {
  std::vector<HandOverWord> words;
  if (limits.time_left >= 0) words.push_back(Value("left", Seconds(limits.time_left)));
  if (limits.idle >= 0) words.push_back(Value("idle", Seconds(limits.idle)));
  words.push_back(Value("warn", Seconds(limits.warn_before)));
  return JoinHandOver(words);
}

bool ParseSessionLimits(std::string_view text, SessionLimits& limits) {
  std::vector<HandOverWord> words;
  if (!SplitHandOver(text, words)) return false;
  // Starting from the caller's limits keeps what the text never carries, the notices and on_end,
  // and also warn_before when there is no "warn" word.
  SessionLimits got = limits;
  got.time_left = got.idle = -1;
  for (const HandOverWord& w : words) {
    double* field = w.name == "left"   ? &got.time_left
                    : w.name == "idle" ? &got.idle
                    : w.name == "warn" ? &got.warn_before
                                       : nullptr;
    if (!field || !w.has_value || !ReadSeconds(w.value, *field)) return false;
  }
  // A "warn" word alone limits nothing, so it is refused.
  if (got.time_left < 0 && got.idle < 0) return false;
  limits = got;
  return true;
}

void HandLimitsDown(const SessionLimits* limits) {
  SetOrUnset(kLimitsVar, limits ? SessionLimitsText(*limits) : "");
}

bool SessionLimitsFromEnv(SessionLimits& limits) {
  const char* v = std::getenv(kLimitsVar);
  return v && ParseSessionLimits(v, limits);
}

void HandScreenOver() {
  // A second call would save the "1" set by the first as the earlier value, and TakeScreenBack
  // could no longer restore the real one.
  if (g_screen_over) return;
  g_saved_shared.reset();
  if (const char* v = std::getenv(kSharedScreenVar)) g_saved_shared = v;
  setenv(kSharedScreenVar, "1", 1);
  g_screen_over = true;
}

void TakeScreenBack() {
  if (!g_screen_over) return;
  // An optional tells a variable that was unset from one that was set but empty.
  if (g_saved_shared) {
    setenv(kSharedScreenVar, g_saved_shared->c_str(), 1);
  } else {
    unsetenv(kSharedScreenVar);
  }
  g_saved_shared.reset();
  g_screen_over = false;
}

bool ScreenHandedDown() {
  const char* v = std::getenv(kSharedScreenVar);
  return v && std::string(v) == "1";
}
