// A door's caller on a telnet socket or a pipe: the terminal back end with
// no terminal at all, driven from the other end as a BBS client would.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "e2e/harness.h"
#include "e2e/socket_caller.h"
#include "support/memory_figures.h"

namespace fs = std::filesystem;
using namespace std::string_literals;
using e2e::SocketCaller;
using e2e::SocketCallerOptions;

namespace {

class DoorLinkE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vxlink-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return (fs::path(dir_) / name).string(); }
  std::string Slurp(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  SocketCallerOptions ChildOn(const std::string& link) const {
    SocketCallerOptions o;
    o.program = e2e::BuildPath("term_child");
    o.cwd = dir_;
    o.env = {"VORLIX_LINK=" + link, "TERM_CHILD_MARK=" + Path("mark"), "VORLIX_MOUSE=off"};
    o.stderr_path = Path("stderr");
    return o;
  }

  // A copy of demo/ in door mode on its listing, whose first entry's detail
  // holds a byte 255.
  void MakeDoorFolder() const {
    fs::copy(e2e::SourcePath("demo"), dir_, fs::copy_options::recursive);
    std::string listing = Slurp("FICHIERS.LST");
    size_t at = listing.find("Catalogueur de");
    ASSERT_NE(at, std::string::npos);
    listing[at + 11] = '\xff';  // a byte 255 in the first entry's detail
    std::ofstream(Path("FICHIERS.LST"), std::ios::binary) << listing;
    std::ofstream(Path("vorlix.cfg"), std::ios::binary)
        << "[CRITERE_REPERTOIRE]\r\nZone\r\n[DEBUT_LIGNE]\r\n1\r\n[FIN_LIGNE]\r\n53\r\n"
           "[DOOR_BBS]\r\n1\r\n[FICHIER_DOOR]\r\nFICHIERS.LST\r\n[END]\r\n";
  }
  // From the door's viewer to vx_vore's help text: Escape, "?", "A".
  static bool OpenHelp(SocketCaller& c) {
    if (!c.WaitForRowText(5, "Fichier    : CATDISK3.ZIP")) return false;
    c.Send("\x1b");
    if (!c.WaitForRowText(1, "Quitter   Répertoire   Outils")) return false;
    c.Send("?");
    if (!c.WaitForText("│  Aide             │")) return false;
    c.Send("a");
    return c.WaitForRowText(3, "V O R L I X   -   A I D E");
  }
  // The door folder with a DOOR32.SYS for node 3 on a telnet socket
  // (descriptor 5), and vorlix's options on it.
  SocketCallerOptions Door32() const {
    MakeDoorFolder();
    std::ofstream(Path("DOOR32.SYS"), std::ios::binary)
        << "2\r\n5\r\n38400\r\nLe Grenier\r\n17\r\nJean Dupont\r\nJean\r\n10\r\n30\r\n1\r\n3\r\n";
    return VorlixOn({"--dropfile", Path("DOOR32.SYS")});
  }
  SocketCallerOptions VorlixOn(std::vector<std::string> args) const {
    SocketCallerOptions o;
    o.program = e2e::BuildPath("vorlix");
    o.args = std::move(args);
    o.cwd = dir_;
    o.env = {"VORLIX_DRIVES=C=" + dir_, "VORLIX_PRINTER=" + Path("printed")};
    o.stderr_path = Path("stderr");
    return o;
  }

  // vorlix on node 3 as a DOOR32 telnet door whose socket holds little
  // unread output, at its first screen.
  SocketCallerOptions StallingDoor(std::vector<std::string> extra) const {
    MakeDoorFolder();
    std::ofstream(Path("DOOR32.SYS"), std::ios::binary)
        << "2\r\n5\r\n38400\r\nLe Grenier\r\n17\r\nJean Dupont\r\nJean\r\n10\r\n30\r\n1\r\n3\r\n";
    std::vector<std::string> args = {"--dropfile", Path("DOOR32.SYS")};
    args.insert(args.end(), extra.begin(), extra.end());
    SocketCallerOptions o = VorlixOn(args);
    o.send_buffer = 4096;
    return o;
  }
  // The caller reads nothing while it moves `pairs` times down and up, then
  // twice down; true once vorlix's output has stopped on a full socket.
  static bool FillUntilStalled(SocketCaller& c, int pairs) {
    for (int i = 0; i < pairs; ++i) c.Send("\x1b[B\x1b[A");
    c.Send("\x1b[B\x1b[B");
    // Stopped: the unread count holds still over several looks.
    size_t before = 0;
    int still = 0;
    for (int i = 0; i < 80; ++i) {
      ::usleep(100000);
      size_t now = c.Unread();
      still = now > 0 && now == before ? still + 1 : 0;
      if (still == 3) return true;
      before = now;
    }
    return false;
  }

  std::string dir_;
};

