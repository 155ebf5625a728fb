// What is new, on the scripted console: the notice when a listing opens,
// the Nouveautés list from the viewer, the menu and the chooser, a tag
// from it, opening an entry, the date line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/errors.h"
#include "main/area_chooser.h"
#include "main/door.h"
#include "main/news_list.h"
#include "main/startup.h"
#include "main/viewer.h"
#include "main/visits.h"
#include "screen/browse_fixture.h"

namespace {

constexpr int kSl = 25;

std::vector<std::string> Before() {
  return {"Zone 1 : Utilitaires", EntryLine("ARC.ZIP", 1000, "Archiveur"),
          EntryLine("UTIL.EXE", 2000, "Outil"), "Zone 2 : Jeux", EntryLine("JEU.ZIP", 500, "Jeu")};
}

// Two new entries (one in each area) and one whose size changed.
std::vector<std::string> After() {
  return {"Zone 1 : Utilitaires",
          EntryLine("ARC.ZIP", 1000, "Archiveur"),
          EntryLine("UTIL.EXE", 2100, "Outil"),
          EntryLine("NEUF.ZIP", 10, "Tout neuf"),
          "Zone 2 : Jeux",
          EntryLine("JEU.ZIP", 500, "Jeu"),
          EntryLine("DAMES.ZIP", 70, "Jeu de dames")};
}

class NewsTest : public BrowseTest {
 public:
  void SetUp() override {
    BrowseTest::SetUp();
    V.NewsOn = true;
    V.ScreenLines = kSl;
    Con().MouseReset();
  }
  void TearDown() override {
    Door = DoorRun{};
    if (V.ListingCatalogue.fd >= 0) ::close(V.ListingCatalogue.fd);
    V.ListingCatalogue = Catalogue{};
    BrowseTest::TearDown();
  }
  // A new version of the listing opened as the load sequence does, in a
  // run of its own.
  void Open(const std::vector<std::string>& lines) {
    BeginAnotherRun();
    Load(CrLf(lines));
    TakeLook();
  }
  // The listing replaced by a new version, with a later date; `opened`
  // runs after its index and before the look is taken.
  void Replace(const std::vector<std::string>& lines, const std::function<void()>& opened = {}) {
    WriteFile("files.lst", CrLf(lines));
    timespec times[2] = {{0, UTIME_OMIT}, {1800000000 + ++version_, 0}};
    ::utimensat(AT_FDCWD, (dir_ + "/files.lst").c_str(), times, 0);
    BeginAnotherRun();
    float count = 0;
    IndexAreas(count);
    V.AreaCount = count;
    V.AreaCountInt = ToInt32(count);
    Extract(1);
    if (opened) opened();
    TakeLook();
  }
  template <typename F>
  bool RunOut(F f) {
    try {
      f();
      return false;
    } catch (const ScriptStop&) {
      return true;
    }
  }
  std::string ListRow(int row) { return Row(row, 4, 69); }
  int version_ = 0;
};

std::string NewsLine(const std::string& area, const std::string& name, const std::string& size,
                     const std::string& desc) {
  return Pad(Pad(area.substr(0, 19), 20) + Pad(name, 12) + std::string(9 - size.size(), ' ') +
                 size + "  " + desc,
             69);
}

TEST_F(NewsTest, AFirstOpenSaysSoOnTheLastRowUntilAKey) {
  Open(Before());
  script_->Idle(2);
  EXPECT_TRUE(RunOut([] { ViewEntries(V.CurrentArea); }));
  EXPECT_EQ(Row(kSl),
            Pad(" Première visite : les nouveautés seront signalées à la prochaine"_cp, 80));
  EXPECT_EQ(CellBg(Con().CellAt(kSl, 2)), V.MenuBg);
}

TEST_F(NewsTest, AReplacedListingIsAnnouncedThenAKeyActsAsEver) {
  Open(Before());
  Replace(After());
  const std::string day = FrenchDay(V.LastLook);
  RecordingBackend& rec = RecordSpinner(0, 0);
  Con().MouseReset();
  std::string before_key;
  rec.on_poll = [&](int poll) {
    if (poll == 2) before_key = Row(kSl);
  };
  rec.Idle(2).Ext(80).Idle(2);
  EXPECT_TRUE(RunOut([] { ViewEntries(V.CurrentArea); }));
  EXPECT_EQ(before_key, Pad(" 3 nouveaux fichiers depuis le " + day + " : N pour les voir", 80));
  // The Down key took the notice away and moved, as without it.
  EXPECT_EQ(Row(kSl), std::string(80, ' '));
  EXPECT_TRUE(V.NewsNotice.empty());
  EXPECT_TRUE(Reversed(11, 63));  // the second entry is selected
}

// A start folder that refuses the new catalogue: what is new is told
// first, then, at the next key, why it will not be kept.
TEST_F(NewsTest, WhatIsNewIsToldBeforeWhyItIsNotKept) {
  Open(Before());
  // The pass leaves its notice as it does where the catalogue cannot be
  // written (tests run as root, so no folder refuses it here).
  const std::string refused = "Dossier de départ protégé : les nouveautés ne sont pas retenues"_cp;
  Replace(After(), [&] { V.NewsNotice = refused; });
  const std::string day = FrenchDay(V.LastLook);
  RecordingBackend& rec = RecordSpinner(0, 0);
  Con().MouseReset();
  std::vector<std::string> rows;
  rec.on_poll = [&](int poll) {
    if (poll == 2 || poll == 5 || poll == 8) rows.push_back(Row(kSl));
  };
  rec.Idle(2).Ext(80).Idle(2).Ext(80).Idle(2);
  EXPECT_TRUE(RunOut([] { ViewEntries(V.CurrentArea); }));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], Pad(" 3 nouveaux fichiers depuis le " + day + " : N pour les voir", 80));
  EXPECT_EQ(rows[1], Pad(" " + refused, 80)) << "after the first key";
  EXPECT_EQ(rows[2], std::string(80, ' ')) << "after the second";
  EXPECT_TRUE(Reversed(12, 63)) << "both keys acted: the third entry is selected";
  EXPECT_TRUE(V.NewsNotice.empty());
}

