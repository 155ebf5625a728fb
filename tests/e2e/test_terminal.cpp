// The terminal back end on a real pty: what the user's terminal shows and
// the state it is left in, for every way a program ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/errors.h"
#include "e2e/harness.h"

namespace fs = std::filesystem;
using e2e::PtySession;

namespace {

// Runs the small program term_child on a pty and checks what its terminal shows and the state it
// is left in. A test takes its settings from Options, starts the program with Launch, waits in
// Start for the first full screen, then sends keys, mouse reports, signals or a new size. After
// WaitExit, ExpectRestored compares the terminal with the state before the program ran. The child
// learns the path of a marker file from its environment, and CleanupRan reads that file's
// existence as proof that its cleanup ran. TearDown looks for sanitizer reports in every session
// before it drops them.
class TerminalE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vxterm-XXXXXX").string();
    // mkdtemp replaces the X's inside tmpl itself, so dir_ and the paths built on it can be set
    // only after this call.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    mark_ = dir_ + "/cleanup-ran";
  }
  void TearDown() override {
    // The reports are read from the sessions, so this has to come before the clear; the folder
    // goes last, as it is the children's working directory.
    for (auto& s : sessions_) EXPECT_FALSE(s->SanitizerReport()) << s->Raw();
    sessions_.clear();  // kills what still runs
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  e2e::PtyOptions Options() const {
    e2e::PtyOptions o;
    o.program = e2e::BuildPath("term_child");
    o.cwd = dir_;
    o.env = {"TERM_CHILD_MARK=" + mark_};
    return o;
  }

  PtySession& Launch(const e2e::PtyOptions& o) {
    // Held by pointer so that a reference handed out earlier stays valid when a second Launch
    // makes the vector grow.
    sessions_.push_back(std::make_unique<PtySession>(o));
    return *sessions_.back();
  }

  // Waits until term_child has drawn its whole first screen (the cell it
  // draws last is the bottom-right one; frames may show less before).
  void Start(PtySession& s) {
    ASSERT_TRUE(s.Started()) << s.Error();
    // 0xDB is the full block in cp437. Sending keys or signals before it shows would race with the
    // program's start.
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowCp437(25).back() == '\xdb'; })) << s.Dump();
  }

  // The terminal is as the program found it.
  void ExpectRestored(PtySession& s) {
    // An empty difference means the terminal settings are back to what they were; while the
    // program runs in raw mode the same call gives a non-empty text.
    EXPECT_EQ(s.TermiosDiff(s.Termios()), "");
    EXPECT_FALSE(s.AltScreen());
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_EQ(s.Mouse(), e2e::MouseMode::kOff);
  }

  // The marker stays once it is made, so a test that launches twice has to remove it between the
  // runs.
  bool CleanupRan() const { return fs::exists(mark_); }

  std::string dir_;
  std::string mark_;
  std::vector<std::unique_ptr<PtySession>> sessions_;
};

TEST_F(TerminalE2E, StartsOnTheAlternateScreenWithMouseAndHiddenCursor) {
  PtySession& s = Launch(Options());
  Start(s);
  EXPECT_TRUE(s.AltScreen());
  EXPECT_FALSE(s.CursorVisible());
  EXPECT_EQ(s.Mouse(), e2e::MouseMode::kDrag);
  e2e::CellColours title = s.Colours(1, 1);
  // DOS colour numbers: bright white (15) on blue (1).
  EXPECT_EQ(title.fg, 15);
  EXPECT_EQ(title.bg, 1);
  EXPECT_EQ(s.Colours(25, 80).bg, 14);  // a bright background
  EXPECT_EQ(s.RowCp437(25).back(), '\xdb');
  EXPECT_EQ(s.Row(1).rfind("term_child prêt", 0), 0u) << "the full last row did not scroll";
  EXPECT_NE(s.TermiosDiff(s.Termios()), "") << "raw mode while it runs";
}

// One way to end the program: `act` brings the end about on a started session, and the other
// fields say what must be true afterwards.
struct WayOut {
  const char* name;
  std::function<void(PtySession&)> act;
  // For an end by signal this is 128 plus the signal's number, as shells report it: SIGTERM is 15,
  // so 143.
  int status;
  // Checked both ways: where this is false, the marker file must not exist.
  bool cleanup;
  const char* last_words;  // what the main screen shows afterwards ("" none)
};

