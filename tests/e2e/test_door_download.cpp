// Downloads from the door with lrzsz's rz as the caller's ZMODEM client:
// on a pty (sz on the door's own terminal) and on a DOOR32 telnet socket
// (sz relayed through vorlix's telnet layer, a telnet layer of the test's
// own on the caller's side). The files received are compared byte for
// byte; a cancel from the receiving side and a hang-up halfway leave no sz
// behind and the door sane.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/socket_caller.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The pid of a running sz whose parent is `parent`, or -1.
pid_t SzChildOf(pid_t parent) {
  DIR* d = opendir("/proc");
  if (!d) return -1;
  pid_t found = -1;
  while (dirent* e = readdir(d)) {
    pid_t pid = atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    size_t close = stat.rfind(')');
    if (close == std::string::npos ||
        stat.substr(stat.find('(') + 1, close - stat.find('(') - 1) != "sz")
      continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent && state != 'Z') found = pid;
  }
  closedir(d);
  return found;
}

bool ProcessGone(pid_t pid) {
  if (pid <= 0) return true;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  return stat.empty() || stat.find("(sz)") == std::string::npos;
}

// rz on a socket pair in `folder`, and the test carrying the bytes between
// it and the door's link, through a telnet layer of its own when asked: IAC
// IAC from the door is one 255, rz's 255s go doubled, and telnet commands
// go to the door between rz's bytes (which vorlix must drop). With `crlf`
// the link is a BBS's relay that turns every line feed the door writes into
// CR LF, as ENiGMA's door relay does.
class Receiver {
 public:
  Receiver(const std::string& folder, bool telnet, bool crlf = false)
      : telnet_(telnet), crlf_(crlf) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(sv[1], 0);
      dup2(sv[1], 1);
      int err = open("/dev/null", O_WRONLY);
      dup2(err, 2);
      // Nothing of the test's: a pty master or socket kept open here would
      // keep the caller's link alive after its hang-up.
      close_range(3, ~0U, 0);
      if (chdir(folder.c_str()) != 0) _exit(126);
      execlp("rz", "rz", "-q", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(sv[1]);
    rz_ = sv[0];
  }
  ~Receiver() {
    Kill();
    if (rz_ >= 0) close(rz_);
  }
  void Kill() {
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
      done_ = true;
    }
  }
  // Carries bytes until rz ends (true), `stop_after` bytes from the door
  // have passed (0: no such stop), or `timeout` seconds; notes the sz that
  // `door` runs meanwhile.
  bool Pump(int link, pid_t door, size_t stop_after, double timeout) {
    double until = Now() + timeout;
    std::string to_rz, to_link;
    if (telnet_) to_link = "\xff\xfb\x00\xff\xfd\x00"s;  // WILL and DO BINARY
    char buf[65536];
    while (Now() < until) {
      if (sz_ < 0) sz_ = SzChildOf(door);
      if (stop_after && from_door_ >= stop_after) return false;
      if (!done_ && waitpid(pid_, &status_, WNOHANG) == pid_) done_ = true;
      pollfd p[2] = {
          {link, static_cast<short>((ended_ ? 0 : POLLIN) | (to_link.empty() ? 0 : POLLOUT)), 0},
          {rz_, static_cast<short>(POLLIN | (to_rz.empty() ? 0 : POLLOUT)), 0}};
      if (poll(p, 2, 20) < 0) return false;
      if ((p[0].revents & POLLIN) && !ended_) {
        // After sz's ZFIN, a byte at a time up to its "OO": what follows
        // is the door's screen again, left for the harness to read.
        ssize_t n = read(link, buf, finishing_ ? 1 : sizeof buf);
        if (n > 0) {
          from_door_ += static_cast<size_t>(n);
          FromDoor(std::string_view(buf, static_cast<size_t>(n)), to_rz);
        }
      }
      if (p[1].revents & POLLIN) {
        ssize_t n = read(rz_, buf, sizeof buf);
        if (n > 0) {
          if (telnet_) to_link += "\xff\xf1"s;  // a NOP between rz's bytes
          for (ssize_t i = 0; i < n; ++i) {
            to_link += buf[i];
            if (telnet_ && buf[i] == '\xff') to_link += '\xff';
          }
        }
      }
      // As a client that starts on the sender's ZRQINIT: nothing of rz's
      // reaches the door before sz is there to read it.
      if (!to_link.empty() && started_ && (p[0].revents & POLLOUT)) {
        ssize_t n = write(link, to_link.data(), to_link.size());
        if (n > 0) to_link.erase(0, static_cast<size_t>(n));
      }
      if (!to_rz.empty() && (p[1].revents & POLLOUT)) {
        ssize_t n = send(rz_, to_rz.data(), to_rz.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) to_rz.erase(0, static_cast<size_t>(n));
      }
      // sz's "OO" may never come out of a pty: sz flushes the terminal as it
      // ends, and rz ends without it after a moment.
      if (done_ && to_link.empty() && finishing_) return true;
    }
    return false;
  }
  int Status() const { return status_; }
  pid_t Sz() const { return sz_; }
  bool StrayTelnetCommand() const { return stray_; }

 private:
  void FromDoor(std::string_view bytes, std::string& to_rz) {
    for (char c : bytes) {
      if (crlf_ && c == '\n') to_rz += '\r';
      tail_ = (tail_ + c).substr(tail_.size() >= 7 ? 1 : 0);
      if (tail_.find("\030B00") != std::string::npos) started_ = true;
      if (tail_.find("\030B08") != std::string::npos) finishing_ = true;
      if (finishing_ && tail_.size() >= 2 && tail_.compare(tail_.size() - 2, 2, "OO") == 0)
        ended_ = true;
      if (!telnet_) {
        to_rz += c;
      } else if (iac_) {
        iac_ = false;
        if (c == '\xff') {
          to_rz += c;
        } else {
          stray_ = true;
        }
      } else if (c == '\xff') {
        iac_ = true;
      } else {
        to_rz += c;
      }
    }
  }

  bool telnet_;
  bool crlf_;
  pid_t pid_ = -1;
  int rz_ = -1;
  bool done_ = false;
  int status_ = -1;
  pid_t sz_ = -1;
  size_t from_door_ = 0;
  bool iac_ = false;
  bool stray_ = false;
  std::string tail_;        // the door's last bytes
  bool started_ = false;    // sz sent its ZRQINIT
  bool finishing_ = false;  // sz sent its ZFIN
  bool ended_ = false;      // and its "OO": the transfer is over
};

