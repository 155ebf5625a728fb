// The search of the whole listing on the scripted console: "/" from the
// main menu, the viewer and the chooser; the list of entries found, its
// moves and thumb; opening and tagging an entry found; stopping the scan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/errors.h"
#include "common/term/term_input.h"
#include "main/area_chooser.h"
#include "main/boxes.h"
#include "main/search.h"
#include "main/startup.h"
#include "main/viewer.h"
#include "screen/browse_fixture.h"

namespace {

constexpr int kSl = 25;
const std::string kHome("\0G", 2), kEnd("\0O", 2);

std::string ThreeAreas() {
  return CrLf({"Liste de modem", "Zone 1 : Utilitaires", EntryLine("ARC.ZIP", 1000, "Archiveur"),
               "                     pour modem", EntryLine("UTIL.EXE", 2000, "Outil"),
               "Zone 2 : Jeux", EntryLine("JEU.ZIP", 500, "Jeu"), "Zone 3 : Modems",
               EntryLine("MODEM.ZIP", 300, "Pilote"),
               EntryLine("TERM.ZIP", 7000, "Terminal MODEM")});
}

// `areas` areas of `per_area` entries N<a>_<k>.ZIP.
std::string ManyEntries(int areas, int per_area) {
  std::vector<std::string> lines;
  for (int a = 1; a <= areas; ++a) {
    lines.push_back("Zone " + std::to_string(a));
    for (int k = 1; k <= per_area; ++k)
      lines.push_back(EntryLine("N" + std::to_string(a) + "_" + std::to_string(k) + ".ZIP", k,
                                "description de l'entree"));
  }
  return CrLf(lines);
}

class SearchTest : public BrowseTest {
 public:
  void SetUp() override {
    BrowseTest::SetUp();
    rec_ = &RecordSpinner(0, 0);
    Con().MouseReset();
  }
  // Runs `f` until the script runs out; false when it returned first.
  template <typename F>
  bool RunOut(F f) {
    try {
      f();
      return false;
    } catch (const ScriptStop&) {
      return true;
    }
  }
  void Ask(const std::string& text) { rec_->Key("/").Type(text).Key("\r").Idle(2); }
  std::string ListRow(int row) { return Row(row, 4, 69); }
  std::string Progress() { return TrimBlanks(Row(kSl - 5, 4, 69)); }
  std::string Desk() {
    std::string s;
    for (int r = 2; r < kSl; ++r) s += Row(r) + "\n";
    return s;
  }
  RecordingBackend* rec_ = nullptr;
};

// A row of the results: the area's name cut to 19 columns and a blank,
// the name, the size, the description.
std::string HitText(const std::string& area, const std::string& name, const std::string& size,
                    const std::string& desc) {
  return Pad(Pad(area.substr(0, 19), 20) + Pad(name, 12) + std::string(9 - size.size(), ' ') +
                 size + "  " + desc,
             69);
}

TEST_F(SearchTest, FromTheMainMenuHitsInSeveralAreas) {
  Load(ThreeAreas());
  rec_->Key("/").Idle(2);
  EXPECT_TRUE(RunOut([] { MainMenu(); }));
  EXPECT_EQ(Row(11, 13, 12), "Rechercher :");
  EXPECT_TRUE(Shadow(13, 14));

  Ask("modem");
  EXPECT_TRUE(RunOut([] { MainMenu(); }));
  EXPECT_EQ(ListRow(4), HitText("Zone 1 : Utilitaires", "ARC.ZIP", "1000", "Archiveur"));
  EXPECT_EQ(ListRow(5), HitText("Zone 3 : Modems", "MODEM.ZIP", "300", "Pilote"));
  EXPECT_EQ(ListRow(6), HitText("Zone 3 : Modems", "TERM.ZIP", "7000", "Terminal MODEM"));
  EXPECT_EQ(ListRow(7), std::string(69, ' '));
  EXPECT_TRUE(Reversed(4, 4) && Boxed(5, 4));
  EXPECT_EQ(Progress(), "Recherche terminée  -  3 fichiers"_cp);
  EXPECT_EQ(Row(kSl - 4, 18, 15), "<     O K     >");
  EXPECT_EQ(Row(3, 3, 1) + Row(3, 74, 1), "┌┐"_cp);
}

TEST_F(SearchTest, NoListingNoSearch) {
  V.ListingPath.clear();
  rec_->Key("/").Idle(2);
  EXPECT_TRUE(RunOut([] { MainMenu(); }));
  EXPECT_NE(Desk().find("I M P O S S I B L E"), std::string::npos) << Desk();
}

TEST_F(SearchTest, FromTheViewerEscapeBringsItBackAsItWas) {
  Load(ThreeAreas());
  rec_->Ext(80).Idle();
  EXPECT_TRUE(RunOut([] { ViewEntries(V.CurrentArea); }));
  const std::string before = Desk();
  rec_->Ext(80).Key("/").Type("jeu").Key("\x1b").Idle(2);
  EXPECT_TRUE(RunOut([] { ViewEntries(V.CurrentArea); }));
  EXPECT_EQ(Desk(), before) << "Escape on the search line";
  rec_->Ext(80);
  Ask("jeu");
  rec_->Key("\x1b").Idle(2);
  EXPECT_TRUE(RunOut([] { ViewEntries(V.CurrentArea); }));
  EXPECT_EQ(Desk(), before) << "Escape on the list";
}

// Enter opens the area of the entry found with that entry current; the
// status panel and the area file are those of that area.
TEST_F(SearchTest, EnterOpensTheEntryInTheViewer) {
  Load(ThreeAreas());
  Ask("*.zip");
  rec_->Ext(80).Ext(80).Ext(80).Key("\r").Idle(2);
  EXPECT_TRUE(RunOut([] { ViewEntries(V.CurrentArea); }));
  EXPECT_EQ(V.CurrentArea, 3);
  EXPECT_EQ(V.EntryCountInt, 2);
  EXPECT_EQ(Row(4, 4, 30), Pad("Répertoire : Zone 3 : Modems"_cp, 30));
  EXPECT_EQ(TrimBlanks(Row(5, 4, 74)), "Fichier    : TERM.ZIP : 7000 octets =-> 3s / 2400 CPS");
  EXPECT_EQ(Row(10, 63, 12), "MODEM.ZIP   ");
  EXPECT_EQ(Row(11, 63, 12), "TERM.ZIP    ");
  EXPECT_TRUE(Reversed(11, 63) && Boxed(10, 63));
  EXPECT_EQ(Row(10, 4, 20), Pad("TERM.ZIP", 12) + "    7000");
  EXPECT_EQ(ReadFile("tmp").substr(0, 17), "Zone 3 : Modems\r\n");
}

// A double click opens the entry of its first press; a right click leaves.
TEST_F(SearchTest, DoubleClickOpensRightClickLeaves) {
  Load(ThreeAreas());
  int entry = 0;
  rec_->Type("*.zip").Key("\r").Idle(2);
  rec_->Mouse(2, 8, 10).Idle().Mouse(0, 8, 10);
  EXPECT_FALSE(RunOut([&] { return SearchListing(entry); }));
  EXPECT_EQ(V.CurrentArea, 1) << "nothing opened";
  EXPECT_EQ(V.EntryCountInt, 2);

  rec_->Type("*.zip").Key("\r").Idle(2);
  rec_->Click(5, 10).Wait(0.15).Click(7, 10).Idle();
  EXPECT_FALSE(RunOut([&] { return SearchListing(entry); }));
  EXPECT_EQ(V.CurrentArea, 2);
  EXPECT_EQ(entry, 1);
  EXPECT_EQ(V.EntryNames[1], "JEU.ZIP     ");
}

TEST_F(SearchTest, FromTheChooser) {
  Load(ThreeAreas());
  int entry = 0;
  Ask("jeu");
  rec_->Key("\x1b").Idle();
  EXPECT_TRUE(RunOut([&] { ChooseArea(V.CurrentArea, &entry); }));
  EXPECT_EQ(ListRow(4), Pad("Zone 1 : Utilitaires", 69)) << "the chooser is back";
  EXPECT_TRUE(Reversed(4, 4));
  EXPECT_EQ(Row(kSl - 4, 45, 15), "<   Annuler   >");

  Ask("terminal");
  rec_->Key("\r");
  EXPECT_FALSE(RunOut([&] { ChooseArea(V.CurrentArea, &entry); }));
  EXPECT_EQ(V.CurrentArea, 3);
  EXPECT_EQ(entry, 2);
  EXPECT_EQ(V.EntryNames[2], "TERM.ZIP    ");
}

// 40 entries found, 16 rows: the list pages and its thumb follows as the
// chooser's does; Home and End go to the ends, a typed G or O does not.
TEST_F(SearchTest, PagingThumbHomeAndEnd) {
  Load(ManyEntries(2, 20));
  Ask("*.ZIP");
  rec_->Ext(81).Ext(81).Idle();
  EXPECT_TRUE(RunOut([] { MainMenu(); }));
  EXPECT_EQ(Progress(), "Recherche terminée  -  40 fichiers"_cp);
  // Two pages: top 32 is brought back to 24, the selection is hit 33.
  EXPECT_EQ(ListRow(4).substr(0, 32), Pad("Zone 2", 20) + "N2_5.ZIP    ");
  EXPECT_TRUE(Reversed(4 + 33 - 25, 4));
  EXPECT_EQ(Row(4, 73, 1), "\x18");
  EXPECT_EQ(Row(kSl - 5, 73, 1), "\x19");
  EXPECT_EQ(Row(5 + 14 * 17 / 24, 73, 1), "█"_cp);

  Ask("*.ZIP");
  rec_->Key(kEnd).Idle();
  EXPECT_TRUE(RunOut([] { MainMenu(); }));
  EXPECT_EQ(ListRow(kSl - 6).substr(0, 32), Pad("Zone 2", 20) + "N2_20.ZIP   ");
  EXPECT_TRUE(Reversed(kSl - 6, 4));
  EXPECT_EQ(Row(kSl - 6, 73, 1), "█"_cp);

  Ask("*.ZIP");
  rec_->Key(kEnd).Key(kHome).Key("G").Key("o").Key("O").Idle();
  EXPECT_TRUE(RunOut([] { MainMenu(); }));
  EXPECT_EQ(ListRow(4).substr(0, 32), Pad("Zone 1", 20) + "N1_1.ZIP    ");
  EXPECT_TRUE(Reversed(4, 4) && Boxed(5, 4));
  EXPECT_EQ(Row(5, 73, 1), "█"_cp);

  // A click below the thumb pages down.
  Ask("*.ZIP");
  rec_->Click(12, 73).Idle();
  EXPECT_TRUE(RunOut([] { MainMenu(); }));
  EXPECT_TRUE(Reversed(4, 4));
  EXPECT_EQ(ListRow(4).substr(20, 12), "N1_17.ZIP   ");
}

// At 24 rows the list ends three rows higher; a resize lays it out again at
// once with the selection on view.
TEST_F(SearchTest, At24RowsAndAcrossAResize) {
  Load(ManyEntries(2, 20));
  struct {
    int from, to;
  } const kCases[] = {{24, 24}, {24, 43}, {43, 24}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(std::to_string(k.from) + " to " + std::to_string(k.to));
    TallChosenOn(k.from);
    Ask("*.ZIP");
    rec_->Key(kEnd).Resize(k.to).Idle();
    EXPECT_TRUE(RunOut([] { MainMenu(); }));
    const int sl = k.to;
    ASSERT_EQ(V.ScreenLines, sl);
    EXPECT_EQ(Row(sl - 3, 3, 72), BottomBorder(72));
    EXPECT_EQ(TrimBlanks(Row(sl - 5, 4, 69)), "Recherche terminée  -  40 fichiers"_cp);
    EXPECT_EQ(ListRow(sl - 6).substr(0, 32), Pad("Zone 2", 20) + "N2_20.ZIP   ");
    EXPECT_TRUE(Reversed(sl - 6, 4));
    EXPECT_EQ(Row(sl - 2, 4, 72) + Row(sl - 1) + Row(sl), std::string(232, ' '));
  }
}

// The entry line of the tag list: name as stored, size, time and rate.
std::string TagLine(const std::string& name, const std::string& size, const std::string& time) {
  return "  " + Pad(name, 12) + "  " + size + " soit  " + time + " / 2400 CPS";
}

// Space tags the entry found as the viewer's tag does: one area block,
// then the entry lines; an entry of another area opens a block of its own.
TEST_F(SearchTest, SpaceTagsIntoTheTagList) {
  Load(ThreeAreas());
  const std::string start = ReadFile("tagList");
  Ask("*.ZIP");
  rec_->Key(" ").Ext(80).Ext(80).Key(" ").Ext(80).Key(" ").Idle();
  EXPECT_TRUE(RunOut([] { MainMenu(); }));
  EXPECT_EQ(ReadFile("tagList"),
            start + CrLf({"", "> Zone 1 : Utilitaires", TagLine("ARC.ZIP", "1000", "1s"), "",
                          "> Zone 3 : Modems", TagLine("MODEM.ZIP", "300", "1s"),
                          TagLine("TERM.ZIP", "7000", "3s")}));
  EXPECT_EQ(rec_->beeps.size(), 3u);
  // The block written last is not the viewed area's.
  EXPECT_EQ(V.TagState, 0);
}

// A tag of an entry of the viewed area writes the block the viewer's own
// next tag then uses.
TEST_F(SearchTest, ATagInTheViewedAreaCountsForTheViewer) {
  Load(ThreeAreas());
  const std::string start = ReadFile("tagList");
  Ask("arc");
  rec_->Key(" ").Key("\x1b").Key(" ").Idle();
  EXPECT_TRUE(RunOut([] { ViewEntries(V.CurrentArea); }));
  EXPECT_EQ(V.TagState, 1);
  EXPECT_EQ(ReadFile("tagList"),
            start + CrLf({"", "> Zone 1 : Utilitaires", TagLine("ARC.ZIP", "1000", "1s"),
                          TagLine("ARC.ZIP", "1000", "1s")}));
}

// Escape while the listing is read stops the scan: the entries found so
// far stay listed.
TEST_F(SearchTest, EscapeStopsTheScanOfALargeListing) {
  Load(ManyEntries(40, 4000));
  rec_->on_tick = [&](const ::Screen&) { rec_->clock += 0.02; };
  rec_->Key("/").Type("*.zip").Key("\r").Key("\x1b").Idle(2);
  EXPECT_TRUE(RunOut([] { MainMenu(); }));
  std::string progress = Progress();
  ASSERT_EQ(progress.rfind("Arrêté à "_cp, 0), 0u) << progress;
  int percent = std::stoi(progress.substr(9));
  EXPECT_GT(percent, 0);
  EXPECT_LT(percent, 100);
  size_t found = static_cast<size_t>(std::stoi(progress.substr(progress.find("-  ") + 3)));
  EXPECT_GT(found, 16u);
  EXPECT_LT(found, 10000u);
  EXPECT_EQ(ListRow(4).substr(0, 32), Pad("Zone 1", 20) + "N1_1.ZIP    ");
}

TEST_F(SearchTest, MoreThanTenThousandHits) {
  Load(ManyEntries(3, 4000));
  Ask("*.ZIP");
  rec_->Key(kEnd).Idle();
  EXPECT_TRUE(RunOut([] { MainMenu(); }));
  EXPECT_EQ(Progress(), "Plus de 10000 fichiers : les 10000 premiers sont listés"_cp);
  EXPECT_EQ(ListRow(kSl - 6).substr(0, 32), Pad("Zone 3", 20) + "N3_2000.ZIP ");
}

TEST_F(SearchTest, HomeAndEndInTheChooserAndTheViewer) {
  Load(ManyEntries(30, 20));
  const struct {
    std::vector<std::string> keys;
    float area;
  } kChooser[] = {{{kEnd}, 30}, {{kEnd, kHome}, 1}, {{"G", "O", "g", "o"}, 1}};
  for (const auto& c : kChooser) {
    for (const std::string& k : c.keys) rec_->Key(k);
    rec_->Key("\r");
    float current = 5;
    ChooseArea(current);
    EXPECT_EQ(current, c.area) << c.keys.size();
  }
  Extract(1);
  const struct {
    std::vector<std::string> keys;
    const char* name;
  } kViewer[] = {{{kEnd}, "N1_20.ZIP"}, {{kEnd, kHome}, "N1_1.ZIP"}, {{"o", "O", "G"}, "N1_1.ZIP"}};
  for (const auto& c : kViewer) {
    for (const std::string& k : c.keys) rec_->Key(k);
    rec_->Idle();
    EXPECT_TRUE(RunOut([] { ViewEntries(V.CurrentArea); }));
    EXPECT_EQ(Row(5, 4, 13 + std::string(c.name).size()), "Fichier    : " + std::string(c.name));
  }
}

// Tags from the results go under the heading of the hit's own area,
// whatever the chooser has highlighted and whatever area is on view; the
// viewer's next tag then writes its own area's heading when the heading
// written last is another area's. Normal and door mode.
TEST_F(SearchTest, TagsFromTheResultsGoUnderTheHitsOwnArea) {
  const std::string one = "> Zone 1 : Utilitaires", two = "> Zone 2 : Jeux",
                    three = "> Zone 3 : Modems";
  const std::string arc = TagLine("ARC.ZIP", "1000", "1s"), jeu = TagLine("JEU.ZIP", "500", "1s"),
                    modem = TagLine("MODEM.ZIP", "300", "1s");
  const struct {
    const char* what;
    void (*script)(SearchTest&);
    std::vector<std::string> tags;
  } kCases[] = {
      {"viewer M, chooser on area 2, a tag of JEU, viewer M",
       [](SearchTest& t) {
         t.rec_->Key("M").Key("\x1b");
         t.RunOut([] { ViewEntries(V.CurrentArea); });
         t.rec_->Ext(80);
         t.Ask("jeu");
         t.rec_->Key(" ").Key("\x1b").Key("\x1b");
         ChooseArea(V.CurrentArea);
         t.rec_->Key("M").Key("\x1b");
         t.RunOut([] { ViewEntries(V.CurrentArea); });
       },
       {"", one, arc, "", two, jeu, "", one, arc}},
      {"chooser on area 2, a tag of JEU, viewer M",
       [](SearchTest& t) {
         t.rec_->Ext(80);
         t.Ask("jeu");
         t.rec_->Key(" ").Key("\x1b").Key("\x1b");
         ChooseArea(V.CurrentArea);
         t.rec_->Key("M").Key("\x1b");
         t.RunOut([] { ViewEntries(V.CurrentArea); });
       },
       {"", two, jeu, "", one, arc}},
      {"chooser on area 2, a tag of ARC (the area on view), viewer M",
       [](SearchTest& t) {
         t.rec_->Ext(80);
         t.Ask("arc");
         t.rec_->Key(" ").Key("\x1b").Key("\x1b");
         ChooseArea(V.CurrentArea);
         t.rec_->Key("M").Key("\x1b");
         t.RunOut([] { ViewEntries(V.CurrentArea); });
       },
       {"", one, arc, arc}},
      {"chooser on area 3, a tag of MODEM (the highlighted area), viewer M",
       [](SearchTest& t) {
         t.rec_->Ext(80).Ext(80);
         t.Ask("modem.zip");
         t.rec_->Key(" ").Key("\x1b").Key("\x1b");
         ChooseArea(V.CurrentArea);
         t.rec_->Key("M").Key("\x1b");
         t.RunOut([] { ViewEntries(V.CurrentArea); });
       },
       {"", three, modem, "", one, arc}},
      {"from the viewer: a tag of JEU, then M",
       [](SearchTest& t) {
         t.Ask("jeu");
         t.rec_->Key(" ").Key("\x1b").Key("M").Key("\x1b");
         t.RunOut([] { ViewEntries(V.CurrentArea); });
       },
       {"", two, jeu, "", one, arc}},
      {"from the menu: tags of JEU and ARC, then the viewer's M",
       [](SearchTest& t) {
         t.Ask("*.zip");
         t.rec_->Ext(80).Key(" ").Ext(72).Key(" ").Key("\x1b").Idle();
         t.RunOut([] { MainMenu(); });
         t.rec_->Key("M").Key("\x1b");
         t.RunOut([] { ViewEntries(V.CurrentArea); });
       },
       {"", two, jeu, "", one, arc, arc}},
  };
  for (int door : {0, 1}) {
    for (const auto& c : kCases) {
      Load(ThreeAreas());
      V.DoorMode = static_cast<int16_t>(door);
      V.TagState = 0;
      const std::string start = ReadFile("tagList");
      c.script(*this);
      EXPECT_EQ(ReadFile("tagList"), start + CrLf(c.tags)) << c.what << ", door " << door;
      EXPECT_EQ(V.CurrentArea, 1) << c.what;
    }
  }
}

// Wildcards as users mean them: "*" takes the point too, the whole name
// must match; "0 fichier" in the singular.
TEST_F(SearchTest, WildcardsFindWhatTheySay) {
  Load(CrLf({"Zone 1 : Utilitaires", EntryLine("CATDISK3.ZIP", 61234, "Catalogueur"),
             EntryLine("DECAT.ZIP", 10, "Inverse"), EntryLine("CAT.TXT", 5, "Notice"),
             "Zone 2 : Jeux", EntryLine("JEU01.EXE", 500, "Jeu"),
             EntryLine("JEU1.ZIP", 400, "Jeu court"), EntryLine("ZIPPER.EXE", 300, "Outil")}));
  const struct {
    const char* text;
    std::vector<std::string> names;
    const char* progress;
  } kCases[] = {
      {"cat*", {"CATDISK3.ZIP", "CAT.TXT"}, "2 fichiers"},
      {"*zip*", {"CATDISK3.ZIP", "DECAT.ZIP", "JEU1.ZIP", "ZIPPER.EXE"}, "4 fichiers"},
      {"*.ZIP", {"CATDISK3.ZIP", "DECAT.ZIP", "JEU1.ZIP"}, "3 fichiers"},
      {"JEU??.*", {"JEU01.EXE"}, "1 fichier"},
      {"CAT*.*", {"CATDISK3.ZIP", "CAT.TXT"}, "2 fichiers"},
      {"zip*", {"ZIPPER.EXE"}, "1 fichier"},
      {"*.COM", {}, "0 fichier"},
  };
  for (const auto& c : kCases) {
    Ask(c.text);
    EXPECT_TRUE(RunOut([] { MainMenu(); }));
    EXPECT_EQ(Progress(), "Recherche terminée  -  "_cp + c.progress) << c.text;
    for (size_t i = 0; i < c.names.size(); ++i)
      EXPECT_EQ(TrimBlanks(ListRow(4 + static_cast<int>(i)).substr(20, 12)), c.names[i]) << c.text;
    EXPECT_EQ(ListRow(4 + static_cast<int>(c.names.size())), std::string(69, ' ')) << c.text;
  }
}

// The keys a terminal sends for `bytes`: UTF-8 from a terminal, cp437
// bytes from a BBS link.
std::vector<std::string> KeysOf(const std::string& bytes, bool cp437) {
  InputParser in(cp437);
  in.Feed(bytes, 0);
  std::vector<std::string> keys;
  for (std::string k = in.NextKey(1); !k.empty(); k = in.NextKey(1)) keys.push_back(k);
  return keys;
}

// The search line takes every printable character, accented capitals and
// quotes too, as UTF-8 or as cp437 bytes; a text typed without accents
// finds the accented words.
TEST_F(SearchTest, TheSearchLineTakesEveryLetter) {
  Load(CrLf({"Zone 1 : Cartes",
             EntryLine("CARTES.ZIP", 900,
                       "Cartes de g\x82"
                       "ographie, fen\x88"
                       "tres"),
             "Zone 2 : \x90"
             "ducation",
             EntryLine("CIVIQUE.ZIP", 800,
                       "\x90"
                       "ducation civique"),
             EntryLine("GUIDE.TXT", 700,
                       "Le guide \"<d\x82"
                       "but>\"")}));
  const struct {
    const char* utf8;
    const char* cp437;
    const char* name;
  } kCases[] = {
      {"fenêtre", "fen\x88tre", "CARTES.ZIP"},
      {"fenetre", "fenetre", "CARTES.ZIP"},
      {"Éduc",
       "\x90"
       "duc",
       "CIVIQUE.ZIP"},
      {"\"<début>\"",
       "\"<d\x82"
       "but>\"",
       "GUIDE.TXT"},
  };
  for (const auto& c : kCases) {
    for (bool link : {false, true}) {
      std::vector<std::string> keys = KeysOf(link ? c.cp437 : c.utf8, link);
      rec_->Key("/");
      for (const std::string& k : keys) rec_->Key(k);
      rec_->Idle(2);
      EXPECT_TRUE(RunOut([] { MainMenu(); }));
      EXPECT_EQ(Row(11, 26, static_cast<int>(std::string(c.cp437).size())), c.cp437)
          << c.utf8 << (link ? " from a link" : " typed");
      // The script ran out on the search line: again, with Enter.
      rec_->Key("/");
      for (const std::string& k : keys) rec_->Key(k);
      rec_->Key("\r").Idle(2);
      EXPECT_TRUE(RunOut([] { MainMenu(); }));
      EXPECT_EQ(Progress(), "Recherche terminée  -  1 fichier"_cp) << c.utf8;
      EXPECT_EQ(TrimBlanks(ListRow(4).substr(20, 12)), c.name) << c.utf8;
    }
  }
}

// An entry whose size cannot be held is listed with size 0, as its area
// shows it, and the search goes on.
TEST_F(SearchTest, AnOversizedSizeIsZero) {
  Load(CrLf({"Zone 1 : Divers", Pad("HUGE.ZIP", 12) + "9E999999 trop grand",
             EntryLine("APRES.ZIP", 10, "ensuite")}));
  Ask("*.zip");
  EXPECT_TRUE(RunOut([] { MainMenu(); }));
  EXPECT_EQ(Progress(), "Recherche terminée  -  2 fichiers"_cp);
  EXPECT_EQ(ListRow(4), HitText("Zone 1 : Divers", "HUGE.ZIP", "0", "trop grand"));
  EXPECT_EQ(V.EntrySizes[1], 0);
}

// The results stand on a clean desk: from the viewer, the same cells as
// from the main menu.
TEST_F(SearchTest, TheResultsStandOnACleanDesk) {
  Load(ThreeAreas());
  Ask("modem");
  EXPECT_TRUE(RunOut([] { MainMenu(); }));
  const std::string from_menu = Desk();
  Ask("modem");
  EXPECT_TRUE(RunOut([] { ViewEntries(V.CurrentArea); }));
  EXPECT_EQ(Desk(), from_menu);
  for (int r = 2; r < kSl; ++r)
    for (int col : {1, 2, 76, 77, 78, 79, 80})
      EXPECT_EQ(CellBg(Con().CellAt(r, col)), V.DeskBg) << r << "," << col;
}

}  // namespace
