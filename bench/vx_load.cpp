// vx_load: many door callers at once, for bench/run.
//
//   vx_load LISTING [SECONDS [CALLERS [SHARED]]]
//
// Starts CALLERS (default 150) door runs of the real vorlix on LISTING:
// SHARED of them (default half) as nodes 1, 2 ... of one shared folder, the
// others each in a folder of its own. Every other caller is on a DOOR32
// telnet socket (its drop file names the node), the others each in a pty of
// its own (with --node in the shared folder, without a node in their own). For SECONDS (default 60)
// every caller presses random keys after a random pause: moves in the entry viewer, tags, and area
// changes through the area chooser. Then each one quits. Prints the peak resident size per process
// (its own image, read just before it quits), the total CPU, the key-to-frame latency of moves and
// of area changes (median, p99), the callers lost, and whether every tag list file holds exactly
// its caller's tags, in order, under the right areas.
//
//   vx_load --opens LISTING [CALLERS [ROUNDS]] [--flood]
//
// Area opens at the same moment: CALLERS (default 150) door runs each walk
// the area chooser to an area of their own, spread over the listing (a new
// spread each of ROUNDS rounds, default 5); once every one is there, all
// press Enter at once. Prints the Enter-to-viewer latency (median, p99) and
// the areas opened. With --flood the first caller instead sends keys as
// fast as its socket takes them the whole time: the others' latency, and
// its own peak resident size.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/cp437.h"
#include "e2e/harness.h"

namespace {

namespace fs = std::filesystem;

constexpr double kStartWait = 120.0;  // every caller indexes the listing at once
constexpr double kStepWait = 20.0;    // a menu, the chooser, an area's entries
constexpr double kMoveWait = 0.5;     // a move at the end of the list draws nothing
constexpr double kQuitWait = 20.0;

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

enum class Phase {
  kStart,       // waiting for the viewer's first frame
  kThink,       // the caller pauses until `due`
  kMove,        // a move key sent at `t0`: waiting for its frame
  kTag,         // a tag sent: waiting for its beep
  kMenu,        // Escape sent: waiting for the menu to clear the desk
  kAreaMenu,    // "r" sent: waiting for the area menu
  kChooser,     // "c" sent: waiting for the area chooser
  kChooserSet,  // moves sent in the chooser: Enter is due at `due`
  kChosen,      // Enter sent at `t0`: waiting for the new area's viewer
  kQuitMenu,    // Escape sent to quit: waiting for the menu
  kQuit,        // "q" sent: waiting for the end
  kNavigate,    // --opens: PgDn sent a batch at a time, in the chooser
  kReady,       // --opens: on its area in the chooser, waiting for the others
  kFlood,       // --opens --flood: keys sent without a pause
  kDone,
};

// What the --opens run asks of its callers.
struct Opens {
  bool on = false;
  int rounds = 5;
  bool flood = false;
  long areas = 0;  // headers of the listing
};
Opens g_opens;

struct Tag {
  std::string area;  // "Zone N"
  std::string name;
};

struct Caller {
  int id = 0;
  int node = 0;         // 0: no --node
  bool telnet = false;  // a DOOR32 telnet socket instead of a pty
  bool iac = false;     // the last byte from the socket was a lone 255
  std::string drop;     // its DOOR32.SYS
  std::string folder;
  pid_t pid = -1;
  int fd = -1;
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  Phase phase = Phase::kStart;
  double t0 = 0, due = 0, deadline = 0;
  bool quitting = false;
  int down = 0;    // the last move: 1 down the list, -1 up
  int at_end = 0;  // 1: a move down drew nothing (the last entry); -1: the first
  bool seen_output = false;
  bool beeped = false;
  double last_output = 0;  // when the terminal last got bytes
  std::string pending;     // bytes taken in, not yet shown
  long pages = 0;          // --opens: PgDn still to send
  int round = 0;           // --opens: areas opened so far
  bool flooder = false;
  int count_of_callers = 0;  // --opens: how many share the listing's areas
  double flooded = 0;        // --opens --flood: bytes sent
  std::vector<Tag> tags;
  std::set<std::string> tagged;
  std::string lost;  // why, when lost
  int status = -1;
  rusage ru{};
  long peak_kb = 0;  // VmHWM just before the quit
  long anon_kb = 0;  // RssAnon then: the process's own memory, the rest is shared files
  bool reaped = false;
};

struct Figures {
  std::vector<double> moves, areas;
  int moves_without_frame = 0;
  std::vector<long> opened;  // --opens: the area numbers opened
};

std::string Row(const Caller& c, int row) {
  std::string out;
  for (int col = 0; col < 80; ++col) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(c.screen, VTermPos{row - 1, col}, &cell);
    uint32_t u = cell.chars[0];
    if (u == static_cast<uint32_t>(-1)) continue;
    out += Utf8Of(u == 0 ? U' ' : static_cast<char32_t>(u));
  }
  return out;
}