class DoorDownloadE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vxdl-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    fs::create_directories(Path("fichiers/dos"));
    fs::create_directories(Path("fichiers/jeux"));
    // Bytes ZMODEM must escape or a telnet layer must double, and a file
    // large enough to be cut in the middle.
    std::mt19937 gen(29);
    std::string big(1 << 20, '\0');
    for (char& c : big) c = static_cast<char>(gen());
    files_ = {{"fichiers/dos/GRAND.ZIP", big},
              {"fichiers/jeux/Octets.bin", std::string(3000, '\xff') + "\x18\x11\x13\r\n\0"s},
              {"fichiers/LISEZ.MOI", "Lisez-moi\r\n\xff\xfe\x00\x18\x18\x18\x18\x18"s}};
    std::string listing = "Zone 1 : Fichiers\r\n";
    for (const auto& [path, bytes] : files_) {
      std::ofstream(Path(path), std::ios::binary) << bytes;
      std::string name = fs::path(path).filename().string();
      for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      listing += Entry(name, bytes.size());
    }
    listing += Entry("ABSENT.ZIP", 10);
    std::ofstream(Path("FICHIERS.LST"), std::ios::binary) << listing;
    std::ofstream(Path("vorlix.cfg"), std::ios::binary)
        << "[CRITERE_REPERTOIRE]\r\nZone\r\n[DEBUT_LIGNE]\r\n1\r\n[FIN_LIGNE]\r\n53\r\n"
           "[DOOR_BBS]\r\n1\r\n[FICHIER_DOOR]\r\nFICHIERS.LST\r\n"
           "[DOSSIERS_FICHIERS]\r\nfichiers\r\n[END]\r\n";
    fs::copy(e2e::SourcePath("demo/vx_dat.cfg"), Path("vx_dat.cfg"));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static std::string Entry(const std::string& name, size_t size) {
    std::string s = std::to_string(size);
    std::string line = name;
    line.resize(12, ' ');
    return line + std::string(8 - s.size(), ' ') + s + " un fichier\r\n";
  }
  std::string Path(const std::string& name) const { return (fs::path(dir_) / name).string(); }
  std::string Slurp(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The received folder holds the three files, byte for byte.
  void ExpectReceived(const std::string& folder) {
    for (const auto& [path, bytes] : files_) {
      std::string name = fs::path(path).filename().string();
      EXPECT_EQ(Slurp(folder + "/" + name), bytes) << name;
    }
  }
  // Entry lines left in the tag list.
  int TagLines(const std::string& tags_name, const std::string& name) const {
    std::string tags = Slurp(tags_name);
    int n = 0;
    for (size_t at = 0; (at = tags.find("  " + name + " ", at)) != std::string::npos; ++at) ++n;
    return n;
  }
  static std::string TagKeys() { return "m\x1b[Bm\x1b[Bm\x1b[Bm"; }
  // From the download screen to the menu bar, where q ends the door well.
  template <typename Caller>
  void QuitFromTheDownloads(Caller& c) {
    c.Send("\x1b\x1b");
    ASSERT_TRUE(c.WaitForRowText(1, "Télécharger")) << c.Dump();
    c.Send("q");
    EXPECT_EQ(c.WaitExit(), 0) << c.Dump();
  }
  // On a socket door: the three files tagged, the download screen, Enter,
  // and the transfer received into recu/ until 200000 bytes are in; sz's
  // pid, or -1 when the screens did not come.
  pid_t SocketTransferHalfway(e2e::SocketCaller& c, std::optional<Receiver>& rz) {
    if (!c.WaitForText("GRAND.ZIP")) {
      ADD_FAILURE() << c.Dump() << Slurp("stderr");
      return -1;
    }
    c.Send(TagKeys());
    c.Send("t");
    if (!c.WaitForText("Envoi : 3 fichiers")) {
      ADD_FAILURE() << c.Dump();
      return -1;
    }
    fs::create_directories(Path("recu"));
    rz.emplace(Path("recu"), true);
    if (write(c.Fd(), "\r", 1) != 1) {
      ADD_FAILURE() << "Enter not sent";
      return -1;
    }
    EXPECT_FALSE(rz->Pump(c.Fd(), c.pid(), 200000, 60)) << "the transfer stops halfway";
    return rz->Sz();
  }

  std::string dir_;
  std::vector<std::pair<std::string, std::string>> files_;
};

