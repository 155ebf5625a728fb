/*
 * Loads one terminfo entry: infocmp supplies the capability names, ncurses looks up their values,
 * and the strings that are not input are expanded through tparm into concrete outputs. The lookups
 * work on the library's global cur_term, so setupterm must succeed first and the previous terminal
 * is put back at the end.
 */
#include "e2e/terminfo_entry.h"

#include <curses.h>
#include <fcntl.h>
#include <stdio.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>

namespace e2e {

namespace {

// The capability names of the entry, by kind, as infocmp lists them one a
// line ("\tname," "\tname#num," "\tname=value,").
void ReadNames(const std::string& term, std::vector<std::string>& flags,
               std::vector<std::string>& numbers, std::vector<std::string>& strings) {
  std::string command = "infocmp -1 -x '" + term + "' 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return;
  char line[4096];
  while (fgets(line, sizeof line, p)) {
    if (line[0] != '\t') continue;
    std::string cap(line + 1);
    // The first delimiter gives the kind: "colors#256," is a number, "am," a flag. Later ones
    // belong to the value.
    size_t end = cap.find_first_of("=#,");
    if (end == std::string::npos || end == 0) continue;
    std::string name = cap.substr(0, end);
    if (cap[end] == '=')
      strings.push_back(name);
    else if (cap[end] == '#')
      numbers.push_back(name);
    else
      flags.push_back(name);
  }
  pclose(p);
}

// The highest parameter a parametrised string uses (%p1 .. %p9); -1 when it
// takes string parameters, which only programming strings do.
int HighestParameter(const std::string& s) {
  // No branch of Instantiate matches -1, so such strings add no output.
  if (s.find("%s") != std::string::npos || s.find("%l") != std::string::npos) return -1;
  int high = 0;
  for (size_t at = 0; (at = s.find("%p", at)) != std::string::npos; at += 2)
    if (at + 2 < s.size() && s[at + 2] >= '1' && s[at + 2] <= '9')
      high = std::max(high, s[at + 2] - '0');
  return high;
}

void Instantiate(const std::string& name, const std::string& value, std::vector<std::string>& out) {
  // tparm may reuse its result buffer on the next call, so each result is copied at once.
  auto put = [&](long a, long b, long c, long d, long e, long f, long g, long h, long i) {
    char* s = tparm(value.c_str(), a, b, c, d, e, f, g, h, i);
    if (s) out.emplace_back(s);
  };
  if (value.find('%') == std::string::npos) {
    out.push_back(value);
    return;
  }
  int high = HighestParameter(value);
  if (name == "sgr") {
    // Nine on/off parameters make 512 combinations; bits = 5 sets p[0] and p[2].
    for (int bits = 0; bits < 512; ++bits) {
      long p[9];
      for (int k = 0; k < 9; ++k) p[k] = (bits >> k) & 1;
      put(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
    }
  } else if (high == 0) {
    // Holds a '%' but no parameter: tparm still has to process it, turning "%%" into "%".
    put(0, 0, 0, 0, 0, 0, 0, 0, 0);
  } else if (high == 1) {
    for (long a = 0; a < 256; ++a) put(a, 0, 0, 0, 0, 0, 0, 0, 0);
  } else if (high == 2) {
    // Values count from 0; a string with %i adds one, so 59 and 99 come out as 60 and 100.
    for (long a = 0; a < 60; ++a)
      for (long b = 0; b < 100; ++b) put(a, b, 0, 0, 0, 0, 0, 0, 0);
  }
}

bool IsInput(const std::string& name) {
  return name[0] == 'k' || name == "u6" || name == "u8";
}

}  // namespace

TermEntry ReadTermEntry(const std::string& term) {
  TermEntry entry;
  std::vector<std::string> flags, numbers, strings;
  ReadNames(term, flags, numbers, strings);
  int null_fd = open("/dev/null", O_RDWR);
  int err = 0;
  TERMINAL* before = cur_term;
  // Given a place for err, setupterm returns on failure instead of printing a message and exiting.
  if (setupterm(term.c_str(), null_fd, &err) != OK || err != 1) {
    if (null_fd >= 0) close(null_fd);
    return entry;
  }
  entry.found = true;
  for (const std::string& f : flags)
    if (tigetflag(f.c_str()) > 0) entry.flags.insert(f);
  for (const std::string& n : numbers) {
    int v = tigetnum(n.c_str());
    if (v >= 0) entry.numbers[n] = v;
  }
  for (const std::string& s : strings) {
    char* v = tigetstr(s.c_str());
    // Null means the entry lacks the string, -1 that the name is no string capability.
    if (v == nullptr || v == reinterpret_cast<char*>(-1)) continue;
    entry.strings[s] = v;
    if (!IsInput(s)) Instantiate(s, v, entry.outputs);
  }
  // set_curterm returns the terminal it replaces, so the entry loaded here is freed only after the
  // earlier one is current again.
  del_curterm(set_curterm(before));
  if (null_fd >= 0) close(null_fd);
  return entry;
}

}  // namespace e2e