TEST_F(DoorLinkE2E, TelnetCommandsNeverBecomeKeysAndByte255IsDoubled) {
  SocketCaller c(ChildOn("fd=5,telnet,bbs"));
  ASSERT_TRUE(c.Started());
  ASSERT_TRUE(c.WaitForRowText(1, "term_child prêt")) << c.Dump() << Slurp("stderr");
  ASSERT_TRUE(c.WaitForRowText(8, "octet 255: :")) << c.Dump();
  EXPECT_NE(c.Raw().find("255:\xff\xff:"), std::string::npos) << "byte 255 goes out as IAC IAC";
  EXPECT_FALSE(c.SentTelnetCommand());

  // A client's negotiation and window size around a key, then a command
  // split across two writes.
  c.Send(
      "\xff\xfb\x01\xff\xfd\x03"
      "a\xff\xfa\x1f\x00\x50\xff\xff\x19\xff\xf0"s);
  ASSERT_TRUE(c.WaitForRowText(3, "touche: 97 ")) << c.Dump();
  c.Send("\xff");
  c.Send(
      "\xfd\x18"
      "b");
  ASSERT_TRUE(c.WaitForRowText(3, "touche: 98 ")) << c.Dump();
  c.Send(std::string("\r\0", 2));
  ASSERT_TRUE(c.WaitForRowText(3, "touche: 13 ")) << c.Dump();
  c.Send("\r\n");
  ASSERT_TRUE(c.WaitForRowText(9, "touches 4 ")) << c.Dump();
  c.Send("\xff\xff");
  ASSERT_TRUE(c.WaitForRowText(3, "touche: 255 ")) << c.Dump();
  EXPECT_TRUE(c.WaitForRowText(9, "touches 5 ")) << "each Enter pair is one key: " << c.Dump();

  c.Send("q");
  EXPECT_EQ(c.WaitExit(), 0) << c.Dump() << Slurp("stderr");
  EXPECT_FALSE(c.SentTelnetCommand());
  EXPECT_EQ(Slurp("stderr"), "");
}

TEST_F(DoorLinkE2E, AChildStartedMeanwhileDrawsOnTheSameLink) {
  SocketCaller c(ChildOn("fd=5,telnet,bbs"));
  ASSERT_TRUE(c.WaitForRowText(1, "term_child prêt")) << c.Dump() << Slurp("stderr");
  c.Send("s");
  ASSERT_TRUE(c.WaitForRowText(1, "enfant prêt")) << c.Dump() << Slurp("stderr");
  EXPECT_TRUE(c.WaitForRowText(2, "partagé=1")) << c.Dump();
  c.Send("\xff\xfb\x01z");
  ASSERT_TRUE(c.WaitForRowText(3, "touche: 122 ")) << "the child reads the caller: " << c.Dump();
  c.Send("q");
  ASSERT_TRUE(c.WaitForRowText(6, "enfant fini 0")) << c.Dump() << Slurp("stderr");
  ASSERT_TRUE(c.WaitForRowText(1, "term_child prêt")) << "repainted after the child: " << c.Dump();
  c.Send("y");
  ASSERT_TRUE(c.WaitForRowText(3, "touche: 121 ")) << c.Dump();
  c.Send("q");
  EXPECT_EQ(c.WaitExit(), 0) << c.Dump();
  EXPECT_EQ(Slurp("stderr"), "");
}

