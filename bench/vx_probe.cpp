// vx_probe: figures of the real vorlix in a pseudo-terminal, for bench/run.
//
//   vx_probe idle [SECONDS]    CPU and wake-ups at the main menu, in the
//                              viewer (door mode on the demo listing) and
//                              with the help of vx_vore open, and of less on
//                              the demo listing beside them
//   vx_probe writes            writes and bytes to the terminal for one
//                              screen change (one Down in the viewer, the
//                              Outils box opened, the menu's return from
//                              it), for each TERM form
//   vx_probe start LISTING     time to the first frame of the menu, and of
//                              the viewer in door mode on LISTING
//   vx_probe peak LISTING      peak resident size of vorlix in door mode on
//                              LISTING, from its start to its end
//
// Each run works on a fresh copy of demo/ in the temporary folder. Every
// figure is one line "name: value unit"; a failure prints "name: failed
// (why)" and makes the exit status 1.
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "e2e/harness.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kMenuBar = "Fichier   Répertoire   Outils    Configuration   ?";
constexpr const char* kViewerRow4 = "Répertoire : Zone 1";
constexpr double kLongWait = 120.0;  // a 1 GB listing on a slow disk

int g_status = 0;

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void Failed(const char* figure, const std::string& why) {
  std::printf("%s: failed (%s)\n", figure, why.c_str());
  g_status = 1;
}

