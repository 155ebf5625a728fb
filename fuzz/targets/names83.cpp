// The 8.3 names of a folder's host names: every listed name gets a valid
// 8.3 name, no two alike, none equal to another host name; a valid name
// unique without regard to case keeps its upper-case form, any other gets
// BASE~N.EXT from its own characters; hidden names get none and change
// nothing; the same folder always gives the same names. Wildcards "*.*"
// and a name as its own pattern match every short name.
//
// Input: names, each a length byte and its bytes; then a wildcard pattern.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  std::vector<std::string> hosts;
  int count = in.Byte() % 65;
  for (int i = 0; i < count && !in.Empty(); ++i) {
    std::string name(in.Take(in.Byte() % 24));
    if (name.empty() || name == "." || name == "..") continue;
    if (std::find(hosts.begin(), hosts.end(), name) == hosts.end()) hosts.push_back(name);
  }
  std::string pattern(in.Rest().substr(0, 16));
  std::sort(hosts.begin(), hosts.end(), dos::NameOrder);

  std::vector<std::string> shorts = dos::ShortNames(hosts);
  FUZZ_CHECK(shorts.size() == hosts.size(), "one short name per host name");
  std::multiset<std::string> upper;
  for (const std::string& h : hosts) upper.insert(UpperAscii(h));
  std::set<std::string> seen;
  std::vector<std::string> listed_hosts, listed_shorts;
  for (size_t i = 0; i < hosts.size(); ++i) {
    const std::string& h = hosts[i];
    const std::string& s = shorts[i];
    if (dos::IsHidden(h)) {
      FUZZ_CHECK(s.empty(), Shown(h) + " is hidden but named " + s);
      continue;
    }
    listed_hosts.push_back(h);
    listed_shorts.push_back(s);
    FUZZ_CHECK(dos::IsValid83(s), Shown(h) + " as " + Shown(s));
    FUZZ_CHECK(seen.insert(s).second, "two names as " + s);
    std::string u = UpperAscii(h);
    if (dos::IsValid83(u) && upper.count(u) == 1) {
      FUZZ_CHECK(s == u, Shown(h) + " as " + s);
    } else {
      FUZZ_CHECK(upper.count(s) == 0, s + " is another host name");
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
  FUZZ_CHECK(dos::ShortNames(hosts) == shorts, "the same folder named twice differs");
  FUZZ_CHECK(dos::ShortNames(listed_hosts) == listed_shorts, "hidden names changed the others");
  return 0;
}