TEST_F(DoorLinkE2E, TheCallerHangingUpEndsTheRunWithItsCleanup) {
  // Both forms of door link: a telnet socket handle, and a "stdio" door
  // whose standard input and output are the socket.
  for (const char* link : {"fd=5,telnet,bbs", "stream"}) {
    SocketCallerOptions o = ChildOn(link);
    if (std::string(link) == "stream") {
      o.child_fd = -1;
      o.telnet = false;
    }
    fs::remove(Path("mark"));
    SocketCaller c(o);
    ASSERT_TRUE(c.WaitForRowText(1, "term_child prêt")) << link << c.Dump() << Slurp("stderr");
    c.Send("k");
    ASSERT_TRUE(c.WaitForRowText(3, "touche: 107 ")) << link << c.Dump();
    c.Close();
    EXPECT_EQ(c.WaitExit(1.0), kExitHangUp) << link << ": ends within a second of the hang-up";
    EXPECT_EQ(Slurp("mark"), "cleanup\n") << link;
    EXPECT_EQ(Slurp("stderr"), "") << link;
  }
}

TEST_F(DoorLinkE2E, AClosedHandleIsRefusedInOneLine) {
  SocketCallerOptions o = ChildOn("fd=7,telnet,bbs");
  SocketCaller c(o);
  EXPECT_EQ(c.WaitExit(), 1);
  EXPECT_EQ(Slurp("stderr"), "term_child : pas de liaison avec l'appelant (descripteur 7 fermé)\n");
  EXPECT_EQ(c.Raw(), "");
}

// A screen change is one write, sent when the program waits for the next
// key: Escape from the Outils box back to the menu redraws the bar and the
// desk's box area in one write of a hundred-odd bytes, never a half-drawn
// frame first. The socket keeps the program's writes apart.
TEST_F(DoorLinkE2E, EscapeFromTheOutilsBoxIsOneWrite) {
  SocketCallerOptions o = Door32();
  o.packets = true;
  SocketCaller c(o);
  ASSERT_TRUE(c.WaitForRowText(5, "Fichier    : CATDISK3.ZIP : 61234 octets"))
      << c.Dump() << Slurp("stderr");
  c.Send("\x1b");  // the viewer back to the menu
  ASSERT_TRUE(c.WaitForRowText(1, "Quitter   Répertoire   Outils")) << c.Dump();
  c.Send("o");
  ASSERT_TRUE(c.WaitForText("Tri par taille de fichier")) << c.Dump();
  // Nothing more is on its way: the box is drawn and the door waits.
  for (size_t before = 0; before != c.Writes().size();) {
    before = c.Writes().size();
    c.WaitForText("no such text", 0.3);
  }
  size_t from = c.Writes().size();
  c.Send("\x1b");
  ASSERT_TRUE(c.WaitUntilRowLacks(5, "Tri par taille")) << c.Dump();
  c.WaitForText("no such text", 0.5);  // a second write would come now
  std::vector<size_t> writes(c.Writes().begin() + static_cast<long>(from), c.Writes().end());
  ASSERT_EQ(writes.size(), 1u) << c.Dump();
  EXPECT_LT(writes[0], 200u) << "the menu's return in few bytes";
  std::printf("Escape from the Outils box: %zu write(s), %zu bytes\n", writes.size(), writes[0]);
  c.Send("q");
  EXPECT_EQ(c.WaitExit(), 0) << c.Dump();
}

// The BBS ends its door by signal while the caller reads the help: vx_vore
// ends, then vorlix by its quit path (the area file erased, the tag list
// kept), within a second.
TEST_F(DoorLinkE2E, AQuitSignalWithTheHelpOpenEndsBoth) {
  SocketCallerOptions o = Door32();
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    SocketCaller c(o);
    ASSERT_TRUE(OpenHelp(c)) << c.Dump() << Slurp("stderr");
    std::ifstream children("/proc/" + std::to_string(c.pid()) + "/task/" + std::to_string(c.pid()) +
                           "/children");
    pid_t companion = 0;
    ASSERT_TRUE(children >> companion) << "vx_vore runs";
    ASSERT_TRUE(fs::exists(Path("TMP.003")));
    ::kill(c.pid(), sig);
    EXPECT_EQ(c.WaitExit(1.0), 128 + sig) << c.Dump();
    EXPECT_FALSE(fs::exists(Path("TMP.003")));
    EXPECT_TRUE(fs::exists(Path("TAGLIST.003")));
    bool left = true;
    for (int i = 0; i < 100 && (left = ::kill(companion, 0) == 0); ++i) ::usleep(10000);
    EXPECT_FALSE(left) << "vx_vore still runs";
  }
}

