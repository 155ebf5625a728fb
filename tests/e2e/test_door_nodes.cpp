// vorlix as a door on a multi-node BBS: nodes sharing one folder, the lock
// that keeps two runs off the same files, the idle limit, and the command
// line's refusals.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/errors.h"
#include "e2e/vorlix_fixture.h"

namespace fs = std::filesystem;
using e2e::PtySession;

namespace {

// Starts one or more vorlix processes on pseudo-terminals over the single folder dir_, drives them
// with keys, and judges them by screen text, exit status and the files left there. Tests launch a
// session, wait for the viewer before sending keys, and wait for the exit before checking which
// files remain. Snapshot shows whether a run changed a file; Tagged reads back what Tag put in a
// node's list.
class DoorNodesE2E : public VorlixE2E {
 protected:
  e2e::PtyOptions NodeOptions(int node) const {
    e2e::PtyOptions o = Options();
    o.args = {"--node", std::to_string(node)};
    return o;
  }
  // The door's viewer on the demo listing's first file.
  bool AtViewer(PtySession& s) {
    return s.WaitForRowText(1, "Retour Menu Principal") &&
           s.WaitForRowText(5, "Fichier    : CATDISK3.ZIP");
  }
  // Moves down `downs` entries from the current one and tags it.
  bool Tag(PtySession& s, int downs, const std::string& name, int bells) {
    // Waiting for the entry's name before "m" keeps the tag from landing on an entry the cursor is
    // only passing.
    for (int i = 0; i < downs; ++i) s.Send(e2e::kDown);
    if (!s.WaitForRowText(5, "Fichier    : " + name)) return false;
    s.Send("m");
    // The bell count runs over the whole session, so a session's second tag waits for 2; passing 1
    // again would be met at once by the first bell.
    return s.WaitUntil([&] { return s.Bells() >= bells; });
  }
  // Every file of the folder (hidden ones too) with its bytes.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    // Keys are full paths, which is why callers build log_path from dir_. Subfolders are searched
    // too, but a new empty directory would not show, as just regular files are recorded.
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      if (e.is_regular_file())
        files[e.path().string()] = ReadFile(e.path().lexically_relative(dir_));
    return files;
  }
  // The entry names tagged in a tag list file, in order.
  std::vector<std::string> Tagged(const std::string& file) const {
    std::vector<std::string> names;
    // "  ANNUDOS.ZIP   88410 soit  37s / 2400 CPS" has its next space at 13, so 13 - 2 = 11
    // characters give the name. The listing's own line, "   FICHIERS.LST", also starts with two
    // spaces and is kept out by " soit ".
    for (const std::string& l : Lines(ReadFile(file)))
      if (l.rfind("  ", 0) == 0 && l.find(" soit ") != std::string::npos)
        names.push_back(l.substr(2, l.find(' ', 2) - 2));
    return names;
  }
};

