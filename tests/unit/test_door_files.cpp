/*
 * Checks how a door run starts and ends: the file names of a node, the lock on the working files,
 * the choice of terminal link, the limits, the sysop log and the text for the exit status. The
 * start tests go through the real order of calls: ReadDoorCommandLine reads the options and the
 * drop file into the global Door, then PrepareDoorRun reads vorlix.cfg and sets the names in the
 * global V. Both return -1 when the run may go on and an exit status otherwise. Results are read
 * from those globals, from TerminalLinkFromEnv and from VORLIX.LOG.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/dos/names83.h"
#include "common/errors.h"
#include "common/text.h"
#include "main/door.h"
#include "main/state.h"
#include "main/sysop_log.h"
#include "support/fixtures.h"

namespace {

TEST(DoorFiles, NodeNamesAreValidDosNames) {
  struct Case {
    int node;
    const char* area;
    const char* tags;
    const char* lock;
  } cases[] = {
      {0, "TMP.000", "TAGLIST.000", ".vorlix.000.lock"},
      {3, "TMP.003", "TAGLIST.003", ".vorlix.003.lock"},
      {42, "TMP.042", "TAGLIST.042", ".vorlix.042.lock"},
      {999, "TMP.999", "TAGLIST.999", ".vorlix.999.lock"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NodeFileName("TMP", c.node), c.area);
    EXPECT_EQ(NodeFileName("TAGLIST", c.node), c.tags);
    EXPECT_EQ(LockFileName(c.node), c.lock);
    // TAGLIST is the base worth checking: its seven letters come close to the limit of eight, and
    // the three digits of the node fill the extension, so 999 is the largest node tried.
    EXPECT_TRUE(dos::IsValid83(NodeFileName("TAGLIST", c.node))) << c.node;
  }
  // A node of -1 stands for a run without a node, whose lock file has no number in its name.
  EXPECT_EQ(LockFileName(-1), ".vorlix.lock");
}

using DoorLock = TempDirTest;

// flock locks belong to an open file, so a second open in this same
// process meets the first one's lock as another vorlix would.
TEST_F(DoorLock, ASecondRunOnTheSameFilesIsRefused) {
  std::string error;
  ASSERT_TRUE(LockWorkingFiles(3, error)) << error;
  WriteFile(".vorlix.003.lock", "");  // the file exists; its bytes never matter
  // The first call must still hold its lock after returning, or this one would succeed. Rewriting
  // the file in between does not release it, since the lock is not in the bytes.
  EXPECT_FALSE(LockWorkingFiles(3, error));
  EXPECT_EQ(error, "ce dossier est déjà utilisé par un autre vorlix (nœud 3)");
  // Other nodes, and the files without a node, are other sets.
  EXPECT_TRUE(LockWorkingFiles(4, error)) << error;
  EXPECT_TRUE(LockWorkingFiles(-1, error)) << error;
  // The set without a node is locked like any other, but its message has no node to name.
  EXPECT_FALSE(LockWorkingFiles(-1, error));
  EXPECT_EQ(error, "ce dossier est déjà utilisé par un autre vorlix");
}

TEST_F(DoorLock, ALinkInPlaceOfTheLockFileIsNotFollowed) {
  WriteFile("target", "keep");
  ASSERT_EQ(::symlink((dir_ + "/target").c_str(), (dir_ + "/.vorlix.007.lock").c_str()), 0);
  std::string error;
  // The link points at a file that could be opened and locked, so success here would mean it was
  // followed. The error must name the lock file, and the target must keep its bytes, neither
  // emptied nor rewritten.
  EXPECT_FALSE(LockWorkingFiles(7, error));
  EXPECT_NE(error.find(".vorlix.007.lock"), std::string::npos) << error;
  EXPECT_EQ(ReadFile("target"), "keep");
}

TEST(DoorLink, FollowsTheDropFileAndStandardInput) {
  DropFile telnet;
  telnet.comm_type = 2;
  telnet.handle = 5;
  DropFile local;
  local.comm_type = 0;
  local.page_length = 50;
  DropFile ascii_page;
  ascii_page.page_length = 24;
  DropFile short_page = ascii_page;
  short_page.page_length = 23;
  DropFile long_page = ascii_page;
  long_page.page_length = 66;
  // Inputs come first, then the expected link. A null drop means no drop file was given, and tty
  // tells whether standard input is a terminal. An fd of -1 means standard input and output, and
  // rows of 0 means the height is not known. The last two members have defaults, so only the cases
  // about --rows and --raw-socket need to spell them out.
  struct Case {
    const char* name;
    bool door;
    const DropFile* drop;
    bool tty;
    const char* charset;
    int fd;
    bool stream, telnet;
    int rows;
    bool bbs;
    int rows_option = 0;  // --rows
    bool raw = false;     // --raw-socket
  } cases[] = {
      {"NormalModeOnAPipe", false, nullptr, false, nullptr, -1, false, false, 0, false},
      {"DoorInAPty", true, nullptr, true, nullptr, -1, false, false, 0, false},
      {"DoorOnAPipe", true, nullptr, false, nullptr, -1, true, false, 0, false},
      {"TelnetSocket", true, &telnet, true, nullptr, 5, true, true, 0, true},
      {"TelnetSocketUtf8", true, &telnet, false, "utf8", 5, true, true, 0, false},
      {"RawSocketOfABridge", true, &telnet, false, nullptr, 5, true, false, 0, true, 0, true},
      {"RawSocketOptionOnStdio", true, &local, true, nullptr, -1, false, false, 50, true, 0, true},
      {"LocalDropOnAPipe", true, &local, false, "cp437", -1, true, false, 50, true},
      // The page length is the caller's rows from 24 up; fewer cannot be
      // shown, so they get 25 as any caller nothing is known of.
      {"PageLength24", true, &ascii_page, false, "", -1, true, false, 24, true},
      {"PageLengthUnder24", true, &short_page, false, "", -1, true, false, 0, true},
      {"PageLengthOver50", true, &long_page, false, "", -1, true, false, 50, true},
      // --rows for DOOR32.SYS callers known to have 24 rows; it wins.
      {"Door32WithRows", true, &telnet, true, nullptr, 5, true, true, 24, true, 24},
      {"RowsOverPageLength", true, &local, false, "cp437", -1, true, false, 30, true, 30},
      {"RowsOutsideDoorMode", false, nullptr, false, nullptr, -1, false, false, 0, false, 24},
  };
  for (const Case& c : cases) {
    // The table pins how the inputs combine. A drop file of comm type 2 gives its descriptor and
    // telnet, unless raw is set; a door without a socket is a stream only when standard input is
    // no terminal. A drop file sets bbs unless the charset is utf8, and an empty charset counts as
    // none given. Outside door mode even a rows option of 24 leaves rows at 0.
    TerminalLink l = ChooseTerminalLink(c.door, c.drop, c.tty, c.charset, c.rows_option, c.raw);
    EXPECT_EQ(l.fd, c.fd) << c.name;
    EXPECT_EQ(l.stream, c.stream) << c.name;
    EXPECT_EQ(l.telnet, c.telnet) << c.name;
    EXPECT_EQ(l.rows, c.rows) << c.name;
    EXPECT_EQ(l.bbs, c.bbs) << c.name;
    EXPECT_EQ(l.door, c.door) << c.name;  // Escape and a key joined by the link are two keys
  }
}

TEST(DoorLimitsTest, MinutesBecomeConsoleSeconds) {
  // The first two arguments are minutes, the third is already in seconds: 30 * 60 = 1800 and 5 *
  // 60 = 300, while 60 stays 60.
  SessionLimits l = DoorLimits(30, 5, 60);
  EXPECT_EQ(l.time_left, 1800);
  EXPECT_EQ(l.idle, 300);
  EXPECT_EQ(l.warn_before, 60);
  // A limit that is off must come out negative, not 0, which would read as no time left. Both -1
  // minutes left and 0 idle minutes mean off.
  SessionLimits off = DoorLimits(-1, 0, 2);
  EXPECT_LT(off.time_left, 0);
  EXPECT_LT(off.idle, 0);
  EXPECT_EQ(off.warn_before, 2);
}

}  // namespace

namespace {

// The start of a run as main() makes it, in a scratch folder.
class DoorStartTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    V = VorlixState{};
    WriteFile("DOOR32.SYS",
              "0\r\n0\r\n38400\r\nBBS\r\n1\r\nJean\r\nJean\r\n20\r\n45\r\n1\r\n5\r\n");
    saved_stderr_ = ::dup(2);  // a stdio door silences it
  }
  void TearDown() override {
    ::dup2(saved_stderr_, 2);
    ::close(saved_stderr_);
    // The log is stopped and the link and V are put back before the base class ends the scratch
    // folder, so that the next test starts without this one's state.
    StopSysopLog();
    SetTerminalLink(TerminalLink{});
    V = VorlixState{};
    TempDirTest::TearDown();
  }
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines = SplitOn(ReadFile("VORLIX.LOG"), '\n');
    // The newline that ends the last entry leaves an empty piece after the split; kept, it would
    // make the line counts in the tests one too high.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    // Without the date and the time: what follows them.
    for (std::string& l : lines) l = l.size() > 20 ? l.substr(20) : l;
    return lines;
  }
  int saved_stderr_ = -1;
  // Writes a vorlix.cfg whose DOOR_BBS value is 1 for door mode and 0 for normal mode, the one
  // setting that differs between the tests.
  void SiteConfig(bool door) {
    WriteFile("vorlix.cfg", std::string("[CRITERE_REPERTOIRE]\r\nZone\r\n[DOOR_BBS]\r\n") +
                                (door ? "1" : "0") +
                                "\r\n[FICHIER_DOOR]\r\nFICHIERS.LST\r\n[END]\r\n");
  }
  int CommandLine(std::vector<std::string> words) {
    // The program name must go in before the pointers are taken, because an insertion moves the
    // strings. The words are a copy owned by this call, so argv is valid until it returns; the
    // closing null is not counted in argc.
    words.insert(words.begin(), "vorlix");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return ReadDoorCommandLine(static_cast<int>(words.size()), argv.data());
  }
};

TEST_F(DoorStartTest, TheCommandLineNodeWinsOverTheDropFile) {
  SiteConfig(true);
  // The drop file says node 5 and the option says 2, so the .002 names below prove which one won.
  // The time left still comes from the file.
  ASSERT_EQ(CommandLine({"--dropfile", dir_ + "/DOOR32.SYS", "--node", "2"}), -1);
  EXPECT_EQ(Door.node, 2);
  ASSERT_EQ(PrepareDoorRun(), -1);
  EXPECT_EQ(V.AreaFileName, "TMP.002");
  EXPECT_EQ(V.TagListName, "TAGLIST.002");
  EXPECT_EQ(Door.time_left_minutes, 45);
  EXPECT_EQ(Door.idle_minutes, 5) << "the door's default";
}

TEST_F(DoorStartTest, TheDropFileGivesTheNodeOtherwise) {
  SiteConfig(true);
  // An explicit 0 must turn the idle limit off rather than be taken for a missing option, which
  // would give the default of 5.
  ASSERT_EQ(CommandLine({"--dropfile", dir_ + "/DOOR32.SYS", "--idle", "0"}), -1);
  ASSERT_EQ(PrepareDoorRun(), -1);
  EXPECT_EQ(V.AreaFileName, "TMP.005");
  EXPECT_EQ(Door.idle_minutes, 0);
}

TEST_F(DoorStartTest, NormalModeKeepsItsNamesAndHasNoLimits) {
  SiteConfig(false);
  ASSERT_EQ(CommandLine({}), -1);
  ASSERT_EQ(PrepareDoorRun(), -1);
  EXPECT_EQ(V.AreaFileName, "tmp");
  EXPECT_EQ(V.TagListName, "tagList");
  EXPECT_EQ(Door.idle_minutes, 0);
  EXPECT_EQ(Door.time_left_minutes, -1);
}

TEST_F(DoorStartTest, ADropFileNeedsDoorMode) {
  SiteConfig(false);
  // The command line alone is accepted, because the mode is known only from vorlix.cfg; the
  // refusal comes from PrepareDoorRun.
  ASSERT_EQ(CommandLine({"--dropfile", dir_ + "/DOOR32.SYS"}), -1);
  EXPECT_EQ(PrepareDoorRun(), kExitCannotStart);
  std::vector<std::string> log = LogLines();
  ASSERT_EQ(log.size(), 1u);
  // A find from the end limited to position 0 is a test for a prefix, so the rest of the message
  // may change freely.
  EXPECT_EQ(log[0].rfind("nœud 5 « Jean » refus : un fichier drop est donné mais vorlix.cfg", 0),
            0u)
      << log[0];
}

// The DOOR32.SYS of a socket or serial door that hands over no usable
// descriptor: the door runs on standard input and output, and says so.
TEST_F(DoorStartTest, ASocketDropFileWithoutADescriptorFallsBackToStdio) {
  SiteConfig(true);
  // The pseudo-terminal supplies a descriptor that is open yet no socket, which the third case
  // needs and the serial case at the end reuses.
  int pty = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(pty, 0);
  const std::string pty_fd = std::to_string(pty);
  struct Case {
    std::string handle;
    const char* node;  // each its own: the lock of a run stays until the process ends
    std::string why;
  } cases[] = {
      {"-1", "1", "liaison 2 sans descripteur (-1)"},  // ENiGMA½'s stdio door
      {"900", "2", "le descripteur 900 n'est pas ouvert"},
      {pty_fd, "3", "le descripteur " + pty_fd + " est un terminal, pas un socket"},
  };
  for (const Case& c : cases) {
    ::unlink("VORLIX.LOG");
    WriteFile("door32.sys", "2\r\n" + c.handle +
                                "\r\n115200\r\nVorlix Door Test\r\n2\r\nAlice A\r\nalice\r\n10\r\n"
                                "546\r\n1\r\n" +
                                c.node + "\r\n");
    ASSERT_EQ(CommandLine({"--dropfile", "door32.sys"}), -1) << c.handle;
    // The fallback is already made while the command line is read: comm type 2 has become 0, so
    // the later steps treat the run as a local one.
    EXPECT_EQ(Door.drop.comm_type, 0);
    ASSERT_EQ(PrepareDoorRun(), -1);
    TerminalLink link = TerminalLinkFromEnv();
    EXPECT_EQ(link.fd, -1) << c.handle;
    EXPECT_TRUE(link.bbs);
    std::vector<std::string> log = LogLines();
    // The order matters: the fallback with its reason first, then the start line with the link
    // really used.
    ASSERT_EQ(log.size(), 2u) << c.handle;
    EXPECT_NE(log[0].find("nœud " + std::string(c.node) + " « alice » repli : DOOR32.SYS, "),
              std::string::npos)
        << log[0];
    EXPECT_NE(log[0].find(c.why), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("début : fichier drop door32.sys (DOOR32.SYS), liaison stdio"),
              std::string::npos)
        << log[1];
    EXPECT_NE(log[1].find("546 min restantes, inactivité 5 min"), std::string::npos) << log[1];
    // The next pass deletes VORLIX.LOG and expects exactly two lines in a new one, so the log must
    // be stopped here. Door is emptied so that no option or drop file is carried over.
    StopSysopLog();
    Door = DoorRun{};
  }
  // A serial line is a terminal: comm type 1 keeps it.
  WriteFile("door32.sys",
            "1\r\n" + pty_fd + "\r\n38400\r\nBBS\r\n2\r\nA\r\na\r\n10\r\n5\r\n1\r\n4\r\n");
  // The same descriptor that was refused as a socket is now accepted, since only the comm type
  // differs. Node 4 is used because nodes 1 to 3 are still locked by this process.
  ASSERT_EQ(CommandLine({"--dropfile", "door32.sys"}), -1);
  EXPECT_EQ(Door.drop.comm_type, 1);
  ASSERT_EQ(PrepareDoorRun(), -1);
  EXPECT_EQ(TerminalLinkFromEnv().fd, pty);
  ::close(pty);
}

TEST_F(DoorStartTest, AFieldThatCannotBeReadIsLoggedWithItsDefault) {
  SiteConfig(true);
  WriteFile("DOOR32.SYS",
            "0\r\n0\r\n38400\r\nBBS\r\n1\r\nJean\r\nJean\r\n20\r\nlots\r\n1\r\nx\r\n");
  ASSERT_EQ(CommandLine({"--dropfile", "DOOR32.SYS"}), -1);
  ASSERT_EQ(PrepareDoorRun(), -1);
  EXPECT_EQ(V.AreaFileName, "TMP.000") << "a node that cannot be read is node 0";
  EXPECT_EQ(Door.time_left_minutes, -1) << "no time limit";
  std::vector<std::string> log = LogLines();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0],
            "nœud 0 « Jean » défaut : ligne 9 : « lots » n'est pas un nombre de minutes : pas de "
            "limite de temps, sauf l'inactivité");
  EXPECT_EQ(log[1].rfind("nœud 0 « Jean » défaut : ligne 11 : « x »", 0), 0u) << log[1];
  EXPECT_NE(log[2].find("pas de limite de temps, inactivité 5 min"), std::string::npos) << log[2];
}

TEST_F(DoorStartTest, ADropFileThatCannotBeReadIsRefusedWithItsStatus) {
  SiteConfig(true);
  // The refusal is logged although PrepareDoorRun is never reached. With no drop file to read, the
  // node comes from --node and the caller's name is shown as a question mark.
  EXPECT_EQ(CommandLine({"--dropfile", "ABSENT.SYS", "--node", "4"}), kExitDropFile);
  std::vector<std::string> log = LogLines();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "nœud 4 « ? » refus : fichier drop introuvable : ABSENT.SYS, statut 6");
}

TEST(DoorEnd, EachCauseHasItsLineAndStatus) {
  EXPECT_EQ(DoorEndText(kExitQuit, 0), "fin : quitter, statut 0");
  EXPECT_EQ(DoorEndText(kExitTimeLimit, 0), "fin : temps écoulé, statut 3");
  EXPECT_EQ(DoorEndText(kExitIdleLimit, 0), "fin : inactivité, statut 4");
  EXPECT_EQ(DoorEndText(kExitHangUp, 0),
            "fin : l'appelant a raccroché (fin de la liaison), statut 5");
  EXPECT_EQ(DoorEndText(kExitRunError, 0), "fin : erreur d'exécution, statut 7");
  // A run ended by a signal has the status 128 plus its number: SIGHUP is 1, giving 129, and
  // SIGTERM is 15, giving 143.
  EXPECT_EQ(DoorEndText(128 + SIGHUP, SIGHUP),
            "fin : arrêtée par le signal SIGHUP (l'appelant a raccroché), statut 129");
  EXPECT_EQ(DoorEndText(128 + SIGTERM, SIGTERM), "fin : arrêtée par le signal SIGTERM, statut 143");
}

}  // namespace