e2e::PtyOptions PtyDoor(const std::string& dir) {
  e2e::PtyOptions o;
  o.program = e2e::BuildPath("vorlix");
  o.cwd = dir;
  o.env = {"VORLIX_DRIVES=C=" + dir};
  return o;
}

TEST_F(DoorDownloadE2E, OnAPtyThreeTaggedFilesArriveWhole) {
  e2e::PtySession s(PtyDoor(dir_));
  ASSERT_TRUE(s.WaitForText("GRAND.ZIP")) << s.Dump();
  s.Send(TagKeys());
  s.Send("t");
  ASSERT_TRUE(s.WaitForText("introuvable")) << s.Dump();
  ASSERT_TRUE(s.WaitForText("Envoi : 3 fichiers")) << s.Dump();
  fs::create_directories(Path("recu"));
  Receiver rz(Path("recu"), false);
  ASSERT_EQ(write(s.MasterFd(), "\r", 1), 1);
  ASSERT_TRUE(rz.Pump(s.MasterFd(), s.pid(), 0, 60)) << "rz did not finish";
  EXPECT_EQ(rz.Status(), 0);
  ExpectReceived("recu");
  // The door's first frame after the transfer may have gone to rz: a
  // resize has it paint the screen whole again.
  s.Resize(26, 80);
  ASSERT_TRUE(s.WaitForText("3 fichiers envoyés, 0 non envoyé")) << s.Dump();
  EXPECT_TRUE(ProcessGone(rz.Sz()));
  EXPECT_EQ(TagLines("tagList", "GRAND.ZIP"), 0);
  EXPECT_EQ(TagLines("tagList", "LISEZ.MOI"), 0);
  EXPECT_EQ(TagLines("tagList", "ABSENT.ZIP"), 1) << "what was not sent stays tagged";
  s.Send("\x1b");
  ASSERT_TRUE(s.WaitForText("Fichier    : ABSENT.ZIP")) << "back in the viewer: " << s.Dump();
  s.Send("\x1b");
  ASSERT_TRUE(s.WaitForRowText(1, "Télécharger")) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  EXPECT_FALSE(s.SanitizerReport()) << s.Dump();
}