TEST_F(DoorNodesE2E, ThreeNodesInOneFolderKeepTheirOwnFiles) {
  UseDoorMode();
  std::vector<PtySession*> nodes;
  for (int n = 1; n <= 3; ++n) {
    nodes.push_back(&Launch(NodeOptions(n)));
    ASSERT_TRUE(nodes.back()->Started()) << nodes.back()->Error();
  }
  for (PtySession* s : nodes) ASSERT_TRUE(AtViewer(*s)) << s->Dump();
  // Interleaved, so the files are written side by side.
  ASSERT_TRUE(Tag(*nodes[0], 0, "CATDISK3.ZIP", 1)) << nodes[0]->Dump();
  // No entry is tagged by two nodes, so a tag written to the wrong node's list shows up in the
  // Tagged comparisons below.
  ASSERT_TRUE(Tag(*nodes[1], 1, "ANNUDOS.ZIP", 1)) << nodes[1]->Dump();
  ASSERT_TRUE(Tag(*nodes[2], 3, "DEFRAGX.ZIP", 1)) << nodes[2]->Dump();
  ASSERT_TRUE(Tag(*nodes[0], 2, "RENOMME2.ZIP", 2)) << nodes[0]->Dump();
  ASSERT_TRUE(Tag(*nodes[1], 3, "HORLOGE.COM", 2)) << nodes[1]->Dump();
  ASSERT_TRUE(Tag(*nodes[2], 2, "MENUDOS4.ZIP", 2)) << nodes[2]->Dump();
  for (const char* f : {"TMP.001", "TMP.002", "TMP.003"}) EXPECT_TRUE(Exists(f)) << f;
  // These names carry no node number; a run given --node must use its numbered files instead.
  EXPECT_FALSE(Exists("tmp"));
  EXPECT_FALSE(Exists("tagList"));

  // Node 2 quits: its area file goes, the others' stay.
  nodes[1]->Send(e2e::kEscape);
  ASSERT_TRUE(nodes[1]->WaitForRowText(1, "Quitter   Répertoire")) << nodes[1]->Dump();
  nodes[1]->Send("q");
  EXPECT_EQ(nodes[1]->WaitExit(), 0) << nodes[1]->Dump();
  EXPECT_FALSE(Exists("TMP.002"));
  EXPECT_TRUE(Exists("TMP.001"));
  EXPECT_TRUE(Exists("TMP.003"));
  EXPECT_TRUE(nodes[0]->WaitForRowText(5, "RENOMME2.ZIP")) << "node 1 goes on";

  // Indexes 0 and 2 are nodes 1 and 3; node 2 has already exited.
  for (int n : {0, 2}) {
    nodes[n]->Send(e2e::kEscape);
    ASSERT_TRUE(nodes[n]->WaitForRowText(1, "Quitter")) << nodes[n]->Dump();
    nodes[n]->Send("q");
    EXPECT_EQ(nodes[n]->WaitExit(), 0) << nodes[n]->Dump();
  }
  // The tag lists outlast their doors, unlike the area files, so they can be read after every node
  // has quit.
  EXPECT_EQ(Tagged("TAGLIST.001"), (std::vector<std::string>{"CATDISK3.ZIP", "RENOMME2.ZIP"}));
  EXPECT_EQ(Tagged("TAGLIST.002"), (std::vector<std::string>{"ANNUDOS.ZIP", "HORLOGE.COM"}));
  EXPECT_EQ(Tagged("TAGLIST.003"), (std::vector<std::string>{"DEFRAGX.ZIP", "MENUDOS4.ZIP"}));
  std::vector<std::string> lines = Lines(ReadFile("TAGLIST.002"));
  // Indexes 9 and 10 are the two tagged entries, below the area heading at 8. The time fits size
  // over speed: 88410 / 2400 is 36.8, shown as 37s.
  ASSERT_EQ(lines.size(), 11u) << ReadFile("TAGLIST.002");
  EXPECT_EQ(lines[5], "   FICHIERS.LST");
  EXPECT_EQ(lines[8], "> Zone 1 : Utilitaires DOS");
  EXPECT_EQ(lines[9], "  ANNUDOS.ZIP   88410 soit  37s / 2400 CPS");
  for (const char* f : {"TMP.001", "TMP.002", "TMP.003"}) EXPECT_FALSE(Exists(f)) << f;
}

TEST_F(DoorNodesE2E, ASecondRunIsRefusedUntilTheFirstDies) {
  UseDoorMode();
  PtySession& first = Launch(Options());
  ASSERT_TRUE(AtViewer(first)) << first.Dump();
  ASSERT_TRUE(Tag(first, 1, "ANNUDOS.ZIP", 1)) << first.Dump();
  // Taken once the bell has confirmed the tag and while the first run waits for a key, so a later
  // difference points to the second run.
  std::map<std::string, std::string> before = Snapshot();

  PtySession& second = Launch(Options());
  EXPECT_EQ(second.WaitExit(), kExitCannotStart) << second.Dump();
  EXPECT_EQ(second.AltScreenSwitches(), 0) << "the terminal was never taken";
  // The refusal goes to the sysop's log, not to the caller's screen.
  EXPECT_EQ(second.Dump().find("déjà utilisé"), std::string::npos) << second.Dump();
  std::map<std::string, std::string> after = Snapshot();
  const std::string log_path = (fs::path(dir_) / "VORLIX.LOG").string();
  // If the log were absent, operator[] would add an empty string and the search would fail with a
  // readable message.
  EXPECT_NE(
      after[log_path].find("refus : ce dossier est déjà utilisé par un autre vorlix, statut 1"),
      std::string::npos)
      << after[log_path];
  after.erase(log_path);
  before.erase(log_path);
  EXPECT_EQ(after, before) << "the first run's files are untouched";

  // A lock dies with its process: no stale lock blocks the next run.
  first.Signal(SIGKILL);
  // The killed process must be gone before the third launch, or its lock could still be held.
  first.WaitExit();
  PtySession& third = Launch(Options());
  ASSERT_TRUE(AtViewer(third)) << third.Dump();
  third.Send(e2e::kEscape);
  ASSERT_TRUE(third.WaitForRowText(1, "Quitter")) << third.Dump();
  third.Send("q");
  EXPECT_EQ(third.WaitExit(), 0) << third.Dump();
}

