// Listings written in UTF-8, Latin-1 and cp850: the demo listing in each
// set shows the same cells as the cp437 demo in the chooser, the viewer and
// the search results, and writes the same tag list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/charset.h"
#include "common/cp437.h"
#include "common/errors.h"
#include "main/area_chooser.h"
#include "main/listing_search.h"
#include "main/viewer.h"
#include "screen/browse_fixture.h"

namespace {

std::string DemoListing() {
  std::ifstream in(std::string(VORLIX_SOURCE_DIR) + "/demo/FICHIERS.LST", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The cp437 text with every character that Latin-1 (or cp850) has no byte
// for made "=", and that text in the set.
std::string WithoutBoxes(const std::string& cp437) {
  std::string out;
  for (unsigned char c : cp437)
    out += kCp437Glyph[c] > 0xFF && c >= 128 ? '=' : static_cast<char>(c);
  return out;
}
std::string ToLatin1(const std::string& cp437) {
  std::string out;
  for (unsigned char c : WithoutBoxes(cp437))
    out += static_cast<char>(c < 128 ? c : static_cast<unsigned char>(kCp437Glyph[c]));
  return out;
}

class ListingCharsets : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    V.AreaMarker = "Zone";
    rec_ = &RecordSpinner(0, 0);
    const char* old = std::getenv("VORLIX_LISTING_CHARSET");
    if (old) old_setting_ = old;
    had_setting_ = old != nullptr;
    ::unsetenv("VORLIX_LISTING_CHARSET");
  }
  void TearDown() override {
    if (had_setting_) {
      ::setenv("VORLIX_LISTING_CHARSET", old_setting_.c_str(), 1);
    } else {
      ::unsetenv("VORLIX_LISTING_CHARSET");
    }
    BrowseTest::TearDown();
  }
  template <typename F>
  void RunOut(F f) {
    try {
      f();
    } catch (const ScriptStop&) {
    }
  }
  std::string Desk() {
    std::string s;
    for (int r = 2; r < V.ScreenLines; ++r) s += Row(r) + "\n";
    return s;
  }
  // What a user sees and writes on a listing: area 3 in the viewer with an
  // entry tagged, the chooser further down, the results of a search, the
  // tag list. Every step starts from a fresh load of the listing.
  std::string Browse(const std::string& listing) {
    rec_ = &RecordSpinner(0, 0);  // a blank screen
    WriteFile("tagList", "logo\r\n");
    Load(listing, 3);
    std::string seen = "chooser:\n";
    rec_->Ext(80).Ext(80).Ext(80).Ext(80).Idle(2);
    RunOut([] {
      float current = 1;
      ChooseArea(current);
    });
    seen += Desk() + "viewer:\n";
    rec_->Ext(80).Ext(80).Key(" ").Ext(80).Key("M").Idle(2);
    RunOut([] { ViewEntries(V.CurrentArea); });
    seen += Desk() + "search:\n";
    rec_->Key("/").Type("ou").Key("\r").Idle(3).Ext(80).Key(" ").Idle(2);
    RunOut([] { ViewEntries(V.CurrentArea); });
    seen += Desk() + "tagList:\n" + ReadFile("tagList");
    return seen;
  }
  RecordingBackend* rec_ = nullptr;
  std::string old_setting_;
  bool had_setting_ = false;
};

TEST_F(ListingCharsets, TheDemoInUtf8ShowsWhatTheCp437DemoShows) {
  const std::string demo = DemoListing();
  ASSERT_GT(demo.size(), 10000u);
  const std::string cp437 = Browse(demo);
  EXPECT_EQ(V.ListingCharset, TextCharset::kCp437);
  EXPECT_NE(cp437.find("\x82"), std::string::npos) << "the demo has accents on screen";
  EXPECT_NE(cp437.find("Recherche termin\x82"), std::string::npos) << cp437;

  const std::string utf8 = Browse(Cp437ToUtf8(demo));
  EXPECT_EQ(V.ListingCharset, TextCharset::kUtf8);
  EXPECT_EQ(utf8, cp437);
  // With a byte-order mark too.
  EXPECT_EQ(Browse("\xEF\xBB\xBF" + Cp437ToUtf8(demo)), cp437);
}

TEST_F(ListingCharsets, Latin1AndCp850ListingsWithTheSetting) {
  const std::string demo = WithoutBoxes(DemoListing());
  const std::string cp437 = Browse(demo);
  const std::string latin1 = ToLatin1(DemoListing());
  // Without the setting a Latin-1 listing is taken for cp437: é shows as Θ.
  EXPECT_NE(Browse(latin1), cp437);
  ::setenv("VORLIX_LISTING_CHARSET", "latin1", 1);
  EXPECT_EQ(Browse(latin1), cp437);
  EXPECT_EQ(V.ListingCharset, TextCharset::kLatin1);
  // cp850 writes these letters with cp437's bytes.
  ::setenv("VORLIX_LISTING_CHARSET", "cp850", 1);
  EXPECT_EQ(Browse(demo), cp437);
  // A setting of cp437 reads a UTF-8 listing's bytes as they are.
  ::setenv("VORLIX_LISTING_CHARSET", "cp437", 1);
  EXPECT_NE(Browse(Cp437ToUtf8(DemoListing())), Browse(DemoListing()));
}

// Columns follow the characters: an accented name keeps its size in
// columns 13 to 20, and a bad byte in a listing forced to UTF-8 is one "?".
TEST_F(ListingCharsets, ColumnsAndBadBytesInTheTables) {
  ::setenv("VORLIX_LISTING_CHARSET", "utf-8", 1);
  Load(CrLf({"══ Zone 1 : Éducation ══", "ÉTÉ.ZIP       12345 Cartes de géographie",
             "NO\xFFL.TXT        77 No\xC3l", "ŒUVRE.ZIP        9 l’été — « vu »"}));
  ASSERT_EQ(V.AreaCountInt, 1);
  EXPECT_EQ(V.AreaNames[1],
            "Zone 1 : \x90"
            "ducation");
  ASSERT_EQ(V.EntryCountInt, 3);
  EXPECT_EQ(V.EntryNames[1], "\x90T\x90.ZIP     ");
  EXPECT_EQ(V.EntrySizes[1], 12345);
  EXPECT_EQ(V.EntryNames[2], "NO?L.TXT    ");
  EXPECT_EQ(V.EntrySizes[2], 77);
  EXPECT_EQ(V.EntryNames[3], "OEUVRE.ZIP  ");
  EXPECT_EQ(ReadFile("tmp"),
            CrLf({"\xCD\xCD Zone 1 : \x90"
                  "ducation \xCD\xCD",
                  "\x90T\x90.ZIP       12345 Cartes de g\x82ographie", "NO?L.TXT        77 No?l",
                  "OEUVRE.ZIP        9 l'\x82t\x82 - \xAE vu \xAF"}));
}

// The marker is looked for in the cells: with accents or box characters
// in it, and also where a character without a cell of its own gives its
// letters (Ž as Z). The index and the extraction agree on the areas.
TEST_F(ListingCharsets, TheMarkerIsFoundInTheCells) {
  struct Case {
    std::string marker;
    std::string listing;
    std::vector<std::string> names;
    std::string area2;  // the area file of area 2
  } cases[] = {
      {"Répertoire"_cp,
       CrLf({"Liste", "Répertoire 1 : Jeux", "A.ZIP 1", "Répertoire 2 : Écrans", "B.ZIP 2"}),
       {"Répertoire 1 : Jeux"_cp, "Répertoire 2 : Écrans"_cp},
       CrLf({"Répertoire 2 : Écrans"_cp, "B.ZIP 2"})},
      {"══"_cp,
       CrLf({"══ Zone 1 ══", "A.ZIP 1", "═══ Zone 2 ═══", "B.ZIP 2"}),
       {"Zone 1", "Zone 2"},
       CrLf({"═══ Zone 2 ═══"_cp, "B.ZIP 2"})},
      {"Zone",
       CrLf({"Zone 1 : Éducation", "A.ZIP 1", "Žone 2 : l’été", "B.ZIP 2", "zone 3"}),
       {"Zone 1 : \x90"
        "ducation",
        "Zone 2 : l'\x82t"},
       CrLf({"Zone 2 : l'\x82t\x82", "B.ZIP 2", "zone 3"})},
      {"Zone",
       "\xEF\xBB\xBF" + CrLf({"Zone 1", "A.ZIP 1", "Zone 2 : Noël", "B.ZIP 2"}),
       {"Zone 1", "Zone 2 : No\x89l"},
       CrLf({"Zone 2 : No\x89l", "B.ZIP 2"})},
  };
  for (const Case& c : cases) {
    V.AreaMarker = c.marker;
    Load(c.listing, 2);
    EXPECT_EQ(V.ListingCharset, TextCharset::kUtf8) << c.listing;
    EXPECT_EQ(std::vector<std::string>(V.AreaNames.begin() + 1, V.AreaNames.end()), c.names)
        << c.listing;
    EXPECT_EQ(ReadFile("tmp"), c.area2) << c.listing;
  }
}

// A search of a listing of many runs finds the same entries in UTF-8 as
// in cp437: the runs where the text is nowhere are counted in their bytes,
// across areas longer than a run and names whose accents come before the
// point.
TEST_F(ListingCharsets, ALongSearchFindsTheSameEntriesInUtf8) {
  std::vector<std::string> lines = {"Liste"};
  for (int a = 1; a <= 60; ++a) {
    lines.push_back("══ Zone " + std::to_string(a) + " : Éducation ══");
    int count = a % 7 == 0 ? 9000 : 30;  // some areas span several runs
    for (int k = 1; k <= count; ++k) {
      std::string name = (k % 3 ? "ÉTÉ" : "GÉO") + std::to_string(k % 100) + ".ZIP";
      std::string desc =
          k == count - 1 && (a == 3 || a == 56) ? "Cartes introuvables à Noël" : "géographie";
      lines.push_back(EntryLine(name, k, desc));
      if (k % 4 == 0) lines.push_back("                     suite : à lire");
    }
  }
  std::string cp437;
  for (const std::string& l : lines) cp437 += DecodeLine(l, TextCharset::kUtf8) + "\r\n";
  ASSERT_GT(cp437.size(), 1u << 20);
  using namespace std::string_literals;
  auto search = [this](const std::string& listing, const std::string& text) {
    WriteFile("files.lst", listing);
    float count = 0;
    IndexAreas(count);
    ListingSearch s;
    StartSearch(s, text);
    std::vector<SearchHit> hits;
    while (SearchStep(s, hits)) {
    }
    std::string seen;
    for (const SearchHit& h : hits)
      seen += std::to_string(h.area) + " " + std::to_string(h.entry) + " " + h.name + " " +
              std::to_string(h.size) + " " + h.description + "\n";
    return seen;
  };
  for (const std::string& text :
       {"introuvables"s, "\x85 no\x89l"s, "o5.zip"s, "g\x82o"s, "*5.ZIP"s}) {
    std::string in_cp437 = search(cp437, text);
    EXPECT_EQ(V.ListingCharset, TextCharset::kCp437);
    EXPECT_FALSE(in_cp437.empty()) << text;
    EXPECT_EQ(search(Cp437ToUtf8(cp437), text), in_cp437) << text;
    EXPECT_EQ(V.ListingCharset, TextCharset::kUtf8);
  }
}

}  // namespace