// The real vorlix as a DOOR32 telnet door on node 3: the drop file names the
// socket's descriptor, the caller's client sends its negotiation between
// the keys, and hangs up in the middle of the viewing.
TEST_F(DoorLinkE2E, VorlixOnADoor32TelnetSocket) {
  MakeDoorFolder();
  std::ofstream(Path("DOOR32.SYS"), std::ios::binary)
      << "2\r\n5\r\n38400\r\nLe Grenier\r\n17\r\nJean Dupont\r\nJean\r\n10\r\n30\r\n1\r\n3\r\n";

  SocketCaller c(VorlixOn({"--dropfile", Path("DOOR32.SYS")}));
  ASSERT_TRUE(c.WaitForRowText(5, "Fichier    : CATDISK3.ZIP : 61234 octets"))
      << c.Dump() << Slurp("stderr");
  ASSERT_TRUE(c.WaitForText("Catalogueur de disquettes")) << c.Dump();
  EXPECT_NE(c.Raw().find("Catalogueur\xff\xff"
                         "de"),
            std::string::npos)
      << "cp437 on the socket, byte 255 doubled";
  EXPECT_TRUE(fs::exists(Path("TMP.003")));

  c.Send(
      "\xff\xfb\x01\x1b[B\xff\xfa\x18\x00"
      "ANSI\xff\xf0"s);
  ASSERT_TRUE(c.WaitForRowText(5, "Fichier    : ANNUDOS.ZIP : 88410 octets")) << c.Dump();
  c.Send("\xff");
  c.Send("\xfd\x03m");
  c.Send("\x1b[B");
  ASSERT_TRUE(c.WaitForRowText(5, "Fichier    : RENOMME2.ZIP")) << c.Dump();
  EXPECT_FALSE(c.SentTelnetCommand());

  c.Close();
  EXPECT_EQ(c.WaitExit(1.0), kExitHangUp) << "the hang-up ends the run within a second";
  EXPECT_FALSE(fs::exists(Path("TMP.003"))) << "the area file goes";
  std::string tags = Slurp("TAGLIST.003");
  EXPECT_NE(tags.find("> Zone 1 : Utilitaires DOS\r\n  ANNUDOS.ZIP   88410 soit"),
            std::string::npos)
      << tags;
  EXPECT_EQ(tags.find("RENOMME2"), std::string::npos) << "only the key m tagged";
  EXPECT_EQ(Slurp("stderr"), "");
}

// A caller of 24 rows on a socket: the DOOR.SYS page length says so on a
// stdio door, --rows on a DOOR32.SYS telnet door. The screens are 24 rows
// high (the viewer's list shows 11 names, not 12), nothing scrolls the
// caller's screen, and the time notices land on row 24.
TEST_F(DoorLinkE2E, ACallerOf24RowsGetsScreensOf24Rows) {
  MakeDoorFolder();
  std::string door_sys;
  for (int i = 1; i <= 52; ++i) {
    const char* field = i == 1 ? "COM0:" : i == 19 ? "1" : i == 20 ? "GR" : i == 21 ? "24" : "5";
    door_sys += field + "\r\n"s;
  }
  std::ofstream(Path("DOOR.SYS"), std::ios::binary) << door_sys;
  std::ofstream(Path("DOOR32.SYS"), std::ios::binary)
      << "2\r\n5\r\n38400\r\nLe Grenier\r\n17\r\nJean Dupont\r\nJean\r\n10\r\n1\r\n1\r\n3\r\n";
  struct {
    const char* name;
    std::vector<std::string> args;
    bool stdio;
  } const kCallers[] = {
      {"DoorSysPageLength", {"--dropfile", Path("DOOR.SYS")}, true},
      {"Door32WithRows", {"--dropfile", Path("DOOR32.SYS"), "--rows", "24"}, false},
  };
  for (const auto& k : kCallers) {
    SCOPED_TRACE(k.name);
    SocketCallerOptions o = VorlixOn(k.args);
    o.rows = 24;
    o.env.push_back("VORLIX_MINUTE_SECONDS=4");  // one minute left: the notice at once
    if (k.stdio) {
      o.child_fd = -1;
      o.telnet = false;
    }
    SocketCaller c(o);
    ASSERT_TRUE(c.WaitForRowText(5, "Fichier    : CATDISK3.ZIP : 61234 octets"))
        << c.Dump() << Slurp("stderr");
    ASSERT_TRUE(c.WaitForRowText(20, "VERIFDD.ZIP")) << c.Dump();
    EXPECT_EQ(c.Row(21).find("CALEND95"), std::string::npos) << c.Dump();
    ASSERT_TRUE(c.WaitForRowText(24, "Il vous reste 1 minute")) << c.Dump();
    EXPECT_NE(c.Row(5).find("CATDISK3.ZIP"), std::string::npos) << "nothing scrolled\n" << c.Dump();
    ASSERT_TRUE(c.WaitForRowText(24, "Temps ")) << c.Dump();
    EXPECT_NE(c.Row(20).find("VERIFDD.ZIP"), std::string::npos) << c.Dump();
    EXPECT_EQ(c.WaitExit(), kExitTimeLimit) << c.Dump() << Slurp("stderr");
  }
}