// A figure of /proc/PID/status in kB: VmHWM is the peak resident size of
// the process's own image (not the rusage figure, which also counts the
// image before the exec, a copy of this driver).
long StatusKb(pid_t pid, const char* key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  size_t n = std::strlen(key);
  while (std::getline(status, line))
    if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n);
  return 0;
}

bool RowHas(const Caller& c, int row, const char* text) {
  return Row(c, row).find(text) != std::string::npos;
}

// "Zone N" from the viewer's area row or a tag list heading.
std::string AreaKey(const std::string& text) {
  size_t z = text.find("Zone ");
  if (z == std::string::npos) return "";
  size_t end = text.find(" :", z);
  return text.substr(z, end == std::string::npos ? std::string::npos : end - z);
}

// The current entry's name, from "Fichier    : NAME : size octets".
std::string EntryOnScreen(const Caller& c) {
  std::string r = Row(c, 5);
  size_t p = r.find("Fichier    : ");
  if (p == std::string::npos) return "";
  p += 13;
  return r.substr(p, r.find(' ', p) - p);
}

bool InViewer(const Caller& c) {
  return RowHas(c, 5, "Fichier    : ") && RowHas(c, 4, "Répertoire : Zone");
}

void Lose(Caller& c, const std::string& why) {
  if (c.lost.empty()) c.lost = why;
  c.phase = Phase::kDone;
  if (c.pid > 0 && !c.reaped) kill(c.pid, SIGKILL);
}

void Send(Caller& c, std::string_view keys) {
  // A telnet client's commands come between the keys.
  std::string with_nop = c.telnet ? "\xff\xf1" + std::string(keys) : std::string();
  std::string_view bytes = c.telnet ? std::string_view(with_nop) : keys;
  while (!bytes.empty()) {
    ssize_t n = write(c.fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pollfd p{c.fd, POLLOUT, 0};
      poll(&p, 1, 10);
    } else {
      return Lose(c, "the terminal went away");
    }
  }
}

