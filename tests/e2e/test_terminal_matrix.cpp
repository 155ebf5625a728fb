// What vorlix and vx_vore send to each kind of terminal. One journey
// through every screen is recorded for each TERM; every control sequence
// of the recording must be one that TERM's terminfo entry lists, and a
// model of that terminal, which applies only what the entry lists (and
// erases in the default colours where the entry has no bce), must show at
// every checkpoint the cells a full xterm shows for the xterm-256color run.
// Then GNU screen for real, and the terminals that cannot show the screens.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/cp437.h"
#include "e2e/harness.h"
#include "e2e/terminfo_entry.h"

extern char** environ;

namespace fs = std::filesystem;
using e2e::PtySession;

namespace {

// ---- The recording, cut into text and control sequences ----

struct Token {
  bool control = false;  // a C0 control or an escape sequence
  bool complete = true;  // false: the data ends inside it
  std::string_view bytes;
};

Token NextToken(std::string_view s, size_t at) {
  auto in = [](unsigned char c, int lo, int hi) { return c >= lo && c <= hi; };
  auto cut = [&](size_t end, bool control) { return Token{control, true, s.substr(at, end - at)}; };
  const Token incomplete{true, false, s.substr(at)};
  unsigned char c = static_cast<unsigned char>(s[at]);
  if (c == 0x1B) {
    if (at + 1 >= s.size()) return incomplete;
    unsigned char n = static_cast<unsigned char>(s[at + 1]);
    size_t j = at + 2;
    if (n == '[') {
      while (j < s.size() && in(static_cast<unsigned char>(s[j]), 0x20, 0x3F)) ++j;
      if (j >= s.size()) return incomplete;
      return cut(in(static_cast<unsigned char>(s[j]), 0x40, 0x7E) ? j + 1 : j, true);
    }
    if (n == ']' || n == 'P' || n == '_' || n == '^') {  // strings end at BEL or ST
      for (; j < s.size(); ++j) {
        if (s[j] == '\a') return cut(j + 1, true);
        if (s[j] == '\x1b' && j + 1 < s.size() && s[j + 1] == '\\') return cut(j + 2, true);
      }
      return incomplete;
    }
    j = at + 1;
    while (j < s.size() && in(static_cast<unsigned char>(s[j]), 0x20, 0x2F)) ++j;
    if (j >= s.size()) return incomplete;
    return cut(j + 1, true);
  }
  if (c < 0x20) return cut(at + 1, true);
  size_t j = at;
  while (j < s.size() && (static_cast<unsigned char>(s[j]) >= 0x20 || s[j] == 0x7F) &&
         s[j] != '\x1b')
    ++j;
  return cut(j, false);
}

// Escape sequences as people write them ("\E[?25l", "^M").
std::string Visible(std::string_view seq) {
  std::string out;
  for (unsigned char c : seq) {
    if (c == 0x1B)
      out += "\\E";
    else if (c < 0x20)
      out += std::string("^") + static_cast<char>(c + 64);
    else
      out += static_cast<char>(c);
  }
  return out;
}

bool IsSgr(std::string_view t) {
  return t.size() >= 3 && t.substr(0, 2) == "\x1b[" && t.back() == 'm' &&
         std::string_view("<=>?").find(t[2]) == std::string_view::npos;
}

// The attributes one SGR sets: "0" for an empty or zero parameter,
// extended colours ("38;5;n", "48;2;r;g;b") kept whole.
std::vector<std::string> SgrAttributes(std::string_view t) {
  std::vector<std::string> params;
  std::string_view body = t.substr(2, t.size() - 3);
  size_t start = 0;
  for (;;) {
    size_t semi = body.find(';', start);
    std::string p(body.substr(start, semi == std::string_view::npos ? semi : semi - start));
    params.push_back(p.empty() ? "0" : p);
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  std::vector<std::string> out;
  for (size_t i = 0; i < params.size(); ++i) {
    std::string a = params[i];
    if ((a == "38" || a == "48") && i + 1 < params.size()) {
      size_t more = params[i + 1] == "5" ? 2 : params[i + 1] == "2" ? 4 : 0;
      for (size_t k = 1; k <= more && i + 1 < params.size(); ++k) a += ";" + params[++i];
    }
    out.push_back(a);
  }
  return out;
}

// ---- What a TERM accepts ----

struct Accepted {
  std::set<std::string> sequences;  // whole sequences and single controls
  std::set<std::string> sgr;        // SGR attributes
  bool Has(std::string_view t) const {
    if (!IsSgr(t)) return sequences.count(std::string(t)) > 0;
    for (const std::string& a : SgrAttributes(t))
      if (!sgr.count(a)) return false;
    return true;
  }
};

struct MatrixCase {
  const char* term;
  bool mouse;  // the program may ask for mouse reports (xterm modes 1000, 1002, 1006)
  bool bbs;    // the PC-ANSI form: cp437 output, its own fixed set on top of the entry's
  // A BBS client of SyncTERM's kind, which also honours the cursor's
  // visibility (?25) and autowrap (?7) modes.
  bool bbs_client = false;
  int rows = 25;  // the terminal's rows: 25, or 24 (the screens then 24 high)
};

void PrintTo(const MatrixCase& c, std::ostream* os) {
  *os << c.term << (c.rows != 25 ? " at " + std::to_string(c.rows) + " rows" : "");
}

Accepted AcceptedBy(const e2e::TermEntry& entry, const MatrixCase& c) {
  Accepted a;
  for (const std::string& out : entry.outputs) {
    std::string_view s = out;
    for (size_t at = 0; at < s.size();) {
      Token t = NextToken(s, at);
      at += t.bytes.size();
      if (!t.control || !t.complete) continue;
      if (IsSgr(t.bytes)) {
        for (const std::string& attr : SgrAttributes(t.bytes)) a.sgr.insert(attr);
      } else {
        a.sequences.insert(std::string(t.bytes));
      }
    }
  }
  if (c.mouse) {
    for (const char* mode : {"1000", "1002", "1006"})
      for (const char* end : {"h", "l"}) a.sequences.insert(std::string("\x1b[?") + mode + end);
  }
  if (c.bbs) {
    // CUP, CUF, EL, ED, SGR 0/1/5/7/30-37/40-47 and SyncTERM's "blink is
    // a bright background" mode.
    for (const char* s : {"\x1b[H", "\x1b[K", "\x1b[0K", "\x1b[J", "\x1b[0J", "\x1b[2J", "\x1b[C",
                          "\x1b[?33h", "\x1b[?33l"})
      a.sequences.insert(s);
    for (int r = 1; r <= 60; ++r) {
      a.sequences.insert("\x1b[" + std::to_string(r) + "C");
      for (int col = 1; col <= 100; ++col)
        a.sequences.insert("\x1b[" + std::to_string(r) + ";" + std::to_string(col) + "H");
    }
    if (c.bbs_client) {
      for (const char* s : {"\x1b[?25h", "\x1b[?25l", "\x1b[?7h", "\x1b[?7l"})
        a.sequences.insert(s);
    }
    for (int attr : {0, 1, 5, 7}) a.sgr.insert(std::to_string(attr));
    for (int k = 0; k < 8; ++k) {
      a.sgr.insert(std::to_string(30 + k));
      a.sgr.insert(std::to_string(40 + k));
    }
  }
  return a;
}

// The sequences of `raw` that `a` does not accept, with their counts.
std::string Unlisted(const std::string& raw, const Accepted& a) {
  std::map<std::string, int> bad;
  std::string_view s = raw;
  for (size_t at = 0; at < s.size();) {
    Token t = NextToken(s, at);
    at += t.bytes.size();
    if (t.control && !a.Has(t.bytes)) ++bad[Visible(t.bytes)];
  }
  std::string out;
  for (const auto& [seq, n] : bad) out += "  " + seq + " x" + std::to_string(n) + "\n";
  return out;
}

// ---- A terminal model: libvterm, fed only what the TERM has ----

struct Look {
  uint32_t ch = ' ';
  int fg = -1;  // DOS colour 0-15, -1 the terminal's default
  int bg = -1;
  bool operator==(const Look&) const = default;
};

void AppendUtf8(std::string& out, uint32_t u) {
  out += Utf8Of(static_cast<char32_t>(u));
}

struct ModelTraits {
  const Accepted* accepted = nullptr;  // null: everything, as xterm
  bool bce = true;                     // erases fill with the current background
  bool cp437 = false;                  // text bytes are cp437
  int colours = 256;                   // the entry's `colors` (0: none)
  // A PC-ANSI terminal's own colours are light grey on black (ANSI.SYS's):
  // what a reset or an erase without bce leaves is that.
  bool pc_defaults = false;
  // The terminal wraps (and scrolls) as soon as the bottom-right cell is
  // written, with no way to stop it (am without xenl, no rmam): that cell
  // can only be erased, and shows what an erase leaves.
  bool last_cell_unwritable = false;
};

class TermModel {
 public:
  TermModel(int rows, int cols, ModelTraits traits) : rows_(rows), cols_(cols), traits_(traits) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~TermModel() { vterm_free(vt_); }
  TermModel(const TermModel&) = delete;
  TermModel& operator=(const TermModel&) = delete;

  // Takes in what `raw` holds past what was seen, up to its last whole token.
  void Sync(const std::string& raw) {
    std::string_view s = raw;
    while (fed_ < s.size()) {
      Token t = NextToken(s, fed_);
      if (!t.complete) break;
      fed_ += t.bytes.size();
      if (t.control)
        Control(t.bytes);
      else
        Text(t.bytes);
    }
  }

  bool BrightBackgrounds() const { return traits_.colours >= 16 || ice_; }

  Look At(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    Look l;
    l.ch = cell.chars[0] == 0 || cell.chars[0] == static_cast<uint32_t>(-1) ? ' ' : cell.chars[0];
    l.fg = e2e::DosColourOf(cell.fg, true);
    l.bg = e2e::DosColourOf(cell.bg, false);
    // Where there are 8 colours, bold shows the bright foreground; with
    // SyncTERM's mode on, blink shows the bright background.
    if (cell.attrs.bold && traits_.colours < 16 && l.fg >= 0 && l.fg < 8) l.fg |= 8;
    if (cell.attrs.blink && ice_ && l.bg >= 0 && l.bg < 8) l.bg |= 8;
    if (cell.attrs.reverse) std::swap(l.fg, l.bg);
    return l;
  }

  std::vector<Look> Snapshot() const {
    std::vector<Look> out;
    for (int r = 1; r <= rows_; ++r)
      for (int c = 1; c <= cols_; ++c) out.push_back(At(r, c));
    return out;
  }

  // UTF-8 text of `len` cells from (row, col).
  std::string TextAt(int row, int col, int len) const {
    std::string out;
    for (int c = col; c < col + len && c <= cols_; ++c) AppendUtf8(out, At(row, c).ch);
    return out;
  }
  std::string RowText(int row) const { return TextAt(row, 1, cols_); }
  bool Shows(std::string_view text) const {
    for (int r = 1; r <= rows_; ++r)
      if (RowText(r).find(text) != std::string::npos) return true;
    return false;
  }
  std::string Dump() const {
    std::string out;
    for (int r = 1; r <= rows_; ++r) out += "|" + RowText(r) + "\n";
    return out;
  }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  int CursorRow() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
  }

 private:
  void Write(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  void Text(std::string_view bytes) {
    if (!traits_.cp437) return Write(bytes);
    std::string utf8;
    for (unsigned char b : bytes) AppendUtf8(utf8, b < 0x80 ? b : kCp437Glyph[b]);
    Write(utf8);
  }

  static bool Erases(std::string_view t) {
    if (t == "\n" ||
        t == "\x1b"
             "D" ||
        t == "\x1b"
             "E" ||
        t == "\x1b"
             "M")
      return true;
    return t.size() >= 3 && t.substr(0, 2) == "\x1b[" && t[2] != '?' &&
           std::string_view("KJXLMST@P").find(t.back()) != std::string_view::npos;
  }

  void Control(std::string_view t) {
    if (traits_.accepted && !traits_.accepted->Has(t)) return;  // the terminal ignores it
    if (t == "\x1b[?33h") ice_ = true;
    if (t == "\x1b[?33l") ice_ = false;
    if (IsSgr(t)) {
      for (const std::string& a : SgrAttributes(t)) {
        int n = std::atoi(a.c_str());
        if (a == "0" || a == "49")
          bg_ = "49";
        else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107) || a.rfind("48;", 0) == 0)
          bg_ = a;
      }
    }
    if (!traits_.bce && Erases(t)) {
      // Without bce the erased cells take the default background.
      Write("\x1b[49m");
      Write(t);
      Write("\x1b[" + bg_ + "m");
      return;
    }
    Write(t);
  }

