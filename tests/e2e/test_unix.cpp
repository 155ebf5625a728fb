// vorlix as a Unix program among others: it ends by the signal that ended
// it, a quit is never held up by a terminal that reads nothing, and a write
// past the file-size limit is an error it reports, not its death.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/vorlix_fixture.h"

namespace fs = std::filesystem;
using e2e::PtySession;

class UnixE2E : public VorlixE2E {};

TEST_F(UnixE2E, SigtermEndsVorlixByThatSignalAfterItsCleanup) {
  PtySession& s = StartInViewer();
  ASSERT_TRUE(Exists("tmp"));
  s.Signal(SIGTERM);
  ASSERT_NE(s.WaitExit(), -1) << s.Dump();
  EXPECT_TRUE(WIFSIGNALED(s.WaitStatus())) << s.WaitStatus();
  EXPECT_EQ(WTERMSIG(s.WaitStatus()), SIGTERM);
  EXPECT_FALSE(Exists("tmp"));
  ExpectRestored(s);
}

TEST_F(UnixE2E, QuitSignalEndsWithinASecondWhileTheTerminalReadsNothing) {
  PtySession& s = StartInViewer();
  ASSERT_TRUE(Exists("tmp"));
  // Keys that each repaint the list, sent while nobody reads the screen,
  // until vorlix's output has filled the terminal: what it wrote stops
  // growing for a while though keys still wait.
  std::string keys;
  for (int i = 0; i < 16; ++i) keys += std::string(e2e::kPgDn) + std::string(e2e::kPgUp);
  int last = -1, still = 0;
  for (int round = 0; round < 500 && still < 20; ++round) {
    s.SendUnread(keys);
    ::usleep(10000);
    int unread = s.UnreadOutput();
    still = unread == last ? still + 1 : 0;
    last = unread;
  }
  ASSERT_GE(still, 20) << "the output never stalled";
  ASSERT_GT(last, 0);
  ASSERT_FALSE(s.Exited());
  s.Signal(SIGTERM);
  int status = s.WaitExitUnread(1.0);
  ASSERT_NE(status, -1) << "still running a second after SIGTERM";
  EXPECT_TRUE(WIFSIGNALED(s.WaitStatus()));
  EXPECT_EQ(WTERMSIG(s.WaitStatus()), SIGTERM);
  EXPECT_FALSE(Exists("tmp"));
}

TEST_F(UnixE2E, AWritePastTheFileSizeLimitShowsTheErrorBoxThenTheMenu) {
  // The tag list fits under the limit; the first area of the demo listing,
  // extracted for the viewer, does not.
  if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "no prlimit (util-linux)";
  e2e::PtyOptions o = Options();
  o.args = {"--fsize=4000", "--", o.program};
  o.program = "/usr/bin/prlimit";
  PtySession& s = Launch(o);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRowText(1, "Fichier   Répertoire   Outils")) << s.Dump();
  s.Send("f");
  ASSERT_TRUE(s.WaitForText("1 FICHIERS.LST")) << s.Dump();
  s.Send("1");
  ASSERT_TRUE(s.WaitForText("E R R E U R ... !")) << s.Dump();
  s.Send(e2e::kEnter);
  ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText().find("E R R E U R") == std::string::npos; }))
      << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(1, "Fichier   Répertoire   Outils")) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  ExpectRestored(s);
}

// ---------------------------------------------------------------------------
// Options, programs and installed data

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string Slurp(int fd) {
  std::string s;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
  return s;
}