std::string Scratch() {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/vx_load-XXXXXX";
  if (!::mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  return tmpl;
}

void MakeFolder(const std::string& folder, const std::string& listing) {
  fs::create_directories(folder);
  fs::copy(e2e::SourcePath("demo"), folder, fs::copy_options::recursive);
  fs::create_symlink(fs::absolute(listing), fs::path(folder) / "GRAND.LST");
  std::ofstream(fs::path(folder) / "vorlix.cfg", std::ios::binary)
      << "[CRITERE_REPERTOIRE]\r\nZone\r\n[DEBUT_LIGNE]\r\n1\r\n[FIN_LIGNE]\r\n53\r\n"
         "[DOOR_BBS]\r\n1\r\n[FICHIER_DOOR]\r\nGRAND.LST\r\n[END]\r\n";
}

// The child's environment and folder, then vorlix.
[[noreturn]] void RunVorlix(const Caller& c) {
  std::vector<std::string> ours;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "VORLIX_", 7) == 0) ours.emplace_back(*e, std::strchr(*e, '=') - *e);
  for (const std::string& n : ours) unsetenv(n.c_str());
  setenv("TERM", "xterm-256color", 1);
  setenv("VORLIX_DRIVES", ("C=" + c.folder).c_str(), 1);
  setenv("VORLIX_PRINTER", (c.folder + "/printed").c_str(), 1);
  if (chdir(c.folder.c_str()) != 0) _exit(126);
  std::string vorlix = e2e::BuildPath("vorlix");
  std::string node = std::to_string(c.node);
  if (c.telnet)
    execl(vorlix.c_str(), "vorlix", "--dropfile", c.drop.c_str(), static_cast<char*>(nullptr));
  else if (c.node > 0)
    execl(vorlix.c_str(), "vorlix", "--node", node.c_str(), static_cast<char*>(nullptr));
  else
    execl(vorlix.c_str(), "vorlix", static_cast<char*>(nullptr));
  _exit(127);
}

// A BBS's telnet door: the socket on descriptor 5, named by DOOR32.SYS
// with the node; nothing else open, no controlling terminal.
pid_t StartOnSocket(const Caller& c, int& fd) {
  std::ofstream(c.drop, std::ios::binary) << "2\r\n5\r\n38400\r\nBanc\r\n1\r\nAppelant\r\nA\r\n"
                                             "10\r\n120\r\n1\r\n"
                                          << c.node << "\r\n";
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    int err_fd = open((c.drop + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err_fd < 0 ? null_fd : err_fd, 2);
    if (sv[1] == 5)
      fcntl(5, F_SETFD, 0);  // kept across the exec
    else
      dup2(sv[1], 5);  // a copy without close-on-exec
    for (int i = 6; i < 1024; ++i) close(i);
    RunVorlix(c);
  }
  close(sv[1]);
  fd = sv[0];
  return pid;
}

void Launch(Caller& c) {
  if (c.telnet) {
    c.pid = StartOnSocket(c, c.fd);
  } else {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    c.pid = forkpty(&c.fd, nullptr, nullptr, &ws);
    if (c.pid == 0) RunVorlix(c);
  }
  if (c.pid < 0) return Lose(c, "no process");
  fcntl(c.fd, F_SETFL, fcntl(c.fd, F_GETFL) | O_NONBLOCK);
  c.vt = vterm_new(25, 80);
  vterm_set_utf8(c.vt, 1);
  c.screen = vterm_obtain_screen(c.vt);
  vterm_screen_enable_altscreen(c.screen, 1);
  vterm_screen_reset(c.screen, 1);
  c.deadline = Now() + kStartWait;
}

void Think(Caller& c, std::mt19937& rng) {
  c.phase = Phase::kThink;
  c.due = Now() + std::uniform_real_distribution<double>(0.05, 0.4)(rng);
}

void Await(Caller& c, Phase p, double wait) {
  c.phase = p;
  c.t0 = Now();
  c.deadline = c.t0 + wait;
  c.seen_output = c.beeped = false;
}

// The caller's next action, in the viewer.
void Act(Caller& c, std::mt19937& rng) {
  if (c.quitting) {
    Send(c, "\x1b");
    return Await(c, Phase::kQuitMenu, kQuitWait);
  }
  int pick = std::uniform_int_distribution<int>(0, 99)(rng);
  if (pick < 75) {
    // The viewer's moves: Down and PgDn; Up and PgUp. At an end of the
    // list the caller turns back.
    static const char* kMoves[] = {"\x1b[B", "\x1b[B", "\x1b[B", "\x1b[6~",
                                   "\x1b[A", "\x1b[A", "\x1b[A", "\x1b[5~"};
    int m = std::uniform_int_distribution<int>(0, 7)(rng);
    if ((c.at_end == 1 && m < 4) || (c.at_end == -1 && m >= 4)) m ^= 4;
    c.down = m < 4 ? 1 : -1;
    Send(c, kMoves[m]);
    return Await(c, Phase::kMove, kMoveWait);
  }
  if (pick < 90) {
    std::string name = EntryOnScreen(c), area = AreaKey(Row(c, 4));
    if (name.empty() || area.empty()) return Lose(c, "no entry on the viewer:\n" + Row(c, 5));
    if (!c.tagged.insert(area + "/" + name).second) return Think(c, rng);
    c.tags.push_back({area, name});
    Send(c, "m");
    return Await(c, Phase::kTag, kStepWait);
  }
  Send(c, "\x1b");
  Await(c, Phase::kMenu, kStepWait);
}