// A BBS that relays the door's pty to the caller and turns line feeds into
// CR LF on the way: ZMODEM's escaped control characters keep every file whole.
TEST_F(DoorDownloadE2E, OnAPtyBehindARelayThatAddsCarriageReturns) {
  e2e::PtySession s(PtyDoor(dir_));
  ASSERT_TRUE(s.WaitForText("GRAND.ZIP")) << s.Dump();
  s.Send(TagKeys());
  s.Send("t");
  ASSERT_TRUE(s.WaitForText("Envoi : 3 fichiers")) << s.Dump();
  fs::create_directories(Path("recu"));
  Receiver rz(Path("recu"), false, true);
  ASSERT_EQ(write(s.MasterFd(), "\r", 1), 1);
  ASSERT_TRUE(rz.Pump(s.MasterFd(), s.pid(), 0, 60)) << "rz did not finish";
  EXPECT_EQ(rz.Status(), 0);
  ExpectReceived("recu");
  s.Resize(26, 80);
  ASSERT_TRUE(s.WaitForText("3 fichiers envoyés, 0 non envoyé")) << s.Dump();
  QuitFromTheDownloads(s);
}

// The caller's client cancels halfway through the first file (as a ZMODEM
// client does: CAN bytes); then, on a second try, the caller hangs up.
TEST_F(DoorDownloadE2E, OnAPtyACancelThenAHangUpLeaveNoSz) {
  e2e::PtySession s(PtyDoor(dir_));
  ASSERT_TRUE(s.WaitForText("GRAND.ZIP")) << s.Dump();
  s.Send(TagKeys());
  s.Send("t");
  ASSERT_TRUE(s.WaitForText("Envoi : 3 fichiers")) << s.Dump();
  fs::create_directories(Path("recu1"));
  {
    Receiver rz(Path("recu1"), false);
    ASSERT_EQ(write(s.MasterFd(), "\r", 1), 1);
    EXPECT_FALSE(rz.Pump(s.MasterFd(), s.pid(), 200000, 60));
    ASSERT_GT(rz.Sz(), 0) << "sz was seen running";
    rz.Kill();
    ASSERT_EQ(write(s.MasterFd(), "\x18\x18\x18\x18\x18\x18\x18\x18\x18\x18", 10), 10);
    ASSERT_TRUE(s.WaitForText("0 fichier envoyé, 3 non envoyés", 20)) << s.Dump();
    EXPECT_TRUE(ProcessGone(rz.Sz()));
  }
  EXPECT_EQ(TagLines("tagList", "GRAND.ZIP"), 1);
  EXPECT_EQ(TagLines("tagList", "OCTETS.BIN"), 1);
  fs::create_directories(Path("recu2"));
  Receiver rz(Path("recu2"), false);
  ASSERT_EQ(write(s.MasterFd(), "\r", 1), 1);
  EXPECT_FALSE(rz.Pump(s.MasterFd(), s.pid(), 200000, 60));
  pid_t sz = rz.Sz();
  ASSERT_GT(sz, 0);
  rz.Kill();
  s.Hangup();
  EXPECT_NE(s.WaitExit(10), -1) << "the hang-up ends the door";
  EXPECT_TRUE(ProcessGone(sz)) << "no sz left behind";
  EXPECT_FALSE(fs::exists(Path("tmp"))) << "the door's cleanup ran";
  EXPECT_EQ(TagLines("tagList", "GRAND.ZIP"), 1) << "the tag list is whole";
  EXPECT_EQ(TagLines("tagList", "ABSENT.ZIP"), 1);
}

// A caller whose client stops reading halfway and never answers again:
// sz, blocked on the full line or repeating its last frame, is ended once
// it has written next to nothing for the idle limit, and the door ends as
// for an idle caller instead of holding the node until the session's end.
TEST_F(DoorDownloadE2E, OnAPtyACallerWhoStopsReadingIsEndedByTheIdleLimit) {
  e2e::PtyOptions o = PtyDoor(dir_);
  o.args = {"--idle", "2"};
  o.env.push_back("VORLIX_MINUTE_SECONDS=3");
  e2e::PtySession s(o);
  ASSERT_TRUE(s.WaitForText("GRAND.ZIP")) << s.Dump();
  s.Send(TagKeys());
  s.Send("t");
  ASSERT_TRUE(s.WaitForText("Envoi : 3 fichiers")) << s.Dump();
  fs::create_directories(Path("recu"));
  Receiver rz(Path("recu"), false);
  ASSERT_EQ(write(s.MasterFd(), "\r", 1), 1);
  EXPECT_FALSE(rz.Pump(s.MasterFd(), s.pid(), 200000, 60));
  pid_t sz = rz.Sz();
  ASSERT_GT(sz, 0);
  rz.Kill();
  int status = s.WaitExitUnread(60);
  EXPECT_TRUE(status == 4 || status == 5) << "idle, or a caller who stopped reading: " << status;
  EXPECT_TRUE(ProcessGone(sz)) << "no sz left behind";
  if (!ProcessGone(sz)) kill(sz, SIGKILL);
  EXPECT_FALSE(fs::exists(Path("tmp"))) << "the door's cleanup ran";
  EXPECT_EQ(TagLines("tagList", "GRAND.ZIP"), 1) << "nothing was sent";
  EXPECT_EQ(TagLines("tagList", "ABSENT.ZIP"), 1);
}

