// Every search of text that looks at a register of bytes at a time: the
// marker search of the text files and the index, and the folded search of
// the listing search. Each has a plain form and one per compare width; the
// widest the processor has is chosen once, and tests force each in turn.
#include "common/dos/text_search.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cstdint>
#include <cstring>

#include "common/cp437.h"

namespace {
constexpr char kCtrlZ = 0x1A;

// The marker search. Each step compares a whole register of bytes with the
// needle's first byte, and the same width one needle length further on
// with its last byte; only where both agree are the bytes between
// compared. So the text is looked at once, a register at a time, whatever
// its lines. The needle has two bytes or more here.
//
// With kUpToCtrlZ the same step also looks for a Ctrl-Z among the bytes it
// reads, and the search returns the first Ctrl-Z when no match starts
// before it: the reader learns where its text ends in the same pass. The
// needle then holds no Ctrl-Z, so no match can reach over one.

// The first hit (bit i: a candidate at p + i) whose inner bytes agree
// before the first Ctrl-Z (bit i of z), else that Ctrl-Z; nullptr when
// neither is there.
inline const char* CheckHits(const char* p, uint64_t hits, uint64_t z, std::string_view needle) {
  if (z) hits &= (z & (0 - z)) - 1;
  for (; hits; hits &= hits - 1) {
    const char* at = p + __builtin_ctzll(hits);
    if (std::memcmp(at + 1, needle.data() + 1, needle.size() - 2) == 0) return at;
  }
  return z ? p + __builtin_ctzll(z) : nullptr;
}

// The bytes too few for a whole step.
template <bool kUpToCtrlZ>
const char* FindTail(const char* p, const char* end, std::string_view needle) {
  if (kUpToCtrlZ)
    if (const void* z = std::memchr(p, kCtrlZ, static_cast<size_t>(end - p)))
      end = static_cast<const char*>(z);
  const void* hit = memmem(p, static_cast<size_t>(end - p), needle.data(), needle.size());
  return hit ? static_cast<const char*>(hit) : end;
}

#if defined(__x86_64__)
template <bool kUpToCtrlZ>
__attribute__((target("avx512f,avx512bw"))) const char* FindAvx512(const char* p, const char* end,
                                                                   std::string_view needle) {
  const __m512i first = _mm512_set1_epi8(needle.front());
  const __m512i last = _mm512_set1_epi8(needle.back());
  const __m512i ctrl_z = _mm512_set1_epi8(kCtrlZ);
  const size_t off = needle.size() - 1;
  // Two registers a step, one branch for both: candidates are rare.
  for (; static_cast<size_t>(end - p) >= 128 + off; p += 128) {
    __m512i a0 = _mm512_loadu_si512(p), a1 = _mm512_loadu_si512(p + 64);
    uint64_t lo = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(a0, first),
                                              _mm512_loadu_si512(p + off), last);
    uint64_t hi = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(a1, first),
                                              _mm512_loadu_si512(p + 64 + off), last);
    uint64_t z_lo = kUpToCtrlZ ? _mm512_cmpeq_epi8_mask(a0, ctrl_z) : 0;
    uint64_t z_hi = kUpToCtrlZ ? _mm512_cmpeq_epi8_mask(a1, ctrl_z) : 0;
    if ((lo | hi | z_lo | z_hi) == 0) continue;
    if (const char* at = CheckHits(p, lo, z_lo, needle)) return at;
    if (const char* at = CheckHits(p + 64, hi, z_hi, needle)) return at;
  }
  for (; static_cast<size_t>(end - p) >= 64 + off; p += 64) {
    __m512i a = _mm512_loadu_si512(p);
    __m512i b = _mm512_loadu_si512(p + off);
    uint64_t hits = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(a, first), b, last);
    uint64_t z = kUpToCtrlZ ? _mm512_cmpeq_epi8_mask(a, ctrl_z) : 0;
    if (hits | z)
      if (const char* at = CheckHits(p, hits, z, needle)) return at;
  }
  return FindTail<kUpToCtrlZ>(p, end, needle);
}

