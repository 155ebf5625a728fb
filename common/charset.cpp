#include "common/charset.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/cp437.h"

namespace {

// A character's cells, packed: the count in the low byte, then up to three
// cp437 bytes.
using Cells = uint32_t;

constexpr Cells Pack(std::string_view s) {
  Cells c = static_cast<Cells>(s.size());
  for (size_t i = 0; i < s.size(); ++i)
    c |= static_cast<Cells>(static_cast<unsigned char>(s[i])) << (8 * (i + 1));
  return c;
}
constexpr Cells kUnknown = Pack("?");
constexpr Cells kNothing = 0;

// The nearest cp437 letters of the characters French listings use that
// have no cp437 cell; the rest of Latin Extended-A is laid out below.
struct Fallback {
  char32_t u;
  const char* cells;
};
constexpr Fallback kFallbacks[] = {
    {0x00A4, "o"},  {0x00A6, "|"},    {0x00A8, "\""},   {0x00A9, "c"},    {0x00AD, "-"},
    {0x00AE, "R"},  {0x00AF, "-"},    {0x00B3, "3"},    {0x00B4, "'"},    {0x00B8, ","},
    {0x00B9, "1"},  {0x00C0, "A"},    {0x00C1, "A"},    {0x00C2, "A"},    {0x00C3, "A"},
    {0x00C8, "E"},  {0x00CA, "E"},    {0x00CB, "E"},    {0x00CC, "I"},    {0x00CD, "I"},
    {0x00CE, "I"},  {0x00CF, "I"},    {0x00D0, "D"},    {0x00D2, "O"},    {0x00D3, "O"},
    {0x00D4, "O"},  {0x00D5, "O"},    {0x00D7, "x"},    {0x00D8, "O"},    {0x00D9, "U"},
    {0x00DA, "U"},  {0x00DB, "U"},    {0x00DD, "Y"},    {0x00DE, "T"},    {0x00E3, "a"},
    {0x00F0, "d"},  {0x00F5, "o"},    {0x00F8, "o"},    {0x00FD, "y"},    {0x00FE, "t"},
    {0x02C6, "^"},  {0x02DC, "~"},    {0x03B2, "\xE1"}, {0x03BC, "\xE6"}, {0x2010, "-"},
    {0x2011, "-"},  {0x2012, "-"},    {0x2013, "-"},    {0x2014, "-"},    {0x2015, "-"},
    {0x2017, "_"},  {0x2018, "'"},    {0x2019, "'"},    {0x201A, ","},    {0x201B, "'"},
    {0x201C, "\""}, {0x201D, "\""},   {0x201E, "\""},   {0x201F, "\""},   {0x2020, "+"},
    {0x2021, "+"},  {0x2022, "\xF9"}, {0x2026, "..."},  {0x2030, "%"},    {0x2032, "'"},
    {0x2033, "\""}, {0x2039, "<"},    {0x203A, ">"},    {0x2044, "/"},    {0x20AC, "E"},
    {0x2122, "TM"}, {0x2190, "<"},    {0x2192, ">"},    {0x2212, "-"},    {0x2215, "/"},
};

// U+0100 to U+017F by their base letter; 1 and 2 stand for IJ and ij, 3
// and 4 for OE and oe.
constexpr char kLatinExtA[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi12JjKkkLlLlLlLlLlNnNnNnnNnOoOoOo34RrRrRrSsSs"
    "Ss"
    "SsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";

// Code points U+0000 to U+07FF (every two-byte UTF-8 character) and U+2000
// to U+25FF; everything else but a few is unknown.
constexpr char32_t kLowEnd = 0x800, kHighStart = 0x2000, kHighEnd = 0x2600;

struct CellTable {
  std::vector<Cells> low, high;
  std::vector<bool> own_low;  // U+0000 to U+07FF: one cell that shows this very character
  uint8_t own_c3[16] = {};    // U+00C0 to U+00FF (C3 xx) with their own cells, a bit each
  CellTable() : low(kLowEnd, kUnknown), high(kHighEnd - kHighStart, kUnknown) {
    for (char32_t u = 0; u < 0x80; ++u) low[u] = Pack(std::string(1, static_cast<char>(u)));
    for (int i = 0; i < 128; ++i)
      Set(cp437_detail::kHigh[i], Pack(std::string(1, static_cast<char>(128 + i))));
    for (char32_t u = 0x100; u < 0x180; ++u) {
      char b = kLatinExtA[u - 0x100];
      const char* two = b == '1'   ? "IJ"
                        : b == '2' ? "ij"
                        : b == '3' ? "OE"
                        : b == '4' ? "oe"
                                   : nullptr;
      low[u] = two ? Pack(two) : Pack(std::string(1, b));
    }
    for (const Fallback& f : kFallbacks)
      if (Get(f.u) == kUnknown) Set(f.u, Pack(f.cells));
    // Combining accents and the invisible characters take no room.
    for (char32_t u = 0x300; u < 0x370; ++u) low[u] = kNothing;
    for (char32_t u = 0x200B; u <= 0x200F; ++u) high[u - kHighStart] = kNothing;
    high[0x2060 - kHighStart] = kNothing;
    // The spaces of typesetting are blanks.
    for (char32_t u = 0x2000; u <= 0x200A; ++u) high[u - kHighStart] = Pack(" ");
    high[0x202F - kHighStart] = Pack(" ");
    high[0x205F - kHighStart] = Pack(" ");
    own_low.resize(kLowEnd);
    for (char32_t u = 0; u < kLowEnd; ++u) own_low[u] = Own(u);
    for (int j = 0; j < 64; ++j)
      if (own_low[0xC0 + j]) own_c3[j / 8] = static_cast<uint8_t>(own_c3[j / 8] | 1 << (j % 8));
  }
  bool Own(char32_t u) const {
    if (u < 0x80) return true;
    Cells c = Get(u);
    return (c & 0xFF) == 1 && ((c >> 8) & 0xFF) >= 0x80 && kCp437Glyph[(c >> 8) & 0xFF] == u;
  }
  Cells Get(char32_t u) const {
    if (u < kLowEnd) return low[u];
    if (u >= kHighStart && u < kHighEnd) return high[u - kHighStart];
    if (u == 0xFEFF) return kNothing;  // the byte-order mark
    return kUnknown;
  }
  void Set(char32_t u, Cells c) {
    if (u < kLowEnd) low[u] = c;
    if (u >= kHighStart && u < kHighEnd) high[u - kHighStart] = c;
  }
};

const CellTable& Table() {
  static const CellTable t;
  return t;
}

// The code points of bytes 128 to 255 in each single-byte set. "latin1"
// is read as Windows' superset of it (its 128 to 159 hold ’, “, –, Œ and €
// where ISO-8859-1 has control codes no text uses), as listings written on
// Windows are.
constexpr char32_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};
constexpr char32_t kWindows128[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A single-byte set's cells for every byte.
struct ByteTable {
  Cells cells[256];
  explicit ByteTable(TextCharset set) : cells() {
    for (int b = 0; b < 256; ++b) {
      char32_t u = static_cast<char32_t>(b);
      if (b >= 128 && set == TextCharset::kCp850) u = kCp850High[b - 128];
      if (b >= 128 && b < 160 && set == TextCharset::kLatin1) u = kWindows128[b - 128];
      cells[b] = Table().Get(u);
    }
  }
};

const ByteTable& BytesOf(TextCharset set) {
  static const ByteTable latin1(TextCharset::kLatin1), cp850(TextCharset::kCp850);
  return set == TextCharset::kCp850 ? cp850 : latin1;
}

// Writes a character's cells; the output has room for four bytes.
inline char* Put(char* o, Cells c) {
  uint32_t bytes = c >> 8;
  std::memcpy(o, &bytes, 4);
  return o + (c & 0xFF);
}

// The ASCII run at p, copied to o, 32 bytes a step where SSE2 is there;
// the number of bytes copied.
inline size_t CopyAscii(const unsigned char* p, size_t n, char* o) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 32 <= n; i += 32) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i + 16), b);
    unsigned high = static_cast<unsigned>(_mm_movemask_epi8(a)) |
                    static_cast<unsigned>(_mm_movemask_epi8(b)) << 16;
    if (high) return i + static_cast<size_t>(__builtin_ctz(high));
  }
