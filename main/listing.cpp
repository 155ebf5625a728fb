// The listing engine. A listing can be far larger than memory, so both
// operations stream it: only the header texts (IndexAreas) and the entries
// of one area (ExtractArea) are kept.
//
// Each operation reads the listing once. The counting and naming passes of
// the index, and the copying and filling passes of the extraction, see the
// same lines, so one read gives the same tables; the spinner then turns for
// the second pass after the read, so it shows the same sequence of steps.
#include "main/listing.h"

#include <sys/stat.h>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/dos/dosfs.h"
#include "common/dos/line_end.h"
#include "common/dos/textfile.h"
#include "common/errors.h"
#include "common/numtext.h"
#include "common/term/console.h"
#include "common/text.h"
#include "main/boxes.h"
#include "main/catalogue.h"
#include "main/state.h"

namespace {

constexpr int kIndexRow = 9, kIndexWidth = 40;
constexpr int kExtractRow = 15, kExtractWidth = 30;
constexpr int kBoxLeft = 10;
// An area file holds its header and at most this many further lines.
constexpr long kAreaLineLimit = 20000;

// A progress box three rows high at (top, kBoxLeft); its shadow lies one
// row lower and two columns further right. It comes up shadow, face, top
// and bottom edges, sides, text. The spinner stands two columns inside the
// right border.
void DrawProgressBox(int top, int width, const std::string& text) {
  DrawShadow(top + 1, kBoxLeft + 2, 3, width);
  Console& c = Con();
  c.Color(V.BoxFg, V.BoxBg);
  for (int r = top; r < top + 3; ++r) {
    c.Locate(r, kBoxLeft);
    c.PrintBlanks(width);
  }
  c.Locate(top, kBoxLeft);
  c.Print(TopBorder(width));
  c.Locate(top + 2, kBoxLeft);
  c.Print(BottomBorder(width));
  c.Locate(top + 1, kBoxLeft);
  c.Print("│"_cp);
  c.Locate(top + 1, kBoxLeft + width - 1);
  c.Print("│"_cp);
  c.Locate(top + 1, kBoxLeft + 2);
  c.Print(text);
}

void TurnSpinner(int& step, long times, int top, int width) {
  for (long i = 0; i < times; ++i) AdvanceSpinner(step, top + 1, kBoxLeft + width - 3);
}

bool IsTrimmed(char c) {
  return c == ' ' || static_cast<unsigned char>(c) > 127;
}

// The block that introduces this listing's tags in the tag list file.
void AppendListingBlock() {
  TextFile tags = TextFile::Open(V.TagListName, FileMode::Append);
  tags.WriteLine("");
  tags.WriteLine("   " + UpperAscii(V.ListingPath));
  tags.WriteLine("  " + std::string(V.ListingPath.size() + 2, '-'));
  tags.Close();
}

// The trimmed text of every header line, from index 1; the spinner turns
// once per header.
std::vector<std::string> ReadAreaNames(int& step) {
  std::vector<std::string> names(1);
  TextFile in = TextFile::Open(V.ListingPath, FileMode::Input);
  std::string_view line;
  while (in.NextLineContaining(V.AreaMarker, line)) {
    AdvanceSpinner(step, kIndexRow + 1, kBoxLeft + kIndexWidth - 3);
    names.emplace_back(TrimHeader(line));
  }
  in.Close();
  return names;
}

void SpinIndex(void* step) {
  AdvanceSpinner(*static_cast<int*>(step), kIndexRow + 1, kBoxLeft + kIndexWidth - 3);
}

// The index's pass; when the catalogue of what is new must be rebuilt, it
// is rebuilt in that same pass.
std::vector<std::string> ReadIndexNames(int& step) {
  CataloguePass* pass = V.NewsOn ? BeginCatalogue() : nullptr;
  if (pass == nullptr) return ReadAreaNames(step);
  std::vector<std::string> names;
  try {
    names = ReadAreaNamesCatalogued(*pass, SpinIndex, &step);
  } catch (...) {
    AbandonCatalogue(pass);
    throw;
  }
  EndCatalogue(pass);
  return names;
}

// What one extraction gathers before it replaces the entry tables.
struct AreaScan {
  long headers = 0;  // header lines read up to the chosen one
  std::vector<std::string> names = std::vector<std::string>(1);
  std::vector<double> sizes = std::vector<double>(1);
};

// Skips to header number `area`; false when the listing has no such area.
bool SkipToArea(TextFile& in, float area, AreaScan& scan, int& step, std::string_view& line) {
  while (in.NextLineContaining(V.AreaMarker, line)) {
    ++scan.headers;
    AdvanceSpinner(step, kExtractRow + 1, kBoxLeft + kExtractWidth - 3);
    if (static_cast<float>(scan.headers) == area) return true;
  }
  return false;
}

// Copies the lines after the header up to the next header, the end of the
// listing or the line limit, and keeps the entries among them.
void CopyAreaLines(TextFile& in, TextFile& out, AreaScan& scan) {
  std::string_view line;
  for (long n = 1; in.NextLine(line); ++n) {
    if (IsHeaderLine(line) || n > kAreaLineLimit) return;
    out.WriteLine(line);
    if (!IsEntryLine(line)) continue;
    scan.names.emplace_back(line.substr(0, 12));
    scan.sizes.push_back(EntrySizeField(line));
  }
}

}  // namespace

