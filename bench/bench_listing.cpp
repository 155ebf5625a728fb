// vx_bench: the listing engine on a large listing, against `grep -c -F` and
// `wc -l` on the same file in the same run, and the entry viewer's move in
// a 20000-line area.
//
//   vx_bench [--listing=PATH] [--lines=N] [--areas=N] [benchmark flags]
//
// Without --listing a listing of N lines (2000000) in N areas (20000) is
// generated once in the temporary folder and reused. The spinner draws on
// the scripted console, which coalesces nothing and sends no frame at all,
// so what is timed is the engine with its spinner calls.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_state.h"
#include "common/charset.h"
#include "common/cp437.h"
#include "common/errors.h"
#include "common/numtext.h"
#include "common/term/console.h"
#include "common/term/script_backend.h"
#include "listing_gen.h"
#include "main/listing.h"
#include "main/listing_search.h"
#include "main/state.h"
#include "main/viewer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Options {
  std::string listing;
  long lines = 2000000;
  long areas = 20000;
};
Options g_opt;
std::string g_utf8;  // the listing in UTF-8, written beside it by the first benchmark on it
void PrepareUtf8Copy();
std::string g_scratch;  // the current folder of the run: tagList and tmp
long g_area_count = 0;  // areas of the listing, found by the first index

void ResetState(const std::string& listing) {
  ResetBenchState(listing, g_scratch, 50);
  V.KeyDown = 80;
  V.KeyUp = 72;
  V.KeyPageUp = 73;
  V.KeyPageDown = 81;
  Con().SetHeight(50);
}

// A tool of the system on the listing, in the C locale (grep's fastest
// form). Its output goes to a file: with /dev/null grep would stop at the
// first match.
void RunTool(std::vector<std::string> args) {
  std::string out = g_scratch + "/tool.out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const char* path_var = std::getenv("PATH");
  std::vector<std::string> env = {"LC_ALL=C", "PATH=" + std::string(path_var ? path_var : "")};
  char* envp[] = {env[0].data(), env[1].data(), nullptr};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    std::fprintf(stderr, "vx_bench: cannot run %s\n", argv[0]);
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    std::fprintf(stderr, "vx_bench: %s failed\n", argv[0]);
    std::exit(1);
  }
}

void RunGrep(const std::string& path) {
  RunTool({"grep", "-c", "-F", gen::kMarker, path});
}

long ProcStatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
  return -1;
}

// Resets the peak resident size to the current one (Linux 4.0 and later).
bool ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

double NamesBytes() {
  double bytes = static_cast<double>(V.AreaNames.capacity() * sizeof(std::string));
  for (const std::string& s : V.AreaNames)
    if (s.capacity() > 15) bytes += static_cast<double>(s.capacity() + 1);
  return bytes;
}

void BM_GrepCount(benchmark::State& state) {
  for (auto _ : state) RunGrep(g_opt.listing);
}

// The read limit of the machine: counting line ends is the least any
// reader of the listing must do.
void BM_WcLines(benchmark::State& state) {
  for (auto _ : state) RunTool({"wc", "-l", g_opt.listing});
}

// The same on the UTF-8 copy of the listing.
void BM_WcLinesUtf8(benchmark::State& state) {
  PrepareUtf8Copy();
  for (auto _ : state) RunTool({"wc", "-l", g_utf8});
}

// The index of the UTF-8 copy: it finds the set in its own pass and
// decodes what it reads.
void BM_IndexAreasUtf8(benchmark::State& state) {
  PrepareUtf8Copy();
  ResetState(g_utf8);
  float count = 0;
  for (auto _ : state) IndexAreas(count);
  state.counters["areas"] = count;
  state.counters["utf8"] = V.ListingCharset == TextCharset::kUtf8;
}

void BM_IndexAreas(benchmark::State& state) {
  ResetState(g_opt.listing);
  float count = 0;
  for (auto _ : state) IndexAreas(count);
  state.counters["areas"] = count;

  // One more run, measured for memory from a clean start.
  V.AreaNames = std::vector<std::string>();
  malloc_trim(0);
  long before = ProcStatusKb("VmRSS:");
  if (ResetPeak()) {
    IndexAreas(count);
    double peak = static_cast<double>(ProcStatusKb("VmHWM:") - before) * 1024.0;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["names_MB"] = NamesBytes() / 1e6;
    state.counters["beyond_names_MB"] = (peak - NamesBytes()) / 1e6;
  }
  g_area_count = static_cast<long>(count);
}