  int rows_, cols_;
  ModelTraits traits_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  size_t fed_ = 0;
  bool ice_ = false;
  std::string bg_ = "49";
};

// The cells where `got` differs from the reference `want`, with the rows,
// or "" when they agree. Colours count only where the terminal has them;
// a terminal without bright backgrounds shows their dark pair. A glyph
// that cp437 puts among the control bytes cannot reach a cp437 terminal:
// any stand-in does there.
std::string RowOf(const std::vector<Look>& cells, int row, int cols) {
  std::string out;
  for (int c = 0; c < cols; ++c)
    AppendUtf8(out, cells[static_cast<size_t>((row - 1) * cols + c)].ch);
  return out;
}

std::string Differences(const std::vector<Look>& want, const TermModel& got_model,
                        const ModelTraits& traits) {
  std::vector<Look> got = got_model.Snapshot();
  static const std::map<uint32_t, int> cp437_of = [] {
    std::map<uint32_t, int> m;
    for (int b = 1; b < 256; ++b) m[kCp437Glyph[b]] = b;
    return m;
  }();
  int cols = got_model.Cols();
  std::string out;
  std::set<int> rows;
  int shown = 0;
  for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
    Look w = want[i], g = got[i];
    if (traits.pc_defaults) {
      for (Look* l : {&w, &g}) {
        if (l->fg == -1) l->fg = 7;
        if (l->bg == -1) l->bg = 0;
      }
    }
    bool same_ch = w.ch == g.ch;
    if (!same_ch && traits.cp437) {
      auto it = cp437_of.find(w.ch);
      if (it != cp437_of.end() && (it->second < 32 || it->second == 127) && g.ch != ' ')
        same_ch = true;
    }
    // A blank shows only its background.
    bool same_fg = traits.colours == 0 || w.fg == g.fg || (w.ch == ' ' && g.ch == ' ');
    int wbg = w.bg >= 0 && !got_model.BrightBackgrounds() ? w.bg & 7 : w.bg;
    bool same_bg = traits.colours == 0 || wbg == g.bg;
    if (traits.last_cell_unwritable && i + 1 == want.size() && g.ch == ' ' && same_ch) continue;
    if (same_ch && same_fg && same_bg) continue;
    int row = static_cast<int>(i) / cols + 1, col = static_cast<int>(i) % cols + 1;
    rows.insert(row);
    if (++shown <= 8) {
      std::string wc, gc;
      AppendUtf8(wc, w.ch);
      AppendUtf8(gc, g.ch);
      out += "  (" + std::to_string(row) + "," + std::to_string(col) + ") want '" + wc + "' " +
             std::to_string(w.fg) + "/" + std::to_string(wbg) + ", got '" + gc + "' " +
             std::to_string(g.fg) + "/" + std::to_string(g.bg) + "\n";
    }
  }
  if (out.empty()) return "";
  for (int r : rows) {
    out += "  row " + std::to_string(r) + " want |" + RowOf(want, r, cols) + "|\n";
    out += "  row " + std::to_string(r) + " got  |" + got_model.RowText(r) + "|\n";
    if (r > *rows.begin() + 4) break;
  }
  return out;
}