// In the chooser: Home, then the PgDn that reach this caller's area of
// the round. The callers' areas are spread evenly over the listing, each
// round shifted.
void StartNavigation(Caller& c) {
  int rows = 0;
  for (int r = 4; r <= 22; ++r)
    if (RowHas(c, r, "Zone ")) ++rows;
  double share = (c.id + 0.5) / static_cast<double>(std::max(1, c.count_of_callers));
  share = std::fmod(share + 0.37 * c.round, 1.0);
  long target = 1 + static_cast<long>(share * static_cast<double>(g_opens.areas - 1));
  c.pages = rows > 0 ? (target - 1) / rows : 0;
  Send(c, "\x1b[H");
  Await(c, Phase::kNavigate, kStepWait);
}

// Moves on when what the caller waits for is on the screen.
void Advance(Caller& c, std::mt19937& rng, Figures& f) {
  double now = Now();
  switch (c.phase) {
    case Phase::kStart:
      if (InViewer(c) && g_opens.on) {
        if (c.flooder) {
          c.phase = Phase::kFlood;
          return;
        }
        Send(c, "\x1b");
        Await(c, Phase::kMenu, kStepWait);
      } else if (InViewer(c)) {
        c.at_end = -1;
        Think(c, rng);
      }
      break;
    case Phase::kThink:
      if (now >= c.due) Act(c, rng);
      return;
    case Phase::kMove:
      if (c.seen_output) {
        f.moves.push_back(now - c.t0);
        c.at_end = 0;
        Think(c, rng);
      } else if (now >= c.deadline) {
        ++f.moves_without_frame;
        c.at_end = c.down;
        Think(c, rng);
      }
      return;
    case Phase::kTag:
      if (c.beeped) Think(c, rng);
      break;
    case Phase::kMenu:
      if (RowHas(c, 1, "Quitter") && !RowHas(c, 5, "Fichier    :")) {
        Send(c, "r");
        Await(c, Phase::kAreaMenu, kStepWait);
      }
      break;
    case Phase::kAreaMenu:
      if (RowHas(c, 5, "Choisir")) {
        Send(c, "c");
        Await(c, Phase::kChooser, kStepWait);
      }
      break;
    case Phase::kChooser:
      if (RowHas(c, 21, "Annuler") && RowHas(c, 4, "Zone") && g_opens.on) {
        StartNavigation(c);
        break;
      }
      if (RowHas(c, 21, "Annuler") && RowHas(c, 4, "Zone")) {
        std::string keys;
        int pages = std::uniform_int_distribution<int>(0, 6)(rng);
        int downs = std::uniform_int_distribution<int>(0, 15)(rng);
        for (int i = 0; i < pages; ++i) keys += "\x1b[6~";
        for (int i = 0; i < downs; ++i) keys += "\x1b[B";
        Send(c, keys);
        c.phase = Phase::kChooserSet;
        c.due = now + 0.2;
        c.deadline = now + kStepWait;
      }
      break;
    case Phase::kChooserSet:
      if (now >= c.due) {
        Send(c, "\r");
        Await(c, Phase::kChosen, kStepWait);
      }
      return;
    case Phase::kChosen:
      if (InViewer(c) && g_opens.on) {
        f.areas.push_back(c.last_output - c.t0);  // when the frame's last bytes came
        std::string area = AreaKey(Row(c, 4));
        f.opened.push_back(std::atol(area.c_str() + std::min<size_t>(5, area.size())));
        if (++c.round < g_opens.rounds) {
          Send(c, "\x1b");
          Await(c, Phase::kMenu, kStepWait);
        } else {
          c.quitting = true;
          Send(c, "\x1b");
          Await(c, Phase::kQuitMenu, kQuitWait);
        }
      } else if (InViewer(c)) {
        f.areas.push_back(now - c.t0);
        c.at_end = -1;  // a new area opens at its first entry
        Think(c, rng);
      }
      break;
    case Phase::kNavigate:
      // A batch at a time, well under the keys a door holds unread (more
      // would be dropped, the Enter too), each once the chooser has drawn
      // after the last and then stayed still (or drew nothing for a while:
      // the end of the list).
      if (now - c.last_output < 0.2 || (!c.seen_output && now - c.t0 < 2.0)) break;
      if (c.pages == 0) {
        c.phase = Phase::kReady;
        return;
      }
      {
        long batch = std::min<long>(c.pages, 100);
        std::string keys;
        for (long i = 0; i < batch; ++i) keys += "\x1b[6~";
        Send(c, keys);
        c.pages -= batch;
        Await(c, Phase::kNavigate, kStepWait);
      }
      break;
    case Phase::kReady:
    case Phase::kFlood:
      return;
    case Phase::kQuitMenu:
      if (RowHas(c, 1, "Quitter") && !RowHas(c, 5, "Fichier    :")) {
        c.peak_kb = StatusKb(c.pid, "VmHWM:");
        c.anon_kb = StatusKb(c.pid, "RssAnon:");
        Send(c, "q");
        Await(c, Phase::kQuit, kQuitWait);
      }
      break;
    case Phase::kQuit:
    case Phase::kDone:
      return;
  }
  if (c.phase != Phase::kThink && c.phase != Phase::kDone && now >= c.deadline)
    Lose(c, "nothing came in time (phase " + std::to_string(static_cast<int>(c.phase)) + "):\n" +
                Row(c, 1) + "\n" + Row(c, 4) + "\n" + Row(c, 5));
}

