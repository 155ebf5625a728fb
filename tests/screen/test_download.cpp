// The door's download screen on the scripted console: the tagged files
// found or not, the total against the time left, untagging, the transfer's
// outcome in the tag list. The transfer itself is replaced by a runner that
// does what sz -u does with what it sends (removes the link it was given);
// the end-to-end tests run the real sz.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/errors.h"
#include "main/door.h"
#include "main/download.h"
#include "main/startup.h"
#include "main/sysop_log.h"
#include "main/taglist.h"
#include "screen/browse_fixture.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

class DownloadTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    Door = DoorRun{};
    fs::create_directories(Host("files/a"));
    fs::create_directories(Host("files/b"));
    WriteFile("files/a/Outils.zip", std::string(999, 'o'));
    WriteFile("files/b/JEU.ZIP", std::string(600000, 'j'));
    WriteFile("files/a/LISEZ.MOI", "un");
    WriteFile("files/b/LISEZ.MOI", "deux");
    Load(CrLf({"Zone 1", EntryLine("OUTILS.ZIP", 999, "des outils"),
               EntryLine("JEU.ZIP", 600000, "un jeu"), EntryLine("LISEZ.MOI", 0, "deux fois"),
               EntryLine("ABSENT.ZIP", 10, "nulle part")}));
    V.DoorMode = 1;
    V.FileFolders = {"files"};
    WriteFile("tagList", "logo\r\n");
    V.TagState = -1;
    for (float e = 1; e <= 4; ++e) TagEntry(1, e);
    TagEntry(1, 1);  // tagged twice: one file
  }
  void TearDown() override {
    SetDownloadRunner(nullptr);
    BrowseTest::TearDown();
  }
  // The screen with the script given, until Escape or the script's end.
  void Run() {
    try {
      ShowDownloads();
    } catch (const ScriptStop&) {
    }
  }
  std::vector<std::string> TaggedNames() {
    std::vector<std::string> names;
    for (const TaggedFile& f : ReadTaggedFiles()) names.push_back(f.name);
    return names;
  }
};

TEST_F(DownloadTest, ShowsEachFileFoundOrNotAndTheTotal) {
  Run();
  EXPECT_EQ(TrimBlanks(Row(5, 5, 72)), "OUTILS.ZIP            999   1s              trouvé"_cp);
  EXPECT_EQ(TrimBlanks(Row(6, 5, 72)), "JEU.ZIP            600000   4mn 11s         trouvé"_cp);
  EXPECT_EQ(TrimBlanks(Row(7, 5, 72)), "LISEZ.MOI               0   1s              ambigu");
  EXPECT_EQ(TrimBlanks(Row(8, 5, 72)), "ABSENT.ZIP             10   1s              introuvable");
  EXPECT_EQ(TrimBlanks(Row(9, 5, 72)), "");
  EXPECT_TRUE(Reversed(5, 5)) << "the first file is selected";
  EXPECT_EQ(TrimBlanks(Row(20, 5, 72)),
            "Envoi : 2 fichiers, 600999 octets =-> 4mn 11s ; sans limite de temps");
  EXPECT_NE(Row(22).find("< Envoyer : Entrée >"_cp), std::string::npos);
}

// Space takes the selected file off the list and out of the tag list file.
TEST_F(DownloadTest, SpaceUntags) {
  script_->Key("\0P"s).Key(" ");
  Run();
  EXPECT_EQ(TaggedNames(), (std::vector<std::string>{"OUTILS.ZIP", "LISEZ.MOI", "ABSENT.ZIP"}));
  EXPECT_EQ(TrimBlanks(Row(6, 5, 12)), "LISEZ.MOI");
  EXPECT_EQ(TrimBlanks(Row(21, 5, 72)), "JEU.ZIP retiré de la liste"_cp);
  EXPECT_NE(Row(20).find("1 fichier, 999 octets"), std::string::npos) << Row(20);
}

