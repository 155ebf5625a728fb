// Code page 437: the glyph of every byte, and the compile-time helper that
// turns the UTF-8 literals of the source into cp437 bytes ("┌"_cp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Unicode code point of the glyph each cp437 byte shows. Bytes 0 to 31 and
// 127 have their PC glyphs (0x1B is "←", 0x07 is "•"); 0 and 255 show blank.
extern const char32_t kCp437Glyph[256];

// The glyph table in a form usable at compile time.
namespace cp437_detail {
constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
constexpr char32_t kLow[32] = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                               0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                               0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                               0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr char32_t kDel = 0x2302;

// The cp437 byte for a code point, or -1. ASCII (control bytes included) is
// itself, so "\r" in a literal stays a carriage return.
constexpr int FromUnicode(char32_t u) {
  if (u < 0x80) return static_cast<int>(u);
  for (int i = 0; i < 128; ++i)
    if (kHigh[i] == u) return 128 + i;
  for (int i = 1; i < 32; ++i)
    if (kLow[i] == u) return i;
  if (u == kDel) return 127;
  return -1;
}

template <std::size_t N>
struct Utf8Lit {
  char s[N]{};
  constexpr Utf8Lit(const char (&a)[N]) {
    for (std::size_t i = 0; i < N; ++i) s[i] = a[i];
  }
};

template <std::size_t N>
struct Bytes {
  char buf[N]{};
  std::size_t len = 0;
};

// Decodes UTF-8 at compile time; an invalid sequence or a character with no
// cp437 byte is not a constant expression, so it stops the build.
template <std::size_t N>
constexpr Bytes<N> Convert(const Utf8Lit<N>& lit) {
  Bytes<N> out{};
  std::size_t i = 0;
  while (i + 1 < N) {
    unsigned char c = static_cast<unsigned char>(lit.s[i]);
    char32_t u = 0;
    int more = 0;
    if (c < 0x80) {
      u = c;
    } else if ((c & 0xE0) == 0xC0) {
      u = c & 0x1F, more = 1;
    } else if ((c & 0xF0) == 0xE0) {
      u = c & 0x0F, more = 2;
    } else if ((c & 0xF8) == 0xF0) {
      u = c & 0x07, more = 3;
    } else {
      throw "invalid UTF-8 in a cp437 literal";
    }
    ++i;
    for (int k = 0; k < more; ++k, ++i) {
      if (i + 1 >= N) throw "truncated UTF-8 in a cp437 literal";
      u = (u << 6) | (static_cast<unsigned char>(lit.s[i]) & 0x3F);
    }
    int b = FromUnicode(u);
    if (b < 0) throw "character with no cp437 byte";
    out.buf[out.len++] = static_cast<char>(b);
  }
  return out;
}

template <Utf8Lit L>
inline constexpr auto kConverted = Convert(L);
}  // namespace cp437_detail

// "Répertoire"_cp is the cp437 text of the literal, converted at compile time.
template <cp437_detail::Utf8Lit L>
std::string operator""_cp() {
  return std::string(cp437_detail::kConverted<L>.buf, cp437_detail::kConverted<L>.len);
}

// The case pairs of code page 437 (A and a, É and é, Ç and ç, Σ and σ):
// `fold` gives a byte's small letter, `other` the other letter of its pair;
// every other byte is itself in both. `bare` is the small letter without
// its accent (é, É, è and ê give e; ç and Ç give c), for the letters of the
// Latin alphabet; any other byte's `bare` is its `fold`.
struct Cp437Cases {
  unsigned char fold[256];
  unsigned char other[256];
  unsigned char bare[256];
};
extern const Cp437Cases kCp437Cases;
inline unsigned char FoldCase(unsigned char c) {
  return kCp437Cases.fold[c];
}
// Whether text byte `c` matches byte `n` of a folded needle: letter case
// aside, and a letter without accent in the needle matches that letter with
// any accent ("e" finds "é", "é" finds only "é" and "É").
inline bool FoldedMatch(unsigned char n, unsigned char c) {
  return kCp437Cases.fold[c] == n || kCp437Cases.bare[c] == n;
}

// The cp437 byte for a code point typed by the user, or -1 when it has none.
int Cp437FromUnicode(char32_t u);

// The UTF-8 bytes of a character of the Basic Multilingual Plane.
std::string Utf8Of(char32_t u);

// The UTF-8 text of the glyph of a cp437 byte.
const std::string& Cp437Utf8(unsigned char b);

// A cp437 text turned into UTF-8 (for messages on the user's own terminal).
std::string Cp437ToUtf8(std::string_view cp);
