// What a search of the listing finds: wildcards on the whole names, text
// blind to letter case (code page 437 pairs) and to the accents a user did
// not type, in the names and in the slice of every line the viewer shows,
// each entry once, numbered as the extraction of its area numbers it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/cp437.h"
#include "common/dos/textfile.h"
#include "common/text.h"
#include "main/listing.h"
#include "main/listing_search.h"
#include "main/state.h"
#include "support/fixtures.h"

namespace {

using Found = std::vector<std::pair<int, int>>;  // (area, entry)

std::string Entry(const std::string& name, long size, const std::string& desc) {
  std::string s = std::to_string(size);
  std::string n = name;
  n.resize(12, ' ');
  return n + std::string(8 - s.size(), ' ') + s + " " + desc;
}

std::string Join(const std::vector<std::string>& lines, const std::string& end) {
  std::string s;
  for (const std::string& l : lines) s += l + end;
  return s;
}

const std::vector<std::string>& SmallListing() {
  static const std::vector<std::string> lines = {
      "Liste du serveur : modem",
      "══ Zone 1 : Utilitaires ══"_cp,
      "Texte d'accueil avec modem",
      Entry("ARC.ZIP", 1000, "Archiveur rapide"),
      "                     suite : Éditeur intégré"_cp,
      Entry("UTIL.EXE", 2000, "Outil"),
      Entry("ZIPPER.ZIP", 3000, "compression"),
      "══ Zone 2 : Jeux modem ══"_cp,
      Entry("JEU.ZIP", 500, "Jeu d'aventure"),
      "                     ligne 2",
      "                     ligne 3 : plein ÉCRAN, çà et là"_cp,
      Entry("DOC.TXT", 700, "Documentation"),
  };
  return lines;
}

class SearchMatchTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    V = VorlixState{};
    V.AreaMarker = "Zone";
    V.ListingPath = "files.lst";
    V.HomeDir = dir_;
    V.LineStart = 1;
    V.LineLength = 53;
  }
  std::vector<SearchHit> Search(const std::string& text, size_t limit = 10001) {
    ListingSearch s;
    StartSearch(s, text);
    s.limit = limit;
    std::vector<SearchHit> hits;
    while (SearchStep(s, hits)) {
    }
    return hits;
  }
  Found Places(const std::string& text) {
    Found f;
    for (const SearchHit& h : Search(text)) f.emplace_back(h.area, h.entry);
    return f;
  }
};

TEST(FoldCaseTest, Cp437CasePairs) {
  const std::pair<std::string, std::string> kPairs[] = {
      {"A", "a"},       {"Z", "z"},       {"É"_cp, "é"_cp}, {"Ç"_cp, "ç"_cp},
      {"Ä"_cp, "ä"_cp}, {"Ñ"_cp, "ñ"_cp}, {"Σ"_cp, "σ"_cp}, {"é"_cp, "é"_cp},
      {"à"_cp, "à"_cp}, {"1", "1"},       {"*", "*"},       {"═"_cp, "═"_cp}};
  for (const auto& [from, to] : kPairs)
    EXPECT_EQ(FoldCase(static_cast<unsigned char>(from[0])), static_cast<unsigned char>(to[0]))
        << Cp437ToUtf8(from);
}