// A "stdio" door: standard input and output are the caller's socket, no
// drop file, no telnet layer. The help (vx_vore) draws on the same link,
// whatever link an outer program left in the environment; the caller then
// quits as from a terminal.
TEST_F(DoorLinkE2E, VorlixAsAStdioDoorWithItsHelpQuitsCleanly) {
  MakeDoorFolder();
  SocketCallerOptions o = VorlixOn({});
  o.child_fd = -1;
  o.telnet = false;
  o.env.push_back("VORLIX_LINK=fd=99,telnet");
  SocketCaller c(o);
  ASSERT_TRUE(c.WaitForRowText(5, "Fichier    : CATDISK3.ZIP : 61234 octets"))
      << c.Dump() << Slurp("stderr");
  EXPECT_TRUE(fs::exists(Path("tmp")));
  c.Send("\x1b");
  ASSERT_TRUE(c.WaitForRowText(1, "Quitter   Répertoire   Outils")) << c.Dump();
  c.Send("?");
  ASSERT_TRUE(c.WaitForText("│  Aide             │")) << c.Dump();
  c.Send("a");
  ASSERT_TRUE(c.WaitForRowText(3, "V O R L I X   -   A I D E")) << c.Dump() << Slurp("stderr");
  c.Send("\x1b[6~");
  ASSERT_TRUE(c.WaitUntilRowLacks(3, "V O R L I X")) << "the help reads the caller's keys";
  c.Send("\x1b");
  ASSERT_TRUE(c.WaitForRowText(1, "Quitter   Répertoire   Outils")) << c.Dump();
  ASSERT_TRUE(c.WaitUntilRowLacks(3, "A I D E")) << c.Dump();
  c.Send("q");
  EXPECT_EQ(c.WaitExit(), 0) << c.Dump() << Slurp("stderr");
  EXPECT_FALSE(fs::exists(Path("tmp")));
  const std::string& raw = c.Raw();
  EXPECT_TRUE(raw.size() > 4 && raw.compare(raw.size() - 4, 4, "\x1b[0m") == 0)
      << "the caller's terminal is put back, its colours last";
  EXPECT_EQ(Slurp("stderr"), "");
}

