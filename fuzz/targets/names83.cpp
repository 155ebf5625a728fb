// The 8.3 names of a folder's host names: every listed name gets a valid
// 8.3 name, no two alike; a valid name unique without regard to case keeps
// its upper-case form, any other gets BASE~N.EXT from its own characters,
// never another host name; hidden names get none and change nothing; the
// same folder always gives the same names. With the aliases a folder has
// handed out, the folder then changes (names removed, names added): every
// alias handed out stays with its name, a new alias is none handed out
// before, and the rules above hold for the rest. Wildcards "*.*" and a
// name as its own pattern match every short name.
//
// Input: names, each a length byte and its bytes; the change (removals by
// index, added names); then a wildcard pattern.
#include "common/dos/names83.h"

#include <algorithm>
#include <set>

#include "common/text.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string Legal(std::string_view s, size_t max) {
  std::string out;
  for (unsigned char c : UpperAscii(s)) {
    if (out.size() == max) break;
    if (dos::IsLegalChar(c)) out += static_cast<char>(c);
  }
  return out;
}

void CheckAlias(const std::string& host, const std::string& s) {
  size_t dot = host.rfind('.');
  std::string base = Legal(std::string_view(host).substr(0, dot), 6);
  std::string ext =
      dot == std::string::npos ? "" : Legal(std::string_view(host).substr(dot + 1), 3);
  size_t sdot = s.find('.');
  std::string sbase = s.substr(0, sdot), sext = sdot == std::string::npos ? "" : s.substr(sdot + 1);
  FUZZ_CHECK(sext == ext, Shown(host) + " as " + s);
  size_t tilde = sbase.rfind('~');
  FUZZ_CHECK(tilde != std::string::npos && tilde + 1 < sbase.size(), Shown(host) + " as " + s);
  for (size_t i = tilde + 1; i < sbase.size(); ++i)
    FUZZ_CHECK(sbase[i] >= '0' && sbase[i] <= '9', Shown(host) + " as " + s);
  FUZZ_CHECK(sbase[tilde + 1] != '0', Shown(host) + " as " + s);
  FUZZ_CHECK(base.starts_with(sbase.substr(0, tilde)), Shown(host) + " as " + s);
}

// The rules every naming keeps; `held_before`: the aliases handed out
// before this naming (none without held aliases).
void CheckNaming(const std::vector<std::string>& hosts, const std::vector<std::string>& shorts,
                 const dos::HeldAliases& held_before, const std::string& pattern) {
  FUZZ_CHECK(shorts.size() == hosts.size(), "one short name per host name");
  std::multiset<std::string> upper;
  for (const std::string& h : hosts) upper.insert(UpperAscii(h));
  std::set<std::string> taken;
  for (const auto& [host, alias] : held_before) taken.insert(alias);
  std::set<std::string> seen;
  for (size_t i = 0; i < hosts.size(); ++i) {
    const std::string& h = hosts[i];
    const std::string& s = shorts[i];
    if (dos::IsHidden(h)) {
      FUZZ_CHECK(s.empty(), Shown(h) + " is hidden but named " + s);
      continue;
    }
    FUZZ_CHECK(dos::IsValid83(s), Shown(h) + " as " + Shown(s));
    FUZZ_CHECK(seen.insert(s).second, "two names as " + s);
    auto held = held_before.find(h);
    if (held != held_before.end()) {
      FUZZ_CHECK(s == held->second, Shown(h) + " was " + held->second + ", now " + s);
      continue;
    }
    std::string u = UpperAscii(h);
    if (dos::IsValid83(u) && upper.count(u) == 1 && !taken.count(u)) {
      FUZZ_CHECK(s == u, Shown(h) + " as " + s);
    } else {
      FUZZ_CHECK(upper.count(s) == 0, s + " is another host name");
      FUZZ_CHECK(!taken.count(s), s + " was handed out before");
      CheckAlias(h, s);
    }
    FUZZ_CHECK(dos::WildcardMatch("*.*", s), s);
    FUZZ_CHECK(dos::WildcardMatch("????????.???", s), s);
    FUZZ_CHECK(dos::WildcardMatch(s, s), s);
    std::string lower = s;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    FUZZ_CHECK(dos::WildcardMatch(lower, s), s);
    if (s.find('.') == std::string::npos) FUZZ_CHECK(dos::WildcardMatch("*", s), s);
    if (!pattern.empty()) dos::WildcardMatch(pattern, s);
  }
}

std::string TakeName(Input& in) {
  std::string name(in.Take(in.Byte() % 24));
  return name == "." || name == ".." ? "" : name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  std::vector<std::string> hosts;
  int count = in.Byte() % 65;
  for (int i = 0; i < count && !in.Empty(); ++i) {
    std::string name = TakeName(in);
    if (!name.empty() && std::find(hosts.begin(), hosts.end(), name) == hosts.end())
      hosts.push_back(name);
  }
  // The change: some names go, some come.
  std::vector<std::string> later = hosts;
  for (int i = in.Byte() % 8; i > 0 && !later.empty(); --i)
    later.erase(later.begin() + in.Byte() % later.size());
  for (int i = in.Byte() % 8; i > 0 && !in.Empty(); --i) {
    std::string name = TakeName(in);
    if (!name.empty() && std::find(later.begin(), later.end(), name) == later.end())
      later.push_back(name);
  }
  std::string pattern(in.Rest().substr(0, 16));
  std::sort(hosts.begin(), hosts.end(), dos::NameOrder);
  std::sort(later.begin(), later.end(), dos::NameOrder);

  // Without held aliases: a naming of its own, the same every time.
  std::vector<std::string> shorts = dos::ShortNames(hosts);
  CheckNaming(hosts, shorts, {}, pattern);
  FUZZ_CHECK(dos::ShortNames(hosts) == shorts, "the same folder named twice differs");
  std::vector<std::string> listed_hosts, listed_shorts;
  for (size_t i = 0; i < hosts.size(); ++i)
    if (!dos::IsHidden(hosts[i])) {
      listed_hosts.push_back(hosts[i]);
      listed_shorts.push_back(shorts[i]);
    }
  FUZZ_CHECK(dos::ShortNames(listed_hosts) == listed_shorts, "hidden names changed the others");

  // With held aliases: the first naming is the same as without; then the
  // folder changes.
  dos::HeldAliases held;
  FUZZ_CHECK(dos::ShortNames(hosts, &held) == shorts, "a first naming differs with held aliases");
  for (const auto& [host, alias] : held) {
    auto at = std::find(hosts.begin(), hosts.end(), host);
    FUZZ_CHECK(at != hosts.end() && shorts[at - hosts.begin()] == alias,
               "held " + Shown(host) + " as " + alias);
  }
  dos::HeldAliases before = held;
  std::vector<std::string> later_shorts = dos::ShortNames(later, &held);
  CheckNaming(later, later_shorts, before, pattern);
  for (const auto& [host, alias] : before)
    FUZZ_CHECK(held.count(host) && held[host] == alias, "the alias of " + Shown(host) + " changed");
  dos::HeldAliases again = held;
  FUZZ_CHECK(dos::ShortNames(later, &again) == later_shorts && again == held,
             "the changed folder named twice differs");
  return 0;
}