#endif
  for (; i < n && p[i] < 0x80; ++i) o[i] = static_cast<char>(p[i]);
  return i;
}

// The length of the well-formed UTF-8 character at p (n bytes left) and
// its code point, or the length of the maximal invalid part to replace
// with one "?" as a negative number.
inline int ReadUtf8(const unsigned char* p, size_t n, char32_t& u) {
  unsigned c = p[0];
  int more;
  unsigned lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    more = 1, u = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    more = 2, u = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    more = 3, u = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k <= more; ++k) {
    if (static_cast<size_t>(k) >= n || p[k] < lo || p[k] > hi) return -k;
    u = (u << 6) | (p[k] & 0x3F);
    lo = 0x80, hi = 0xBF;
  }
  return more + 1;
}

// The same, the two-byte characters first (the accented letters of French
// text are).
inline int NextChar(const unsigned char* p, size_t n, char32_t& u) {
  unsigned c = p[0];
  if (c >= 0xC2 && c <= 0xDF && n > 1 && (p[1] & 0xC0) == 0x80) {
    u = ((c & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    return 2;
  }
  return ReadUtf8(p, n, u);
}

#if defined(__x86_64__)
// The accented letters of French text, U+00C0 to U+00FF, take two bytes:
// C3, then a continuation. The length of the start of p made only of
// ASCII and of those of them that have cells of their own, looked at 32
// bytes a step with one branch a step that almost always goes the same
// way; it ends at a character boundary.
__attribute__((target("avx2"))) size_t OwnLettersAvx2(const unsigned char* p, size_t n,
                                                      const CellTable& t, bool& multibyte) {
  // A bit for each letter with its own cell, by the low six bits of its
  // continuation: the byte by bits 3 to 5, the bit by bits 0 to 2.
  const __m256i table =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.own_c3)));
  const __m256i bits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2,
                                        4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i c3 = _mm256_set1_epi8(static_cast<char>(0xC3));
  const __m256i top2 = _mm256_set1_epi8(static_cast<char>(0xC0));
  const __m256i cont_mark = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i low6 = _mm256_set1_epi8(0x3F), low3 = _mm256_set1_epi8(7);
  size_t i = 0;
  uint32_t carry = 0, leads = 0;  // carry: the step before ended with a C3
  for (; i + 32 <= n; i += 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    uint32_t high = static_cast<uint32_t>(_mm256_movemask_epi8(v));
    uint32_t lead = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, c3)));
    uint32_t cont = static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(v, top2), cont_mark)));
    __m256i idx = _mm256_and_si256(v, low6);
    __m256i byte = _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(idx, 3), low3));
    __m256i bit = _mm256_shuffle_epi8(bits, _mm256_and_si256(idx, low3));
    uint32_t own = static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(byte, bit), bit)));
    if (high != (lead | cont) || cont != ((lead << 1) | carry) || (cont & ~own) != 0) break;
    leads |= lead;
    carry = lead >> 31;
  }
  multibyte = multibyte || leads != 0;
  return i - carry;
}
#endif