// A caller whose client stops reading: vorlix's output waits, without
// blocking a quit. A stall of a moment ends nothing; SIGTERM during one ends
// the run within a second, the area file erased.
// A bridge that does the telnet itself (ENiGMA½'s socket door) hands vorlix
// a plain socket: with --raw-socket byte 255 goes out once, and what the
// caller sends is keys as it is. SyncTERM's End and Home forms move.
TEST_F(DoorLinkE2E, VorlixOnABridgesPlainSocket) {
  MakeDoorFolder();
  std::ofstream(Path("DOOR32.SYS"), std::ios::binary)
      << "2\r\n5\r\n38400\r\nLe Grenier\r\n17\r\nJean Dupont\r\nJean\r\n10\r\n30\r\n1\r\n3\r\n";
  SocketCallerOptions o = VorlixOn({"--dropfile", Path("DOOR32.SYS"), "--raw-socket"});
  o.telnet = false;
  SocketCaller c(o);
  ASSERT_TRUE(c.WaitForRowText(5, "Fichier    : CATDISK3.ZIP : 61234 octets"))
      << c.Dump() << Slurp("stderr");
  ASSERT_TRUE(c.WaitForText("Catalogueur")) << c.Dump();
  EXPECT_NE(c.Raw().find("Catalogueur\xff"
                         "de"),
            std::string::npos)
      << "byte 255 sent once";
  EXPECT_EQ(c.Raw().find("\xff\xff"), std::string::npos);
  c.Send("\x1b[K");
  ASSERT_TRUE(c.WaitForRowText(5, "Fichier    : CONFIGAS.ZIP")) << "End: " << c.Dump();
  c.Send("\x1b[H");
  ASSERT_TRUE(c.WaitForRowText(5, "Fichier    : CATDISK3.ZIP")) << "Home: " << c.Dump();
  c.Send("\x1b[U");
  ASSERT_TRUE(c.WaitUntilRowLacks(5, "CATDISK3.ZIP")) << "PgDn: " << c.Dump();
  c.Send("\x1b");
  ASSERT_TRUE(c.WaitForRowText(1, "Quitter   Répertoire   Outils")) << c.Dump();
  c.Send("q");
  EXPECT_EQ(c.WaitExit(), 0) << c.Dump();
  std::string log = Slurp("VORLIX.LOG");
  EXPECT_NE(log.find(" nœud 3 « Jean » début : fichier drop " + Path("DOOR32.SYS") +
                     " (DOOR32.SYS), liaison socket sans telnet sur le descripteur 5, 25 lignes, "
                     "cp437, 30 min restantes, inactivité 5 min\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" nœud 3 « Jean » fin : quitter, statut 0\n"), std::string::npos) << log;
  EXPECT_EQ(Slurp("stderr"), "");
}

TEST_F(DoorLinkE2E, StalledOutputOnASocketWaitsButNeverHoldsAQuit) {
  SocketCaller c(StallingDoor({}));
  ASSERT_TRUE(c.WaitForRowText(5, "Fichier    : CATDISK3.ZIP")) << c.Dump() << Slurp("stderr");
  ASSERT_TRUE(FillUntilStalled(c, 60)) << "the output never stopped: " << c.Unread();
  EXPECT_EQ(c.WaitExit(1.5, false), -1) << "a short stall ends nothing";
  ASSERT_TRUE(c.WaitForRowText(5, "Fichier    : RENOMME2.ZIP"))
      << "every key is acted on once the caller reads again: " << c.Dump();

  ASSERT_TRUE(FillUntilStalled(c, 60)) << c.Unread();
  ASSERT_TRUE(fs::exists(Path("TMP.003")));
  ::kill(c.pid(), SIGTERM);
  EXPECT_EQ(c.WaitExit(1.0, false), 128 + SIGTERM) << "SIGTERM ends a stalled run within a second";
  EXPECT_FALSE(fs::exists(Path("TMP.003"))) << "the area file goes";
  EXPECT_TRUE(fs::exists(Path("TAGLIST.003")));
}

// A figure of /proc/PID/status in kB (VmHWM: the peak resident size).
long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, field.size(), field) == 0) return std::stol(line.substr(field.size()));
  return -1;
}

// A caller who sends keys far faster than they are handled: the unread
// keys are bounded, so memory stays flat and an Escape sent after the flood
// is answered at once.
TEST_F(DoorLinkE2E, AKeyFloodKeepsMemoryFlatAndEscapeStillActs) {
  MakeDoorFolder();
  std::ofstream(Path("DOOR32.SYS"), std::ios::binary)
      << "2\r\n5\r\n38400\r\nLe Grenier\r\n17\r\nJean Dupont\r\nJean\r\n10\r\n30\r\n1\r\n3\r\n";
  SocketCaller c(VorlixOn({"--dropfile", Path("DOOR32.SYS")}));
  ASSERT_TRUE(c.WaitForRowText(5, "Fichier    : CATDISK3.ZIP")) << c.Dump() << Slurp("stderr");
  long before = StatusKb(c.pid(), "VmHWM:");
  std::string chunk;
  while (chunk.size() < (1 << 16)) chunk += "\x1b[B\x1b[Axx";
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(c.Send(chunk));  // 16 MB
  long after = StatusKb(c.pid(), "VmHWM:");
  if (kMemoryFiguresHold) {
    EXPECT_LT(after - before, 8 * 1024) << "kB grown by the flood: " << before << " to " << after;
  }
  c.Send("\x1b");
  EXPECT_TRUE(c.WaitForRowText(1, "Quitter   Répertoire   Outils")) << c.Dump();
  c.Send("q");
  EXPECT_EQ(c.WaitExit(), 0) << c.Dump() << Slurp("stderr");
  EXPECT_FALSE(fs::exists(Path("TMP.003")));
}