// The texts searched: one found nowhere, three words in a row (a few
// hundred hits in the 1 GB listing), a name wildcard (a few thousand), and
// a word of most descriptions, for the time to its first hit.
const char* const kMissText = "introuvable";
const char* const kDescText = "modem rapide BBS";
const char* const kNamePattern = "A??.ZIP";
const char* const kCommonText = "shareware";

void RunGrepIgnoreCase(const std::string& text) {
  RunTool({"grep", "-c", "-i", "-F", text, g_opt.listing});
}

// A whole search of the listing, as the search screen runs it; the number
// of hits (at most the screen's 10001).
size_t Search(const char* text, size_t limit = 10001) {
  ListingSearch s;
  StartSearch(s, text);
  s.limit = limit;
  std::vector<SearchHit> hits;
  while (SearchStep(s, hits)) {
  }
  return hits.size();
}

void SearchBenchmark(benchmark::State& state, const char* text, bool utf8 = false) {
  if (utf8) PrepareUtf8Copy();
  ResetState(utf8 ? g_utf8 : g_opt.listing);
  if (utf8) V.ListingCharset = TextCharset::kUtf8;  // as its index found
  size_t hits = 0;
  for (auto _ : state) hits = Search(text);
  state.counters["hits"] = static_cast<double>(hits);
}

// The name wildcard as an extended regular expression on the name
// columns, for grep.
const char* const kNameRegex = "^A..\\.ZIP ";

void BM_GrepNameWildcard(benchmark::State& state) {
  for (auto _ : state) RunTool({"grep", "-c", "-i", "-E", kNameRegex, g_opt.listing});
}

void BM_GrepIgnoreCaseMiss(benchmark::State& state) {
  for (auto _ : state) RunGrepIgnoreCase(kMissText);
}

void BM_GrepIgnoreCaseDesc(benchmark::State& state) {
  for (auto _ : state) RunGrepIgnoreCase(kDescText);
}

void BM_SearchMiss(benchmark::State& state) {
  SearchBenchmark(state, kMissText);
}

void BM_SearchMissUtf8(benchmark::State& state) {
  SearchBenchmark(state, kMissText, true);
}

void BM_SearchDescriptionUtf8(benchmark::State& state) {
  SearchBenchmark(state, kDescText, true);
}

void BM_SearchDescription(benchmark::State& state) {
  SearchBenchmark(state, kDescText);
}

void BM_SearchNameWildcard(benchmark::State& state) {
  SearchBenchmark(state, kNamePattern);
}

// From the opening of the listing to the first hit of a common word.
void BM_SearchFirstHit(benchmark::State& state) {
  ResetState(g_opt.listing);
  for (auto _ : state) Search(kCommonText, 1);
}

// The peak memory of a whole search beyond what the process held before.
void BM_SearchMemory(benchmark::State& state) {
  ResetState(g_opt.listing);
  malloc_trim(0);
  long before = ProcStatusKb("VmRSS:");
  bool reset = ResetPeak();
  for (auto _ : state) Search(kDescText);
  if (reset) state.counters["peak_MB"] = static_cast<double>(ProcStatusKb("VmHWM:") - before) / 1e3;
}

void BM_ExtractLastArea(benchmark::State& state) {
  ResetState(g_opt.listing);
  float count = 0;
  for (auto _ : state) ExtractArea(static_cast<float>(g_area_count), count);
  state.counters["entries"] = count;
}

// The same after the index, which keeps where each area's header is met:
// the extraction starts there.
void BM_ExtractLastAreaIndexed(benchmark::State& state) {
  ResetState(g_opt.listing);
  float count = 0;
  IndexAreas(count);
  for (auto _ : state) ExtractArea(static_cast<float>(g_area_count), count);
  state.counters["entries"] = count;
}

