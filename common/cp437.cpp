/*
 * Ties each cp437 byte to the Unicode character it shows, to its letter case and unaccented form,
 * and to UTF-8. The glyph table is the base: the UTF-8 strings are built from it once, on first
 * use, and text conversion then joins those strings byte by byte. The case table is worked out at
 * compile time from the upper-half code points, so it needs no setup call. The way back from
 * Unicode searches the upper half directly.
 */
#include "common/cp437.h"

#include <array>

// Indexed by byte. Bytes 0 to 31 and 127 give the picture shown for them, not the control code, so
// a caller that wants line ends kept must test for them before looking here.
const char32_t kCp437Glyph[256] = {
#define LOW(i) cp437_detail::kLow[i]
    LOW(0),  LOW(1),  LOW(2),  LOW(3),  LOW(4),  LOW(5),  LOW(6),  LOW(7),
    LOW(8),  LOW(9),  LOW(10), LOW(11), LOW(12), LOW(13), LOW(14), LOW(15),
    LOW(16), LOW(17), LOW(18), LOW(19), LOW(20), LOW(21), LOW(22), LOW(23),
    LOW(24), LOW(25), LOW(26), LOW(27), LOW(28), LOW(29), LOW(30), LOW(31),
#undef LOW
    32,      33,      34,      35,      36,      37,      38,      39,
    40,      41,      42,      43,      44,      45,      46,      47,
    48,      49,      50,      51,      52,      53,      54,      55,
    56,      57,      58,      59,      60,      61,      62,      63,
    64,      65,      66,      67,      68,      69,      70,      71,
    72,      73,      74,      75,      76,      77,      78,      79,
    80,      81,      82,      83,      84,      85,      86,      87,
    88,      89,      90,      91,      92,      93,      94,      95,
    96,      97,      98,      99,      100,     101,     102,     103,
    104,     105,     106,     107,     108,     109,     110,     111,
    112,     113,     114,     115,     116,     117,     118,     119,
    120,     121,     122,     123,     124,     125,     126,     cp437_detail::kDel,
#define H(i) cp437_detail::kHigh[i]
    H(0),    H(1),    H(2),    H(3),    H(4),    H(5),    H(6),    H(7),
    H(8),    H(9),    H(10),   H(11),   H(12),   H(13),   H(14),   H(15),
    H(16),   H(17),   H(18),   H(19),   H(20),   H(21),   H(22),   H(23),
    H(24),   H(25),   H(26),   H(27),   H(28),   H(29),   H(30),   H(31),
    H(32),   H(33),   H(34),   H(35),   H(36),   H(37),   H(38),   H(39),
    H(40),   H(41),   H(42),   H(43),   H(44),   H(45),   H(46),   H(47),
    H(48),   H(49),   H(50),   H(51),   H(52),   H(53),   H(54),   H(55),
    H(56),   H(57),   H(58),   H(59),   H(60),   H(61),   H(62),   H(63),
    H(64),   H(65),   H(66),   H(67),   H(68),   H(69),   H(70),   H(71),
    H(72),   H(73),   H(74),   H(75),   H(76),   H(77),   H(78),   H(79),
    H(80),   H(81),   H(82),   H(83),   H(84),   H(85),   H(86),   H(87),
    H(88),   H(89),   H(90),   H(91),   H(92),   H(93),   H(94),   H(95),
    H(96),   H(97),   H(98),   H(99),   H(100),  H(101),  H(102),  H(103),
    H(104),  H(105),  H(106),  H(107),  H(108),  H(109),  H(110),  H(111),
    H(112),  H(113),  H(114),  H(115),  H(116),  H(117),  H(118),  H(119),
    H(120),  H(121),  H(122),  H(123),  H(124),  H(125),  H(126),  H(127),
#undef H
};