size_t OwnLetters(const unsigned char* p, size_t n, const CellTable& t, bool& multibyte) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return OwnLettersAvx2(p, n, t, multibyte);
#endif
  (void)p, (void)n, (void)t, (void)multibyte;
  return 0;
}

DecodeResult DecodeUtf8(std::string_view raw, std::string& out, bool stop_at_invalid) {
  DecodeResult r;
  const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
  size_t n = raw.size();
  size_t base = out.size();
  // A character takes at most as many cells as it has bytes; the ASCII
  // copy and Put write a little past what they keep.
  out.resize(base + n + 32);
  char* o = out.data() + base;
  const CellTable& t = Table();
  size_t i = 0;
  while (i < n) {
    size_t k = CopyAscii(p + i, n - i, o);
    i += k, o += k;
    if (i >= n) break;
    char32_t u = 0;
    int len = NextChar(p + i, n - i, u);
    if (len < 0) {
      r.invalid = true;
      if (stop_at_invalid) break;
      *o++ = '?';
      i += static_cast<size_t>(-len);
      continue;
    }
    r.multibyte = true;
    o = Put(o, t.Get(u));
    i += static_cast<size_t>(len);
  }
  r.used = i;
  out.resize(static_cast<size_t>(o - out.data()));
  return r;
}

// Whether a UTF-8 text is valid and all its characters have their own
// cells: read-only, stopping at the first character that says no.
struct Utf8Scan {
  bool invalid = false;
  bool multibyte = false;
  bool own = true;
};

Utf8Scan ScanUtf8(std::string_view raw) {
  Utf8Scan r;
  const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
  size_t n = raw.size();
  const CellTable& t = Table();
  size_t i = 0;
  for (;;) {
    i += OwnLetters(p + i, n - i, t, r.multibyte);
    i += FirstHighByte(raw.data() + i, n - i);
    if (i >= n) return r;
    char32_t u = 0;
    int len = NextChar(p + i, n - i, u);
    if (len < 0) {
      r.invalid = true;
      r.own = false;
      return r;
    }
    r.multibyte = true;
    if (!(u < kLowEnd ? t.own_low[u] : t.Own(u))) {
      r.own = false;
      return r;
    }
    i += static_cast<size_t>(len);
  }
}

DecodeResult DecodeBytes(std::string_view raw, TextCharset set, std::string& out) {
  const ByteTable& t = BytesOf(set);
  const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
  size_t n = raw.size();
  size_t base = out.size();
  out.resize(base + 3 * n + 32);  // "…" takes three cells; the copies write past
  char* o = out.data() + base;
  size_t i = 0;
  while (i < n) {
    size_t k = CopyAscii(p + i, n - i, o);
    i += k, o += k;
    if (i < n) o = Put(o, t.cells[p[i++]]);
  }
  out.resize(static_cast<size_t>(o - out.data()));
  DecodeResult r;
  r.used = n;
  return r;
}