template <bool kUpToCtrlZ>
__attribute__((target("avx2"))) const char* FindAvx2(const char* p, const char* end,
                                                     std::string_view needle) {
  const __m256i first = _mm256_set1_epi8(needle.front());
  const __m256i last = _mm256_set1_epi8(needle.back());
  const __m256i ctrl_z = _mm256_set1_epi8(kCtrlZ);
  const size_t off = needle.size() - 1;
  // Two registers a step, one branch for both: candidates are rare.
  for (; static_cast<size_t>(end - p) >= 64 + off; p += 64) {
    __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + off));
    __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 + off));
    __m256i lo = _mm256_and_si256(_mm256_cmpeq_epi8(a0, first), _mm256_cmpeq_epi8(b0, last));
    __m256i hi = _mm256_and_si256(_mm256_cmpeq_epi8(a1, first), _mm256_cmpeq_epi8(b1, last));
    __m256i z_lo = kUpToCtrlZ ? _mm256_cmpeq_epi8(a0, ctrl_z) : _mm256_setzero_si256();
    __m256i z_hi = kUpToCtrlZ ? _mm256_cmpeq_epi8(a1, ctrl_z) : _mm256_setzero_si256();
    __m256i any = _mm256_or_si256(_mm256_or_si256(lo, hi), _mm256_or_si256(z_lo, z_hi));
    if (_mm256_testz_si256(any, any)) continue;
    auto bits = [](__m256i l, __m256i h) __attribute__((target("avx2"))) {
      return static_cast<uint32_t>(_mm256_movemask_epi8(l)) |
             static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(h))) << 32;
    };
    if (const char* at = CheckHits(p, bits(lo, hi), bits(z_lo, z_hi), needle)) return at;
  }
  for (; static_cast<size_t>(end - p) >= 32 + off; p += 32) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + off));
    __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last));
    uint64_t hits = static_cast<uint32_t>(_mm256_movemask_epi8(both));
    uint64_t z =
        kUpToCtrlZ ? static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, ctrl_z))) : 0;
    if (hits | z)
      if (const char* at = CheckHits(p, hits, z, needle)) return at;
  }
  return FindTail<kUpToCtrlZ>(p, end, needle);
}

template <bool kUpToCtrlZ>
const char* FindSse2(const char* p, const char* end, std::string_view needle) {
  const __m128i first = _mm_set1_epi8(needle.front());
  const __m128i last = _mm_set1_epi8(needle.back());
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  const size_t off = needle.size() - 1;
  for (; static_cast<size_t>(end - p) >= 16 + off; p += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + off));
    __m128i both = _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last));
    uint64_t hits = static_cast<uint32_t>(_mm_movemask_epi8(both));
    uint64_t z =
        kUpToCtrlZ ? static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, ctrl_z))) : 0;
    if (hits | z)
      if (const char* at = CheckHits(p, hits, z, needle)) return at;
  }
  return FindTail<kUpToCtrlZ>(p, end, needle);
}
#endif

using FindFn = const char* (*)(const char*, const char*, std::string_view);

template <bool kUpToCtrlZ>
FindFn FindFor(SearchPath path) {
  switch (path) {
#if defined(__x86_64__)
    case SearchPath::kSse2:
      return FindSse2<kUpToCtrlZ>;
    case SearchPath::kAvx2:
      return FindAvx2<kUpToCtrlZ>;
    case SearchPath::kAvx512:
      return FindAvx512<kUpToCtrlZ>;
#endif
    default:
      return FindTail<kUpToCtrlZ>;
  }
}

// The widest compare this processor has.
SearchPath WidestPath() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512bw")) return SearchPath::kAvx512;
  if (__builtin_cpu_supports("avx2")) return SearchPath::kAvx2;
  return SearchPath::kSse2;
#else
  return SearchPath::kPlain;
#endif
}

// Chosen once at the first search, unless a test forced a path before.
FindFn g_find = nullptr;
FindFn g_find_to_ctrl_z = nullptr;
SearchPath g_path = SearchPath::kAuto;

void ChoosePath(SearchPath path) {
  g_path = path;
  g_find = FindFor<false>(path);
  g_find_to_ctrl_z = FindFor<true>(path);
}

}  // namespace