// googletest finds this by argument lookup and prints the case's name instead of the bytes of the
// struct.
void PrintTo(const WayOut& w, std::ostream* os) {
  *os << w.name;
}

// TerminalE2E is already a googletest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class WaysOut : public TerminalE2E, public ::testing::WithParamInterface<WayOut> {};

TEST_P(WaysOut, LeaveTheTerminalAsItWas) {
  const WayOut& w = GetParam();
  PtySession& s = Launch(Options());
  Start(s);
  w.act(s);
  ASSERT_EQ(s.WaitExit(), w.status) << s.Dump();
  ExpectRestored(s);
  EXPECT_EQ(CleanupRan(), w.cleanup);
  // After the exit the main screen is showing again, so the program's title must not be on it.
  EXPECT_EQ(s.ScreenText().find("term_child prêt"), std::string::npos)
      << "the program's screen stays on the alternate screen\n"
      << s.Dump();
  if (*w.last_words) {
    EXPECT_TRUE(s.WaitForText(w.last_words, 1.0)) << s.Dump();
  }
}

// The name of each case becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Terminal, WaysOut,
    ::testing::Values(
        WayOut{"NormalEnd", [](PtySession& s) { s.Send("q"); }, 0, false, "au revoir é"},
        WayOut{"ErrorReport", [](PtySession& s) { s.Send("e"); }, kExitRunError, false,
               "term_child: File not found (vx_dat.cfg)"},
        WayOut{"UnexpectedException", [](PtySession& s) { s.Send("x"); }, kExitRunError, true,
               "term_child: erreur interne (bris)"},
        WayOut{"Terminate", [](PtySession& s) { s.Send("t"); }, 128 + SIGABRT, false,
               "term_child: erreur interne"},
        WayOut{"Sigterm", [](PtySession& s) { s.Signal(SIGTERM); }, 128 + SIGTERM, true, ""},
        WayOut{"CtrlC", [](PtySession& s) { s.Send(e2e::kCtrlC); }, 128 + SIGINT, true, ""},
        WayOut{"Sighup", [](PtySession& s) { s.Signal(SIGHUP); }, 128 + SIGHUP, true, ""},
        WayOut{"SigtermDuringLongWork",
               [](PtySession& s) {
                 s.Send("l");
                 // Waiting for this text makes sure the signal arrives once the work has begun,
                 // not while the key is still unread.
                 ASSERT_TRUE(s.WaitForText("travail")) << s.Dump();
                 s.Signal(SIGTERM);
               },
               128 + SIGTERM, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalE2E, ClosedTerminalEndsTheProgramWithItsCleanup) {
  // With SIGHUP the hang-up signal ends it; under nohup the end of input does.
  for (bool nohup : {false, true}) {
    e2e::PtyOptions o = Options();
    if (nohup) o.env.push_back("TERM_CHILD_NOHUP=1");
    PtySession& s = Launch(o);
    Start(s);
    s.Hangup();
    EXPECT_EQ(s.WaitExit(), nohup ? kExitHangUp : 128 + SIGHUP) << s.Dump();
    EXPECT_TRUE(CleanupRan());
    // Without this the second round would find the first round's marker and pass even if no
    // cleanup ran.
    fs::remove(mark_);
  }
}

TEST_F(TerminalE2E, SecondSignalWhileQuittingEndsAtOnce) {
  e2e::PtyOptions o = Options();
  o.env.push_back("TERM_CHILD_SLOW_CLEANUP=1");
  PtySession& s = Launch(o);
  Start(s);
  s.Signal(SIGTERM);
  // The marker shows that the cleanup has begun, so the second signal lands inside it.
  ASSERT_TRUE(s.WaitUntil([&] { return CleanupRan(); })) << s.Dump();
  s.Signal(SIGTERM);  // the cleanup hangs: this one must not wait for it
  ASSERT_EQ(s.WaitExit(), 128 + SIGTERM) << s.Dump();
  ExpectRestored(s);
}

TEST_F(TerminalE2E, StopAndContinueSetTheTerminalUpAgain) {
  PtySession& s = Launch(Options());
  Start(s);
  // Searching from this offset leaves out any screen clear sent during the start.
  size_t before = s.Raw().size();
  // Ctrl-Z: the terminal goes back to the shell, then is set up again. (The
  // child leads its own session here, so the kernel does not really stop it.)
  s.Send("\x1a");
  // Three switches: in at the start, out for the stop, in again on the way back.
  ASSERT_TRUE(s.WaitUntil([&] { return s.AltScreenSwitches() == 3; })) << s.Dump();
  EXPECT_TRUE(s.WaitForText("term_child prêt")) << s.Dump();
  EXPECT_NE(s.Raw().find("\x1b[2J", before), std::string::npos) << "a full repaint";
  EXPECT_EQ(s.Mouse(), e2e::MouseMode::kDrag);
  EXPECT_NE(s.TermiosDiff(s.Termios()), "") << "raw mode again";
  // A stop from outside, then a continue: set up again and repainted.
  before = s.Raw().size();
  // SIGSTOP cannot be caught, so the program can react only once SIGCONT arrives.
  s.Signal(SIGSTOP);
  s.Signal(SIGCONT);
  ASSERT_TRUE(s.WaitUntil([&] { return s.Raw().find("\x1b[2J", before) != std::string::npos; }))
      << s.Dump();
  s.Send("a");
  EXPECT_TRUE(s.WaitForRowText(3, "touche: 97")) << s.Dump();
  s.Send("q");
  ASSERT_EQ(s.WaitExit(), 0) << s.Dump();
  ExpectRestored(s);
}

TEST_F(TerminalE2E, KeysArriveAsConsoleKeyStrings) {
  PtySession& s = Launch(Options());
  Start(s);
  struct Case {
    std::string bytes;
    const char* shown;
  };
  // Special keys come as a 0 and a scan code, such as 0 72 for Up; é is two bytes in UTF-8 but
  // arrives as the single cp437 code 130. No two cases show the same text, so a wait cannot be met
  // by the key before it.
  for (const Case& c : {Case{"a", "touche: 97"}, Case{std::string(e2e::kUp), "touche: 0 72"},
                        Case{e2e::FunctionKey(10), "touche: 0 68"}, Case{"é", "touche: 130"},
                        Case{std::string(e2e::kBackspace), "touche: 8"},
                        Case{std::string(e2e::kEscape), "touche: 27"}}) {
    s.Send(c.bytes);
    EXPECT_TRUE(s.WaitForRowText(3, c.shown)) << c.shown << "\n" << s.Dump();
  }
}

TEST_F(TerminalE2E, ClickIsSeenAsAPressThenARelease) {
  PtySession& s = Launch(Options());
  Start(s);
  s.MouseClick(5, 10);  // both reports in one write
  EXPECT_TRUE(s.WaitForText("appui 1 ligne 5 col 10")) << s.Dump();
  EXPECT_TRUE(s.WaitForText("relâché ligne 5 col 10")) << s.Dump();
  s.Send(e2e::MousePressBytes(7, 3, 2));
  EXPECT_TRUE(s.WaitForText("appui 2 ligne 7 col 3")) << s.Dump();
}

TEST_F(TerminalE2E, FramesGoOutDuringLongWorkThatNeverPolls) {
  PtySession& s = Launch(Options());
  Start(s);
  s.Send("l");
  EXPECT_TRUE(s.WaitForText("travail")) << s.Dump();
  s.Send("z");
  EXPECT_TRUE(s.WaitForRowText(7, "fini")) << s.Dump();
}

TEST_F(TerminalE2E, ReportsInFlightAtTheEndDoNotReachTheShell) {
  PtySession& s = Launch(Options());
  Start(s);
  s.Send("w");
  ASSERT_TRUE(s.WaitForText("attente")) << s.Dump();
  // The program is ending and no longer reads: these are in flight.
  s.Send(e2e::MousePressBytes(3, 3) + e2e::MouseReleaseBytes(3, 3));
  ASSERT_EQ(s.WaitExit(), 0) << s.Dump();
  // Bytes still queued here would be read by the shell as typed input.
  EXPECT_EQ(s.PendingInput(), "");
  EXPECT_TRUE(s.WaitForText("fin", 1.0)) << s.Dump();
}

TEST_F(TerminalE2E, ChildProgramSharesTheScreenAndTheParentRepaints) {
  PtySession& s = Launch(Options());
  Start(s);
  ASSERT_EQ(s.AltScreenSwitches(), 1);
  s.Send("s");
  ASSERT_TRUE(s.WaitForText("enfant prêt")) << s.Dump();
  EXPECT_TRUE(s.WaitForText("partagé=1")) << s.Dump();
  EXPECT_EQ(s.Mouse(), e2e::MouseMode::kDrag);
  s.MouseClick(2, 4);  // the child has the mouse now
  EXPECT_TRUE(s.WaitForText("appui 1 ligne 2 col 4")) << s.Dump();
  // This q ends the child, which has the keyboard; the one further down ends the parent.
  s.Send("q");
  ASSERT_TRUE(s.WaitForText("enfant fini 0")) << s.Dump();
  EXPECT_TRUE(s.WaitForText("term_child prêt")) << "repainted in full\n" << s.Dump();
  EXPECT_TRUE(s.WaitForText("partagé=-")) << s.Dump();
  EXPECT_EQ(s.ScreenText().find("enfant prêt"), std::string::npos) << s.Dump();
  EXPECT_TRUE(s.AltScreen());
  EXPECT_EQ(s.AltScreenSwitches(), 1) << "nobody left or entered the alternate screen";
  EXPECT_EQ(s.Mouse(), e2e::MouseMode::kDrag);
  EXPECT_FALSE(s.CursorVisible());
  s.Send("q");
  ASSERT_EQ(s.WaitExit(), 0) << s.Dump();
  ExpectRestored(s);
}

// A terminal too small for the screen shows the notice instead of a
// clipped screen, drops keys meanwhile, and gets the screen back in full.
TEST_F(TerminalE2E, ResizeShowsTheNoticeThenRepaints) {
  PtySession& s = Launch(Options());
  Start(s);
  // Rows come first here, while the notice gives columns first: 40 × 10.
  s.Resize(10, 40);
  ASSERT_TRUE(s.WaitForText("Agrandissez la")) << s.Dump();
  ASSERT_TRUE(s.WaitForText("40 × 10 actuellement")) << s.Dump();
  EXPECT_EQ(s.ScreenText().find("term_child"), std::string::npos) << s.Dump();
  s.Send("a");  // not seen: the user cannot see the screen
  size_t before = s.Raw().size();
  s.Resize(30, 100);
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(1).rfind("term_child prêt", 0) == 0; })) << s.Dump();
  EXPECT_NE(s.Raw().find("\x1b[2J", before), std::string::npos) << "a full repaint";
  EXPECT_EQ(s.ScreenText().find("Agrandissez"), std::string::npos) << s.Dump();
  s.Send("b");
  ASSERT_TRUE(s.WaitForRowText(3, "touche: 98")) << s.Dump();
  // This searches all the output, so an echo of the dropped key is found even if a later one has
  // overwritten it on row 3.
  EXPECT_EQ(s.Raw().find("touche: 97"), std::string::npos) << "the key sent under the notice";
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST_F(TerminalE2E, Cp437TerminalGetsRawCp437Bytes) {
  e2e::PtyOptions o = Options();
  o.env.push_back("VORLIX_CHARSET=cp437");
  o.utf8 = false;
  PtySession& s = Launch(o);
  ASSERT_TRUE(s.Started()) << s.Error();
  // ê is the single byte 0x88 in cp437; the UTF-8 form searched for below takes two bytes.
  ASSERT_TRUE(s.WaitUntil([&] { return s.Raw().find("pr\x88t") != std::string::npos; }))
      << s.Dump();
  EXPECT_EQ(s.Raw().find("prêt"), std::string::npos);
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST_F(TerminalE2E, WithoutATerminalItSaysSoAndFails) {
  std::string program = e2e::BuildPath("term_child");
  int out[2];
  // A plain pipe replaces the pty session here, as a pty would give the program the terminal it
  // must do without.
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    execl(program.c_str(), "term_child", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent's copy of the write end must be closed, or the read loop would never see the end of
  // the output.
  close(out[1]);
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // The whole output is compared, so a stray control sequence beside the message fails too.
  EXPECT_EQ(text, "term_child : pas de terminal\n");
}

}  // namespace
