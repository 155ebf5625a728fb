// Bytes to the terminal: the frames the renderer sends for the entry viewer
// on the demo listing (80 x 25, colour scheme 1), against their targets:
// one Down key at most 1.25 x the bytes of the changed cells' text, a full
// repaint at most 6 KB, and the first frames of the menu and the viewer,
// for each TERM form (xterm-256color, tmux, screen, the Linux console,
// vt220, and the BBS terminals in cp437).
// The screens come from the real DrawMainMenu and ViewEntries on a scripted
// console that keeps every frame it is given. The figures are printed once
// the run ends; the timings are the renderer's own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/dos/dosfs.h"
#include "common/errors.h"
#include "common/numtext.h"
#include "common/term/script_backend.h"
#include "common/term/term_profile.h"
#include "common/term/term_render.h"
#include "listing_gen.h"
#include "main/listing.h"
#include "main/site_config.h"
#include "main/startup.h"
#include "main/state.h"
#include "main/viewer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDowns = 20;

// The scripted console, keeping each frame that differs from the one before.
class FrameKeeper : public ScriptBackend {
 public:
  void Present(const Screen& screen) override {
    ScriptBackend::Present(screen);
    if (frames.empty() || !SameScreen(frames.back(), screen)) frames.push_back(screen);
  }
  static bool SameScreen(const Screen& a, const Screen& b) {
    if (a.rows != b.rows) return false;
    for (int r = 1; r <= a.rows; ++r)
      for (int c = 1; c <= kCols; ++c)
        if (!(a.At(r, c) == b.At(r, c))) return false;
    return true;
  }
  std::vector<Screen> frames;
};

struct Screens {
  Screen menu;
  std::vector<Screen> viewer;  // the opening frame, then one after each Down
  bool ok = false;
};