void BM_ExtractLastAreaUtf8(benchmark::State& state) {
  PrepareUtf8Copy();
  ResetState(g_utf8);
  V.ListingCharset = TextCharset::kUtf8;
  float count = 0;
  for (auto _ : state) ExtractArea(static_cast<float>(g_area_count), count);
  state.counters["entries"] = count;
}

// Downs in the viewer at 50 rows on an area of 20000 lines, with the tables
// reversed as a sort leaves them: each move looks its entry up near the
// end of the area file. An iteration is the opening redraw and kMoves more.
constexpr int kMoves = 100;

void BM_MoveOneEntry(benchmark::State& state) {
  std::string path = g_scratch + "/area20000.lst";
  gen::WriteListing(path, 20004, 1);
  ResetState(path);
  float count = 0;
  IndexAreas(count);
  ExtractArea(1, count);
  V.EntryCount = count;
  V.EntryCountInt = ToInt32(count);
  std::reverse(V.EntryNames.begin() + 1, V.EntryNames.end());
  std::reverse(V.EntrySizes.begin() + 1, V.EntrySizes.end());
  auto& script = static_cast<ScriptBackend&>(Con().backend());
  for (auto _ : state) {
    for (int i = 0; i < kMoves; ++i) script.Ext(80);
    float area = 1;
    try {
      ViewEntries(area);
    } catch (const ScriptStop&) {
    }
  }
  state.counters["entries"] = count;
  state.counters["per_redraw"] = benchmark::Counter(
      kMoves + 1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Keeps each benchmark's time for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const std::string& name = r.run_name.function_name;
      bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (median || (r.run_type == Run::RT_Iteration && !medians_.count(name))) {
        seconds[name] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        if (median) medians_[name] = true;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;

 private:
  std::map<std::string, bool> medians_;
};

// Takes our own flags out of argv before the library sees it.
void ParseOptions(int& argc, char** argv) {
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--listing=", 0) == 0) {
      g_opt.listing = a.substr(10);
    } else if (a.rfind("--lines=", 0) == 0) {
      g_opt.lines = std::atol(a.c_str() + 8);
    } else if (a.rfind("--areas=", 0) == 0) {
      g_opt.areas = std::atol(a.c_str() + 8);
    } else {
      argv[out++] = argv[i];
    }
  }
  argc = out;
}

void PrepareListing() {
  if (!g_opt.listing.empty()) {
    g_opt.listing = fs::absolute(g_opt.listing).string();
    return;
  }
  g_opt.listing = (fs::temp_directory_path() / ("vx_bench_" + std::to_string(g_opt.lines) + "_" +
                                                std::to_string(g_opt.areas) + ".lst"))
                      .string();
  if (fs::exists(g_opt.listing)) return;
  std::fprintf(stderr, "vx_bench: writing %s\n", g_opt.listing.c_str());
  // Written beside and renamed: a run stopped midway leaves no short file
  // for the next run to take.
  std::string part = g_opt.listing + ".part";
  if (!gen::WriteListing(part, g_opt.lines, g_opt.areas) ||
      std::rename(part.c_str(), g_opt.listing.c_str()) != 0) {
    std::perror(g_opt.listing.c_str());
    std::exit(1);
  }
}

// The UTF-8 copy of the listing, beside it: every cp437 byte as the
// character it shows. Read once before it is timed, as the listing is.
void PrepareUtf8Copy() {
  if (!g_utf8.empty()) return;
  g_utf8 = g_opt.listing + ".utf8";
  if (fs::exists(g_utf8)) {
    RunTool({"wc", "-l", g_utf8});
    return;
  }
  std::string part = g_utf8 + ".part";
  std::ifstream in(g_opt.listing, std::ios::binary);
  std::ofstream out(part, std::ios::binary);
  std::vector<char> buf(1 << 20);
  while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0)
    out << Cp437ToUtf8(std::string_view(buf.data(), static_cast<size_t>(in.gcount())));
  out.close();
  if (!out || std::rename(part.c_str(), g_utf8.c_str()) != 0) {
    std::perror(g_utf8.c_str());
    std::exit(1);
  }
  RunTool({"wc", "-l", g_utf8});
}

}  // namespace

