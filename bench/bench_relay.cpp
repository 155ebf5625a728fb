// vx_bench: a door download's throughput. lrzsz's sz sends a 32 MB file of
// random bytes (255 among them) to lrzsz's rz, three ways, in rounds that
// take turns so a change of the machine's load falls on all three:
//   - straight: sz and rz on the two ends of one socket pair;
//   - with the caller's hop: sz straight onto the socket pair, and on the
//     caller's side a thread passing the bytes to rz through pipes, as
//     below but without the telnet layer (what a hop costs that each of
//     sz's kilobyte writes wakes);
//   - through the relay: sz run by RunOnCallerLink on a DOOR32 telnet link
//     (vorlix's own relay: byte 255 doubled out, telnet commands stripped
//     in), and on the caller's side a thread standing for the caller's
//     client: it decodes telnet (vorlix's own decoder) and feeds rz through
//     pipes, and doubles rz's 255s on the way back.
// Each figure is the real time from the start of rz and sz until both
// ended (rz ends last: it waits for sz's last bytes); the file received is
// compared byte for byte with the one sent.
// Printed: the median throughput and the spread of each way, the relay's
// cost against the straight transfer (target: at most 10 %), the CPU time
// of the relay against sz's, and the load average around the runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/dos/spawn.h"
#include "common/term/link_child.h"
#include "common/term/telnet.h"
#include "common/term/terminal.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kFileBytes = 32u << 20;
constexpr int kRounds = 9;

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

pid_t Start(const std::string& program, std::vector<std::string> args, int in, int out,
            const std::string& folder) {
  ChildSetup setup;
  setup.stdin_fd = in;
  setup.stdout_fd = out;
  setup.folder = folder;
  static int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  setup.stderr_fd = null_fd;
  return StartProgram(FindProgram(program), args, setup);
}

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

double Cpu(int who) {
  rusage ru{};
  ::getrusage(who, &ru);
  return Seconds(ru.ru_utime) + Seconds(ru.ru_stime);
}