bool SameLetters(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if ((*a | 0x20) != (*b | 0x20)) return false;
  return *a == *b;
}

}  // namespace

bool ParseCharset(const char* value, TextCharset& set) {
  if (!value) return false;
  struct Name {
    const char* name;
    TextCharset set;
  };
  static const Name kNames[] = {
      {"cp437", TextCharset::kCp437},       {"ibm437", TextCharset::kCp437},
      {"utf-8", TextCharset::kUtf8},        {"utf8", TextCharset::kUtf8},
      {"latin1", TextCharset::kLatin1},     {"latin-1", TextCharset::kLatin1},
      {"iso-8859-1", TextCharset::kLatin1}, {"cp1252", TextCharset::kLatin1},
      {"cp850", TextCharset::kCp850},       {"ibm850", TextCharset::kCp850}};
  for (const Name& n : kNames)
    if (SameLetters(value, n.name)) {
      set = n.set;
      return true;
    }
  return false;
}

bool ForcedListingCharset(TextCharset& set) {
  return ParseCharset(std::getenv("VORLIX_LISTING_CHARSET"), set);
}

DecodeResult DecodeText(std::string_view raw, TextCharset set, std::string& out,
                        bool stop_at_invalid) {
  switch (set) {
    case TextCharset::kUtf8:
      return DecodeUtf8(raw, out, stop_at_invalid);
    case TextCharset::kLatin1:
    case TextCharset::kCp850:
      return DecodeBytes(raw, set, out);
    case TextCharset::kCp437:
      break;
  }
  out.append(raw);
  DecodeResult r;
  r.used = raw.size();
  return r;
}

std::string DecodeLine(std::string_view raw, TextCharset set) {
  std::string out;
  DecodeText(raw, set, out);
  return out;
}

size_t FirstHighByte(const char* p, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 32 <= n; i += 32) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
    unsigned high = static_cast<unsigned>(_mm_movemask_epi8(a)) |
                    static_cast<unsigned>(_mm_movemask_epi8(b)) << 16;
    if (high) return i + static_cast<size_t>(__builtin_ctz(high));
  }
#endif
  for (; i < n; ++i)
    if (static_cast<unsigned char>(p[i]) >= 0x80) return i;
  return n;
}

RunForm GuessCharset(CharsetGuess& g, std::string_view text, std::string& cells,
                     bool& switched_back) {
  using Stage = CharsetGuess::Stage;
  switched_back = false;
  if (!g.started && !text.empty()) {
    g.started = true;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") g.stage = Stage::kBom;
  }
  if (g.stage == Stage::kCp437) return RunForm::kBytes;
  if (FirstHighByte(text.data(), text.size()) == text.size()) return RunForm::kBytes;
  Utf8Scan scan = ScanUtf8(text);
  if (scan.own) {
    g.stage = g.stage == Stage::kBom ? Stage::kBom : Stage::kUtf8;
    return RunForm::kOwnUtf8;
  }
  // A character without a cell of its own, or an invalid sequence: the
  // decoding says which, and whether the whole text is valid.
  cells.clear();
  DecodeResult r = DecodeText(text, TextCharset::kUtf8, cells, g.stage != Stage::kBom);
  if (r.invalid && g.stage != Stage::kBom) {
    switched_back = g.stage == Stage::kUtf8;
    g.stage = Stage::kCp437;
    cells.clear();
    return RunForm::kBytes;
  }
  if (g.stage == Stage::kAscii && r.multibyte) g.stage = Stage::kUtf8;
  return RunForm::kCells;
}

RunForm Utf8Form(std::string_view text, std::string& cells) {
  if (FirstHighByte(text.data(), text.size()) == text.size()) return RunForm::kBytes;
  if (ScanUtf8(text).own) return RunForm::kOwnUtf8;
  cells.clear();
  DecodeText(text, TextCharset::kUtf8, cells);
  return RunForm::kCells;
}

std::string Utf8OfCells(std::string_view cells) {
  std::string out;
  for (unsigned char c : cells) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.append(Utf8Of(kCp437Glyph[c]));
    }
  }
  return out;
}

TextCharset GuessedCharset(const CharsetGuess& g) {
  bool utf8 = g.stage == CharsetGuess::Stage::kUtf8 || g.stage == CharsetGuess::Stage::kBom;
  return utf8 ? TextCharset::kUtf8 : TextCharset::kCp437;
}