// The matching of one byte: case pairs, and a letter without accent in the
// needle takes every accented form of that letter, never the other way.
TEST(FoldedMatchTest, CaseAndAccents) {
  const struct {
    const char* needle;  // UTF-8, one character
    const char* text;
    bool match;
  } kCases[] = {
      {"e", "E", true},   {"e", "é", true},  {"e", "É", true},  {"e", "ê", true},
      {"e", "ë", true},   {"é", "É", true},  {"é", "e", false}, {"é", "è", false},
      {"c", "Ç", true},   {"ç", "c", false}, {"u", "ü", true},  {"ü", "Ü", true},
      {"n", "ñ", true},   {"y", "ÿ", true},  {"a", "å", true},  {"a", "æ", false},
      {"σ", "Σ", true},   {"1", "1", true},  {"e", "f", false}, {".", "\x0e", false},
      {"\"", "\"", true}, {"o", "ô", true},  {"i", "î", true},  {"a", "â", true},
  };
  auto cp = [](const char* utf8) {
    std::string s(utf8);
    if (static_cast<unsigned char>(s[0]) < 0x80) return static_cast<unsigned char>(s[0]);
    char32_t u = static_cast<char32_t>(((s[0] & 0x1F) << 6) | (s[1] & 0x3F));
    if ((static_cast<unsigned char>(s[0]) & 0xF0) == 0xE0)
      u = static_cast<char32_t>(((s[0] & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
    return static_cast<unsigned char>(Cp437FromUnicode(u));
  };
  for (const auto& c : kCases)
    EXPECT_EQ(FoldedMatch(FoldCase(cp(c.needle)), cp(c.text)), c.match)
        << c.needle << " / " << c.text;
}

// Wildcards as users mean them: "*" any run (the point too), "?" one
// character, on the whole trimmed name, letter case aside.
TEST(WildcardTest, WhatAPatternMatches) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } kCases[] = {
      {"cat*", "CATDISK3.ZIP", true},
      {"cat*", "CAT", true},
      {"cat*", "DECAT.ZIP", false},
      {"cat*", "CA.ZIP", false},
      {"*zip*", "CATDISK3.ZIP", true},
      {"*zip*", "ZIPPER.EXE", true},
      {"*zip*", "GZIP", true},
      {"*zip*", "README", false},
      {"*.ZIP", "JEU12.ZIP", true},
      {"*.ZIP", "JEU01.EXE", false},
      {"*.ZIP", "ZIP", false},
      {"*.ZIP", "X.ZIPX", false},
      {"JEU??.*", "JEU01.EXE", true},
      {"JEU??.*", "jeu12.zip", true},
      {"JEU??.*", "JEU1.ZIP", false},
      {"JEU??.*", "JEU123.ZIP", false},
      {"JEU??.*", "JEU01", false},
      {"CAT*.*", "CATDISK3.ZIP", true},
      {"CAT*.*", "CAT.TXT", true},
      {"CAT*.*", "CAT", false},
      {"CAT*.*", "CATALOGUE", false},
      {"?", "A", true},
      {"?", "AB", false},
      {"*", "LISEZMOI", true},
      {"????????.???", "ABCDEFGH.TXT", true},
      {"????????.???", "ABCDEFG.TXT", false},
      {"*E", "README", true},
      {"*E", "LISEZMOI", false},
      {"*A*B", "AAB", true},
      {"*A*B", "ABA", false},
      {"*.*", "A.B", true},
      {"*.*", "README", false},
      {"a*a", "A", false},
      {"*1?.zip", "F12.ZIP", true},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(WildcardMatches(FoldedSearchText(c.pattern), c.name), c.match)
        << c.pattern << " on " << c.name;
  // Accents as in the text search: "caf*" and "café*" on CAFÉ.TXT, not
  // "café*" on CAFE.TXT.
  EXPECT_TRUE(WildcardMatches(FoldedSearchText("caf*"), "CAF.TXT"));
  EXPECT_TRUE(WildcardMatches(FoldedSearchText("caf*"), "CAF.TXT"));
  EXPECT_FALSE(WildcardMatches(FoldedSearchText("caf*"), "CAFE.TXT"));
}

TEST_F(SearchMatchTest, WhatATextFinds) {
  WriteFile("files.lst", Join(SmallListing(), "\r\n"));
  const struct {
    const char* text;
    Found found;
  } kCases[] = {
      {"*.ZIP", {{1, 1}, {1, 3}, {2, 1}}},
      {"u*.exe", {{1, 2}}},
      {"???.TXT", {{2, 2}}},
      {"D?C.*", {{2, 2}}},
      {"*.COM", {}},
      {"zip", {{1, 1}, {1, 3}, {2, 1}}},  // each entry once, in its name
      {"OUTIL", {{1, 2}}},
      {"modem", {}},          // before the first area, in a header, before any entry
      {"éditeur", {{1, 1}}},  // É in a description line
      {"editeur", {{1, 1}}},  // typed without its accent
      {"integre", {{1, 1}}},
      {"èditeur", {}},     // another accent is another letter
      {"zip*", {{1, 3}}},  // the whole name, not a part of it
      {"*zip*", {{1, 1}, {1, 3}, {2, 1}}},
      {"écran", {{2, 1}}},  // the third line of the entry
      {"Çà", {{2, 1}}},     // à has no capital in cp437: only itself
      {"jeu d'a", {{2, 1}}},
      {"ligne 4", {}},
  };
  for (const auto& c : kCases) {
    std::string text = c.text;
    std::string cp;
    for (size_t i = 0; i < text.size();) {
      // The cases are written in UTF-8; the search takes cp437.
      unsigned char b = static_cast<unsigned char>(text[i]);
      if (b < 0x80) {
        cp += text[i++];
        continue;
      }
      char32_t u = ((b & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
      cp += static_cast<char>(Cp437FromUnicode(u));
      i += 2;
    }
    EXPECT_EQ(Places(cp), c.found) << c.text;
  }
}

TEST_F(SearchMatchTest, LineEndsOfEveryKindGiveTheSameFinds) {
  for (const char* end : {"\n", "\r", "\r\n"}) {
    WriteFile("files.lst", Join(SmallListing(), end));
    EXPECT_EQ(Places("i"), (Found{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}})) << int(end[0]);
    EXPECT_EQ(Places("ligne 3"), (Found{{2, 1}})) << int(end[0]);
  }
}

// The search's compares of every width this processor has, and the plain
// one, find the same entries: a listing full of near misses (first and
// last letters right, case pairs, accents) around the register widths.
TEST_F(SearchMatchTest, EveryCompareWidthFindsTheSame) {
  std::mt19937 rng(77);
  const std::string letters = "mMoOdDeEéÉ "_cp;
  std::vector<std::string> lines;
  for (int area = 1; area <= 40; ++area) {
    lines.push_back("Zone " + std::to_string(area));
    for (int e = 0; e < 30; ++e) {
      std::string desc;
      for (size_t n = rng() % 70; n > 0; --n) desc += letters[rng() % letters.size()];
      if (rng() % 5 == 0)
        desc.insert(rng() % (desc.size() + 1), rng() % 2 ? "MoDeM" : "d\x82mod\x90");
      lines.push_back(Entry("F" + std::to_string(e) + ".ZIP", e, desc));
    }
  }
  WriteFile("files.lst", Join(lines, "\r\n"));
  for (const char* text : {"modem", "D\x90MOD\x82", "mo", "e m", "demode", "f1*.zip", "*2?.z*"}) {
    ForceSearchPath(SearchPath::kPlain);
    Found plain = Places(text);
    EXPECT_FALSE(plain.empty()) << text;
    for (SearchPath path : {SearchPath::kSse2, SearchPath::kAvx2, SearchPath::kAvx512}) {
      if (!SearchPathAvailable(path)) continue;
      ForceSearchPath(path);
      EXPECT_EQ(Places(text), plain) << text << " width " << static_cast<int>(path);
    }
  }
  ForceSearchPath(SearchPath::kAuto);
}

// With LineStart 22 and LineLength 9 the viewer shows columns 22 to 30:
// "Archiveur" of ARC.ZIP's line; the name stays searchable.
TEST_F(SearchMatchTest, TextOutsideTheShownSliceIsNotFound) {
  WriteFile("files.lst", Join(SmallListing(), "\r\n"));
  V.LineStart = 22;
  V.LineLength = 9;
  const struct {
    const char* text;
    bool found;
  } kCases[] = {
      {"archiveur", true}, {"rchiv", true},   {"archiveur r", false}, {"rapide", false},
      {"1000", false},     {"arc.zip", true}, {"suite", true},        {"intégré", false},
  };
  for (const auto& c : kCases) {
    std::string text = c.text == std::string("intégré") ? "intégré"_cp : c.text;
    bool found = false;
    for (const SearchHit& h : Search(text)) found |= h.area == 1 && h.entry == 1;
    EXPECT_EQ(found, c.found) << c.text;
  }
}

// The viewer keeps 50 lines of an entry and the area file 20000 lines of
// an area: text beyond either is in no line the viewer can show.
TEST_F(SearchMatchTest, OnlyLinesTheViewerKeepsAreSearched) {
  std::vector<std::string> lines = {"Zone 1", Entry("LONG.ZIP", 1, "x")};
  for (int i = 2; i <= 60; ++i) lines.push_back("   ligne n" + std::to_string(i) + ".");
  lines.push_back("Zone 2");
  for (int i = 1; i <= 20000; ++i) lines.push_back(i % 2 ? Entry("F.ZIP", i, "y") : "   suite");
  lines.push_back(Entry("APRES.ZIP", 1, "au-delà"));
  WriteFile("files.lst", Join(lines, "\r\n"));
  EXPECT_EQ(Places("ligne n50."), (Found{{1, 1}}));
  EXPECT_TRUE(Places("ligne n51.").empty());
  EXPECT_TRUE(Places("APRES").empty());
  EXPECT_TRUE(Places("apres.*").empty());
  EXPECT_EQ(Search("f.zip").size(), 10000u);
}

// Over many runs of lines: every hit names the entry that the extraction
// of its area puts at that index.
TEST_F(SearchMatchTest, HitsNameTheEntriesTheExtractionNumbers) {
  std::vector<std::string> lines = {"Zone 1"};
  for (int a = 1; a <= 3; ++a) {
    if (a > 1) lines.push_back("Zone " + std::to_string(a));
    for (int i = 1; i <= 3000; ++i) {
      std::string name = "N" + std::to_string(a) + "_" + std::to_string(i) + ".ZIP";
      lines.push_back(Entry(name, i, std::string(60, 'd')));
      lines.push_back(std::string(30, ' ') + (i % 7 == 0 ? "cible trouvée"_cp : "rien"));
    }
  }
  WriteFile("files.lst", Join(lines, "\r\n"));
  std::vector<SearchHit> hits = Search("CIBLE TROUVÉE"_cp);
  ASSERT_EQ(hits.size(), 3u * (3000 / 7));
  WriteFile("tagList", "");
  for (int a = 1; a <= 3; ++a) {
    float count = 0;
    ExtractArea(static_cast<float>(a), count);
    for (const SearchHit& h : hits) {
      if (h.area != a) continue;
      ASSERT_EQ(V.EntryNames[h.entry], h.name);
      EXPECT_EQ(V.EntrySizes[h.entry], h.size);
      EXPECT_EQ(h.entry % 7, 0);
      EXPECT_EQ(h.description, std::string(60, 'd'));
    }
  }
}

// The name search looks for the pattern's literal run and matches only
// the lines it finds: it finds exactly the entries whose names the
// extraction of every area holds and the pattern matches, over many runs,
// with names in continuation lines, headers and descriptions around.
TEST_F(SearchMatchTest, NameSearchFindsWhatEveryAreaHolds) {
  std::mt19937 rng(5);
  const char* kExt[] = {"ZIP", "EXE", "TXT", "ZIP"};
  std::vector<std::string> lines = {"LIST.ZIP  avant la premiere zone"};
  for (int area = 1; area <= 30; ++area) {
    lines.push_back("Zone " + std::to_string(area) + " ZIPS.ZIP");
    for (int e = 0; e < 400; ++e) {
      std::string name = std::string(1, static_cast<char>('A' + rng() % 4)) +
                         std::to_string(rng() % 300) + "." + kExt[rng() % 4];
      lines.push_back(Entry(name, e, "voir aussi B12.ZIP et A1.TXT"));
      if (rng() % 3 == 0) lines.push_back("   " + name + "  (copie)");
      if (rng() % 5 == 0) lines.push_back("");
    }
  }
  WriteFile("files.lst", Join(lines, "\r\n"));
  WriteFile("tagList", "");
  std::vector<std::vector<std::string>> names(31);
  for (int a = 1; a <= 30; ++a) {
    float count = 0;
    ExtractArea(static_cast<float>(a), count);
    names[a] = V.EntryNames;
  }
  for (const char* pattern : {"*.ZIP", "a1*", "*1?.zip", "B?.*", "*", "??.TXT", "c*9.e*"}) {
    Found want;
    for (int a = 1; a <= 30; ++a)
      for (size_t e = 1; e < names[a].size(); ++e)
        if (WildcardMatches(FoldedSearchText(pattern), TrimBlanks(names[a][e])))
          want.emplace_back(a, static_cast<int>(e));
    if (want.size() > 10001) want.resize(10001);
    EXPECT_EQ(Places(pattern), want) << pattern;
  }
}

// A size no real can hold reads as 0, in the search as in the viewer.
TEST_F(SearchMatchTest, ASizeThatCannotBeHeldIsZero) {
  WriteFile("files.lst", std::string("Zone 1\r\nHUGE.ZIP    9E999999 trop grand\r\n"));
  std::vector<SearchHit> hits = Search("*.zip");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].size, 0);
  EXPECT_EQ(Search("trop").size(), 1u);
  EXPECT_EQ(EntrySizeField("HUGE.ZIP    9E999999"), 0);
  EXPECT_EQ(EntrySizeField("A.ZIP         1E+03"), 1000);
}

TEST_F(SearchMatchTest, TheScanStopsAtItsLimit) {
  WriteFile("files.lst", Join(SmallListing(), "\r\n"));
  EXPECT_EQ(Search("*.*", 2).size(), 2u);
  EXPECT_EQ(Search("*.*").size(), 5u);
}

}  // namespace