// The header text without the blanks and the box and accented characters
// that frame it. A line made only of those gives the empty text.
std::string TrimHeader(std::string_view line) {
  size_t a = 0, b = line.size();
  while (a < b && IsTrimmed(line[a])) ++a;
  while (b > a && IsTrimmed(line[b - 1])) --b;
  return std::string(line.substr(a, b - a));
}

// The size in columns 13 to 20. A number no real can hold ("9E999999")
// counts as no number, 0: one bad field must not make the area unreadable.
double EntrySizeField(std::string_view line) {
  if (line.size() <= 12) return 0.0;
  try {
    return ReadNumber(line.substr(12, 8));
  } catch (const RunError& e) {
    if (e.code != ErrCode::Overflow) throw;
    return 0.0;
  }
}

bool IsHeaderLine(std::string_view line) {
  if (V.AreaMarker.empty()) return !line.empty();
  return line.find(V.AreaMarker) != std::string_view::npos;
}

bool IsEntryLine(std::string_view line) {
  return line.substr(0, 9).find('.') != std::string_view::npos;
}

void IndexAreas(float& count) {
  try {
    DrawProgressBox(kIndexRow, kIndexWidth, "Chargement des répertoires"_cp);
    int step = 0;
    std::vector<std::string> names = ReadIndexNames(step);
    long areas = static_cast<long>(names.size()) - 1;
    V.AreaNames = std::move(names);
    TurnSpinner(step, areas, kIndexRow, kIndexWidth);
    AppendListingBlock();
    count = static_cast<float>(areas);
  } catch (...) {
    // The caller keeps its old AreaCount after a failure: empty both so
    // the area chooser never reads names that are not there.
    V.AreaNames.assign(1, std::string());
    V.AreaCount = 0;
    V.AreaCountInt = 0;
    throw;
  }
}

void ExtractArea(float area, float& count) {
  DrawProgressBox(kExtractRow, kExtractWidth, "Chargement du répertoire"_cp);
  int step = 0;
  AreaScan scan;
  TextFile in = TextFile::Open(V.ListingPath, FileMode::Input);
  TextFile out = TextFile::Open(AreaFilePath(), FileMode::Output);
  std::string_view header;
  if (SkipToArea(in, area, scan, step, header)) {
    out.WriteLine(header);
    CopyAreaLines(in, out, scan);
  }
  in.Close();
  out.Close();
  long entries = static_cast<long>(scan.names.size()) - 1;
  TurnSpinner(step, scan.headers + entries, kExtractRow, kExtractWidth);
  V.EntryNames = std::move(scan.names);
  V.EntrySizes = std::move(scan.sizes);
  // The tag list file has no block yet for the area just extracted.
  if (V.TagState == 1) V.TagState = 0;
  count = static_cast<float>(entries);
}

