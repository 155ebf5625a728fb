// vx_bench: a door download's throughput. lrzsz's sz sends a 32 MB file to
// rz over a socket pair, straight, and through the relay a DOOR32 telnet
// door puts between sz and the caller (vorlix's telnet layer: byte 255
// doubled out, telnet commands stripped in), with a telnet client's layer
// on the caller's side too (the same relay, the other way round), so the
// figure is an upper bound of what the door's relay costs. Target: the
// relay costs at most 10 % of the throughput.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "common/dos/spawn.h"
#include "common/term/link_child.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kFileBytes = 32u << 20;

struct Folders {
  std::string root, src, dst;
  bool ok = false;
  Folders() {
    std::string tmpl = (fs::temp_directory_path() / "vx_bench_relay-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return;
    root = tmpl;
    src = root + "/src";
    dst = root + "/dst";
    fs::create_directories(src);
    fs::create_directories(dst);
    // Random bytes: every value, 255 included, about once in 256.
    std::mt19937 gen(29);
    std::string bytes(kFileBytes, '\0');
    for (char& c : bytes) c = static_cast<char>(gen());
    std::ofstream(src + "/FICHIER.BIN", std::ios::binary) << bytes;
    ok = !FindProgram("sz").empty() && !FindProgram("rz").empty();
  }
  ~Folders() {
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }
};

Folders& Files() {
  static Folders f;
  return f;
}

pid_t Start(const std::string& program, std::vector<std::string> args, int fd,
            const std::string& folder) {
  ChildSetup setup;
  setup.stdin_fd = setup.stdout_fd = fd;
  setup.folder = folder;
  static int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  setup.stderr_fd = null_fd;
  return StartProgram(FindProgram(program), args, setup);
}

void Reap(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// One transfer; false when it could not run.
bool SendOnce(bool relayed) {
  Folders& f = Files();
  fs::remove(f.dst + "/FICHIER.BIN");
  int a[2], b[2], c[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, a) != 0) return false;
  if (!relayed) {
    pid_t sz = Start("sz", {"sz", "-q", "FICHIER.BIN"}, a[0], f.src);
    pid_t rz = Start("rz", {"rz", "-q"}, a[1], f.dst);
    ::close(a[0]);
    ::close(a[1]);
    Reap(sz);
    Reap(rz);
  } else {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, b) != 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, c) != 0)
      return false;
    // sz <-a-> the door's relay <-b: the caller's link-> the client's
    // telnet layer <-c-> rz.
    pid_t sz = Start("sz", {"sz", "-q", "FICHIER.BIN"}, a[1], f.src);
    pid_t rz = Start("rz", {"rz", "-q"}, c[1], f.dst);
    ::close(a[1]);
    ::close(c[1]);
    int sz_fd = OpenPidFd(sz), rz_fd = OpenPidFd(rz);
    std::thread door([&] { RelayTelnet(b[0], a[0], sz, sz_fd, -1); });
    std::thread client([&] { RelayTelnet(b[1], c[0], rz, rz_fd, -1); });
    door.join();
    client.join();
    Reap(sz);
    Reap(rz);
    for (int fd : {a[0], b[0], b[1], c[0], sz_fd, rz_fd}) ::close(fd);
  }
  std::error_code ec;
  return fs::file_size(f.dst + "/FICHIER.BIN", ec) == kFileBytes;
}

double g_straight = 0, g_relayed = 0;  // MB/s

void Transfer(benchmark::State& state, bool relayed) {
  if (!Files().ok) {
    state.SkipWithError("sz and rz (lrzsz) are needed");
    return;
  }
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!SendOnce(relayed)) {
      state.SkipWithError("the transfer failed");
      return;
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
  double mbs = static_cast<double>(state.iterations() * kFileBytes) / 1e6 / seconds;
  (relayed ? g_relayed : g_straight) = mbs;
  state.counters["MB_per_s"] = mbs;
}

void BM_ZmodemStraight(benchmark::State& state) {
  Transfer(state, false);
}
void BM_ZmodemThroughTelnetRelay(benchmark::State& state) {
  Transfer(state, true);
}

// The figure beside its target, after the table.
struct Figure {
  ~Figure() {
    if (g_straight <= 0 || g_relayed <= 0) return;
    std::printf(
        "ZMODEM, 32 MB over a socket pair: sz to rz straight %.1f MB/s, through the door's "
        "telnet relay and a client's %.1f MB/s: the relays cost %.1f %% (target <= 10 %%)\n",
        g_straight, g_relayed, 100.0 * (1 - g_relayed / g_straight));
  }
} g_figure;

}  // namespace

BENCHMARK(BM_ZmodemStraight)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ZmodemThroughTelnetRelay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