// Waits for `pid`; returns the CPU time it used.
double Reap(pid_t pid) {
  int status = 0;
  rusage ru{};
  while (::wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
  }
  return Seconds(ru.ru_utime) + Seconds(ru.ru_stime);
}

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// The caller's side: the link's bytes to rz's input pipe and rz's output
// back to the link, decoding telnet when `telnet`, until rz `pid` ended
// (it is reaped here). The link's way ends when the door closes it.
// Returns when rz ended, and the CPU time it used in `rz_cpu`.
std::chrono::steady_clock::time_point Caller(int link, int to_rz, int from_rz, bool telnet,
                                             pid_t rz, double& rz_cpu) {
  std::thread up([=] {
    std::vector<char> buf(64 * 1024);
    std::string out;
    for (;;) {
      ssize_t n = ::read(from_rz, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      out.clear();
      std::string_view got(buf.data(), static_cast<size_t>(n));
      if (telnet) {
        TelnetDoubleOutput(got, out);
      } else {
        out = got;
      }
      if (!WriteAll(link, out.data(), out.size())) break;
    }
  });
  std::thread down([=] {
    std::vector<char> buf(1024 * 1024);
    std::string data;
    TelnetInput in;
    in.binary = true;
    for (;;) {
      ssize_t n = ::read(link, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      std::string_view got(buf.data(), static_cast<size_t>(n));
      if (telnet) {
        data.clear();
        TelnetStripInput(in, got, data);
        got = data;
      }
      if (!WriteAll(to_rz, got.data(), got.size())) break;
    }
    ::close(to_rz);
  });
  rz_cpu = Reap(rz);
  auto end = std::chrono::steady_clock::now();
  up.join();
  down.join();
  return end;
}

enum Way { kStraight, kCallerHop, kRelayed, kWays };
const char* const kWayNames[kWays] = {"straight", "with the caller's hop", "through the relay"};

struct Sample {
  double mbs = 0;
  double relay_cpu = 0, sz_cpu = 0;  // seconds
};

// The file arrived whole and unchanged.
bool Received() {
  auto read = [](const std::string& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    std::string bytes(ec ? 0 : size, '\0');
    std::ifstream(path, std::ios::binary)
        .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  };
  std::string got = read(Files().dst + "/FICHIER.BIN");
  return got.size() == kFileBytes && got == read(Files().src + "/FICHIER.BIN");
}

// One transfer; false when it failed.
bool SendOnce(Way way, Sample& s) {
  Folders& f = Files();
  fs::remove(f.dst + "/FICHIER.BIN");
  int link[2], to_rz[2], from_rz[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, link) != 0) return false;
  std::vector<std::string> sz_args = {"sz", "-q", "FICHIER.BIN"};
  auto start = std::chrono::steady_clock::now(), end = start;
  if (way == kStraight) {
    pid_t sz = Start("sz", sz_args, link[0], link[0], f.src);
    pid_t rz = Start("rz", {"rz", "-q"}, link[1], link[1], f.dst);
    ::close(link[0]);
    ::close(link[1]);
    s.sz_cpu = Reap(sz);
    Reap(rz);
    end = std::chrono::steady_clock::now();
  } else {
    if (::pipe2(to_rz, O_CLOEXEC) != 0 || ::pipe2(from_rz, O_CLOEXEC) != 0) return false;
    // Room for a burst: a small pipe wakes the caller for each read of rz.
    ::fcntl(to_rz[1], F_SETPIPE_SZ, 1024 * 1024);
    pid_t rz = Start("rz", {"rz", "-q"}, to_rz[0], from_rz[1], f.dst);
    ::close(to_rz[0]);
    ::close(from_rz[1]);
    // The door goes on after sz (it drops what the caller sends late): the
    // transfer's end is rz's, seen from the caller's side.
    std::chrono::steady_clock::time_point rz_end;
    double rz_cpu = 0, before = Cpu(RUSAGE_CHILDREN);
    std::thread caller(
        [&] { rz_end = Caller(link[1], to_rz[1], from_rz[0], way == kRelayed, rz, rz_cpu); });
    if (way == kRelayed) {
      TerminalLink door;
      door.fd = link[0];
      door.stream = door.telnet = door.door = true;
      SetTerminalLink(door);
      LinkChild child;
      child.path = FindProgram("sz");
      child.args = sz_args;
      child.folder = f.src;
      double relay_before = Cpu(RUSAGE_THREAD);
      LinkChildResult r = RunOnCallerLink(child);
      s.relay_cpu = Cpu(RUSAGE_THREAD) - relay_before;
      SetTerminalLink(TerminalLink{});
      if (r.end != LinkChildEnd::kExited) s.mbs = -1;
    } else {
      Reap(Start("sz", sz_args, link[0], link[0], f.src));
    }
    ::shutdown(link[0], SHUT_RDWR);  // the door is done: the caller's side ends
    caller.join();
    s.sz_cpu = Cpu(RUSAGE_CHILDREN) - before - rz_cpu;
    end = rz_end;
    ::close(from_rz[0]);
    ::close(link[1]);
    ::close(link[0]);
  }
  double seconds = std::chrono::duration<double>(end - start).count();
  if (s.mbs < 0 || !Received()) return false;
  s.mbs = static_cast<double>(kFileBytes) / 1e6 / seconds;
  return true;
}

std::vector<Sample> g_samples[kWays];
std::string g_load_before, g_load_after;

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

void BM_ZmodemRelayCost(benchmark::State& state) {
  if (!Files().ok) {
    state.SkipWithError("sz and rz (lrzsz) are needed");
    return;
  }
  ::signal(SIGPIPE, SIG_IGN);  // a side that ends first must not end the bench
  g_load_before = LoadAverage();
  int round = 0;
  for (auto _ : state) {
    // The order changes each round: no way always runs on a warm cache.
    for (int i = 0; i < kWays; ++i) {
      auto way = static_cast<Way>((round + i) % kWays);
      Sample s;
      if (!SendOnce(way, s)) {
        state.SkipWithError("a transfer failed");
        return;
      }
      g_samples[way].push_back(s);
    }
    ++round;
  }
  g_load_after = LoadAverage();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <typename F>
std::vector<double> Each(Way way, F field) {
  std::vector<double> v;
  for (const Sample& s : g_samples[way]) v.push_back(field(s));
  return v;
}

// The figures, after the table.
struct Figure {
  ~Figure() {
    if (g_samples[kRelayed].empty() || g_samples[kStraight].empty()) return;
    double median[kWays];
    std::printf(
        "ZMODEM, 32 MB over a socket pair, %zu rounds (load average %s before, %s after):\n",
        g_samples[kStraight].size(), g_load_before.c_str(), g_load_after.c_str());
    for (int w = 0; w < kWays; ++w) {
      std::vector<double> mbs = Each(static_cast<Way>(w), [](const Sample& s) { return s.mbs; });
      median[w] = Median(mbs);
      std::printf("  %-22s median %6.1f MB/s (%.1f to %.1f)\n", kWayNames[w], median[w],
                  *std::min_element(mbs.begin(), mbs.end()),
                  *std::max_element(mbs.begin(), mbs.end()));
    }
    auto cpu_ms = [](Way way, double Sample::*field) {
      return 1000 * Median(Each(way, [field](const Sample& s) { return s.*field; }));
    };
    std::printf(
        "  the relay costs %.1f %% against straight (target <= 10 %%), %.1f %% against the "
        "caller's hop alone\n"
        "  CPU per transfer: the relay %.0f ms; sz %.0f ms straight, %.0f ms through the relay\n",
        100.0 * (1 - median[kRelayed] / median[kStraight]),
        100.0 * (1 - median[kRelayed] / median[kCallerHop]), cpu_ms(kRelayed, &Sample::relay_cpu),
        cpu_ms(kStraight, &Sample::sz_cpu), cpu_ms(kRelayed, &Sample::sz_cpu));
  }
} g_figure;

}  // namespace

BENCHMARK(BM_ZmodemRelayCost)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRounds);