namespace {
constexpr Cp437Cases BuildCases() {
  Cp437Cases t{};
  // Every byte starts as its own fold and other case, so digits, signs and letters without a
  // partner map to themselves.
  for (int b = 0; b < 256; ++b) t.fold[b] = t.other[b] = static_cast<unsigned char>(b);
  for (int b = 0; b < 256; ++b) {
    char32_t g = b < 128 ? static_cast<char32_t>(b) : cp437_detail::kHigh[b - 128];
    // In these three ranges the small letter lies 0x20 above the capital. U+00D7 is the
    // multiplication sign and U+03A2 is unassigned, so both are left out.
    bool capital = (g >= 'A' && g <= 'Z') || (g >= 0xC0 && g <= 0xDE && g != 0xD7) ||
                   (g >= 0x391 && g <= 0x3A9 && g != 0x3A2);
    if (!capital) continue;
    int small = cp437_detail::FromUnicode(g + 0x20);
    // A capital whose small letter has no cp437 cell, such as Γ, stays as it is.
    if (small < 0) continue;
    t.fold[b] = static_cast<unsigned char>(small);
    t.other[b] = static_cast<unsigned char>(small);
    // The pair is linked both ways: É (0x90) gets other 0x82, and é (0x82) gets other 0x90, while
    // both fold to 0x82.
    t.other[small] = static_cast<unsigned char>(b);
  }
  // The letters of U+00C0 to U+00FF without their accents ('?': no such
  // letter).
  constexpr char kLatin1Bare[] = "AAAAAA?CEEEEIIII?NOOOOO?OUUUUY??aaaaaa?ceeeeiiii?nooooo?ouuuuy?y";
  for (int b = 0; b < 256; ++b) {
    // Needs the finished folds: what has no bare letter below, æ for one, keeps its folded form.
    t.bare[b] = t.fold[b];
    char32_t g = b < 128 ? static_cast<char32_t>(b) : cp437_detail::kHigh[b - 128];
    if (g < 0xC0 || g > 0xFF || kLatin1Bare[g - 0xC0] == '?') continue;
    char letter = kLatin1Bare[g - 0xC0];
    // Setting bit 0x20 makes the letter small, so É and é both end as 'e'.
    t.bare[b] = static_cast<unsigned char>(letter | 0x20);
  }
  return t;
}
}  // namespace

constexpr Cp437Cases kCp437Cases = BuildCases();

int Cp437FromUnicode(char32_t u) {
  // Typed text never carries control glyphs: only printable ASCII and the
  // upper half map back.
  if (u >= 0x20 && u < 0x7F) return static_cast<int>(u);
  // A linear search; -1 tells the caller that no byte stands for the character.
  for (int i = 0; i < 128; ++i)
    if (cp437_detail::kHigh[i] == u) return 128 + i;
  return -1;
}

std::string Utf8Of(char32_t u) {
  std::string s;
  if (u < 0x80) {
    s += static_cast<char>(u);
  } else if (u < 0x800) {
    s += static_cast<char>(0xC0 | (u >> 6));
    s += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    // Three bytes reach U+FFFF, enough for every cp437 glyph: U+2588 becomes E2 96 88.
    s += static_cast<char>(0xE0 | (u >> 12));
    s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (u & 0x3F));
  }
  return s;
}

static std::array<std::string, 256> BuildUtf8() {
  std::array<std::string, 256> t;
  for (int b = 0; b < 256; ++b) {
    char32_t u = kCp437Glyph[b];
    if (b == 255) u = 0x20;  // the no-break blank shows as a blank
    t[b] = Utf8Of(u);
  }
  return t;
}

const std::string& Cp437Utf8(unsigned char b) {
  // Built on the first call and kept, so the returned reference stays good between calls.
  static const std::array<std::string, 256> table = BuildUtf8();
  return table[b];
}

std::string Cp437ToUtf8(std::string_view cp) {
  std::string out;
  for (unsigned char c : cp) {
    // Line ends and tabs keep their meaning as layout; other control bytes come out as their
    // glyphs.
    if (c == '\n' || c == '\r' || c == '\t') {
      out += static_cast<char>(c);
    } else {
      out += Cp437Utf8(c);
    }
  }
  return out;
}