TEST_F(DownloadTest, TheTotalMustFitTheTimeLeft) {
  // 600999 bytes at 2400 CPS take 251 s: 4 minutes and 11 s against 1.
  Con().SetLimits(DoorLimits(1, 5, 60));
  bool ran = false;
  SetDownloadRunner([&](const LinkChild&) {
    ran = true;
    return LinkChildResult{LinkChildEnd::kExited, 0};
  });
  script_->Key("\r");
  Run();
  EXPECT_FALSE(ran);
  EXPECT_EQ(TrimBlanks(Row(21, 5, 72)), "Il manque 4 minutes : retirez des fichiers");
  EXPECT_NE(Row(20).find("temps restant : 0 mn"), std::string::npos) << Row(20);
  // Without the big one it fits.
  script_->Key("\0P"s).Key(" ").Key("\r");
  Run();
  EXPECT_TRUE(ran);
}

TEST_F(DownloadTest, WithoutSzTheScreenSaysSoAndTheLogSaysWhy) {
  const char* old = std::getenv("PATH");
  std::string path = old ? old : "";
  fs::create_directories(Host("emptybin"));
  ::setenv("PATH", Host("emptybin").c_str(), 1);
  StartSysopLog(dir_, 3, "Jean");
  script_->Key("\r");
  Run();
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(TrimBlanks(Row(21, 5, 72)), "Téléchargement indisponible"_cp);
  std::string log = ReadFile("VORLIX.LOG");
  EXPECT_NE(log.find("sz (paquet lrzsz) est introuvable"), std::string::npos) << log;
}

// The runner gets sz's command line on links named as the files, opened by
// vorlix; it "sends" the first one as sz -u does (removing its link), then
// fails. Sent files leave the tag list, the rest stay.
TEST_F(DownloadTest, WhatWasSentLeavesTheTagList) {
  std::vector<std::string> args;
  std::string first_bytes;
  SetDownloadRunner([&](const LinkChild& child) {
    args = child.args;
    std::ifstream in(child.folder + "/" + args[5], std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    first_bytes = ss.str();
    fs::remove(child.folder + "/" + args[5]);
    return LinkChildResult{LinkChildEnd::kExited, W_EXITCODE(1, 0)};
  });
  script_->Key("\r");
  Run();
  ASSERT_EQ(args.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 5),
            (std::vector<std::string>{"sz", "-q", "-e", "-u", "--"}));
  EXPECT_EQ(fs::path(args[5]).filename(), "Outils.zip") << "sent under its name on disk";
  EXPECT_EQ(fs::path(args[6]).filename(), "JEU.ZIP");
  EXPECT_EQ(first_bytes, std::string(999, 'o'));
  EXPECT_EQ(TrimBlanks(Row(5, 49, 12)), "envoyé"_cp);
  EXPECT_EQ(TrimBlanks(Row(6, 49, 12)), "non envoyé"_cp);
  EXPECT_EQ(TrimBlanks(Row(21, 5, 72)), "1 fichier envoyé, 1 non envoyé"_cp);
  EXPECT_EQ(TaggedNames(), (std::vector<std::string>{"JEU.ZIP", "LISEZ.MOI", "ABSENT.ZIP"}));
  std::string tags = ReadFile("tagList");
  EXPECT_EQ(tags.find("OUTILS.ZIP"), std::string::npos) << "both of its lines went";
  EXPECT_EQ(tags.find("> Zone 1"), tags.rfind("> Zone 1")) << tags;
}