TEST_F(DoorNodesE2E, AnIdleCallerIsWarnedThenTheDoorEnds) {
  UseDoorMode();
  e2e::PtyOptions o = NodeOptions(4);
  // Added to the arguments, not assigned, so --node 4 stays and the files checked below end in
  // .004.
  o.args.insert(o.args.end(), {"--idle", "1"});
  o.env.push_back("VORLIX_MINUTE_SECONDS=3");  // test-only: a minute of the limits lasts 3 s
  PtySession& s = Launch(o);
  ASSERT_TRUE(AtViewer(s)) << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(25, "Sans activité : fin dans 1 minute")) << s.Dump();
  // Tagging after the warning shows that the door still takes keys, and leaves an entry that must
  // survive the idle ending.
  ASSERT_TRUE(Tag(s, 1, "ANNUDOS.ZIP", 1)) << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(25, "Temps écoulé", 10)) << s.Dump();
  EXPECT_EQ(s.WaitExit(10), kExitIdleLimit) << s.Dump();
  ExpectRestored(s);
  EXPECT_FALSE(Exists("TMP.004")) << "the area file goes as on Quitter";
  EXPECT_EQ(Tagged("TAGLIST.004"), std::vector<std::string>{"ANNUDOS.ZIP"});
}

struct RefusalCase {
  // Becomes part of the test's name, so it must be unique and hold just letters, digits and
  // underscores.
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* text;
  bool in_log;  // a door's refusal: in the sysop's log, never on the caller's screen
};

// The log texts spell out "statut 6" while the expected status is kExitDropFile, so a change to
// that constant must be made in both. AsciiCaller expects 0: the caller is turned away with a
// message, but the exit status reports no error.
const RefusalCase kRefusals[] = {
    {"UnknownOption", {"--nodes", "3"}, 2, "vorlix : option inconnue : --nodes", false},
    {"BadNode", {"--node", "x"}, 2, "usage : vorlix [--node N]", false},
    {"MissingDropFile",
     {"--dropfile", "absent.sys"},
     kExitDropFile,
     "refus : fichier drop introuvable : absent.sys, statut 6",
     true},
    {"EmptyDropFile",
     {"--dropfile", "EMPTY/DOOR32.SYS"},
     kExitDropFile,
     "refus : fichier drop EMPTY/DOOR32.SYS : vide, statut 6",
     true},
    {"AsciiCaller", {"--dropfile", "DOOR.SYS"}, 0, "Vorlix demande un terminal ANSI", false},
};

class DoorRefusal : public DoorNodesE2E, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DoorRefusal, SaysWhyAndTouchesNothing) {
  const RefusalCase& c = GetParam();
  UseDoorMode();
  fs::create_directory(fs::path(dir_) / "EMPTY");
  WriteFile("EMPTY/DOOR32.SYS", "");
  std::string door_sys;
  for (int i = 1; i <= 52; ++i)
    door_sys += (i == 1 ? "COM0:" : i == 20 ? "NG" : "5") + std::string("\r\n");
  WriteFile("DOOR.SYS", door_sys);
  // Taken after both drop files are written, so they too must come through the run unchanged.
  std::map<std::string, std::string> before = Snapshot();
  e2e::PtyOptions o = Options();
  o.args = c.args;
  PtySession& s = Launch(o);
  EXPECT_EQ(s.WaitExit(), c.status) << s.Dump();
  std::map<std::string, std::string> after = Snapshot();
  const std::string log_path = (fs::path(dir_) / "VORLIX.LOG").string();
  if (c.in_log) {
    EXPECT_NE(after[log_path].find(c.text), std::string::npos) << after[log_path];
    // "fichier drop" occurs in both logged refusals, so this one search covers either case.
    EXPECT_EQ(s.Dump().find("fichier drop"), std::string::npos) << s.Dump();
  } else {
    EXPECT_TRUE(s.WaitForText(c.text)) << s.Dump();
  }
  EXPECT_EQ(s.AltScreenSwitches(), 0);
  after.erase(log_path);  // the log is the one file a refusal may write
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Door, DoorRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