// Runs `argv` off any terminal (stdin /dev/null), in `cwd` when given,
// with `env` ("NAME=value") added.
Outcome RunPlain(const std::vector<std::string>& argv, const std::string& cwd = "",
                 const std::vector<std::string>& env = {}) {
  Outcome r;
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return r;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    int null_in = ::open("/dev/null", O_RDONLY);
    ::dup2(null_in, 0);
    ::setsid();  // no controlling terminal at all
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  r.err = Slurp(err[0]);  // small: the pipes never fill both at once
  r.out = Slurp(out[0]);
  ::close(out[0]);
  ::close(err[0]);
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

void MakeScript(const fs::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

}  // namespace

TEST(UnixOptions, CompanionHelpAndVersionGoToStandardOutput) {
  const std::string vore = e2e::BuildPath("vx_vore");
  if (!fs::exists(vore)) GTEST_SKIP() << "no vx_vore in this build";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;  // contained in stdout
    const char* err;  // contained in stderr ("" none)
  } const cases[] = {
      {{"--version"}, 0, "vx_vore " VORLIX_VERSION "\n", ""},
      {{"-V"}, 0, "vx_vore " VORLIX_VERSION "\n", ""},
      {{"--help"}, 0, "menu_configuration", ""},
      {{"-h", "menu_aide"}, 0, "VORLIX_SHARED_SCREEN", ""},
      {{"--bogus"}, 2, "", "vx_vore : option inconnue : --bogus"},
      {{"-x", "menu_aide"}, 2, "", "vx_vore : option inconnue : -x"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{vore};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Outcome r = RunPlain(argv);
    std::string what = c.args[0];
    EXPECT_EQ(r.status, c.status) << what << r.err;
    if (*c.out) {
      EXPECT_NE(r.out.find(c.out), std::string::npos) << what << r.out;
      EXPECT_EQ(r.err, "") << what;
    } else {
      EXPECT_EQ(r.out, "") << what;
      EXPECT_EQ(r.err.find(c.err), 0u) << what << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << r.err;
    }
    EXPECT_EQ((r.out + r.err).find('\x1b'), std::string::npos) << what << "an escape byte";
  }
  EXPECT_EQ(RunPlain({vore, "--version"}).out, "vx_vore " VORLIX_VERSION "\n");
}

// An argument carrying U+009B (CSI on a UTF-8 terminal) is shown, not sent.
TEST(UnixOptions, ARefusalShowsUnicodeControlsAsEscapes) {
  Outcome r = RunPlain({e2e::BuildPath("vorlix"), "--node",
                        "\xc2\x9b"
                        "2J\xc2\x9d"
                        "0;T\x07"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.err.find("\xc2\x9b"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("\xc2\x9d"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("pas « \\x9b2J\\x9d0;T\\x07 »"), std::string::npos) << r.err;
}

// vorlix and its companion copied into a bin folder of their own, with a
// vx_logo beside them; the start folder holds a vx_vore and a vx_logo of
// someone else's.
TEST_F(UnixE2E, ProgramsComeFromBesideTheExecutableNeverFromTheStartFolder) {
  const std::string vore = e2e::BuildPath("vx_vore");
  if (!fs::exists(vore)) GTEST_SKIP() << "no vx_vore in this build";
  const fs::path bin = fs::path(dir_) / "ANCIENS" / "bin";
  fs::create_directories(bin);
  fs::copy_file(e2e::BuildPath("vorlix"), bin / "vorlix");
  fs::copy_file(vore, bin / "vx_vore");
  const fs::path marks = fs::path(dir_) / "marks";
  MakeScript(bin / "vx_logo", "echo logo >> " + marks.string());
  MakeScript(fs::path(dir_) / "vx_vore", "echo planted-vore >> " + marks.string());
  MakeScript(fs::path(dir_) / "vx_logo", "echo planted-logo >> " + marks.string());
  MakeScript(fs::path(dir_) / "vx_vore.exe", "echo planted-exe >> " + marks.string());

  e2e::PtyOptions o = Options();
  o.program = (bin / "vorlix").string();
  o.env.push_back("PATH=/usr/bin:/bin");
  PtySession& s = Launch(o);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRowText(1, "Fichier   Répertoire   Outils")) << s.Dump();
  s.Send("?");  // the real companion's menu
  ASSERT_TRUE(s.WaitForRowText(5, "Aide")) << s.Dump();
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(5).find("Aide") == std::string::npos; })) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  EXPECT_EQ(ReadFile("marks"), "logo\n") << "only the vx_logo beside vorlix ran, once";
}