// Takes in what the caller's terminal got, without looking at it yet: all
// terminals are read first, so the time a frame arrived is not the time
// this driver got round to it.
void TakeOutput(Caller& c) {
  char buf[16384];
  for (;;) {
    ssize_t n = read(c.fd, buf, sizeof buf);
    if (n <= 0) return;
    c.pending.append(buf, static_cast<size_t>(n));
    c.last_output = Now();
  }
}

// What the caller's terminal shows: on a socket, cp437 with byte 255
// doubled.
void ShowOutput(Caller& c) {
  if (c.pending.empty()) return;
  if (c.pending.find('\a') != std::string::npos) c.beeped = true;
  c.seen_output = true;
  if (!c.telnet) {
    vterm_input_write(c.vt, c.pending.data(), c.pending.size());
    c.pending.clear();
    return;
  }
  std::string utf8;
  for (char ch : c.pending) {
    auto b = static_cast<unsigned char>(ch);
    if (b == 255 && (c.iac = !c.iac)) continue;
    utf8 += b < 0x80 ? std::string(1, ch) : Cp437Utf8(b);
  }
  c.pending.clear();
  vterm_input_write(c.vt, utf8.data(), utf8.size());
}

void Reap(std::vector<Caller>& callers) {
  for (Caller& c : callers) {
    if (c.pid <= 0 || c.reaped) continue;
    int st = 0;
    if (wait4(c.pid, &st, WNOHANG, &c.ru) != c.pid) continue;
    c.reaped = true;
    c.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    if (c.phase == Phase::kQuit) {
      if (c.status != 0) c.lost = "quit with status " + std::to_string(c.status);
      c.phase = Phase::kDone;
    } else if (c.phase != Phase::kDone) {
      c.lost = "ended by itself, status " + std::to_string(c.status);
      c.phase = Phase::kDone;
    }
  }
}