// ---------------------------------------------------------------------------
// Searching the whole listing
//
// The search reads the listing a run of lines at a time and looks at it as
// the index does: the marker search finds the header lines, and a second
// search of the same kind, blind to letter case, finds the text. Only the
// lines around a find are cut and counted one by one (to number the entry
// and check that the area file keeps it), and the tail of the last area of
// each run, so a search that finds little costs about a read of the file.

namespace {

constexpr int kDetailLineLimit = 50;  // lines of an entry the viewer keeps
// The bytes a run holds at least: the lines of the area a run ends in are
// walked one by one, so runs longer than one read keep that share small.
constexpr size_t kRunBytes = 1 << 18;
constexpr size_t kNameWidth = 12;

// The small letter of every code-page-437 byte that has a case pair.
struct FoldTable {
  unsigned char fold[256];
  unsigned char other[256];  // the other letter of the pair, or the byte itself
  constexpr FoldTable() : fold(), other() {
    for (int b = 0; b < 256; ++b) fold[b] = other[b] = static_cast<unsigned char>(b);
    for (int b = 0; b < 256; ++b) {
      char32_t g = b < 128 ? static_cast<char32_t>(b) : cp437_detail::kHigh[b - 128];
      bool capital = (g >= 'A' && g <= 'Z') || (g >= 0xC0 && g <= 0xDE && g != 0xD7) ||
                     (g >= 0x391 && g <= 0x3A9 && g != 0x3A2);
      if (!capital) continue;
      int small = cp437_detail::FromUnicode(g + 0x20);
      if (small < 0) continue;
      fold[b] = static_cast<unsigned char>(small);
      other[b] = static_cast<unsigned char>(small);
      other[small] = static_cast<unsigned char>(b);
    }
  }
};
constexpr FoldTable kFold;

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

bool FoldedAt(const char* p, std::string_view needle) {
  for (size_t i = 0; i < needle.size(); ++i)
    if (kFold.fold[static_cast<unsigned char>(p[i])] != static_cast<unsigned char>(needle[i]))
      return false;
  return true;
}

// The folded needle's first place in [p, end), or end. Like the marker
// search it compares a register of bytes with one byte of the needle and
// the same width further on with others, each in both cases; only where
// all agree is the whole needle compared. The bytes are the needle's two
// least common ones and its last, so that few places get that far.
struct Needle {
  std::string_view text;
  size_t a, b;  // the two bytes compared first, a <= b
};

const char* FindFoldedTail(const char* p, const char* end, const Needle& n) {
  for (; static_cast<size_t>(end - p) >= n.text.size(); ++p)
    if (FoldedAt(p, n.text)) return p;
  return end;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) const char* FindFoldedAvx2(const char* p, const char* end,
                                                           const Needle& n) {
  unsigned char x = static_cast<unsigned char>(n.text[n.a]);
  unsigned char y = static_cast<unsigned char>(n.text[n.b]);
  unsigned char z = static_cast<unsigned char>(n.text.back());
  const __m256i x1 = _mm256_set1_epi8(static_cast<char>(x));
  const __m256i x2 = _mm256_set1_epi8(static_cast<char>(kFold.other[x]));
  const __m256i y1 = _mm256_set1_epi8(static_cast<char>(y));
  const __m256i y2 = _mm256_set1_epi8(static_cast<char>(kFold.other[y]));
  const __m256i z1 = _mm256_set1_epi8(static_cast<char>(z));
  const __m256i z2 = _mm256_set1_epi8(static_cast<char>(kFold.other[z]));
  const size_t span = n.text.size() - 1;
  for (; static_cast<size_t>(end - p) >= 32 + span; p += 32) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n.a));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n.b));
    __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + span));
    __m256i xa = _mm256_or_si256(_mm256_cmpeq_epi8(a, x1), _mm256_cmpeq_epi8(a, x2));
    __m256i yb = _mm256_or_si256(_mm256_cmpeq_epi8(b, y1), _mm256_cmpeq_epi8(b, y2));
    __m256i zc = _mm256_or_si256(_mm256_cmpeq_epi8(c, z1), _mm256_cmpeq_epi8(c, z2));
    uint32_t hits =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(_mm256_and_si256(xa, yb), zc)));
    for (; hits; hits &= hits - 1) {
      const char* at = p + __builtin_ctz(hits);
      if (FoldedAt(at, n.text)) return at;
    }
  }
  return FindFoldedTail(p, end, n);
}
#endif