TEST_F(UnixE2E, WithoutItsLogoVorlixQuitsSilently) {
  PtySession& s = StartAtMenu();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  EXPECT_EQ(s.ScreenText().find("Bad command"), std::string::npos) << s.Dump();
}

TEST(UnixInstall, AnInstalledTreeNamesItsOwnDemoFolder) {
  std::string tmpl = (fs::temp_directory_path() / "vxinst-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path root = tmpl;
  struct Clean {
    fs::path p;
    ~Clean() {
      std::error_code ec;
      fs::remove_all(p, ec);
    }
  } clean{root};
  const fs::path prefix = root / "opt" / "vx";
  Outcome inst =
      RunPlain({VORLIX_CMAKE, "--install", VORLIX_BUILD_DIR, "--prefix", prefix.string()});
  ASSERT_EQ(inst.status, 0) << inst.out << inst.err;
  const fs::path demo = prefix / "share" / "vorlix" / "demo";
  ASSERT_TRUE(fs::exists(demo / "vorlix.cfg"));
  EXPECT_TRUE(fs::exists(prefix / "share" / "doc" / "vorlix" / "README.md.gz"));

  // A start folder without the site configuration: vorlix refuses and says
  // where a ready one is, in this very tree.
  const fs::path empty = root / "vide";
  fs::create_directories(empty);
  Outcome r = RunPlain({(prefix / "bin" / "vorlix").string()}, empty.string(),
                       {"VORLIX_DRIVES=C=" + empty.string()});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("se trouvent dans " + demo.string() + " ;"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(VORLIX_SOURCE_DIR), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(UnixE2E, AnUnusableDriveMapStopsTheStartWithOneLine) {
  Outcome r = RunPlain({e2e::BuildPath("vorlix")}, dir_, {"VORLIX_DRIVES=C=" + dir_ + ";L=/"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vorlix : VORLIX_DRIVES : l'entrée \"L=/\" nomme un disque hors de A à K.\n");
  EXPECT_EQ(r.out, "");
}

// Idle waits have no timeout, yet what is timed still happens with no
// input at all: the mask editor's underscore blinks on its own.
TEST_F(UnixE2E, TheLineEditorBlinksWithNoInputComing) {
  PtySession& s = StartAtMenu();
  s.Send("f");
  ASSERT_TRUE(s.WaitForText("Ouvrir un fichier")) << s.Dump();
  s.Send("o");
  ASSERT_TRUE(s.WaitForText("Recherche du fichier")) << s.Dump();
  s.MouseClick(11, 45);  // the mask field
  for (const char* glyph : {"Masque : _.*", "Masque : *.*", "Masque : _.*", "Masque : *.*"})
    ASSERT_TRUE(s.WaitForRowText(11, glyph, 2.0)) << glyph << s.Dump();
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitForRowText(11, "Masque :")) << s.Dump();
}

// A button held on the scroll column's down arrow, and nothing more sent:
// the list goes on stepping by itself, though idle waits have no timeout.
TEST_F(UnixE2E, AHeldArrowRepeatsWithNoInputComing) {
  PtySession& s = StartInViewer();
  ASSERT_TRUE(s.WaitUntil([&] { return s.RowCp437(22)[74] == '\x19'; })) << s.Dump();  // ↓
  s.MousePress(22, 75);
  // The demo's first area: the fourth entry is three steps down.
  EXPECT_TRUE(s.WaitForRowText(5, "Fichier    : DEFRAGX.ZIP")) << s.Dump();
  s.MouseRelease(22, 75);
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitForRowText(1, "Quitter")) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0);
}