// A caller's working files: "tagList" and "tmp", or with a node "TAGLIST.003"
// and "TMP.003".
std::string NodeName(const char* base, const char* plain, int node) {
  if (node <= 0) return plain;
  char name[32];
  std::snprintf(name, sizeof name, "%s.%03d", base, node);
  return name;
}
std::string TagListName(int node) {
  return NodeName("TAGLIST", "tagList", node);
}
std::string AreaFileName(int node) {
  return NodeName("TMP", "tmp", node);
}

// "" when the caller's tag list holds exactly its tags, in order, each under
// its area's heading; else what is wrong.
std::string CheckTagList(const Caller& c) {
  std::ifstream in(fs::path(c.folder) / TagListName(c.node), std::ios::binary);
  if (!in) return c.tags.empty() ? "" : "no tag list file";
  std::vector<Tag> found;
  std::string line, area;
  bool headed = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("> ", 0) == 0) {
      area = AreaKey(line);
      headed = true;
    } else if (headed && line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ') {
      found.push_back({area, line.substr(2, line.find(' ', 2) - 2)});
    }
  }
  if (found.size() != c.tags.size())
    return std::to_string(found.size()) + " entries for " + std::to_string(c.tags.size()) + " tags";
  for (size_t i = 0; i < found.size(); ++i)
    if (found[i].area != c.tags[i].area || found[i].name != c.tags[i].name)
      return "entry " + std::to_string(i + 1) + " is " + found[i].area + "/" + found[i].name +
             ", tagged " + c.tags[i].area + "/" + c.tags[i].name;
  return "";
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

void PrintLatency(const char* what, const std::vector<double>& v, const char* goal) {
  std::printf(
      "key-to-frame latency, %s: median %.1f ms, p99 %.1f ms, max %.1f ms (%zu samples)%s\n", what,
      Percentile(v, 0.5) * 1e3, Percentile(v, 0.99) * 1e3, Percentile(v, 1.0) * 1e3, v.size(),
      goal);
}

}  // namespace

// The header lines of the listing (the marker "Zone" in a line).
long CountAreas(const std::string& listing) {
  std::ifstream in(listing, std::ios::binary);
  std::string line;
  long n = 0;
  while (std::getline(in, line))
    if (line.find("Zone") != std::string::npos) ++n;
  return n;
}

// The flooding caller's keys: as many as its socket takes now.
void Flood(Caller& c) {
  static const std::string keys(4096, 'x');  // no key the viewer acts on
  for (ssize_t n; (n = write(c.fd, keys.data(), keys.size())) > 0;)
    c.flooded += static_cast<double>(n);
}

