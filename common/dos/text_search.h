// Searching text a register of bytes at a time: the line-end scan, the
// marker search of the text files and the index, and the search blind to
// letter case of the listing search. All of the program's vector code is
// here and in text_search.cpp.
#pragma once

#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The first CR or LF at or after i, or n; 16 bytes at a time where SSE2 is
// there. Inline: the text files and the listing search call it once a line.
inline size_t FindLineEnd(const char* p, size_t i, size_t n) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  for (; i + 16 <= n; i += 16) {
    __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(w, lf), _mm_cmpeq_epi8(w, cr)));
    if (hits) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
  }
#endif
  while (i < n && p[i] != '\n' && p[i] != '\r') ++i;
  return i;
}

// Whether the n bytes at p (16 to 32 of them) hold a CR or an LF: two
// registers that overlap where n is below 32. Inline: the catalogue's pass
// asks it of every entry line's first bytes.
inline bool HasLineEnd(const char* p, size_t n) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
  __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, lf), _mm_cmpeq_epi8(a, cr)),
                              _mm_or_si128(_mm_cmpeq_epi8(b, lf), _mm_cmpeq_epi8(b, cr)));
  return _mm_movemask_epi8(ends) != 0;
#else
  return FindLineEnd(p, 0, n) != n;
#endif
}

// The lines that end in [i, n): every LF, and every CR that no LF follows
// (a CR at n - 1 counts: a text's runs never part a CR from its LF).
inline size_t CountLineEnds(const char* p, size_t i, size_t n) {
  size_t count = 0;
#if defined(__SSE2__)
  // Each end found subtracts one (0xFF) from a byte counter of its lane;
  // the counters are summed before any of them can wrap.
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
  while (i + 17 <= n) {
    __m128i acc = zero;
    for (int k = 0; k < 255 && i + 17 <= n; ++k, i += 16) {
      __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
      __m128i lone_cr = _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(w, cr));
      acc = _mm_sub_epi8(acc, _mm_or_si128(_mm_cmpeq_epi8(w, lf), lone_cr));
    }
    __m128i sums = _mm_sad_epu8(acc, zero);
    count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; i < n; ++i)
    if (p[i] == '\n' || (p[i] == '\r' && (i + 1 >= n || p[i + 1] != '\n'))) ++count;
  return count;
}

// The compare widths of the searches. The widest the processor has is
// used; tests force each one in turn.
enum class SearchPath { kAuto, kPlain, kSse2, kAvx2, kAvx512 };
bool SearchPathAvailable(SearchPath path);
void ForceSearchPath(SearchPath path);
// The compare width in use (the widest there is, unless a test forced one).
SearchPath ChosenSearchPath();

// The first place in [p, end) where `needle` (not empty) starts, or end:
// the marker search.
const char* FindInText(const char* p, const char* end, std::string_view needle);
// The same, stopping at the first Ctrl-Z when no match starts before it
// (a needle of two bytes or more, holding no Ctrl-Z): a reader learns where
// its text ends in the same pass.
const char* FindInTextToCtrlZ(const char* p, const char* end, std::string_view needle);

// The lines of [i, n) (i a line start; CR, LF or CR LF end a line) that
// hold `byte` (neither CR nor LF) in their first `cols` bytes (1 to 9), in
// order: their starts go to `starts`, `found` of them, at most `max`.
// Returns where the search goes on: n when the text is done, else the
// start of the next such line, which did not fit. One pass over the text,
// a register at a time: the catalogue's entry lines ("." in columns 1 to 9).
size_t FindLinesWithEarlyByte(const char* p, size_t i, size_t n, char byte, size_t cols,
                              size_t* starts, size_t max, size_t& found);

// A needle for the folded search: its text folded (FoldCase), and the two
// places of it compared first, a <= b, besides its last byte.
struct FoldedNeedle {
  std::string_view text;
  size_t a, b;
};

// The first place in [p, end) where the text, letter case aside, matches
// the needle, or end.
const char* FindFolded(const char* p, const char* end, const FoldedNeedle& n);