bool SearchPathAvailable(SearchPath path) {
  switch (path) {
    case SearchPath::kAuto:
    case SearchPath::kPlain:
      return true;
#if defined(__x86_64__)
    case SearchPath::kSse2:
      return true;
    case SearchPath::kAvx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
    case SearchPath::kAvx512:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx512bw");
#endif
    default:
      return false;
  }
}

void ForceSearchPath(SearchPath path) {
  ChoosePath(path == SearchPath::kAuto ? WidestPath() : path);
}

SearchPath ChosenSearchPath() {
  if (!g_find) ChoosePath(WidestPath());
  return g_path;
}

const char* FindInText(const char* p, const char* end, std::string_view needle) {
  if (needle.size() == 1) {
    const void* hit = std::memchr(p, needle[0], static_cast<size_t>(end - p));
    return hit ? static_cast<const char*>(hit) : end;
  }
  if (!g_find) ChoosePath(WidestPath());
  return g_find(p, end, needle);
}

const char* FindInTextToCtrlZ(const char* p, const char* end, std::string_view needle) {
  if (!g_find) ChoosePath(WidestPath());
  return g_find_to_ctrl_z(p, end, needle);
}

// ---------------------------------------------------------------------------
// The folded search

namespace {

bool FoldedAt(const char* p, std::string_view needle) {
  for (size_t i = 0; i < needle.size(); ++i)
    if (!FoldedMatch(static_cast<unsigned char>(needle[i]), static_cast<unsigned char>(p[i])))
      return false;
  return true;
}

// The bytes one byte of the needle lets through at a probe: x with `mask`
// set equal to `one`, x equal to `two`, or, where `high` is 0x80, any byte
// above 127. A letter without accent lets through both its cases and every
// byte above 127 (its accented forms are there); any other byte, itself and
// the other letter of its case pair.
struct Probe {
  char mask, one, two, high;
};

Probe ProbeOf(unsigned char n) {
  if (n >= 'a' && n <= 'z') return Probe{0x20, static_cast<char>(n), static_cast<char>(n), '\x80'};
  return Probe{0, static_cast<char>(n), static_cast<char>(kCp437Cases.other[n]), 0};
}

// The needle's first place in [p, end), or end. Like the marker search it
// looks at a register of bytes at one place of the needle and the same
// width further on at others; only where all three probes let the bytes
// through is the whole needle compared. The places are the needle's two
// least common bytes and its last, so that few places get that far.
const char* FindFoldedTail(const char* p, const char* end, const FoldedNeedle& n) {
  for (; static_cast<size_t>(end - p) >= n.text.size(); ++p)
    if (FoldedAt(p, n.text)) return p;
  return end;
}

#if defined(__x86_64__)
struct Probe256 {
  __m256i mask, one, two, high;
};

__attribute__((target("avx2"))) Probe256 Widen256(Probe q) {
  return Probe256{_mm256_set1_epi8(q.mask), _mm256_set1_epi8(q.one), _mm256_set1_epi8(q.two),
                  _mm256_set1_epi8(q.high)};
}

// The high bit of each byte says whether the probe lets it through.
__attribute__((target("avx2"), always_inline)) inline __m256i Through256(__m256i x,
                                                                         const Probe256& q) {
  __m256i eq = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_or_si256(x, q.mask), q.one),
                               _mm256_cmpeq_epi8(x, q.two));
  return _mm256_or_si256(eq, _mm256_and_si256(x, q.high));
}

__attribute__((target("avx2"))) const char* FindFoldedAvx2(const char* p, const char* end,
                                                           const FoldedNeedle& n) {
  const Probe256 x = Widen256(ProbeOf(static_cast<unsigned char>(n.text[n.a])));
  const Probe256 y = Widen256(ProbeOf(static_cast<unsigned char>(n.text[n.b])));
  const Probe256 z = Widen256(ProbeOf(static_cast<unsigned char>(n.text.back())));
  const size_t span = n.text.size() - 1;
  for (; static_cast<size_t>(end - p) >= 32 + span; p += 32) {
    __m256i a = Through256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n.a)), x);
    __m256i b = Through256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n.b)), y);
    __m256i c = Through256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + span)), z);
    uint32_t hits =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(_mm256_and_si256(a, b), c)));
    for (; hits; hits &= hits - 1) {
      const char* at = p + __builtin_ctz(hits);
      if (FoldedAt(at, n.text)) return at;
    }
  }
  return FindFoldedTail(p, end, n);
}
#endif