// A subnegotiation whose end never comes is given up after a few hundred
// bytes: the keys after it act.
TEST_F(DoorLinkE2E, ASubnegotiationWithoutItsEndSwallowsNoKeys) {
  MakeDoorFolder();
  std::ofstream(Path("DOOR32.SYS"), std::ios::binary)
      << "2\r\n5\r\n38400\r\nLe Grenier\r\n17\r\nJean Dupont\r\nJean\r\n10\r\n30\r\n1\r\n3\r\n";
  SocketCaller c(VorlixOn({"--dropfile", Path("DOOR32.SYS")}));
  ASSERT_TRUE(c.WaitForRowText(5, "Fichier    : CATDISK3.ZIP")) << c.Dump() << Slurp("stderr");
  c.Send("\xff\xfa\x18"s + std::string(2000, '\0') + "\x1b[B");
  EXPECT_TRUE(c.WaitForRowText(5, "Fichier    : ANNUDOS.ZIP")) << c.Dump();
  c.Send("\x1b");
  ASSERT_TRUE(c.WaitForRowText(1, "Quitter   Répertoire   Outils")) << c.Dump();
  c.Send("q");
  EXPECT_EQ(c.WaitExit(), 0) << c.Dump() << Slurp("stderr");
}

// The idle limit passes while the output waits for a caller who reads
// nothing: the run ends by itself, as on a hang-up.
TEST_F(DoorLinkE2E, TheIdleLimitEndsARunWhoseOutputStalled) {
  SocketCallerOptions o = StallingDoor({"--idle", "1"});
  o.env.push_back("VORLIX_MINUTE_SECONDS=5");
  SocketCaller c(o);
  ASSERT_TRUE(c.WaitForRowText(5, "Fichier    : CATDISK3.ZIP")) << c.Dump() << Slurp("stderr");
  ASSERT_TRUE(FillUntilStalled(c, 60)) << c.Unread();
  ASSERT_TRUE(fs::exists(Path("TMP.003")));
  EXPECT_EQ(c.WaitExit(15.0, false), kExitHangUp)
      << "ended as a caller gone: the caller saw no ending";
  EXPECT_FALSE(fs::exists(Path("TMP.003")));
  EXPECT_EQ(Slurp("stderr"), "");
}

// The idle limit holds inside vx_vore too: a caller who leaves the help
// open gets the notice there, then "Temps écoulé", and both programs end
// as the door's limit does.
TEST_F(DoorLinkE2E, TheIdleLimitEndsTheDoorInsideTheHelp) {
  MakeDoorFolder();
  SocketCallerOptions o = VorlixOn({"--idle", "1"});
  o.child_fd = -1;
  o.telnet = false;
  o.env.push_back("VORLIX_MINUTE_SECONDS=4");
  SocketCaller c(o);
  ASSERT_TRUE(OpenHelp(c)) << c.Dump() << Slurp("stderr");
  EXPECT_TRUE(c.WaitForRowText(25, "Sans activité : fin dans 1 minute")) << c.Dump();
  ASSERT_TRUE(c.WaitForRowText(25, "Temps écoulé", 10)) << c.Dump();
  EXPECT_NE(c.Row(3).find("A I D E"), std::string::npos) << "shown by the help: " << c.Dump();
  EXPECT_EQ(c.WaitExit(10), kExitIdleLimit) << c.Dump() << Slurp("stderr");
  EXPECT_FALSE(fs::exists(Path("tmp"))) << "the area file goes";
  EXPECT_EQ(c.Raw().find("chec, code"), std::string::npos) << "no failure reported";
  EXPECT_EQ(Slurp("stderr"), "");
}

}  // namespace
