#include <gtest/gtest.h>

#include <fstream>

#include "common/cp437.h"
#include "common/dos/shell.h"
#include "common/dos/spawn.h"
#include "common/term/console.h"
#include "test_dosfs_fixture.h"

namespace {

class ShellTest : public DosScreenTest {
 protected:
  void SetUp() override {
    DosScreenTest::SetUp();
    MakeDir("bin");
    path_.emplace("PATH", Host("bin"));  // only our own programs
  }
  void TearDown() override {
    path_.reset();
    SetShellHook(nullptr);
    DosScreenTest::TearDown();
  }
  // What a command printed on the first row.
  std::string Said(const std::string& line) {
    Con().ClearScreen();
    RunCommand(line);
    std::string row = Row(1);
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }
  std::optional<EnvGuard> path_;
};

TEST_F(ShellTest, DriveAndDirectoryChangesStayInForce) {
  MakeDir("Bbs/Sub");
  MakeDir("outils.old");
  struct Step {
    const char* command;
    const char* dir;
  } steps[] = {
      {"cd BBS", "C:\\BBS"},
      {"cd ..", "C:\\"},
      {"CD bbs\\sub   ", "C:\\BBS\\SUB"},
      {"cd\\", "C:\\"},
      {"cd Bbs", "C:\\BBS"},
      {"cd..", "C:\\"},
      {"cd OUTILS.OLD", "C:\\OUTILS.OLD"},
      {"cd \\", "C:\\"},
      {"  C:  ", "C:\\"},
      {"cd ..", "C:\\"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(Said(s.command), "") << s.command;
    EXPECT_EQ(dos::CurrentDir(), s.dir) << s.command;
  }
  RunCommand("cd bbs\\sub");
  EXPECT_EQ(std::filesystem::current_path().string(), Host("Bbs/Sub"));
  EXPECT_EQ(Said("cd"), "C:\\BBS\\SUB");
}

TEST_F(ShellTest, WhatCannotBeDonePrintsTheDosMessage) {
  WriteFile("file.txt", "x");
  struct Case {
    const char* command;
    const char* message;
  } cases[] = {
      {"Q:", "Invalid drive"},
      {"D:", "Invalid drive"},
      {"cd NOPE", "Invalid directory"},
      {"cd FILE.TXT", "Invalid directory"},
      {"nosuch arg", "Bad command or file name"},
      {"vx_absent.exe menu_aide", "Bad command or file name"},
      {"file.txt", "Bad command or file name"},  // not executable
      {"erase nope.txt", "File not found"},
      {"if exist", "Syntax error"},
      {"vx_logo", ""},  // optional: silently skipped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Said(c.command), c.message) << c.command;
    EXPECT_EQ(dos::CurrentDir(), "C:\\") << c.command;
  }
  EXPECT_EQ(script_->suspends, 0);
}

TEST_F(ShellTest, IfExistEraseRemovesOnlyAFile) {
  WriteFile("tmp", "area");
  EXPECT_EQ(Said("if exist tmp erase tmp"), "");
  EXPECT_FALSE(Has("tmp"));
  EXPECT_EQ(Said("if exist tmp erase tmp"), "");  // nothing to erase: nothing said
  WriteFile("Tmp", "area");
  RunCommand("IF EXIST TMP ERASE TMP");
  EXPECT_FALSE(Has("Tmp"));
  MakeDir("keep");
  WriteFile("keep/inside", "x");
  EXPECT_EQ(Said("erase keep"), "Access denied");
  EXPECT_TRUE(Has("keep/inside"));
}

TEST_F(ShellTest, NoNameEverRunsAnythingElse) {
  path_.reset();  // the real PATH, where touch and sh live
  const std::vector<std::string> names = {
      "x;touch pwned",      "$(touch pwned)",     "`touch pwned`",      "a && touch pwned",
      "a | touch pwned",    "'q' \"q\" > pwned",  "x;touch${IFS}pwned", "$(touch${IFS}pwned)",
      "`touch${IFS}pwned`", "a&&touch${IFS}pwned"};
  for (const std::string& n : names) {
    MakeDir(n);
    RunCommand("cd " + n);
    EXPECT_EQ(dos::CurrentHostDir(), Host(n)) << n;
    RunCommand("cd \\");
    std::filesystem::remove(Host(n));
    WriteFile(n, "x");
    RunCommand("if exist " + n + " erase " + n);
    RunCommand("erase " + n);
    RunCommand(n);
    RunCommand("cd " + n);
  }
  // Each was erased as the file it names; none ran a command.
  for (const std::string& n : names) EXPECT_FALSE(Has(n)) << n;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find("pwned") == 0, false) << e.path();
  EXPECT_EQ(script_->suspends, 0);
}

TEST_F(ShellTest, RunsAProgramInTheCurrentFolderWithItsArguments) {
  MakeDir("Bbs");
  Script("bin/recorder",
         "printf '%s\\n' \"$@\" > " + Host("args.out") + "\npwd -P > " + Host("pwd.out") + "\n");
  RunCommand("cd bbs");
  RunCommand("recorder.EXE menu_aide  $(touch pwned) 'q' a;b");
  EXPECT_EQ(ReadFile("args.out"), "menu_aide\n$(touch\npwned)\n'q'\na;b\n");
  EXPECT_EQ(ReadFile("pwd.out"), Host("Bbs") + "\n");
  EXPECT_FALSE(Has("Bbs/pwned"));
  EXPECT_EQ(script_->suspends, 1);
  EXPECT_EQ(script_->resumes, 1);
}

TEST_F(ShellTest, FindsProgramsOnPathNeverInTheCurrentFolder) {
  MakeDir("Sub");
  // Planted where the user happens to be: whoever may write there must not
  // choose what runs.
  Script("Sub/vx_logo", "echo planted > " + Host("planted.out") + "\n");
  Script("Sub/vx_outil", "echo planted > " + Host("planted.out") + "\n");
  RunCommand("cd sub");
  EXPECT_EQ(Said("vx_outil.exe menu_configuration"), "Bad command or file name");
  EXPECT_EQ(Said("vx_logo"), "");  // optional: silently skipped
  EXPECT_FALSE(Has("planted.out"));
  // Not a program of the build folder, which is searched before PATH.
  Script("bin/vx_logo", "echo path > " + Host("logo.out") + "\n");
  Script("bin/vx_outil",
         "printf '%s\\n' \"$@\" > " + Host("vore.out") + "\npwd -P >> " + Host("vore.out") + "\n");
  RunCommand("vx_outil.exe menu_configuration");
  EXPECT_EQ(ReadFile("vore.out"), "menu_configuration\n" + Host("Sub") + "\n");
  RunCommand("vx_logo");
  EXPECT_EQ(ReadFile("logo.out"), "path\n");
  EXPECT_FALSE(Has("planted.out"));
  EXPECT_EQ(script_->suspends, 2);
  EXPECT_EQ(script_->resumes, 2);
}

// A BBS whose door entry replaces the environment may leave PATH out; the
// system's own folders are searched then, as execvp does. An empty PATH
// (set, but naming nothing) still finds nothing.
TEST_F(ShellTest, WithoutPathTheSystemFoldersAreSearched) {
  {
    EnvGuard no_path("PATH");
    std::string sh = FindProgram("sh");
    EXPECT_TRUE(sh == "/bin/sh" || sh == "/usr/bin/sh") << sh;
  }
  EnvGuard empty("PATH", "");
  EXPECT_EQ(FindProgram("sh"), "");
}

TEST_F(ShellTest, FindsAProgramBesideTheRunningExecutable) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string name = "vxbeside" + std::to_string(::getpid());
  struct Remove {
    std::string path;
    ~Remove() { std::filesystem::remove(path); }
  } beside{self.substr(0, self.rfind('/') + 1) + name};
  std::ofstream(beside.path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << Host("args.out") << "\n";
  ::chmod(beside.path.c_str(), 0755);
  RunCommand(name + ".exe menu_aide");
  EXPECT_EQ(ReadFile("args.out"), "menu_aide\n");
}

TEST_F(ShellTest, AProgramThatCannotStartIsABadCommand) {
  WriteFile("bin/noshebang", "echo hi > " + Host("ran") + "\n");
  ::chmod(Host("bin/noshebang").c_str(), 0755);
  EXPECT_EQ(Said("noshebang"), "Bad command or file name");  // no shell to fall back on
  EXPECT_FALSE(Has("ran"));
  EXPECT_EQ(script_->resumes, script_->suspends);
}

// The report of the program run last: its last line of error output when
// it failed, how it ended when it said nothing, the shell's message when it
// could not start; nothing for a success, for the user's own Ctrl-C, or for
// the optional logo.
TEST_F(ShellTest, AFailedProgramLeavesItsOneLineReport) {
  Script("bin/vx_fails",
         "echo bruit >&2\nprintf 'vx_fails: File not found (x\\303\\251.txt)\\r\\n' >&2\nexit 1\n");
  Script("bin/vx_talks", "echo 'tout va bien' >&2\n");
  Script("bin/vx_crash", "kill -SEGV $$\n");
  Script("bin/vx_code", "exit 3\n");
  Script("bin/vx_stopped", "kill -INT $$\n");
  Script("bin/vx_logo", "echo logo >&2\nexit 1\n");
  const struct {
    const char* command;
    std::string report;
  } cases[] = {
      {"vx_fails.exe menu_aide", "vx_fails: File not found (x\x82.txt)"},
      {"vx_talks", ""},
      {"vx_crash", "vx_crash : arrêté par le signal 11"_cp},
      {"vx_code", "vx_code : échec, code 3"_cp},
      {"vx_stopped", ""},
      {"vx_logo", ""},
      {"vx_absent.exe menu_aide", "Bad command or file name"},
  };
  EnvGuard utf8("VORLIX_CHARSET", "utf-8");  // what the programs print in
  for (const auto& c : cases) {
    RunCommand(c.command);
    EXPECT_EQ(TakeProgramReport(), c.report) << c.command;
    EXPECT_EQ(TakeProgramReport(), "") << "taken once: " << c.command;
  }
}

TEST_F(ShellTest, TheHookSeesEveryLineFirst) {
  MakeDir("Bbs");
  std::vector<std::string> seen;
  SetShellHook([&](const std::string& line) {
    seen.push_back(line);
    return line.starts_with("vx_vore");
  });
  RunCommand("vx_vore.exe menu_aide");
  RunCommand("cd BBS");
  EXPECT_EQ(seen, (std::vector<std::string>{"vx_vore.exe menu_aide", "cd BBS"}));
  EXPECT_EQ(dos::CurrentDir(), "C:\\BBS");  // not handled by the hook: carried out
  EXPECT_EQ(Row(1, 1, 10), std::string(10, ' '));
}

TEST(CommandTail, UpperCaseWithoutLeadingBlanks) {
  struct Case {
    std::vector<std::string> args;
    std::string tail;
  } cases[] = {
      {{"vx_vore"}, ""},
      {{"vx_vore", "menu_aide"}, "MENU_AIDE"},
      {{"vx_vore", "  menu_configuration"}, "MENU_CONFIGURATION"},
      {{"vx_vore", "a", "b c "}, "A B C "},
      {{"vx_vore", "\x82t\xC3\xA9"}, "\x82T\xC3\xA9"},  // only a to z change
      {{"vx_vore", "", "x"}, "X"},
  };
  for (Case& c : cases) {
    std::vector<char*> argv;
    for (std::string& a : c.args) argv.push_back(a.data());
    EXPECT_EQ(CommandTail(static_cast<int>(argv.size()), argv.data()), c.tail);
  }
}

}  // namespace
