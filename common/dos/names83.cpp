#include "common/dos/names83.h"

#include <algorithm>
#include <map>
#include <set>

namespace dos {

bool IsLegalChar(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

static bool AllLegal(std::string_view s) {
  for (unsigned char c : s)
    if (!IsLegalChar(c)) return false;
  return true;
}

bool IsValid83(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > 8 || !AllLegal(base)) return false;
  if (dot == std::string_view::npos) return true;
  std::string_view ext = name.substr(dot + 1);
  return !ext.empty() && ext.size() <= 3 && AllLegal(ext);
}

bool NameOrder(const std::string& a, const std::string& b) {
  std::string ua = UpperAscii(a), ub = UpperAscii(b);
  if (ua != ub) return ua < ub;
  return a < b;
}

// The legal characters of a text, upper-cased, at most `max` of them.
static std::string LegalPart(std::string_view s, size_t max) {
  std::string out;
  for (unsigned char c : UpperAscii(s)) {
    if (out.size() == max) break;
    if (IsLegalChar(c)) out += static_cast<char>(c);
  }
  return out;
}

// BASE~N.EXT; the base gives way to the digits so the whole stays 8 long.
static std::string Alias(const std::string& base, const std::string& ext, int n) {
  std::string num = "~" + std::to_string(n);
  std::string s = base.substr(0, std::min(base.size(), 8 - std::min<size_t>(num.size(), 8))) + num;
  if (!ext.empty()) s += "." + ext;
  return s;
}

std::vector<std::string> ShortNames(const std::vector<std::string>& hosts, HeldAliases* held) {
  std::vector<std::string> shorts(hosts.size());
  std::multiset<std::string> upper;
  for (const std::string& h : hosts) upper.insert(UpperAscii(h));
  // Every host name and every held alias is taken, so no alias can be
  // mistaken for another file.
  std::set<std::string> used(upper.begin(), upper.end());
  std::set<std::string> held_names;
  if (held)
    for (const auto& [host, alias] : *held) {
      used.insert(alias);
      held_names.insert(alias);
    }
  for (size_t i = 0; i < hosts.size(); ++i) {
    if (IsHidden(hosts[i])) continue;
    if (held) {
      auto it = held->find(hosts[i]);
      if (it != held->end()) {
        shorts[i] = it->second;
        continue;
      }
    }
    std::string u = UpperAscii(hosts[i]);
    if (IsValid83(u) && upper.count(u) == 1 && !held_names.count(u)) shorts[i] = u;
  }
  // The numbers below next[BASE.EXT] are all taken: a folder of many long
  // names with one base is named in one pass, not by counting from 1 again.
  std::map<std::string, int> next;
  for (size_t i = 0; i < hosts.size(); ++i) {
    if (IsHidden(hosts[i]) || !shorts[i].empty()) continue;
    const std::string& h = hosts[i];
    size_t dot = h.rfind('.');
    std::string base = LegalPart(h.substr(0, dot), 6);
    std::string ext = dot == std::string::npos ? "" : LegalPart(h.substr(dot + 1), 3);
    int& n = next.try_emplace(base + "." + ext, 1).first->second;
    for (;; ++n) {
      std::string a = Alias(base, ext, n);
      if (used.insert(a).second) {
        shorts[i] = a;
        if (held) (*held)[h] = a;
        ++n;
        break;
      }
    }
  }
  return shorts;
}

// The 11 characters of a name as DOS compares them.
static std::string NameLayout(std::string_view name) {
  std::string base(name), ext;
  if (name != "." && name != "..") {
    size_t dot = name.find('.');
    base = std::string(name.substr(0, dot));
    if (dot != std::string_view::npos) ext = std::string(name.substr(dot + 1));
  }
  base.resize(8, ' ');
  ext.resize(3, ' ');
  return UpperAscii(base + ext);
}

// One part of a pattern from `i` on, up to `stop` (or a blank or the end),
// laid out in `width` characters.
static std::string PatternPart(std::string_view p, size_t& i, size_t width, char stop) {
  std::string out;
  while (i < p.size() && p[i] != stop && p[i] != ' ') {
    if (p[i] == '*') {
      out.resize(width, '?');
    } else if (out.size() < width) {
      out += p[i];
    }
    ++i;
  }
  out.resize(width, ' ');
  return out;
}

static std::string PatternLayout(std::string_view p) {
  size_t i = p.find_first_not_of(' ');
  if (i == std::string_view::npos) i = p.size();
  std::string base = PatternPart(p, i, 8, '.');
  std::string ext(3, ' ');
  if (i < p.size() && p[i] == '.') {
    ++i;
    ext = PatternPart(p, i, 3, '\0');
  }
  return UpperAscii(base + ext);
}

bool WildcardMatch(std::string_view pattern, std::string_view short_name) {
  std::string p = PatternLayout(pattern), n = NameLayout(short_name);
  for (size_t i = 0; i < 11; ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

}  // namespace dos