#if defined(__SSE2__)
const char* FindFoldedSse2(const char* p, const char* end, const Needle& n) {
  unsigned char x = static_cast<unsigned char>(n.text[n.a]);
  unsigned char y = static_cast<unsigned char>(n.text[n.b]);
  unsigned char z = static_cast<unsigned char>(n.text.back());
  const __m128i x1 = _mm_set1_epi8(static_cast<char>(x));
  const __m128i x2 = _mm_set1_epi8(static_cast<char>(kFold.other[x]));
  const __m128i y1 = _mm_set1_epi8(static_cast<char>(y));
  const __m128i y2 = _mm_set1_epi8(static_cast<char>(kFold.other[y]));
  const __m128i z1 = _mm_set1_epi8(static_cast<char>(z));
  const __m128i z2 = _mm_set1_epi8(static_cast<char>(kFold.other[z]));
  const size_t span = n.text.size() - 1;
  for (; static_cast<size_t>(end - p) >= 16 + span; p += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n.a));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n.b));
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + span));
    __m128i xa = _mm_or_si128(_mm_cmpeq_epi8(a, x1), _mm_cmpeq_epi8(a, x2));
    __m128i yb = _mm_or_si128(_mm_cmpeq_epi8(b, y1), _mm_cmpeq_epi8(b, y2));
    __m128i zc = _mm_or_si128(_mm_cmpeq_epi8(c, z1), _mm_cmpeq_epi8(c, z2));
    uint32_t hits =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(xa, yb), zc)));
    for (; hits; hits &= hits - 1) {
      const char* at = p + __builtin_ctz(hits);
      if (FoldedAt(at, n.text)) return at;
    }
  }
  return FindFoldedTail(p, end, n);
}
#endif

using FindFn = const char* (*)(const char*, const char*, const Needle&);

// The folded compare of the marker search's width (AVX-512 has none wider
// than AVX2's here).
FindFn FindFoldedFor(SearchPath path) {
  switch (path) {
#if defined(__x86_64__)
    case SearchPath::kAvx512:
    case SearchPath::kAvx2:
      return FindFoldedAvx2;
#endif
#if defined(__SSE2__)
    case SearchPath::kSse2:
      return FindFoldedSse2;
#endif
    default:
      return FindFoldedTail;
  }
}

const char* FindFolded(const char* p, const char* end, const Needle& n) {
  return FindFoldedFor(ChosenSearchPath())(p, end, n);
}

Needle NeedleOf(const ListingSearch& s) {
  return Needle{s.text, s.probe_a, s.probe_b};
}

// How common a folded byte is in a listing: the blank, digits and the
// usual small letters of French descriptions first; any other byte is
// taken for rare.
int Commonness(unsigned char c) {
  static const std::string kCommon = " e0a1i2s9n3r4t5u8o6l7c-dm.p/év'q,fb:gh"_cp;
  size_t at = kCommon.find(static_cast<char>(c));
  return at == std::string::npos ? 0 : static_cast<int>(kCommon.size() - at);
}