BENCHMARK(BM_GrepCount)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WcLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexAreas)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WcLinesUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexAreasUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExtractLastAreaUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchMissUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchDescriptionUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExtractLastArea)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExtractLastAreaIndexed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MoveOneEntry)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GrepNameWildcard)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GrepIgnoreCaseMiss)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GrepIgnoreCaseDesc)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchMiss)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchDescription)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchNameWildcard)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchFirstHit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
  ParseOptions(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PrepareListing();

  std::string tmpl = (fs::temp_directory_path() / "vx_bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) return 1;
  g_scratch = tmpl;
  fs::current_path(g_scratch);
  InstallScriptConsole();
  RunGrep(g_opt.listing);  // the listing in the page cache before anything is timed
  {
    ResetState(g_opt.listing);
    float count = 0;
    IndexAreas(count);
    g_area_count = static_cast<long>(count);
  }

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.seconds;
  if (t.count("BM_IndexAreas") || t.count("BM_ExtractLastArea"))
    std::printf("\nlisting %s: %ld areas\n", g_opt.listing.c_str(), g_area_count);
  // Each engine against each tool run on the same file, with its target.
  const char* kPairs[][5] = {
      {"BM_IndexAreas", "IndexAreas", "BM_GrepCount", "grep -c -F", ""},
      {"BM_IndexAreas", "IndexAreas", "BM_WcLines", "wc -l", "1.0"},
      {"BM_ExtractLastArea", "ExtractArea, last area", "BM_GrepCount", "grep -c -F", ""},
      {"BM_ExtractLastArea", "ExtractArea, last area", "BM_WcLines", "wc -l", "1.5"},
      {"BM_SearchMiss", "search, a miss", "BM_WcLines", "wc -l", "1.5"},
      {"BM_SearchMiss", "search, a miss", "BM_GrepIgnoreCaseMiss", "grep -c -i -F", ""},
      {"BM_SearchDescription", "search, descriptions", "BM_WcLines", "wc -l", ""},
      {"BM_SearchDescription", "search, descriptions", "BM_GrepIgnoreCaseDesc", "grep -c -i -F",
       ""},
      {"BM_SearchNameWildcard", "search, name wildcard", "BM_WcLines", "wc -l", "1.5"},
      {"BM_SearchNameWildcard", "search, name wildcard", "BM_GrepNameWildcard", "grep -c -E", ""},
      {"BM_IndexAreasUtf8", "IndexAreas, UTF-8", "BM_WcLinesUtf8", "wc -l, UTF-8", "1.5"},
      {"BM_IndexAreasUtf8", "IndexAreas, UTF-8", "BM_IndexAreas", "IndexAreas", ""},
      {"BM_ExtractLastAreaUtf8", "ExtractArea, UTF-8", "BM_WcLinesUtf8", "wc -l, UTF-8", ""},
      {"BM_SearchMissUtf8", "search a miss, UTF-8", "BM_WcLinesUtf8", "wc -l, UTF-8", "1.5"},
      {"BM_SearchDescriptionUtf8", "search desc., UTF-8", "BM_WcLinesUtf8", "wc -l, UTF-8", ""},
  };
  for (auto& p : kPairs) {
    if (!t.count(p[0]) || !t.count(p[2]) || t[p[2]] <= 0) continue;
    std::printf("%-22s / %-13s: %.2f (%.1f ms against %.1f ms%s%s)\n", p[1], p[3],
                t[p[0]] / t[p[2]], t[p[0]] * 1e3, t[p[2]] * 1e3, *p[4] ? "; target <= " : "", p[4]);
  }
  if (t.count("BM_ExtractLastAreaIndexed"))
    std::printf("ExtractArea, last area, after the index: %.3f ms (target <= 5 ms)\n",
                t["BM_ExtractLastAreaIndexed"] * 1e3);
  if (t.count("BM_SearchFirstHit"))
    std::printf("search, first hit of a common word: %.2f ms (target <= 50 ms)\n",
                t["BM_SearchFirstHit"] * 1e3);
  if (t.count("BM_MoveOneEntry"))
    std::printf("one move in a 20000-line area: %.3f ms a redraw\n",
                t["BM_MoveOneEntry"] / (kMoves + 1) * 1e3);
  fs::current_path("/");
  fs::remove_all(g_scratch);
  return 0;
}
