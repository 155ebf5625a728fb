// The search of the whole listing. It reads the listing a run of lines at a
// time and looks at it as the index does: the marker search finds the
// header lines, and a second search of the same kind, blind to letter case,
// finds the text. Only the lines around a find are cut and counted one by
// one (to number the entry and check that the area file keeps it), and the
// tail of the last area of each run, so a search that finds little costs
// about a read of the file.
#include "main/listing_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp437.h"
#include "common/dos/dosfs.h"
#include "common/dos/text_search.h"
#include "common/dos/textfile.h"
#include "main/list_box.h"
#include "main/listing.h"
#include "main/state.h"

namespace {

constexpr int kDetailLineLimit = 50;  // lines of an entry the viewer keeps
// The bytes a run holds at least: the lines of the area a run ends in are
// walked one by one, so runs longer than one read keep that share small.
constexpr size_t kRunBytes = 1 << 18;
constexpr size_t kNameWidth = 12;

inline bool IsLineEnd(char c) {
  return c == '\n' || c == '\r';
}

// The start of the line after the one whose text ends at e.
size_t NextLineStart(const char* p, size_t e, size_t n) {
  if (e >= n) return n;
  if (p[e] == '\r' && e + 1 < n && p[e + 1] == '\n') return e + 2;
  return e + 1;
}

// The start of the line that holds byte i, not before `from` (a line start).
size_t LineStartOf(const char* p, size_t from, size_t i) {
  while (i > from && !IsLineEnd(p[i - 1])) --i;
  return i;
}

FoldedNeedle NeedleOf(const ListingSearch& s) {
  return FoldedNeedle{s.needle, s.probe_a, s.probe_b};
}

// How common a folded byte is in a listing: the blank, digits and the
// usual small letters of French descriptions first; any other byte is
// taken for rare.
int Commonness(unsigned char c) {
  static const std::string kCommon = " e0a1i2s9n3r4t5u8o6l7c-dm.p/év'q,fb:gh"_cp;
  size_t at = kCommon.find(static_cast<char>(c));
  return at == std::string::npos ? 0 : static_cast<int>(kCommon.size() - at);
}

// The two places of the needle with its least common bytes, besides its
// last byte (always compared) when it has three bytes or more.
void PickProbes(ListingSearch& s) {
  const std::string& t = s.needle;
  size_t places = t.size() >= 3 ? t.size() - 1 : t.size();
  size_t a = 0;
  for (size_t i = 1; i < places; ++i)
    if (Commonness(static_cast<unsigned char>(t[i])) < Commonness(static_cast<unsigned char>(t[a])))
      a = i;
  size_t b = a == 0 ? places - 1 : 0;
  for (size_t i = 0; i < places; ++i)
    if (i != a &&
        Commonness(static_cast<unsigned char>(t[i])) < Commonness(static_cast<unsigned char>(t[b])))
      b = i;
  s.probe_a = std::min(a, b);
  s.probe_b = std::max(a, b);
}

// The start of the next header line at or after pos (a line start), or n.
size_t NextHeader(const char* p, size_t pos, size_t n) {
  const std::string& marker = V.AreaMarker;
  if (marker.empty()) {
    while (pos < n && IsLineEnd(p[pos])) pos = NextLineStart(p, pos, n);
    return pos;
  }
  // A marker that holds a line end is in no line.
  if (marker.find_first_of("\r\n") != std::string::npos) return n;
  for (;;) {
    const char* hit = FindInText(p + pos, p + n, marker);
    if (hit == p + n) return n;
    size_t at = static_cast<size_t>(hit - p);
    size_t ls = LineStartOf(p, pos, at);
    // As in the index, only what is kept of a line counts: a marker past
    // its first kMaxLine bytes makes no header.
    if (at - ls + marker.size() <= TextFile::kMaxLine) return ls;
    pos = NextLineStart(p, FindLineEnd(p, at, n), n);
  }
}

void StartArea(ListingSearch& s) {
  ++s.area;
  s.lines = 0;
  s.entries = 0;
  s.past_limit = false;
  s.in_entry = false;
}

// Counts one line of the current area; true when it is an entry line the
// area file keeps.
bool WalkLine(ListingSearch& s, std::string_view line) {
  if (s.past_limit) return false;
  if (++s.lines > kAreaLineLimit) {
    s.past_limit = true;
    return false;
  }
  if (IsEntryLine(line)) {
    ++s.entries;
    s.in_entry = true;
    s.lines_after = 0;
    s.entry_line = line;
    return true;
  }
  if (s.in_entry) ++s.lines_after;
  return false;
}

// Counts the lines from `walked` up to `to` (a line start).
void WalkTo(ListingSearch& s, const char* p, size_t to) {
  size_t i = s.walked;
  while (i < to && !s.past_limit) {
    size_t e = FindLineEnd(p, i, to);
    WalkLine(s, std::string_view(p + i, e - i));
    i = NextLineStart(p, e, to);
  }
  s.walked = to;
}

void AddHit(ListingSearch& s, std::vector<SearchHit>& hits) {
  s.hit_area = s.area;
  s.hit_entry = s.entries;
  std::string_view line = s.entry_line;
  SearchHit h;
  h.area = s.area;
  h.entry = s.entries;
  h.name = std::string(line.substr(0, kNameWidth));
  h.size = EntrySizeField(line);
  if (line.size() > 20) {
    line.remove_prefix(20);
    size_t a = line.find_first_not_of(' ');
    // Kept as far as a row of the list shows it: a hit costs no more than that.
    h.description = a == std::string_view::npos ? std::string()
                                                : std::string(line.substr(a, kListBoxTextWidth));
  }
  hits.push_back(std::move(h));
}

bool SameAsLastHit(const ListingSearch& s) {
  return s.hit_area == s.area && s.hit_entry == s.entries;
}

// True when the needle stands within the name (an entry line's columns 1
// to 12) or within the slice the viewer shows.
bool MatchesShownText(std::string_view line, bool entry, const FoldedNeedle& needle) {
  size_t m = needle.text.size();
  size_t from = 0, to = 0;
  if (V.LineStart >= 1 && V.LineLength >= 0) {
    from = static_cast<size_t>(V.LineStart - 1);
    to = from + static_cast<size_t>(V.LineLength);
  }
  const char* p = line.data();
  const char* end = p + line.size();
  for (const char* at = FindFolded(p, end, needle); at != end;
       at = FindFolded(at + 1, end, needle)) {
    size_t k = static_cast<size_t>(at - p);
    if (entry && k + m <= kNameWidth) return true;
    if (k >= from && k + m <= to) return true;
  }
  return false;
}

// Where a pass over a run stands among its header lines.
struct Areas {
  size_t body = 0;    // the current area's lines start here
  size_t header = 0;  // the next header line, or the run's end
};

Areas FirstAreas(const char* p, size_t n) {
  return Areas{0, NextHeader(p, 0, n)};
}

// Starts every area whose header line begins at or before `ls`.
void PassHeaders(ListingSearch& s, const char* p, size_t n, Areas& a, size_t ls) {
  while (a.header < n && a.header <= ls) {
    StartArea(s);
    a.body = NextLineStart(p, FindLineEnd(p, a.header, n), n);
    s.walked = a.body;
    a.header = NextHeader(p, a.body, n);
  }
}

// The text search over a whole run, in one pass of the needle search from
// find to find; the headers up to each find are counted on the way.
void SearchText(ListingSearch& s, const char* p, size_t n, std::vector<SearchHit>& hits) {
  FoldedNeedle needle = NeedleOf(s);
  Areas a = FirstAreas(p, n);
  size_t c = 0;  // the search goes on here, a line start
  while (hits.size() < s.limit) {
    // Before the first area and beyond the lines the area file keeps there
    // is nothing to find.
    if (s.area == 0 || s.past_limit) c = std::max(c, a.header);
    const char* at = c < n ? FindFolded(p + c, p + n, needle) : p + n;
    size_t ls = at == p + n ? n : LineStartOf(p, c, static_cast<size_t>(at - p));
    PassHeaders(s, p, n, a, ls);
    if (at == p + n) break;
    if (ls < a.body) {  // in a header line
      c = a.body;
      continue;
    }
    size_t le = FindLineEnd(p, ls, n);
    size_t next = NextLineStart(p, le, n);
    WalkTo(s, p, ls);
    s.walked = next;
    std::string_view line(p + ls, le - ls);
    bool entry = WalkLine(s, line);
    if (s.in_entry && !s.past_limit && s.lines_after < kDetailLineLimit && !SameAsLastHit(s) &&
        MatchesShownText(line, entry, needle))
      AddHit(s, hits);
    c = next;
  }
  // The last area goes on in the next run: its lines are counted.
  if (s.area > 0 && !s.past_limit) WalkTo(s, p, n);
}

// The name a wildcard is matched against: columns 1 to 12 of an entry
// line, blanks trimmed at both ends.
std::string_view TrimmedName(std::string_view line) {
  std::string_view name = line.substr(0, kNameWidth);
  size_t a = name.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return name.substr(a, name.find_last_not_of(' ') + 1 - a);
}

bool NameMatches(const ListingSearch& s, std::string_view line) {
  return WildcardMatches(s.text, TrimmedName(line));
}

// The wildcard search without a literal to look for: every entry line of
// [walked, seg) by its name.
void SearchNames(ListingSearch& s, const char* p, size_t seg, std::vector<SearchHit>& hits) {
  size_t i = s.walked;
  while (i < seg && !s.past_limit && hits.size() < s.limit) {
    size_t e = FindLineEnd(p, i, seg);
    std::string_view line(p + i, e - i);
    if (WalkLine(s, line) && NameMatches(s, line)) AddHit(s, hits);
    i = NextLineStart(p, e, seg);
  }
  s.walked = seg;
}

// The same over a whole run, area by area.
void SearchNameRun(ListingSearch& s, const char* p, size_t n, std::vector<SearchHit>& hits) {
  size_t pos = 0;
  for (;;) {
    size_t seg = NextHeader(p, pos, n);
    if (s.area > 0 && !s.past_limit) SearchNames(s, p, seg, hits);
    if (seg == n) return;
    StartArea(s);
    pos = NextLineStart(p, FindLineEnd(p, seg, n), n);
    s.walked = pos;
  }
}

// The start of the line holding byte k when that line starts at most
// kNameWidth bytes before it (so that k can be in its name), else npos.
// The run starts with a line.
size_t NameLineStart(const char* p, size_t k) {
  size_t lo = k > kNameWidth ? k - kNameWidth : 0;
  size_t i = k;
  while (i > lo && !IsLineEnd(p[i - 1])) --i;
  if (i > 0 && !IsLineEnd(p[i - 1])) return std::string_view::npos;
  return i;
}

// The wildcard search with a literal run: the needle search finds where the
// literal stands in the first 12 columns of a line; only those lines are
// matched by their names, and the lines of an area are counted only up to
// a hit. So a name search costs about a read of the file, as a text search.
void SearchNameLiteral(ListingSearch& s, const char* p, size_t n, std::vector<SearchHit>& hits) {
  FoldedNeedle needle = NeedleOf(s);
  Areas a = FirstAreas(p, n);
  size_t c = 0;  // the search goes on here
  while (hits.size() < s.limit) {
    if (s.area == 0 || s.past_limit) c = std::max(c, a.header);
    const char* at = c < n ? FindFolded(p + c, p + n, needle) : p + n;
    if (at == p + n) {
      PassHeaders(s, p, n, a, n);
      break;
    }
    size_t k = static_cast<size_t>(at - p);
    size_t ls = NameLineStart(p, k);
    if (ls == std::string_view::npos || k - ls + needle.text.size() > kNameWidth) {
      c = k + 1;
      continue;
    }
    PassHeaders(s, p, n, a, ls);
    if (ls < a.body) {  // in a header line
      c = a.body;
      continue;
    }
    // Only the name columns are looked at unless the name matches: the
    // rest of the line holds no name to find.
    size_t head_end = FindLineEnd(p, ls, std::min(n, ls + kNameWidth));
    std::string_view head(p + ls, head_end - ls);
    c = std::max(k + 1, head_end);
    if (s.area == 0 || !IsEntryLine(head) || !NameMatches(s, head)) continue;
    size_t le = FindLineEnd(p, head_end, n);
    size_t next = NextLineStart(p, le, n);
    WalkTo(s, p, ls);
    s.walked = next;
    c = next;
    if (WalkLine(s, std::string_view(p + ls, le - ls))) AddHit(s, hits);
  }
  // The last area goes on in the next run: its lines are counted.
  if (s.area > 0 && !s.past_limit) WalkTo(s, p, n);
}

// The longest run of the pattern without "*" or "?"; empty when none.
std::string_view LongestLiteral(std::string_view pattern) {
  std::string_view best;
  size_t i = 0;
  while (i < pattern.size()) {
    size_t e = pattern.find_first_of("*?", i);
    if (e == std::string_view::npos) e = pattern.size();
    if (e - i > best.size()) best = pattern.substr(i, e - i);
    i = e + 1;
  }
  return best;
}

// A run in another set than cp437, as the cells the search looks at. A
// UTF-8 run whose characters all have cells of their own, in which the
// needle's ASCII is nowhere, has no hit: only its headers are counted, in its
// bytes (the marker's UTF-8 form stands where the marker stands in the
// cells), and only its last area's lines are decoded, to be counted on.
std::string_view CellsOfRun(ListingSearch& s, std::string_view raw) {
  RunForm form = RunForm::kCells;
  if (s.set == TextCharset::kUtf8) {
    form = Utf8Form(raw, s.cells);
  } else {
    s.cells.clear();
    DecodeText(raw, s.set, s.cells);
  }
  if (form == RunForm::kBytes) return raw;
  if (form == RunForm::kCells) return s.cells;
  auto decode_all = [&] {
    s.cells.clear();
    DecodeText(raw, TextCharset::kUtf8, s.cells);
    return std::string_view(s.cells);
  };
  const char* p = raw.data();
  size_t n = raw.size();
  if (s.wildcard || s.marker_utf8.empty() ||
      s.marker_utf8.find_first_of("\r\n") != std::string::npos)
    return decode_all();
  // The needle's longest run of ASCII stands in the bytes wherever the
  // needle stands in the cells: where it is nowhere, neither is the needle.
  std::string_view ascii;
  for (size_t i = 0, j; i < s.text.size(); i = j + 1) {
    j = i;
    while (j < s.text.size() && static_cast<unsigned char>(s.text[j]) < 0x80) ++j;
    if (j - i > ascii.size()) ascii = std::string_view(s.text).substr(i, j - i);
  }
  FoldedNeedle part =
      ascii.size() == s.text.size() ? NeedleOf(s) : FoldedNeedle{ascii, 0, ascii.size() - 1};
  if (ascii.empty() || FindFolded(p, p + n, part) != p + n) return decode_all();
  size_t last = n;
  long headers = 0;
  for (size_t pos = 0; pos < n;) {
    const char* hit = FindInText(p + pos, p + n, s.marker_utf8);
    if (hit == p + n) break;
    last = LineStartOf(p, pos, static_cast<size_t>(hit - p));
    ++headers;
    pos = NextLineStart(p, FindLineEnd(p, last, n), n);
  }
  if (headers == 0) return s.area == 0 || s.past_limit ? std::string_view() : decode_all();
  for (long k = 1; k < headers; ++k) StartArea(s);
  s.cells.clear();
  DecodeText(raw.substr(last), TextCharset::kUtf8, s.cells);
  return s.cells;
}

}  // namespace

