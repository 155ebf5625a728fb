// vx_news: the figures of what is new, for bench/run.
//
//   vx_news LISTING OLD_LISTING [CALLERS]
//
// OLD_LISTING is an earlier version of LISTING (the same listing with some
// entries missing). A scratch folder holds a hard link "FILES.LST" that is
// turned from the old version to the new one, as a sysop replaces a
// listing. Prints, medians of paired runs, against `wc -l` on LISTING:
//   - a listing opened (index and first area) without the catalogue, with
//     the catalogue unchanged, and with the catalogue updated from the old
//     version's;
//   - the catalogue's size an entry and the update's peak memory;
//   - the Nouveautés list's first screen after the key;
//   - CALLERS (150) door callers arriving at once on the changed listing:
//     how many updated the catalogue, the longest wait, and whether every
//     one of them counted the same new entries as a lone caller.
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_state.h"
#include "common/dos/dosfs.h"
#include "common/errors.h"
#include "common/term/console.h"
#include "common/term/script_backend.h"
#include "listing_gen.h"
#include "main/catalogue.h"
#include "main/listing.h"
#include "main/news_list.h"
#include "main/state.h"
#include "main/visits.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 7;
std::string g_home, g_new, g_old;

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void RunWc() {
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {"wc", "-l", g_new};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  char lc[] = "LC_ALL=C";
  char* envp[] = {lc, nullptr};
  if (posix_spawnp(&pid, "wc", &actions, nullptr, argv.data(), envp) != 0) std::exit(1);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
}

// The listing in the scratch folder becomes this version (a new file in
// its place, as a sysop's copy makes it).
void Install(const std::string& version) {
  std::string part = g_home + "/FILES.LST.part";
  ::unlink(part.c_str());
  if (::link(version.c_str(), part.c_str()) != 0 ||
      ::rename(part.c_str(), (g_home + "/FILES.LST").c_str()) != 0) {
    std::perror(version.c_str());
    std::exit(1);
  }
}

void ResetState(bool news) {
  if (V.ListingCatalogue.fd >= 0) ::close(V.ListingCatalogue.fd);
  ResetBenchState("FILES.LST", g_home, 25);
  V.NewsOn = news;
}

// A listing opened as the load sequence does, up to the viewer.
double Open(bool news) {
  ResetState(news);
  double t0 = Now();
  float count = 0;
  IndexAreas(count);
  V.AreaCount = count;
  ExtractArea(1, count);
  TakeLook();
  return Now() - t0;
}

void DropCatalogue() {
  fs::remove_all(g_home + "/" + kNewsFolder);
}

// The catalogue of the old version, then the new one in its place.
void OldThenNew() {
  Install(g_old);
  DropCatalogue();
  Open(true);
  Install(g_new);
}

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
  return -1;
}

// A scripted console that stops at the first poll which finds the list's
// last row filled (or the list read to its end).
class FirstScreen : public ScriptBackend {
 public:
  std::string PollKey() override {
    const Screen& s = Con().screen();
    bool full = s.At(V.ScreenLines - 6, 5).ch != ' ';
    bool done = Con().TextAt(V.ScreenLines - 5, 4, 8) ==
                "Entr\x82"
                "e :";
    if (full || done || ++polls_ > 100000) throw ScriptStop{};
    return "";
  }
  int polls_ = 0;
};

double NewsFirstScreen() {
  double t0 = Now();
  try {
    int entry = 0;
    ShowNews(entry);
  } catch (const ScriptStop&) {
  }
  return Now() - t0;
}

// One door caller of many: the catalogue's part of its open, timed. Prints
// whether it updated the catalogue, how long it waited for it (the time
// before its pass, or before it found the catalogue made) and how long
// its update took, and how many new entries it counted.
void Caller(int out) {
  ResetState(true);
  V.DoorMode = 1;
  double t0 = Now();
  CataloguePass* p = BeginCatalogue();
  double t1 = Now();
  if (p != nullptr) {
    TextCharset set;
    std::vector<int64_t> offsets;
    ReadAreaNamesCatalogued(
        *p, set, offsets, [](void*) {}, nullptr);
    EndCatalogue(p);
  }
  double t2 = Now();
  int64_t news = V.ListingCatalogue.fd < 0
                     ? -1
                     : CountNewEntries(V.ListingCatalogue, FirstNewMoment(V.ListingCatalogue, 1));
  char line[128];
  int len = std::snprintf(line, sizeof line, "%d %.6f %.6f %lld\n", p != nullptr ? 1 : 0, t1 - t0,
                          t2 - t1, static_cast<long long>(news));
  (void)!::write(out, line, static_cast<size_t>(len));
}