// The demo folder of the source tree, or a generated listing like it.
void PrepareFolder(const fs::path& dir) {
  fs::path demo = fs::path(__FILE__).parent_path().parent_path() / "demo";
  std::error_code ec;
  if (fs::exists(demo / "FICHIERS.LST")) {
    fs::copy(demo, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (!ec) return;
  }
  gen::WriteListing((dir / "FICHIERS.LST").string(), 1000, 10);
  FILE* f = std::fopen((dir / "vorlix.cfg").c_str(), "wb");
  if (f) {
    std::fprintf(f, "[CRITERE_REPERTOIRE]\r\n%s\r\n[DEBUT_LIGNE]\r\n1\r\n[FIN_LIGNE]\r\n53\r\n",
                 gen::kMarker);
    std::fclose(f);
  }
}

Screens Record() {
  Screens out;
  std::string tmpl = (fs::temp_directory_path() / "vx_bench_render-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) return out;
  fs::path dir = tmpl;
  fs::path old = fs::current_path();
  PrepareFolder(dir);
  fs::current_path(dir);
  const char* old_drives = std::getenv("VORLIX_DRIVES");
  std::string kept = old_drives ? old_drives : "";
  ::setenv("VORLIX_DRIVES", ("C=" + dir.string()).c_str(), 1);
  dos::InitDrives();

  auto keeper = std::make_unique<FrameKeeper>();
  FrameKeeper& k = *keeper;
  InstallConsole(std::move(keeper));
  try {
    V = VorlixState{};
    V.KeyDown = 80;
    V.KeyUp = 72;
    V.KeyPageUp = 73;
    V.KeyPageDown = 81;
    V.HomeDir = dos::CurrentDir();
    ReadSiteConfig();
    V.ListingPath = "FICHIERS.LST";
    V.CpsChoice = 3;
    V.ColourScheme = 1;
    ApplyColourScheme(V);
    V.ScreenLines = 25;
    V.TagState = -1;
    Con().SetHeight(25);
    DrawMainMenu();
    out.menu = Con().screen();

    float count = 0;
    IndexAreas(count);
    V.AreaCount = count;
    V.AreaCountInt = ToInt32(count);
    V.CurrentArea = 1;
    ExtractArea(1, count);
    V.EntryCount = count;
    V.EntryCountInt = ToInt32(count);
    k.Idle(2);
    for (int i = 0; i < kDowns; ++i) k.Ext(80).Idle(2);
    float area = 1;
    try {
      ViewEntries(area);
    } catch (const ScriptStop&) {
    }
    // The menu drawn before the viewer came first.
    for (const Screen& s : k.frames)
      if (!FrameKeeper::SameScreen(s, out.menu)) out.viewer.push_back(s);
    out.ok = out.viewer.size() > 1;
  } catch (const RunError& e) {
    std::fprintf(stderr, "vx_bench: the viewer screens failed: %s\n", e.Report().c_str());
  }
  InstallScriptConsole();
  fs::current_path(old);
  if (old_drives) {
    ::setenv("VORLIX_DRIVES", kept.c_str(), 1);
  } else {
    ::unsetenv("VORLIX_DRIVES");
  }
  dos::InitDrives();
  fs::remove_all(dir);
  return out;
}

const Screens& Recorded() {
  static const Screens& s = *new Screens(Record());  // read again at exit: never destroyed
  return s;
}

// The UTF-8 (or cp437) bytes of the cells that look different between two
// screens (a blank's foreground does not show).
size_t ChangedTextBytes(const Screen& a, const Screen& b, Charset cs) {
  size_t n = 0;
  for (int r = 1; r <= b.rows; ++r)
    for (int c = 1; c <= kCols; ++c) {
      Cell x = a.At(r, c), y = b.At(r, c);
      bool same = x.ch == y.ch && (y.ch == ' ' ? CellBg(x) == CellBg(y) : x.attr == y.attr);
      if (!same) n += CellBytes(y.ch, cs).size();
    }
  return n;
}

struct Figures {
  size_t menu_first = 0, viewer_first = 0, full = 0;
  size_t down_bytes = 0, down_text = 0;  // summed over the Downs
  double worst_down = 0;                 // the largest bytes / text of one Down
};

// One form of the stream: a TERM, its capabilities from the installed
// terminfo (the built-in forms where the entry is missing) and its charset.
struct Form {
  const char* name;
  Charset cs;
  TermCaps caps;
};

// Never destroyed: the figures are printed at exit, after the statics built
// since their printer was registered are gone.
const std::vector<Form>& Forms() {
  static const std::vector<Form>& forms = *new std::vector<Form>([] {
    std::vector<Form> f;
    for (const char* term :
         {"xterm-256color", "tmux-256color", "screen", "linux", "vt220", "ansi", "syncterm"}) {
      TermEnv env;
      env.term = term;
      TermProfile p = ResolveTermProfile(env);
      if (!p.usable()) p.caps = XtermCaps();
      f.push_back(Form{term, p.charset, p.caps});
    }
    return f;
  }());
  return forms;
}

Figures Measure(const Form& form) {
  Figures f;
  const Screens& s = Recorded();
  if (!s.ok) return f;
  std::string out;
  FrameRenderer menu(form.cs, form.caps);
  menu.SetTerminalSize(25, 80);
  menu.Render(s.menu, out);
  f.menu_first = out.size();

  FrameRenderer r(form.cs, form.caps);
  r.SetTerminalSize(25, 80);
  out.clear();
  r.Render(s.viewer[0], out);
  f.viewer_first = out.size();
  for (size_t i = 1; i < s.viewer.size(); ++i) {
    out.clear();
    r.Render(s.viewer[i], out);
    size_t text = ChangedTextBytes(s.viewer[i - 1], s.viewer[i], form.cs);
    f.down_bytes += out.size();
    f.down_text += text;
    if (text > 0) f.worst_down = std::max(f.worst_down, double(out.size()) / double(text));
  }
  r.Invalidate();
  out.clear();
  r.Render(s.viewer.back(), out);
  f.full = out.size();
  return f;
}

// The figures of the single xterm-style stream that every TERM got before
// the forms followed terminfo (scrolls by SU / SD), measured on the same
// screens: UTF-8, then cp437 with iCE colours.
constexpr double kBeforeDownRatio[2] = {1.13, 1.56};
constexpr size_t kBeforeDownBytes[2] = {306, 420};
constexpr size_t kBeforeFull[2] = {2609, 2573};

void PrintFigures() {
  const Screens& s = Recorded();
  if (!s.ok) {
    std::printf("\nbytes to the terminal: no viewer screens\n");
    return;
  }
  size_t downs = s.viewer.size() - 1;
  std::printf("\nbytes to the terminal (demo listing, viewer at 80x25, %zu Down keys):\n", downs);
  std::printf("  %-15s %-34s %-12s %s\n", "TERM", "one Down key (x changed text)", "full repaint",
              "first frames (menu, viewer)");
  for (const Form& form : Forms()) {
    Figures f = Measure(form);
    std::printf("  %-15s %5.2f (worst %5.2f), %4zu bytes    %5zu bytes  %zu, %zu\n", form.name,
                f.down_text ? double(f.down_bytes) / double(f.down_text) : 0.0, f.worst_down,
                f.down_bytes / downs, f.full, f.menu_first, f.viewer_first);
  }
  std::printf(
      "  before: one xterm-style stream for every TERM: UTF-8 %.2f, %zu bytes per Down, %zu per"
      " repaint; cp437 iCE %.2f, %zu, %zu\n",
      kBeforeDownRatio[0], kBeforeDownBytes[0], kBeforeFull[0], kBeforeDownRatio[1],
      kBeforeDownBytes[1], kBeforeFull[1]);
  std::printf("  targets: xterm-256color Down <= 1.25 x the changed text, full repaint <= 6144\n");
}

void Counters(benchmark::State& state, const Form& form) {
  Figures f = Measure(form);
  state.counters["down_ratio"] = f.down_text ? double(f.down_bytes) / double(f.down_text) : 0.0;
  state.counters["full_bytes"] = double(f.full);
  state.counters["first_bytes"] = double(f.viewer_first);
}

// Renders the viewer's frames one Down after another, as the terminal
// back end does, in one TERM's form.
void BM_RenderDowns(benchmark::State& state) {
  const Screens& s = Recorded();
  if (!s.ok) {
    state.SkipWithError("no viewer screens");
    return;
  }
  static bool printing = (std::atexit(PrintFigures), true);
  (void)printing;
  const Form& form = Forms()[static_cast<size_t>(state.range(0))];
  state.SetLabel(form.name);
  FrameRenderer r(form.cs, form.caps);
  r.SetTerminalSize(25, 80);
  std::string out;
  r.Render(s.viewer[0], out);
  size_t i = 1;
  for (auto _ : state) {
    out.clear();
    r.Render(s.viewer[i], out);
    benchmark::DoNotOptimize(out.data());
    i = i + 1 < s.viewer.size() ? i + 1 : 1;
  }
  Counters(state, form);
}

void BM_RenderFull(benchmark::State& state) {
  const Screens& s = Recorded();
  if (!s.ok) {
    state.SkipWithError("no viewer screens");
    return;
  }
  FrameRenderer r(Charset::kUtf8, XtermCaps());
  r.SetTerminalSize(25, 80);
  std::string out;
  for (auto _ : state) {
    r.Invalidate();
    out.clear();
    r.Render(s.viewer.back(), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = double(out.size());
}

}  // namespace

BENCHMARK(BM_RenderDowns)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderFull)->Unit(benchmark::kMicrosecond);