#if defined(__SSE2__)
struct Probe128 {
  __m128i mask, one, two, high;
};

Probe128 Widen128(Probe q) {
  return Probe128{_mm_set1_epi8(q.mask), _mm_set1_epi8(q.one), _mm_set1_epi8(q.two),
                  _mm_set1_epi8(q.high)};
}

inline __m128i Through128(__m128i x, const Probe128& q) {
  __m128i eq =
      _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(x, q.mask), q.one), _mm_cmpeq_epi8(x, q.two));
  return _mm_or_si128(eq, _mm_and_si128(x, q.high));
}

const char* FindFoldedSse2(const char* p, const char* end, const FoldedNeedle& n) {
  const Probe128 x = Widen128(ProbeOf(static_cast<unsigned char>(n.text[n.a])));
  const Probe128 y = Widen128(ProbeOf(static_cast<unsigned char>(n.text[n.b])));
  const Probe128 z = Widen128(ProbeOf(static_cast<unsigned char>(n.text.back())));
  const size_t span = n.text.size() - 1;
  for (; static_cast<size_t>(end - p) >= 16 + span; p += 16) {
    __m128i a = Through128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n.a)), x);
    __m128i b = Through128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n.b)), y);
    __m128i c = Through128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + span)), z);
    uint32_t hits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(a, b), c)));
    for (; hits; hits &= hits - 1) {
      const char* at = p + __builtin_ctz(hits);
      if (FoldedAt(at, n.text)) return at;
    }
  }
  return FindFoldedTail(p, end, n);
}
#endif

using FindFoldedFn = const char* (*)(const char*, const char*, const FoldedNeedle&);

// The folded compare of the marker search's width (AVX-512 has none wider
// than AVX2's here).
FindFoldedFn FindFoldedFor(SearchPath path) {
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

}  // namespace

const char* FindFolded(const char* p, const char* end, const FoldedNeedle& n) {
  return FindFoldedFor(ChosenSearchPath())(p, end, n);
}

// ---------------------------------------------------------------------------
// The lines with a byte near their start

namespace {

// The wanted lines' starts, gathered as the hits come.
struct EarlyLines {
  const char* p;
  size_t i;  // the first byte looked at: a line start
  size_t cols;
  size_t* starts;
  size_t max;
  size_t found = 0;
  size_t last = SIZE_MAX;    // the start taken last: a line counts once
  size_t resume = SIZE_MAX;  // the start that did not fit

  // The hit at h: its line's start when that is at most `cols` bytes back.
  // The 16 bytes before the hit are looked at as one word where they are
  // in the text (they nearly always are), else byte by byte.
  bool Hit(size_t h) {
    size_t start;
    if (h >= i + 16) {
      uint64_t lo, hi;
      std::memcpy(&lo, p + h - 16, 8);
      std::memcpy(&hi, p + h - 8, 8);
      uint64_t ends = LineEndBytes(hi);  // bit 8j + 7: byte h - 8 + j
      if (ends == 0) {
        // The line end may be the byte just before those eight.
        if (cols < 9 || (LineEndBytes(lo) >> 63) == 0) return true;
        start = h - 8;
      } else {
        start = h - 8 + static_cast<size_t>(63 - __builtin_clzll(ends)) / 8 + 1;
      }
    } else {
      start = h;
      while (start > i && p[start - 1] != '\n' && p[start - 1] != '\r' && h - start < cols) --start;
    }
    if (h - start >= cols || start == last) return true;
    if (found == max) {
      resume = start;
      return false;
    }
    starts[found++] = last = start;
    return true;
  }