// --opens: once every caller is on its area in the chooser, all press
// Enter at once; once the others are through, the flooder quits too.
void DriveOpens(std::vector<Caller>& callers) {
  bool all_ready = true, others_done = true;
  for (const Caller& c : callers) {
    if (c.flooder || c.phase == Phase::kDone) continue;
    all_ready = all_ready && c.phase == Phase::kReady;
    others_done = others_done && (c.quitting || c.phase == Phase::kDone);
  }
  for (Caller& c : callers) {
    if (c.phase != Phase::kFlood) continue;
    if (others_done) {
      c.quitting = true;
      Send(c, "\x1b");
      Await(c, Phase::kQuitMenu, kQuitWait);
    } else {
      Flood(c);
    }
  }
  if (!all_ready || others_done) return;
  for (Caller& c : callers) {
    if (c.phase != Phase::kReady) continue;
    Send(c, "\r");
    Await(c, Phase::kChosen, kStepWait);
  }
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  g_opens.on = !args.empty() && args[0] == "--opens";
  if (g_opens.on) args.erase(args.begin());
  if (auto f = std::find(args.begin(), args.end(), "--flood"); g_opens.on && f != args.end()) {
    g_opens.flood = true;
    args.erase(f);
  }
  if (args.empty() || args.size() > 4 || !fs::is_regular_file(args[0])) {
    std::fprintf(stderr,
                 "usage: vx_load LISTING [SECONDS [CALLERS [SHARED]]]\n"
                 "       vx_load --opens LISTING [CALLERS [ROUNDS]] [--flood]\n");
    return 2;
  }
  std::string listing = args[0];
  double seconds = args.size() > 1 ? std::atof(args[1].c_str()) : 60;
  int count = args.size() > 2 ? std::atoi(args[2].c_str()) : 150;
  int shared = args.size() > 3 ? std::atoi(args[3].c_str()) : count / 2;
  if (g_opens.on) {
    count = args.size() > 1 ? std::atoi(args[1].c_str()) : 150;
    g_opens.rounds = args.size() > 2 ? std::max(1, std::atoi(args[2].c_str())) : 5;
    shared = count / 2;
    seconds = 900;  // a cap: the run ends when the rounds are done
    g_opens.areas = CountAreas(listing);
  }
  shared = std::clamp(shared, 0, count);
  signal(SIGPIPE, SIG_IGN);

  std::string root = Scratch();
  std::vector<Caller> callers(static_cast<size_t>(count));
  if (shared > 0) MakeFolder(root + "/shared", listing);
  for (int i = 0; i < count; ++i) {
    Caller& c = callers[static_cast<size_t>(i)];
    c.id = i;
    c.telnet = i % 2 == 1 || (g_opens.flood && i == 0);
    c.flooder = g_opens.flood && i == 0;
    c.count_of_callers = count;
    if (i < shared) {
      c.node = i + 1;
      c.folder = root + "/shared";
    } else {
      c.folder = root + "/own" + std::to_string(i);
      MakeFolder(c.folder, listing);
      if (c.telnet) c.node = i + 1;  // DOOR32.SYS names one
    }
    if (c.telnet) {
      fs::create_directories(root + "/drop" + std::to_string(i));
      c.drop = root + "/drop" + std::to_string(i) + "/DOOR32.SYS";
    }
  }
  std::mt19937 rng(12345);
  Figures f;
  double start = Now();
  for (Caller& c : callers) Launch(c);
  double end_of_keys = start + seconds;
  bool stop_sent = false;
  double hard_end = 0;
  std::vector<pollfd> fds(callers.size());
  for (;;) {
    double now = Now();
    if (!stop_sent && now >= end_of_keys) {
      stop_sent = true;
      hard_end = now + kStartWait;
      for (Caller& c : callers) c.quitting = true;
    }
    bool running = false;
    for (size_t i = 0; i < callers.size(); ++i) {
      fds[i] = pollfd{callers[i].phase == Phase::kDone ? -1 : callers[i].fd, POLLIN, 0};
      running = running || callers[i].phase != Phase::kDone;
    }
    if (!running) break;
    if (stop_sent && now >= hard_end) {
      for (Caller& c : callers)
        if (c.phase != Phase::kDone) Lose(c, "still running long after the keys stopped");
      break;
    }
    poll(fds.data(), fds.size(), 5);
    for (size_t i = 0; i < callers.size(); ++i)
      if (callers[i].phase != Phase::kDone && (fds[i].revents & POLLIN)) TakeOutput(callers[i]);
    for (Caller& c : callers) {
      if (c.phase == Phase::kDone) continue;
      ShowOutput(c);
      Advance(c, rng, f);
    }
    if (g_opens.on) DriveOpens(callers);
    Reap(callers);
  }
  double elapsed = Now() - start;
  for (int round = 0; round < 200; ++round) {
    Reap(callers);
    if (std::all_of(callers.begin(), callers.end(), [](const Caller& c) { return c.reaped; }))
      break;
    usleep(20000);
  }

  long peak_kb = 0;
  std::vector<double> peaks, anons;  // kB
  double cpu = 0;
  int lost = 0, bad_lists = 0, tags = 0, left = 0;
  for (Caller& c : callers) {
    peaks.push_back(static_cast<double>(c.peak_kb));
    anons.push_back(static_cast<double>(c.anon_kb));
    peak_kb = std::max(peak_kb, c.peak_kb);
    cpu += static_cast<double>(c.ru.ru_utime.tv_sec + c.ru.ru_stime.tv_sec) +
           static_cast<double>(c.ru.ru_utime.tv_usec + c.ru.ru_stime.tv_usec) * 1e-6;
    tags += static_cast<int>(c.tags.size());
    if (!c.lost.empty()) {
      ++lost;
      std::string err;
      if (c.telnet) std::getline(std::ifstream(c.drop + ".err"), err);
      std::fprintf(stderr, "caller %d (%s): lost: %s%s%s\n", c.id,
                   c.node ? ("node " + std::to_string(c.node)).c_str() : "own folder",
                   c.lost.c_str(), err.empty() ? "" : "; it said: ", err.c_str());
      continue;
    }
    if (fs::exists(fs::path(c.folder) / AreaFileName(c.node))) ++left;
    if (std::string why = CheckTagList(c); !why.empty()) {
      ++bad_lists;
      std::fprintf(stderr, "caller %d: tag list %s: %s\n", c.id, TagListName(c.node).c_str(),
                   why.c_str());
    }
  }
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  double driver = static_cast<double>(self.ru_utime.tv_sec + self.ru_stime.tv_sec) +
                  static_cast<double>(self.ru_utime.tv_usec + self.ru_stime.tv_usec) * 1e-6;

  std::printf(
      "callers: %d (%d as nodes of one folder, %d each in its own; every other one on a DOOR32 "
      "telnet socket, the rest in a pty), %.0f s of keys, %.1f s in all\n",
      count, shared, count - shared, seconds, elapsed);
  std::printf("peak resident size per process: median %.2f MB, max %.2f MB (goal <= 5 MB)\n",
              Percentile(peaks, 0.5) * 1024 / 1e6, static_cast<double>(peak_kb) * 1024 / 1e6);
  std::printf("  of which not shared with other processes at the end (RssAnon): median %.2f MB\n",
              Percentile(anons, 0.5) * 1024 / 1e6);
  std::printf(
      "total CPU of the callers' vorlix: %.1f s (%.1f %% of a core each on average); "
      "the driver: %.1f s\n",
      cpu, cpu / elapsed / count * 100, driver);
  if (g_opens.on) {
    int others = count - (g_opens.flood ? 1 : 0);
    std::printf("area opens at the same moment: %d callers, %d rounds, on %ld areas\n", others,
                g_opens.rounds, g_opens.areas);
    PrintLatency("Enter to the area's viewer", f.areas, " (goal p99 <= 25 ms)");
    if (!f.opened.empty())
      std::printf("areas opened: %ld to %ld\n", *std::min_element(f.opened.begin(), f.opened.end()),
                  *std::max_element(f.opened.begin(), f.opened.end()));
    if (g_opens.flood)
      std::printf(
          "the flooding caller: %.0f MB of keys sent, peak resident size %.2f MB "
          "(goal <= 5 MB)\n",
          callers[0].flooded / 1e6, static_cast<double>(callers[0].peak_kb) * 1024 / 1e6);
  }
  PrintLatency("moves", f.moves, " (goal p99 <= 25 ms)");
  std::printf("moves that drew nothing (end of the list): %d\n", f.moves_without_frame);
  PrintLatency("area changes", f.areas, "");
  std::printf("callers lost: %d; area files left after quitting: %d\n", lost, left);
  std::printf("tag lists: %d tags in all; %d of %d lists not exactly their caller's tags\n", tags,
              bad_lists, count - lost);
  for (Caller& c : callers)
    if (c.vt) vterm_free(c.vt);
  std::error_code ec;
  fs::remove_all(root, ec);
  return lost == 0 && bad_lists == 0 && left == 0 ? 0 : 1;
}