TEST_F(NewsTest, TheListFromTheViewerHoldsTheNewEntriesOfEveryArea) {
  Open(Before());
  Replace(After());
  const std::string day = FrenchDay(V.LastLook);
  script_->Key("n").Idle(3);
  EXPECT_TRUE(RunOut([] { ViewEntries(V.CurrentArea); }));
  EXPECT_NE(Row(3).find(" Nouveautés depuis le "_cp + day + " : 3 fichiers "), std::string::npos)
      << Row(3);
  EXPECT_EQ(ListRow(4),
            NewsLine("Zone 1 : Utilitaires", "UTIL.EXE", "2100", "mis à jour  Outil"_cp));
  EXPECT_EQ(ListRow(5), NewsLine("Zone 1 : Utilitaires", "NEUF.ZIP", "10", "Tout neuf"));
  EXPECT_EQ(ListRow(6), NewsLine("Zone 2 : Jeux", "DAMES.ZIP", "70", "Jeu de dames"));
  EXPECT_EQ(TrimBlanks(ListRow(7)), "");
  EXPECT_TRUE(Reversed(4, 5));
  EXPECT_EQ(TrimBlanks(Row(kSl - 5, 4, 69)),
            "Entrée : voir   Espace : marquer   D : depuis un autre jour"_cp);
}

TEST_F(NewsTest, EnterOpensTheEntrysAreaOnIt) {
  Open(Before());
  Replace(After());
  script_->Ext(80).Ext(80).Key("\r");
  int entry = 0;
  EXPECT_TRUE(ShowNews(entry));
  EXPECT_EQ(V.CurrentArea, 2.0f);
  EXPECT_EQ(entry, 2);
  EXPECT_EQ(V.EntryNames[static_cast<size_t>(entry)], "DAMES.ZIP   ");
}

TEST_F(NewsTest, NFromTheMenuAndTheChooserOpensTheList) {
  Open(Before());
  Replace(After());
  script_->Key("N").Idle(2);
  EXPECT_TRUE(RunOut([] { MainMenu(); }));
  EXPECT_EQ(ListRow(6), NewsLine("Zone 2 : Jeux", "DAMES.ZIP", "70", "Jeu de dames"));
  script_->Key("N").Key("\x1b").Idle(2);
  float current = 1;
  EXPECT_TRUE(RunOut([&] { ChooseArea(current); }));
  // Back from the list, the chooser is there again with its areas.
  EXPECT_EQ(ListRow(4).substr(0, 20), "Zone 1 : Utilitaires");
}

TEST_F(NewsTest, SpaceTagsUnderTheEntrysOwnArea) {
  Open(Before());
  Replace(After());
  const std::string start = ReadFile("tagList");
  script_->Ext(80).Key(" ").Ext(80).Key(" ").Key("\x1b");
  int entry = 0;
  EXPECT_FALSE(ShowNews(entry));
  const std::string tags = ReadFile("tagList").substr(start.size());
  EXPECT_NE(tags.find("\r\n> Zone 1 : Utilitaires\r\n  NEUF.ZIP"), std::string::npos) << tags;
  EXPECT_NE(tags.find("\r\n> Zone 2 : Jeux\r\n  DAMES.ZIP"), std::string::npos) << tags;
  EXPECT_EQ(script_->beeps.size(), 2u);
}