// ---- One run of the journey ----

// Sets the colour scheme in the companion's settings file (its second
// value, after the screen height).
void UseScheme(const std::string& path, int scheme) {
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string first = "\r\n 0 \r\n 1 \r\n";
  size_t at = text.find(first);
  ASSERT_NE(at, std::string::npos) << path;
  text.replace(at, first.size(), "\r\n 0 \r\n " + std::to_string(scheme) + " \r\n");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A TERM, and the colour scheme of the run (2 has bright backgrounds).
class MatrixTest : public ::testing::TestWithParam<std::tuple<MatrixCase, int>> {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vxmatrix-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string dir_;
};

// vorlix for `term` in a fresh copy of the demo folder, and two models of
// its terminal: `full` takes everything, as xterm would (the journey finds
// its way on it), `shown` takes only what `term` has.
struct JourneyRun {
  JourneyRun(const std::string& folder, const MatrixCase& c, int scheme, const ModelTraits& traits)
      : rows(c.rows),
        full(c.rows, 80, ModelTraits{nullptr, true, traits.cp437, 256}),
        shown(c.rows, 80, traits) {
    fs::create_directories(folder);
    fs::copy(e2e::SourcePath("demo"), folder, fs::copy_options::recursive);
    if (scheme != 1) UseScheme(folder + "/vx_dat.cfg", scheme);
    e2e::PtyOptions o;
    o.program = e2e::BuildPath("vorlix");
    o.cwd = folder;
    o.env = {"TERM=" + std::string(c.term), "VORLIX_DRIVES=C=" + folder,
             "VORLIX_PRINTER=" + folder + "/printed"};
    o.utf8 = !c.bbs;
    o.rows = c.rows;
    session = std::make_unique<PtySession>(o);
  }
  bool Until(const std::function<bool()>& ready, double timeout = e2e::kTimeout) {
    return session->WaitUntil(
        [&] {
          full.Sync(session->Raw());
          shown.Sync(session->Raw());
          return ready();
        },
        timeout);
  }
  // Reads until nothing more comes for a moment: a frame is one write, but
  // a large one reaches the reader in pieces, and a screen may look ready
  // before its last rows are read.
  void Settle() {
    for (size_t seen = 0; seen != session->Raw().size();) {
      seen = session->Raw().size();
      session->Pump(0.1);
    }
    full.Sync(session->Raw());
    shown.Sync(session->Raw());
  }
  int rows;  // the screens' rows too
  std::unique_ptr<PtySession> session;
  TermModel full;
  TermModel shown;
};

const char kBar[] = "  Fichier   Répertoire   Outils    Configuration   ?";

// The journey through every screen. `check(name, ready)` waits until the
// screen `name` is fully drawn (`ready` holds on the full model) and takes
// it. Each condition looks at what the frame draws last (its lowest rows),
// so a frame read in pieces is never taken half-drawn.
void Journey(JourneyRun& run, bool colours,
             const std::function<void(const std::string&, std::function<bool()>)>& check) {
  PtySession& s = *run.session;
  TermModel& m = run.full;
  const int sl = run.rows;  // the last row; the viewer's list ends on sl - 4
  ASSERT_TRUE(s.Started()) << s.Error();
  auto menu_in_full = [&] {
    if (m.RowText(1).rfind(kBar, 0) != 0) return false;
    for (int r = 2; r <= sl; ++r)
      if (m.RowText(r).find_first_not_of(' ') != std::string::npos) return false;
    // The desk in one colour, and the last row (drawn last) in the bar's
    // colours. (The bottom-right cell is left out: an ANSI.SYS-like
    // terminal can only erase it.)
    return !colours || (m.At(sl - 1, 80).bg >= 0 && m.At(sl - 1, 80).bg == m.At(2, 1).bg &&
                        m.At(sl, 79).bg == m.At(1, 80).bg);
  };
  check("menu", menu_in_full);
  s.Send("f");
  check("file menu",
        [&] { return m.Shows("Quitter") && m.RowText(15).find("└───") != std::string::npos; });
  s.Send("1");
  auto viewer = [&] {
    return m.Shows("Listing BBS: FICHIERS.LST") &&
           m.TextAt(sl - 4, 63, 12) == (sl == 25 ? "CALEND95.ZIP" : "VERIFDD.ZIP ") &&
           m.RowText(sl - 2).find("└─────────────┘") != std::string::npos;
  };
  check("viewer", viewer);
  // The file list scrolls one row at each key: down three, up two.
  auto names = [&] {
    std::vector<std::string> v(26);
    for (int r = 10; r <= sl - 4; ++r) v[r] = m.TextAt(r, 63, 12);
    return v;
  };
  for (int k = 1; k <= 5; ++k) {
    bool down = k <= 3;
    std::vector<std::string> before = names();
    s.Send(down ? e2e::kDown : e2e::kUp);
    check(std::string("viewer ") + (down ? "down " : "up ") + std::to_string(k), [&] {
      if (down)
        return m.TextAt(10, 63, 12) == before[11] && m.TextAt(sl - 5, 63, 12) == before[sl - 4] &&
               m.TextAt(sl - 4, 63, 12) != before[sl - 4];
      return m.TextAt(11, 63, 12) == before[10] && m.TextAt(sl - 4, 63, 12) == before[sl - 5] &&
             m.TextAt(10, 63, 12) != before[10];
    });
  }
  s.Send(e2e::kEscape);
  check("menu, a listing open", menu_in_full);
  s.Send("o");
  check("tools menu", [&] {
    return m.Shows("A Tri par ordre alphabétique") &&
           m.RowText(9).find("└───") != std::string::npos;
  });
  s.Send("f");
  check("sorted by size", [&] {
    return m.Shows("COULEURS.COM : 1536 octets") &&
           m.TextAt(sl - 4, 63, 12) == (sl == 25 ? "MEMOIRE.ZIP " : "ALARME.ZIP  ") &&
           m.RowText(sl - 2).find("└─────────────┘") != std::string::npos;
  });
  // The viewer shows the sorted area; back to the menu for the chooser.
  s.Send(e2e::kEscape);
  ASSERT_TRUE(run.Until(menu_in_full)) << m.Dump();
  s.Send("r");
  ASSERT_TRUE(run.Until([&] { return m.Shows("Afficher"); })) << m.Dump();
  s.Send("c");
  check("area chooser", [&] {
    return m.Shows("Zone 11 : Windows 3.1") &&
           m.RowText(sl - 4).find("Annuler") != std::string::npos &&
           m.RowText(sl - 3).find("└───") != std::string::npos;
  });
  s.Send(e2e::kEscape);
  ASSERT_TRUE(run.Until([&] { return !m.Shows("Annuler") && m.Shows("Listing BBS"); })) << m.Dump();
  s.Send(e2e::kEscape);
  ASSERT_TRUE(run.Until(menu_in_full)) << m.Dump();
  // vx_vore: its help (text on rows 3 to sl - 2), scrolled down three rows
  // and up two.
  s.Send("?");
  check("help menu",
        [&] { return m.RowText(6).find("│  à Propos         │") != std::string::npos; });
  s.Send("a");
  check("help", [&] {
    return m.RowText(3).find("V O R L I X   -   A I D E") != std::string::npos &&
           m.RowText(sl).find("└────") != std::string::npos;
  });
  auto lines = [&] {
    std::vector<std::string> v(26);
    for (int r = 3; r <= sl - 2; ++r) v[r] = m.TextAt(r, 3, 74);
    return v;
  };
  for (int k = 1; k <= 5; ++k) {
    bool down = k <= 3;
    std::vector<std::string> before = lines();
    s.Send(down ? e2e::kDown : e2e::kUp);
    check(std::string("help ") + (down ? "down " : "up ") + std::to_string(k), [&] {
      if (down)
        return m.TextAt(3, 3, 74) == before[4] && m.TextAt(sl - 3, 3, 74) == before[sl - 2] &&
               m.TextAt(sl - 2, 3, 74) != before[sl - 2];
      return m.TextAt(4, 3, 74) == before[3] && m.TextAt(sl - 2, 3, 74) == before[sl - 3] &&
             m.TextAt(3, 3, 74) != before[3];
    });
  }
  s.Send(e2e::kEscape);
  check("menu after the help", menu_in_full);
  s.Send("c");
  check("configuration",
        [&] { return m.Shows("115.2") && m.RowText(15).find("└───") != std::string::npos; });
  s.Send(e2e::kEscape);
  check("menu after the configuration", menu_in_full);
  s.Send("q");
  ASSERT_EQ(s.WaitExit(), 0) << m.Dump();
  check("quit", [] { return true; });
}

ModelTraits TraitsOf(const e2e::TermEntry& entry, const MatrixCase& c, const Accepted* accepted) {
  ModelTraits t;
  t.accepted = accepted;
  // Erases fill in the current colours only where the entry has bce. A BBS
  // client without an entry is SyncTERM's kind, which does.
  t.bce = entry.flags.count("bce") > 0 || (c.bbs && !entry.found);
  t.cp437 = c.bbs;
  t.pc_defaults = c.bbs;
  auto colours = entry.numbers.find("colors");
  t.colours = colours == entry.numbers.end() ? 0 : colours->second;
  if (c.bbs) t.colours = 8;  // and bold, and blink as a bright background
  t.last_cell_unwritable =
      entry.flags.count("am") && !entry.flags.count("xenl") && !entry.strings.count("rmam");
  return t;
}

TEST_P(MatrixTest, SendsOnlyWhatTheEntryListsAndShowsWhatXtermShows) {
  const MatrixCase& c = std::get<0>(GetParam());
  int scheme = std::get<1>(GetParam());
  e2e::TermEntry entry = e2e::ReadTermEntry(c.term);
  // A BBS TERM needs no entry: its PC-ANSI form is built in.
  ASSERT_TRUE(entry.found || c.bbs) << "no terminfo entry for " << c.term;
  Accepted accepted = AcceptedBy(entry, c);
  ModelTraits traits = TraitsOf(entry, c, &accepted);

  // A checkpoint whose screen never comes ends the journey there.
  struct Stopped {};

  // The xterm-256color run, as a full xterm shows it.
  std::map<std::string, std::vector<Look>> reference;
  MatrixCase xterm{"xterm-256color", true, false, false, c.rows};
  JourneyRun ref(dir_ + "/xterm", xterm, scheme, ModelTraits{});
  try {
    Journey(ref, true, [&](const std::string& name, std::function<bool()> ready) {
      if (!ref.Until(ready)) {
        ADD_FAILURE() << "xterm-256color: " << name << "\n" << ref.full.Dump();
        throw Stopped{};
      }
      ref.Settle();
      reference[name] = ref.full.Snapshot();
      if (name == "menu") {
        EXPECT_EQ(ref.full.At(12, 40).bg, scheme == 1 ? 1 : 13) << "the desk of scheme " << scheme;
      }
    });
  } catch (const Stopped&) {
  }
  if (std::string(c.term) == xterm.term) {
    std::string unlisted = Unlisted(ref.session->Raw(), accepted);
    EXPECT_TRUE(unlisted.empty()) << "sent, not in xterm-256color's entry:\n" << unlisted;
    return;
  }
  if (HasFailure()) return;  // nothing to compare with

  JourneyRun run(dir_ + "/run", c, scheme, traits);
  bool finished = false;
  try {
    Journey(run, traits.colours > 0, [&](const std::string& name, std::function<bool()> ready) {
      if (!run.Until(ready)) {
        ADD_FAILURE() << c.term << ": " << name << "\n" << run.full.Dump();
        throw Stopped{};
      }
      const std::vector<Look>& want = reference.at(name);
      // The last cells of a frame may still be on their way.
      run.Until([&] { return Differences(want, run.shown, traits).empty(); }, 0.5);
      std::string diff = Differences(want, run.shown, traits);
      EXPECT_TRUE(diff.empty()) << c.term << ", screen \"" << name
                                << "\" differs from xterm-256color's:\n"
                                << diff;
      finished = name == "quit";
    });
  } catch (const Stopped&) {
  }
  std::string unlisted = Unlisted(run.session->Raw(), accepted);
  EXPECT_TRUE(unlisted.empty()) << "sent, not in " << c.term << "'s entry:\n" << unlisted;
  // Without an alternate screen the shell carries on below the cleared
  // screen.
  if (finished && !entry.strings.count("smcup")) {
    EXPECT_EQ(run.shown.CursorRow(), c.rows);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, MatrixTest,
    ::testing::Combine(::testing::Values(MatrixCase{"xterm-256color", true, false},
                                         MatrixCase{"tmux-256color", true, false},
                                         MatrixCase{"screen", true, false},
                                         MatrixCase{"linux", false, false},
                                         MatrixCase{"vt220", false, false},
                                         MatrixCase{"ansi", false, true},
                                         MatrixCase{"syncterm", false, true, true},
                                         // 80 x 24, the default of most terminals and clients.
                                         MatrixCase{"xterm-256color", true, false, false, 24},
                                         MatrixCase{"ansi", false, true, false, 24}),
                       ::testing::Values(1, 2)),
    [](const auto& info) {
      std::string n = std::get<0>(info.param).term;
      std::replace(n.begin(), n.end(), '-', '_');
      if (std::get<0>(info.param).rows != 25)
        n += "_" + std::to_string(std::get<0>(info.param).rows) + "rows";
      return n + "_scheme" + std::to_string(std::get<1>(info.param));
    });

// ---- GNU screen, for real ----

class GnuScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vxscreen-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    fs::copy(e2e::SourcePath("demo"), dir_, fs::copy_options::recursive);
    sockets_ = dir_ + "/sockets";
    ASSERT_EQ(::mkdir(sockets_.c_str(), 0700), 0);
    std::FILE* rc = std::fopen((dir_ + "/screenrc").c_str(), "w");
    ASSERT_NE(rc, nullptr);
    std::fputs("startup_message off\n", rc);
    std::fclose(rc);
  }
  void TearDown() override {
    session_.reset();
    // screen's own server runs in a session of its own: end it by name.
    std::string quit = "SCREENDIR='" + sockets_ + "' screen -S vx -X quit >/dev/null 2>&1";
    if (std::system(quit.c_str()) != 0) {
      // Already gone with vorlix: nothing to end.
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Starts screen on `command` in the test's folder and waits for vorlix's
  // desk; `ready_` stays false (the test skipped or failed) when it cannot.
  void StartScreen(const std::vector<std::string>& command) {
    const char* screen = "/usr/bin/screen";
    if (::access(screen, X_OK) != 0) GTEST_SKIP() << "GNU screen is not installed";
    e2e::PtyOptions o;
    o.program = screen;
    o.args = {"-U", "-c", dir_ + "/screenrc", "-S", "vx"};
    o.args.insert(o.args.end(), command.begin(), command.end());
    o.cwd = dir_;
    o.env = {"SCREENDIR=" + sockets_, "HOME=" + dir_, "VORLIX_DRIVES=C=" + dir_,
             "VORLIX_PRINTER=" + dir_ + "/printed"};
    session_ = std::make_unique<PtySession>(o);
    PtySession& s = *session_;
    ASSERT_TRUE(s.Started()) << s.Error();
    if (!s.WaitForRowText(1, kBar)) {
      if (s.Exited() && s.Raw().find("Fichier") == std::string::npos)
        GTEST_SKIP() << "GNU screen cannot start here:\n" << s.Raw();
      FAIL() << s.Dump();
    }
    EXPECT_TRUE(s.WaitUntil([&] { return s.Colours(12, 40).bg == 1; })) << "the desk\n" << s.Dump();
    ready_ = true;
  }
  bool ready_ = false;
  std::string dir_, sockets_;
  std::unique_ptr<PtySession> session_;
};

TEST_F(GnuScreen, EscapeClosesTheFileMenuAndTheDeskIsBlue) {
  StartScreen({e2e::BuildPath("vorlix")});
  if (!ready_) return;
  PtySession& s = *session_;
  s.Send("f");
  ASSERT_TRUE(s.WaitForText("Quitter")) << s.Dump();
  // screen holds a lone Escape until the next key comes, and hands both
  // over together. "?" alone does nothing in the File menu: the "?" menu
  // shows only if Escape closed the File menu first.
  s.Send(e2e::kEscape);
  s.Send("?");
  EXPECT_TRUE(s.WaitUntil([&] {
    return s.ScreenText().find("Ouvrir un fichier") == std::string::npos &&
           s.ScreenText().find("à Propos") != std::string::npos;
  })) << s.Dump();
  EXPECT_TRUE(s.WaitUntil([&] { return s.Colours(20, 40).bg == 1; })) << "the desk\n" << s.Dump();
  // screen would keep the next Escape too: the test's end quits screen.
}

// Debian's screenrc leaves `altscreen` off: screen then ignores the switch
// back to the main screen, so vorlix clears the screen and puts the cursor
// on the last row before it; the shell goes on below a blank screen.
TEST_F(GnuScreen, WithAltscreenOffQuittingLeavesABlankScreen) {
  std::FILE* rc = std::fopen((dir_ + "/screenrc").c_str(), "a");
  ASSERT_NE(rc, nullptr);
  std::fputs("altscreen off\n", rc);
  std::fclose(rc);
  StartScreen(
      {"/bin/sh", "-c", "'" + e2e::BuildPath("vorlix") + "'; echo VX-ENDED; exec sleep 60"});
  if (!ready_) return;
  PtySession& s = *session_;
  s.Send("q");
  // The line printed after vorlix ended lands on the last row (scrolled up
  // one by its own line end), below a screen with nothing of vorlix left.
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(24).find("VX-ENDED") != std::string::npos; }))
      << s.Dump();
  std::string text = s.ScreenText();
  EXPECT_EQ(text.find("Fichier"), std::string::npos) << s.Dump();
  EXPECT_NE(s.Colours(12, 40).bg, 1) << "the desk stayed\n" << s.Dump();
}