// The two places of the needle with its least common bytes.
void PickProbes(ListingSearch& s) {
  const std::string& t = s.text;
  size_t a = 0;
  for (size_t i = 1; i < t.size(); ++i)
    if (Commonness(static_cast<unsigned char>(t[i])) < Commonness(static_cast<unsigned char>(t[a])))
      a = i;
  size_t b = a == 0 ? t.size() - 1 : 0;
  for (size_t i = 0; i < t.size(); ++i)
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
  const char* hit = FindInText(p + pos, p + n, marker);
  return hit == p + n ? n : LineStartOf(p, pos, static_cast<size_t>(hit - p));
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
  h.size = line.size() > kNameWidth ? ReadNumber(line.substr(kNameWidth, 8)) : 0.0;
  if (line.size() > 20) {
    line.remove_prefix(20);
    size_t a = line.find_first_not_of(' ');
    h.description = a == std::string_view::npos ? std::string() : std::string(line.substr(a));
  }
  hits.push_back(std::move(h));
}

bool SameAsLastHit(const ListingSearch& s) {
  return s.hit_area == s.area && s.hit_entry == s.entries;
}

// True when the needle stands within the name (an entry line's columns 1
// to 12) or within the slice the viewer shows.
bool MatchesShownText(std::string_view line, bool entry, const Needle& needle) {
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

// The text search over a whole run, in one pass of the needle search from
// find to find; the headers up to each find are counted on the way.
void SearchText(ListingSearch& s, const char* p, size_t n, std::vector<SearchHit>& hits) {
  Needle needle = NeedleOf(s);
  size_t body = 0;                      // the current area's lines start here
  size_t header = NextHeader(p, 0, n);  // the next header line
  size_t c = 0;                         // the search goes on here, a line start
  while (hits.size() < s.limit) {
    // Before the first area and beyond the lines the area file keeps there
    // is nothing to find.
    if (s.area == 0 || s.past_limit) c = std::max(c, header);
    const char* at = c < n ? FindFolded(p + c, p + n, needle) : p + n;
    size_t ls = at == p + n ? n : LineStartOf(p, c, static_cast<size_t>(at - p));
    while (header < n && header <= ls) {
      StartArea(s);
      body = NextLineStart(p, FindLineEnd(p, header, n), n);
      s.walked = body;
      header = NextHeader(p, body, n);
    }
    if (at == p + n) break;
    if (ls < body) {  // in a header line
      c = body;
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

// The wildcard search: every entry line of [pos, seg) by its name.
void SearchNames(ListingSearch& s, const char* p, size_t seg, std::vector<SearchHit>& hits) {
  size_t i = s.walked;
  while (i < seg && !s.past_limit && hits.size() < s.limit) {
    size_t e = FindLineEnd(p, i, seg);
    std::string_view line(p + i, e - i);
    if (WalkLine(s, line) &&
        dos::WildcardMatch(s.text, TrimBlanks(std::string(line.substr(0, kNameWidth)))))
      AddHit(s, hits);
    i = NextLineStart(p, e, seg);
  }
  s.walked = seg;
}

// The wildcard search over a whole run, area by area.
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

}  // namespace

unsigned char FoldCase(unsigned char c) {
  return kFold.fold[c];
}

bool IsWildcardSearch(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

void StartSearch(ListingSearch& s, std::string_view text) {
  s = ListingSearch{};
  s.wildcard = IsWildcardSearch(text);
  s.text = std::string(text);
  if (!s.wildcard) {
    for (char& ch : s.text) ch = static_cast<char>(FoldCase(static_cast<unsigned char>(ch)));
    PickProbes(s);
  }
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
  const char* p = run.data();
  size_t n = run.size();
  s.walked = 0;
  if (s.wildcard) {
    SearchNameRun(s, p, n, hits);
  } else {
    SearchText(s, p, n, hits);
  }
  // The next run replaces this one: the last entry line is kept.
  if (s.in_entry && s.entry_line.data() >= p && s.entry_line.data() < p + n) {
    s.kept_line.assign(s.entry_line);
    s.entry_line = s.kept_line;
  }
  s.read += static_cast<int64_t>(n);
  return true;
}