void Callers(int callers, int64_t expected) {
  OldThenNew();
  int pipefd[2];
  if (::pipe(pipefd) != 0) return;
  std::vector<pid_t> pids;
  for (int i = 0; i < callers; ++i) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(pipefd[0]);
      InstallScriptConsole();
      Caller(pipefd[1]);
      ::_exit(0);
    }
    pids.push_back(pid);
  }
  ::close(pipefd[1]);
  std::string all;
  char buf[4096];
  for (ssize_t got; (got = ::read(pipefd[0], buf, sizeof buf)) > 0;)
    all.append(buf, static_cast<size_t>(got));
  ::close(pipefd[0]);
  for (pid_t pid : pids) waitpid(pid, nullptr, 0);
  int answered = 0, updaters = 0;
  double update = 0, longest_wait = 0;
  std::vector<double> waits;
  bool same = true;
  for (size_t at = 0; at < all.size();) {
    int updated = 0;
    double wait = 0, pass = 0;
    long long news = 0;
    if (std::sscanf(all.c_str() + at, "%d %lf %lf %lld", &updated, &wait, &pass, &news) == 4) {
      ++answered;
      same = same && news == static_cast<long long>(expected);
      if (updated) {
        ++updaters;
        update = std::max(update, wait + pass);
      } else {
        waits.push_back(wait);
        longest_wait = std::max(longest_wait, wait);
      }
    }
    at = all.find('\n', at);
    if (at == std::string::npos) break;
    ++at;
  }
  std::printf(
      "%d door callers at once on the changed listing: %d answered, %d updated the "
      "catalogue; every one counted the %lld new entries a lone caller counts: %s\n",
      callers, answered, updaters, static_cast<long long>(expected), same ? "yes" : "NO");
  std::printf("  the update took %.0f ms; the others waited %.0f ms at most (median %.0f ms)\n",
              update * 1e3, longest_wait * 1e3, waits.empty() ? 0 : Median(waits) * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vx_news LISTING OLD_LISTING [CALLERS]\n");
    return 2;
  }
  g_new = fs::absolute(argv[1]).string();
  g_old = fs::absolute(argv[2]).string();
  int callers = argc > 3 ? std::atoi(argv[3]) : 150;
  std::string tmpl = (fs::temp_directory_path() / "vx_news-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) return 1;
  g_home = tmpl;
  fs::current_path(g_home);
  dos::InitDrives();
  InstallScriptConsole();
  RunWc();  // both versions in the page cache before anything is timed
  std::ifstream(g_old, std::ios::binary).ignore(1LL << 62);

  std::vector<double> wc, plain, unchanged, updated, built;
  Install(g_new);
  // VX_NEWS_PROFILE=plain|made|updated: that open alone, over and over,
  // for a profiler (an update's opens also make the old version's).
  if (const char* what = std::getenv("VX_NEWS_PROFILE")) {
    std::string w = what;
    for (int i = 0; i < 20; ++i) {
      if (w == "made")
        DropCatalogue();
      else if (w == "updated")
        OldThenNew();
      Open(w != "plain");
    }
    fs::current_path("/");
    fs::remove_all(g_home);
    return 0;
  }
  Open(true);
  for (int i = 0; i < kRuns; ++i) {
    double t0 = Now();
    RunWc();
    wc.push_back(Now() - t0);
    plain.push_back(Open(false));
    unchanged.push_back(Open(true));
    DropCatalogue();
    built.push_back(Open(true));
    OldThenNew();
    updated.push_back(Open(true));
  }
  double w = Median(wc);
  std::printf("listing %s: %.0f MB, wc -l %.1f ms\n", g_new.c_str(),
              static_cast<double>(fs::file_size(g_new)) / 1e6, w * 1e3);
  std::printf("open without the catalogue          : %.1f ms (%.2f x wc -l)\n", Median(plain) * 1e3,
              Median(plain) / w);
  std::printf(
      "open, catalogue unchanged           : %.1f ms (%.3f x the open without; target <= 1.05)\n",
      Median(unchanged) * 1e3, Median(unchanged) / Median(plain));
  std::printf("open, catalogue made (first open)   : %.1f ms (%.2f x wc -l)\n", Median(built) * 1e3,
              Median(built) / w);
  std::printf("open, catalogue updated (changed)   : %.1f ms (%.2f x wc -l; target <= 1.5)\n",
              Median(updated) * 1e3, Median(updated) / w);

  // The catalogue's size, and the update's peak beyond the process.
  OldThenNew();
  ResetState(true);
  V.AreaNames = std::vector<std::string>();
  long before = StatusKb("VmRSS:");
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  Open(true);
  long peak = StatusKb("VmHWM:") - before;
  const Catalogue& c = V.ListingCatalogue;
  uint64_t entries = 0;
  for (size_t i = 0; i < AreaCount(c); ++i) entries += AreaAt(c, i).entries;
  std::string file;
  for (const auto& e : fs::directory_iterator(g_home + "/" + kNewsFolder))
    if (e.path().extension() == ".CAT") file = e.path().string();
  double bytes = static_cast<double>(fs::file_size(file));
  std::printf("catalogue: %llu entries in %zu areas, %.1f MB: %.2f bytes an entry (target <= 12)\n",
              static_cast<unsigned long long>(entries), AreaCount(c), bytes / 1e6,
              bytes / static_cast<double>(entries));
  std::printf("update's peak memory: %.1f MB beyond the process before it\n", peak / 1024.0);
  int64_t news = CountNewEntries(c, FirstNewMoment(c, 1));
  std::printf("new entries of the changed listing: %lld\n", static_cast<long long>(news));

  // The list's first screen after the key, the catalogue as after that open.
  V.LastLook = 1;
  std::vector<double> first;
  for (int i = 0; i < kRuns; ++i) {
    InstallConsole(std::make_unique<FirstScreen>());
    first.push_back(NewsFirstScreen());
  }
  std::printf("Nouveautés list, first screen after the key: %.1f ms (target <= 50 ms)\n",
              Median(first) * 1e3);
  InstallScriptConsole();

  if (callers > 0) Callers(callers, news);
  fs::current_path("/");
  fs::remove_all(g_home);
  return 0;
}