  // For each of the eight bytes of w, its top bit when the byte is a CR
  // or an LF (exactly: no borrow runs from one byte into the next).
  static uint64_t LineEndBytes(uint64_t w) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kLow7 = 0x7F7F7F7F7F7F7F7Full;
    auto zero = [](uint64_t x) { return ~(((x & kLow7) + kLow7) | x | kLow7); };
    return zero(w ^ ('\n' * kOnes)) | zero(w ^ ('\r' * kOnes));
  }

  bool Hits(size_t b, uint64_t hits) {
    for (; hits; hits &= hits - 1)
      if (!Hit(b + static_cast<size_t>(__builtin_ctzll(hits)))) return false;
    return true;
  }
};

size_t EarlyPlain(EarlyLines& e, size_t n, char byte) {
  for (size_t h = e.i; h < n; ++h)
    if (e.p[h] == byte && !e.Hit(h)) return e.resume;
  return n;
}

#if defined(__x86_64__)
size_t EarlySse2(EarlyLines& state, size_t n, char byte) {
  EarlyLines e = state;
  const __m128i want = _mm_set1_epi8(byte);
  size_t b = e.i;
  bool full = false;
  for (; b + 16 <= n && !full; b += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e.p + b));
    uint32_t hits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, want)));
    full = hits != 0 && !e.Hits(b, hits);
  }
  for (; b < n && !full; ++b) full = e.p[b] == byte && !e.Hit(b);
  state = e;
  return full ? e.resume : n;
}

__attribute__((target("avx2"))) size_t EarlyAvx2(EarlyLines& state, size_t n, char byte) {
  EarlyLines e = state;
  const __m256i want = _mm256_set1_epi8(byte);
  size_t b = e.i;
  bool full = false;
  for (; b + 32 <= n && !full; b += 32) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e.p + b));
    uint32_t hits = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, want)));
    full = hits != 0 && !e.Hits(b, hits);
  }
  for (; b < n && !full; ++b) full = e.p[b] == byte && !e.Hit(b);
  state = e;
  return full ? e.resume : n;
}

// Four registers a step, one branch for them: hits are rarer than one a
// step, and a branch guessed wrong costs more than the compares. The last
// bytes are read with a mask.
__attribute__((target("avx512f,avx512bw"))) size_t EarlyAvx512(EarlyLines& state, size_t n,
                                                               char byte) {
  EarlyLines e = state;
  const __m512i want = _mm512_set1_epi8(byte);
  const char* p = e.p;
  bool full = false;
  size_t b = e.i;
  for (; b + 256 <= n && !full; b += 256) {
    uint64_t h0 = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p + b), want);
    uint64_t h1 = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p + b + 64), want);
    uint64_t h2 = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p + b + 128), want);
    uint64_t h3 = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p + b + 192), want);
    if ((h0 | h1 | h2 | h3) == 0) continue;
    full = !e.Hits(b, h0) || !e.Hits(b + 64, h1) || !e.Hits(b + 128, h2) || !e.Hits(b + 192, h3);
  }
  for (; b < n && !full; b += 64) {
    __mmask64 in = n - b >= 64 ? ~__mmask64{0} : (__mmask64{1} << (n - b)) - 1;
    uint64_t hits = _mm512_mask_cmpeq_epi8_mask(in, _mm512_maskz_loadu_epi8(in, p + b), want);
    full = hits != 0 && !e.Hits(b, hits);
  }
  state = e;
  return full ? e.resume : n;
}
#endif

}  // namespace

size_t FindLinesWithEarlyByte(const char* p, size_t i, size_t n, char byte, size_t cols,
                              size_t* starts, size_t max, size_t& found) {
  EarlyLines e{p, i, cols, starts, max};
  size_t next;
  switch (ChosenSearchPath()) {
#if defined(__x86_64__)
    case SearchPath::kSse2:
      next = EarlySse2(e, n, byte);
      break;
    case SearchPath::kAvx2:
      next = EarlyAvx2(e, n, byte);
      break;
    case SearchPath::kAvx512:
      next = EarlyAvx512(e, n, byte);
      break;
#endif
    default:
      next = EarlyPlain(e, n, byte);
  }
  found = e.found;
  return next;
}