// A fresh copy of demo/; in door mode its configuration opens `listing`.
class Scratch {
 public:
  explicit Scratch(const std::string& door_listing = "") {
    std::string tmpl = (fs::temp_directory_path() / "vx_probe-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::exit(1);
    dir_ = tmpl;
    fs::copy(e2e::SourcePath("demo"), dir_, fs::copy_options::recursive);
    if (door_listing.empty()) return;
    std::string name = "FICHIERS.LST";
    if (door_listing != name) {
      name = "GRAND.LST";
      fs::create_symlink(fs::absolute(door_listing), fs::path(dir_) / name);
    }
    std::ofstream(fs::path(dir_) / "vorlix.cfg", std::ios::binary)
        << "[CRITERE_REPERTOIRE]\r\nZone\r\n[DEBUT_LIGNE]\r\n1\r\n[FIN_LIGNE]\r\n53\r\n"
           "[DOOR_BBS]\r\n1\r\n[FICHIER_DOOR]\r\n"
        << name << "\r\n[END]\r\n";
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  e2e::PtyOptions Options() const {
    e2e::PtyOptions o;
    o.program = e2e::BuildPath("vorlix");
    o.cwd = dir_;
    o.env = {"VORLIX_DRIVES=C=" + dir_, "VORLIX_PRINTER=" + dir_ + "/printed"};
    return o;
  }

 private:
  std::string dir_;
};

// CPU time (ns) and voluntary context switches of every thread of `pid`.
struct Usage {
  double cpu_ns = 0;
  long sleeps = 0;
};

Usage ReadUsage(pid_t pid) {
  Usage u;
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& t : fs::directory_iterator(tasks)) {
    std::ifstream sched(t.path() / "schedstat");
    double run_ns = 0;
    if (sched >> run_ns) u.cpu_ns += run_ns;
    std::ifstream status(t.path() / "status");
    std::string line;
    const std::string key = "voluntary_ctxt_switches:";
    while (std::getline(status, line))
      if (line.compare(0, key.size(), key) == 0) u.sleeps += std::atol(line.c_str() + key.size());
  }
  return u;
}

// Leaves the program at rest for `seconds` (its output still read) and
// prints its CPU share and wake-ups a second.
void MeasureIdle(e2e::PtySession& s, const char* where, double seconds,
                 const char* who = "vorlix") {
  s.Pump(0.5);  // the first frame's last bytes and any start-up timers
  Usage a = ReadUsage(s.pid());
  double t0 = Now();
  s.Pump(seconds);
  Usage b = ReadUsage(s.pid());
  double dt = Now() - t0;
  if (s.Exited()) return Failed(where, std::string(who) + " ended");
  std::printf("idle CPU %s: %.3f %% of a core (target 0.0 %%)\n", where,
              (b.cpu_ns - a.cpu_ns) / 1e9 / dt * 100.0);
  std::printf("wake-ups %s: %.1f a second (target 0, as less)\n", where,
              static_cast<double>(b.sleeps - a.sleeps) / dt);
}

void Quit(e2e::PtySession& s) {
  s.Send(e2e::kEscape);
  s.WaitForRowText(1, "Quitter");
  s.Send("q");
  s.WaitExit(10.0);
}

void Idle(double seconds) {
  {
    Scratch dir;
    e2e::PtySession s(dir.Options());
    if (!s.Started() || !s.WaitForRowText(1, kMenuBar))
      Failed("idle CPU at the main menu", "no menu");
    else
      MeasureIdle(s, "at the main menu", seconds);
  }
  {
    Scratch dir("FICHIERS.LST");
    e2e::PtySession s(dir.Options());
    if (!s.Started() || !s.WaitForRowText(4, kViewerRow4))
      Failed("idle CPU in the viewer", "no viewer");
    else
      MeasureIdle(s, "in the viewer", seconds);
  }
  {
    // vorlix waits for vx_vore, which shows the help text meanwhile.
    Scratch dir;
    e2e::PtySession s(dir.Options());
    bool help = s.Started() && s.WaitForRowText(1, kMenuBar);
    if (help) s.Send("?");
    help = help && s.WaitForText("Propos");
    if (help) s.Send("a");
    if (!help || !s.WaitForRowText(1, "Retour"))
      Failed("idle CPU with the help open", "no help");
    else
      MeasureIdle(s, "of vorlix with the help open", seconds);
  }
  // The yardstick: less, idle on the same listing.
  if (::access("/usr/bin/less", X_OK) != 0) {
    std::printf("idle less on FICHIERS.LST: n/a (no /usr/bin/less)\n");
    return;
  }
  e2e::PtyOptions o;
  o.program = "/usr/bin/less";
  o.args = {e2e::SourcePath("demo/FICHIERS.LST")};
  // Its cp437 bytes as Latin-1 text: no "may be a binary file" question.
  o.env = {"LESS", "LESSOPEN", "LESSCLOSE", "LESSCHARSET=latin1"};
  e2e::PtySession s(o);
  if (!s.Started() || !s.WaitForText("SERVEUR"))
    Failed("idle less", "no screen");
  else
    MeasureIdle(s, "of less on FICHIERS.LST", seconds, "less");
}

// Write calls and bytes a process has made so far (/proc/PID/io).
struct Written {
  long calls = 0, bytes = 0;
};

Written ReadWritten(pid_t pid) {
  Written w;
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long value = 0;
  while (io >> key >> value) {
    if (key == "syscw:") w.calls = value;
    if (key == "wchar:") w.bytes = value;
  }
  return w;
}

// Sends `keys`, waits until `ready` holds and the output has settled, and
// prints the writes it took.
bool MeasureChange(e2e::PtySession& s, const char* term, const char* change, std::string_view keys,
                   const std::function<bool()>& ready) {
  s.Pump(0.3);
  Written a = ReadWritten(s.pid());
  s.Send(keys);
  if (!s.WaitUntil(ready)) {
    Failed(change, std::string(term) + ": the screen never came");
    return false;
  }
  s.Pump(0.3);  // a late second write would come now
  Written b = ReadWritten(s.pid());
  std::printf("  %-15s %-34s %ld write(s), %4ld bytes\n", term, change, b.calls - a.calls,
              b.bytes - a.bytes);
  return true;
}

// Door mode on the user's terminal (TERM's own forms), at the viewer.
void Writes() {
  std::printf("writes and bytes per screen change, door mode on the demo listing at 80x25:\n");
  for (const char* term :
       {"xterm-256color", "tmux-256color", "screen", "linux", "vt220", "ansi", "syncterm"}) {
    Scratch dir("FICHIERS.LST");
    e2e::PtyOptions o = dir.Options();
    o.env.push_back(std::string("TERM=") + term);
    e2e::PtySession s(o);
    if (!s.Started() || !s.WaitForText("CATDISK3.ZIP")) {
      Failed("writes", std::string(term) + ": no viewer");
      continue;
    }
    auto row_has = [&](int row, const char* text) {
      return [&s, row, text] { return s.Row(row).find(text) != std::string::npos; };
    };
    auto row_lacks = [&](int row, const char* text) {
      return [&s, row, text] { return s.Row(row).find(text) == std::string::npos; };
    };
    s.Send(e2e::kEscape);  // to the menu
    if (!s.WaitUntil(row_has(1, "Quitter")) || !s.WaitUntil(row_lacks(5, "CATDISK3"))) {
      Failed("writes", std::string(term) + ": no menu");
      continue;
    }
    MeasureChange(s, term, "box open (Outils)", "o", row_has(5, "Tri par taille")) &&
        MeasureChange(s, term, "menu return (Escape from Outils)", e2e::kEscape,
                      row_lacks(5, "Tri par taille")) &&
        MeasureChange(s, term, "box open (Repertoire)", "r", row_has(5, "Choisir")) &&
        MeasureChange(s, term, "viewer (Afficher: extraction)", "a", row_has(5, "CATDISK3.ZIP")) &&
        MeasureChange(s, term, "one Down in the viewer", e2e::kDown, row_has(5, "ANNUDOS.ZIP"));
  }
}

void Start(const std::string& listing) {
  {
    Scratch dir;
    e2e::PtyOptions o = dir.Options();
    double t0 = Now();
    e2e::PtySession s(o);
    if (!s.Started() || !s.WaitForRowText(1, kMenuBar, kLongWait))
      Failed("start-up to the menu", "no menu");
    else
      std::printf("start-up to the first frame of the menu: %.1f ms\n", (Now() - t0) * 1e3);
  }
  {
    Scratch dir(listing);
    e2e::PtyOptions o = dir.Options();
    double t0 = Now();
    e2e::PtySession s(o);
    if (!s.Started() || !s.WaitForRowText(4, kViewerRow4, kLongWait))
      Failed("start-up to the viewer", "no viewer");
    else
      std::printf(
          "start-up to the first frame of the viewer, door mode, %.0f MB listing: %.1f ms\n",
          static_cast<double>(fs::file_size(listing)) / 1e6, (Now() - t0) * 1e3);
  }
}

void Peak(const std::string& listing) {
  Scratch dir(listing);
  e2e::PtySession s(dir.Options());
  if (!s.Started() || !s.WaitForRowText(4, kViewerRow4, kLongWait))
    return Failed("peak memory", "no viewer");
  Quit(s);
  if (!s.Exited()) return Failed("peak memory", "vorlix did not end");
  rusage ru{};
  getrusage(RUSAGE_CHILDREN, &ru);
  std::printf("peak resident size of vorlix: %.1f MB\n",
              static_cast<double>(ru.ru_maxrss) * 1024 / 1e6);
}

}  // namespace

constexpr const char* kUsage =
    "usage: vx_probe idle [SECONDS] | writes | start LISTING | peak LISTING\n";

int main(int argc, char** argv) {
  std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "--help" || cmd == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // A listing named like an option is a mistyped option, not a file.
  if (argc == 3 && argv[2][0] == '-') {
    std::fprintf(stderr, "vx_probe: %s: not a listing (write ./%s for that name)\n", argv[2],
                 argv[2]);
    return 2;
  }
  if (cmd == "idle" && argc <= 3) {
    Idle(argc == 3 ? std::atof(argv[2]) : 5.0);
  } else if (cmd == "writes" && argc == 2) {
    Writes();
  } else if ((cmd == "start" || cmd == "peak") && argc == 3) {
    if (!fs::is_regular_file(argv[2])) {
      std::fprintf(stderr, "vx_probe: no listing %s\n", argv[2]);
      return 2;
    }
    cmd == "start" ? Start(argv[2]) : Peak(argv[2]);
  } else {
    std::fputs(kUsage, stderr);
    return 2;
  }
  return g_status;
}
