// vx_bench: the shell sort of the Outils menu on an area of 20000 entries,
// by name and by size, from random order and from descending order, with
// its spinner step per exchange. Each figure stands beside its target
// (target_ms: the sort alone well under the one-second box).
//
// The sort runs twice per key: on the scripted console (the sort and the
// spinner's cell writes) and on the terminal back end over a pty that a
// thread drains (each exchange's print also asks whether a frame is due,
// and a frame goes out at most every 30 ms), so what a real terminal costs
// shows as the difference.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/term/console.h"
#include "common/term/script_backend.h"
#include "common/term/term_backend.h"
#include "common/term/terminal.h"
#include "main/sorting.h"
#include "main/state.h"

namespace {

constexpr int kEntries = 20000;
constexpr double kTargetMs = 200;

struct Tables {
  std::vector<std::string> names;
  std::vector<double> sizes;
};

// Names as a listing holds them: 8.3 names in capitals, padded to 12
// columns; sizes up to 10 MB. The same tables on every run.
const Tables& RandomTables() {
  static const Tables t = [] {
    Tables r;
    std::mt19937 gen(20000);
    std::uniform_int_distribution<int> letter('A', 'Z'), len(1, 8), size(0, 10000000);
    r.names.assign(1, "");
    r.sizes.assign(1, 0);
    for (int i = 0; i < kEntries; ++i) {
      std::string name;
      for (int k = len(gen); k > 0; --k) name += static_cast<char>(letter(gen));
      name += ".ZIP";
      name.resize(12, ' ');
      r.names.push_back(name);
      r.sizes.push_back(size(gen));
    }
    return r;
  }();
  return t;
}

// The random tables, or the same in descending order of the key (each
// entry far from its place).
void LoadTables(int mode, bool descending) {
  const Tables& t = RandomTables();
  V.EntryNames = t.names;
  V.EntrySizes = t.sizes;
  if (descending) {
    std::vector<std::pair<std::string, double>> e;
    for (int i = 1; i <= kEntries; ++i) e.emplace_back(t.names[i], t.sizes[i]);
    std::sort(e.begin(), e.end(), [mode](const auto& a, const auto& b) {
      return mode == kSortByName ? a.first > b.first : a.second > b.second;
    });
    for (int i = 1; i <= kEntries; ++i) {
      V.EntryNames[i] = e[i - 1].first;
      V.EntrySizes[i] = e[i - 1].second;
    }
  }
  V.EntryCount = kEntries;
  V.EntryCountInt = kEntries;
}

void RunSort(benchmark::State& state, int mode, bool descending = false) {
  long exchanges = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LoadTables(mode, descending);
    state.ResumeTiming();
    exchanges = ShellSortEntries(mode);
  }
  state.counters["entries"] = kEntries;
  state.counters["exchanges"] = static_cast<double>(exchanges);
  state.counters["target_ms"] = kTargetMs;
}

// The terminal back end on a fresh pty for the length of a benchmark; the
// scripted console comes back afterwards.
class PtyConsole {
 public:
  PtyConsole() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    drain_ = std::thread([fd = master_] {
      char buf[4096];
      while (::read(fd, buf, sizeof buf) > 0) {
      }
    });
    TerminalOptions o = TerminalOptionsFromEnv();
    o.in_fd = slave_;
    o.out_fd = slave_;
    std::unique_ptr<Backend> backend = MakeTerminalBackendOn(o);
    if (!backend) return;
    InstallConsole(std::move(backend));
    Con().SetHeight(25);
    ok_ = true;
  }
  ~PtyConsole() {
    if (ok_) RestoreTerminal();
    InstallScriptConsole();
    if (slave_ >= 0) ::close(slave_);
    if (drain_.joinable()) drain_.join();
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return ok_; }

 private:
  int master_ = -1, slave_ = -1;
  std::thread drain_;
  bool ok_ = false;
};

void BM_SortByName(benchmark::State& state) {
  RunSort(state, kSortByName);
}
void BM_SortBySize(benchmark::State& state) {
  RunSort(state, kSortBySize);
}

void BM_SortByNameDescending(benchmark::State& state) {
  RunSort(state, kSortByName, true);
}
void BM_SortBySizeDescending(benchmark::State& state) {
  RunSort(state, kSortBySize, true);
}

void RunSortOnTerminal(benchmark::State& state, int mode) {
  PtyConsole pty;
  if (!pty.ok()) {
    state.SkipWithError("no pty");
    return;
  }
  RunSort(state, mode);
}
void BM_SortByNameOnTerminal(benchmark::State& state) {
  RunSortOnTerminal(state, kSortByName);
}
void BM_SortBySizeOnTerminal(benchmark::State& state) {
  RunSortOnTerminal(state, kSortBySize);
}

}  // namespace

BENCHMARK(BM_SortByName)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortBySize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortByNameDescending)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortBySizeDescending)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortByNameOnTerminal)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortBySizeOnTerminal)->Unit(benchmark::kMillisecond)->UseRealTime();