// sz ends well but kept its links (it took the receiver's answers for
// skips): every file it was given arrived.
TEST_F(DownloadTest, ATransferThatEndsWellSendsEveryFileWhateverTheLinks) {
  SetDownloadRunner([&](const LinkChild&) {
    return LinkChildResult{LinkChildEnd::kExited, W_EXITCODE(0, 0)};
  });
  StartSysopLog(dir_, 3, "Jean");
  script_->Key("\r");
  Run();
  EXPECT_EQ(TrimBlanks(Row(21, 5, 72)), "2 fichiers envoyés, 0 non envoyé"_cp);
  EXPECT_EQ(TaggedNames(), (std::vector<std::string>{"LISEZ.MOI", "ABSENT.ZIP"}));
  // The log tells the start of the transfer from its outcome.
  std::string log = ReadFile("VORLIX.LOG");
  EXPECT_NE(log.find("téléchargement : envoi de 2 fichiers par ZMODEM\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("2 envoyé(s), 0 non envoyé(s) (sz fini, code 0)"), std::string::npos) << log;
}

// sz ends well having removed one link: the receiver took that file and
// skipped the other (a client's "skip existing"), which stays tagged.
TEST_F(DownloadTest, ALinkKeptBesideOneRemovedIsAFileTheReceiverSkipped) {
  SetDownloadRunner([&](const LinkChild& child) {
    fs::remove(child.folder + "/" + child.args[5]);
    return LinkChildResult{LinkChildEnd::kExited, W_EXITCODE(0, 0)};
  });
  script_->Key("\r");
  Run();
  EXPECT_EQ(TrimBlanks(Row(5, 49, 12)), "envoyé"_cp);
  EXPECT_EQ(TrimBlanks(Row(6, 49, 12)), "non envoyé"_cp);
  EXPECT_EQ(TrimBlanks(Row(21, 5, 72)), "1 fichier envoyé, 1 non envoyé"_cp);
  EXPECT_EQ(TaggedNames(), (std::vector<std::string>{"JEU.ZIP", "LISEZ.MOI", "ABSENT.ZIP"}));
}

// A found file replaced by another after the lookup is not sent, and the
// outcome counts it among those not sent.
TEST_F(DownloadTest, AFileSwappedSinceTheLookupIsCountedAsNotSent) {
  RecordingBackend& rec = RecordSpinner(0, 0);
  rec.on_poll = [&](int poll) {
    if (poll != 1) return;
    fs::rename(Host("files/b/JEU.ZIP"), Host("files/b/ancien"));
    WriteFile("files/b/JEU.ZIP", std::string(600000, 'x'));
  };
  std::vector<std::string> sent;
  SetDownloadRunner([&](const LinkChild& child) {
    sent.assign(child.args.begin() + 5, child.args.end());
    for (const std::string& name : sent) fs::remove(child.folder + "/" + name);
    return LinkChildResult{LinkChildEnd::kExited, W_EXITCODE(0, 0)};
  });
  rec.Key("\r");
  Run();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(fs::path(sent[0]).filename(), "Outils.zip");
  EXPECT_EQ(TrimBlanks(Row(6, 49, 12)), "non envoyé"_cp);
  EXPECT_EQ(TrimBlanks(Row(21, 5, 72)), "1 fichier envoyé, 1 non envoyé"_cp);
  EXPECT_EQ(TaggedNames(), (std::vector<std::string>{"JEU.ZIP", "LISEZ.MOI", "ABSENT.ZIP"}));
}

TEST_F(DownloadTest, AnAreaBlockLeftEmptyGoesAndIsWrittenAgainByTheNextTag) {
  RemoveFromTagList(ReadTaggedFiles());
  std::string tags = ReadFile("tagList");
  EXPECT_EQ(tags.find("> Zone 1"), std::string::npos) << tags;
  EXPECT_EQ(V.TagState, 0);
  TagEntry(1, 2);
  tags = ReadFile("tagList");
  EXPECT_NE(tags.find("\r\n\r\n> Zone 1\r\n  JEU.ZIP "), std::string::npos) << tags;
}

TEST(TimeCheck, MinutesShort) {
  struct {
    double seconds, minutes_left;
    int lack;
  } const kCases[] = {
      {0, 0, 0},     {60, 1, 0},    {60.5, 1, 1}, {251, 1, 4},
      {720, 0, 12},  {1e6, -1, 0},  // no time limit
      {3599, 59, 1}, {3601, 60, 1}, {5, 0.1, 0},  {61, 0.5, 1},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(MinutesShort(c.seconds, c.minutes_left), c.lack)
        << c.seconds << " s in " << c.minutes_left << " mn";
}

}  // namespace

namespace {

// "Télécharger" stands where Configuration does in normal mode, only in a
// door that has download folders.
TEST(DownloadMenu, TOrAClickOnTheItem) {
  EXPECT_EQ(PickMenuAction("t", 0, 5, 5, true, true), MenuAction::Download);
  EXPECT_EQ(PickMenuAction("T", 0, 5, 5, true, true), MenuAction::Download);
  EXPECT_EQ(PickMenuAction("", 1, 1, 40, true, true), MenuAction::Download);
  EXPECT_EQ(PickMenuAction("t", 0, 5, 5, true, false), MenuAction::None);
  EXPECT_EQ(PickMenuAction("", 1, 1, 40, true, false), MenuAction::None);
  EXPECT_EQ(PickMenuAction("t", 0, 5, 5, false, true), MenuAction::None) << "normal mode";
  EXPECT_EQ(PickMenuAction("", 1, 1, 40, false, true), MenuAction::Config);
}

}  // namespace