// ---- Terminals that cannot show the screens ----

struct Outcome {
  int status = -1;       // -1: still running after the timeout (then killed)
  std::string terminal;  // what reached the terminal (standard output)
  std::string error;     // standard error
};

// Runs `argv` with its standard input and output on a new pty and its
// standard error on a pipe; `env` changes the environment as PtyOptions's do.
Outcome RunOnPty(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& cwd) {
  Outcome r;
  int master = -1, slave = -1;
  int err[2];
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || pipe(err) != 0) return r;
  std::vector<std::string> env_s;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("VORLIX_", 0) != 0 && v.rfind("TERM=", 0) != 0 && v.rfind("COLUMNS=", 0) != 0 &&
        v.rfind("LINES=", 0) != 0)
      env_s.push_back(v);
  }
  for (const std::string& change : env)
    if (change.find('=') != std::string::npos) env_s.push_back(change);
  std::vector<std::string> argv_s = argv;
  std::vector<char*> cargv, cenv;
  for (std::string& a : argv_s) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (std::string& e : env_s) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(err[1], 2);
    close(master);
    close(err[0]);
    if (slave > 2) close(slave);
    close(err[1]);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(cargv[0], cargv.data(), cenv.data());
    _exit(127);
  }
  close(slave);
  close(err[1]);
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  bool exited = false;
  int st = 0;
  for (;;) {
    pollfd fds[2] = {{master, POLLIN, 0}, {err[0], POLLIN, 0}};
    poll(fds, 2, 50);
    char buf[4096];
    ssize_t n;
    if ((fds[0].revents & POLLIN) && (n = read(master, buf, sizeof buf)) > 0)
      r.terminal.append(buf, static_cast<size_t>(n));
    if ((fds[1].revents & POLLIN) && (n = read(err[0], buf, sizeof buf)) > 0)
      r.error.append(buf, static_cast<size_t>(n));
    if (!exited && waitpid(pid, &st, WNOHANG) == pid) exited = true;
    bool quiet = !(fds[0].revents & POLLIN) && !(fds[1].revents & POLLIN);
    if (exited && quiet) break;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!exited && now.tv_sec - start.tv_sec > static_cast<time_t>(e2e::kTimeout)) {
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      break;
    }
  }
  if (exited) r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  close(master);
  close(err[0]);
  return r;
}