e2e::SocketCallerOptions SocketDoor(const std::string& dir) {
  std::ofstream(dir + "/DOOR32.SYS", std::ios::binary)
      << "2\r\n5\r\n38400\r\nLe Grenier\r\n17\r\nJean Dupont\r\nJean\r\n10\r\n30\r\n1\r\n3\r\n";
  e2e::SocketCallerOptions o;
  o.program = e2e::BuildPath("vorlix");
  o.args = {"--dropfile", dir + "/DOOR32.SYS"};
  o.cwd = dir;
  o.env = {"VORLIX_DRIVES=C=" + dir};
  o.stderr_path = dir + "/stderr";
  return o;
}

TEST_F(DoorDownloadE2E, OnADoor32TelnetSocketThroughTheTelnetLayer) {
  e2e::SocketCaller c(SocketDoor(dir_));
  ASSERT_TRUE(c.WaitForText("GRAND.ZIP")) << c.Dump() << Slurp("stderr");
  c.Send(TagKeys());
  c.Send("t");
  ASSERT_TRUE(c.WaitForText("Envoi : 3 fichiers")) << c.Dump();
  EXPECT_TRUE(c.WaitForText("3840 CPS")) << "the drop file's speed: " << c.Dump();
  EXPECT_TRUE(c.WaitForText("temps restant : 29 mn")) << c.Dump();
  fs::create_directories(Path("recu"));
  Receiver rz(Path("recu"), true);
  ASSERT_EQ(write(c.Fd(), "\r", 1), 1);
  ASSERT_TRUE(rz.Pump(c.Fd(), c.pid(), 0, 60)) << "rz did not finish";
  EXPECT_EQ(rz.Status(), 0);
  EXPECT_FALSE(rz.StrayTelnetCommand()) << "every 255 from the door was doubled";
  ExpectReceived("recu");
  ASSERT_TRUE(c.WaitForText("3 fichiers envoyés, 0 non envoyé")) << c.Dump();
  EXPECT_TRUE(ProcessGone(rz.Sz()));
  EXPECT_EQ(TagLines("TAGLIST.003", "OCTETS.BIN"), 0);
  EXPECT_EQ(TagLines("TAGLIST.003", "ABSENT.ZIP"), 1);
  QuitFromTheDownloads(c);
  EXPECT_EQ(Slurp("stderr"), "");
}

// A cancel goes to sz through the relay's input side while its output
// streams the other way; the door comes back to the screen.
TEST_F(DoorDownloadE2E, OnADoor32TelnetSocketACancelHalfwayLeavesNoSz) {
  e2e::SocketCaller c(SocketDoor(dir_));
  std::optional<Receiver> rz;
  pid_t sz = SocketTransferHalfway(c, rz);
  ASSERT_GT(sz, 0) << "sz was seen running";
  rz->Kill();
  ASSERT_EQ(write(c.Fd(), "\x18\x18\x18\x18\x18\x18\x18\x18\x18\x18", 10), 10);
  ASSERT_TRUE(c.WaitForText("0 fichier envoyé, 3 non envoyés", 20)) << c.Dump();
  EXPECT_TRUE(ProcessGone(sz)) << "no sz left behind";
  EXPECT_EQ(TagLines("TAGLIST.003", "GRAND.ZIP"), 1) << "what was not sent stays tagged";
  QuitFromTheDownloads(c);
  EXPECT_EQ(Slurp("stderr"), "");
}

TEST_F(DoorDownloadE2E, OnADoor32TelnetSocketAHangUpHalfwayLeavesNoSz) {
  e2e::SocketCaller c(SocketDoor(dir_));
  std::optional<Receiver> rz;
  pid_t sz = SocketTransferHalfway(c, rz);
  ASSERT_GT(sz, 0);
  rz->Kill();
  c.Close();
  EXPECT_NE(c.WaitExit(10), -1) << "the hang-up ends the door";
  EXPECT_TRUE(ProcessGone(sz)) << "no sz left behind";
  EXPECT_FALSE(fs::exists(Path("TMP.003")));
  EXPECT_EQ(TagLines("TAGLIST.003", "GRAND.ZIP"), 1);
  EXPECT_EQ(Slurp("stderr"), "");
}

}  // namespace