bool IsWildcardSearch(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

std::string FoldedSearchText(std::string_view text) {
  std::string folded(text);
  for (char& ch : folded) ch = static_cast<char>(FoldCase(static_cast<unsigned char>(ch)));
  return folded;
}

// A glob on one name, with one place to come back to: the last "*" seen
// and the name byte it has taken up to. Nothing is allocated.
bool WildcardMatches(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, taken = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      taken = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || FoldedMatch(static_cast<unsigned char>(pattern[p]),
                                                 static_cast<unsigned char>(name[n])))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++taken;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void StartSearch(ListingSearch& s, std::string_view text) {
  s = ListingSearch{};
  s.wildcard = IsWildcardSearch(text);
  s.text = FoldedSearchText(text);
  s.needle = s.wildcard ? std::string(LongestLiteral(s.text)) : s.text;
  if (!s.needle.empty()) PickProbes(s);
  s.set = V.ListingCharset;
  s.marker_utf8 = Utf8OfCells(V.AreaMarker);
  s.in = TextFile::Open(V.ListingPath, FileMode::Input);
  struct stat st {};
  if (::stat(dos::ResolveExisting(V.ListingPath).c_str(), &st) == 0) s.size = st.st_size;
}

bool SearchStep(ListingSearch& s, std::vector<SearchHit>& hits) {
  if (s.done) return false;
  std::string_view run;
  if (hits.size() >= s.limit || !s.in.NextLines(run, kRunBytes)) {
    s.in.Close();
    s.done = true;
    return false;
  }
  s.read += static_cast<int64_t>(run.size());
  // The search matches what the viewer shows: the listing's cells.
  if (s.set != TextCharset::kCp437) run = CellsOfRun(s, run);
  if (run.empty()) return true;  // a run with nothing to find or count
  const char* p = run.data();
  size_t n = run.size();
  s.walked = 0;
  if (s.wildcard && s.needle.empty()) {
    SearchNameRun(s, p, n, hits);
  } else if (s.wildcard) {
    SearchNameLiteral(s, p, n, hits);
  } else {
    SearchText(s, p, n, hits);
  }
  // The next run replaces this one: the last entry line is kept.
  if (s.in_entry && s.entry_line.data() >= p && s.entry_line.data() < p + n) {
    s.kept_line.assign(s.entry_line);
    s.entry_line = s.kept_line;
  }
  return true;
}