class WithoutScreens : public MatrixTest {};

TEST_F(WithoutScreens, TermDumbUnsetOrUnknownGetsOneFrenchLineAndStatusOne) {
  fs::copy(e2e::SourcePath("demo"), dir_, fs::copy_options::recursive);
  for (const char* program : {"vorlix", "vx_vore"}) {
    for (const char* term : {"dumb", static_cast<const char*>(nullptr), "vx-no-such-terminal"}) {
      std::vector<std::string> argv{e2e::BuildPath(program)};
      if (std::string(program) == "vx_vore") argv.push_back("MENU_AIDE");
      std::vector<std::string> env{"VORLIX_DRIVES=C=" + dir_};
      if (term) env.push_back(std::string("TERM=") + term);
      Outcome r = RunOnPty(argv, env, dir_);
      std::string what = std::string(program) + " with TERM=" + (term ? term : "(unset)");
      EXPECT_EQ(r.status, 1) << what << "\n" << r.error;
      EXPECT_TRUE(r.terminal.empty())
          << what << ": " << r.terminal.size() << " bytes reached the terminal";
      EXPECT_EQ(r.error.find('\x1b'), std::string::npos) << what;
      // One line, naming TERM and a setting that works.
      EXPECT_EQ(std::count(r.error.begin(), r.error.end(), '\n'), 1) << what << "\n" << r.error;
      EXPECT_NE(r.error.find("TERM"), std::string::npos) << what << "\n" << r.error;
      EXPECT_NE(r.error.find("xterm-256color"), std::string::npos) << what << "\n" << r.error;
      if (term) {
        EXPECT_NE(r.error.find(term), std::string::npos) << what << "\n" << r.error;
      }
    }
  }
}

}  // namespace