TEST_F(NewsTest, DAsksForAnotherDay) {
  Open(Before());
  Replace(After());
  const std::string day = FrenchDay(V.LastLook);
  script_->Key("d").Idle(2);
  EXPECT_TRUE(RunOut([] {
    int entry = 0;
    ShowNews(entry);
  }));
  EXPECT_EQ(Row(11, 22, 11), "Depuis le :");
  EXPECT_EQ(Row(11, 35, 9), day.substr(1));  // the cursor blinks on its first digit
  EXPECT_NE(Row(11).find("JJ/MM/AAAA"), std::string::npos);
  // A day to come: nothing was first seen since.
  script_->Key("d").Type("01/01/2099").Key("\r").Idle(2);
  EXPECT_TRUE(RunOut([] {
    int entry = 0;
    ShowNews(entry);
  }));
  EXPECT_NE(Row(3).find(" Nouveautés depuis le 01/01/2099 : 0 fichier "_cp), std::string::npos)
      << Row(3);
  EXPECT_EQ(TrimBlanks(ListRow(4)), "");
  // A long time ago: everything seen after the first look, and the title
  // says that it counts from there (what the first look saw has no age).
  script_->Key("d").Type("01/01/2000").Key("\r").Idle(2);
  EXPECT_TRUE(RunOut([] {
    int entry = 0;
    ShowNews(entry);
  }));
  const std::string first = FrenchDay(V.ListingCatalogue.moments.front());
  EXPECT_NE(Row(3).find(" Nouveautés depuis la première visite, le "_cp + first + " : 3 fichiers "),
            std::string::npos)
      << Row(3);
  EXPECT_EQ(Row(3).find("2000"), std::string::npos) << Row(3);
  // A text that is no day: a beep, and the list stays.
  size_t beeps = script_->beeps.size();
  script_->Key("d").Type("31/02/2026").Key("\r").Idle(2);
  EXPECT_TRUE(RunOut([] {
    int entry = 0;
    ShowNews(entry);
  }));
  EXPECT_EQ(script_->beeps.size(), beeps + 1);
  EXPECT_NE(Row(3).find(day), std::string::npos) << Row(3);
}

TEST_F(NewsTest, NothingNewSaysSo) {
  Open(Before());
  Open(Before());
  EXPECT_TRUE(V.NewsNotice.empty());
  script_->Idle(2);
  int entry = 0;
  EXPECT_TRUE(RunOut([&] { ShowNews(entry); })) << Row(3) << Row(kSl - 5);
  EXPECT_NE(Row(3).find(": 0 fichier "), std::string::npos) << Row(3);
}

// A door caller's notice keeps its key on the 80 columns of the last row,
// whatever the count.
// DOOR.SYS's last new-files scan date counts when the BBS's scan came after
// the caller's last visit to the door. A BBS that writes an old fixed date
// there (ENiGMA writes 07/07/90 for everyone) leaves the visit in force.
TEST_F(NewsTest, ADoorSysScanDateBeforeTheLastVisitLeavesTheVisit) {
  std::time_t tomorrow = std::time(nullptr) + 86400 * 2;
  std::tm tm{};
  ::localtime_r(&tomorrow, &tm);
  char later[16];
  std::strftime(later, sizeof later, "%m/%d/%y", &tm);
  struct {
    const char* scan;
    bool visit_wins;
  } const kCases[] = {{"07/07/90", true}, {later, false}};
  for (const auto& c : kCases) {
    V.DoorMode = 1;
    Door.have_drop = true;
    Door.drop.user_record = c.visit_wins ? 7 : 8;
    Door.drop.last_scan = c.scan;
    Open(Before());
    Replace(After());
    EXPECT_EQ(V.LastLookIsVisit, c.visit_wins) << c.scan;
    if (c.visit_wins) {
      EXPECT_EQ(V.NewsNotice,
                "3 nouveaux fichiers depuis votre dernière visite : N pour les voir"_cp)
          << c.scan;
    } else {
      EXPECT_EQ(V.LastLook, DayStartFrom(c.scan)) << c.scan;
    }
    V.NewsNotice.clear();
  }
}

TEST_F(NewsTest, ADoorCallersNoticeEndsWithTheKeyOnTheLastRow) {
  Open(Before());
  Replace(After());
  ASSERT_NE(V.LastLook, 0u);
  V.DoorMode = 1;
  V.LastLookIsVisit = true;
  const std::string tail = " : N pour les voir";
  for (int64_t count : {int64_t{1}, int64_t{3}, int64_t{56}, int64_t{20000}}) {
    V.NewsNotice = NewsNoticeText(count);
    ShowNewsNotice();
    std::string row = Row(kSl);
    EXPECT_EQ(row.substr(0, 1 + std::to_string(count).size() + 1),
              " " + std::to_string(count) + " ")
        << row;
    EXPECT_NE(row.find("depuis votre dernière visite"_cp), std::string::npos) << row;
    std::string shown = row.substr(0, row.find_last_not_of(' ') + 1);
    EXPECT_GE(shown.size(), tail.size()) << row;
    EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), tail.size())), tail) << row;
    EndNewsNotice();
  }
}

}  // namespace
