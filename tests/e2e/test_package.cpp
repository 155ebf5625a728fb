// The Debian package of this build: made with cpack, unpacked into a scratch
// root with dpkg-deb (nothing is installed on the machine), and the vorlix
// found there run in a pty on a copy of the demo folder it installed.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace fs = std::filesystem;

namespace {

// Runs `argv` with stdout and stderr in `output`; its exit status, or -1.
int RunTool(const std::vector<std::string>& argv, std::string& output, const std::string& log) {
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) ::_exit(126);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    int null_in = ::open("/dev/null", O_RDONLY);
    if (null_in >= 0) ::dup2(null_in, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  std::ifstream in(log, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  output = ss.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  return false;
}

class PackageE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vxpkg-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Builds the package into dir_/out; its path, or "" after a failure
  // recorded in the test.
  std::string BuildPackage(const std::string& name = "out") {
    std::string out;
    int rc = RunTool({VORLIX_CPACK, "--config", e2e::BuildPath("CPackConfig.cmake"), "-G", "DEB",
                      "-B", dir_ + "/" + name},
                     out, dir_ + "/cpack-" + name + ".log");
    EXPECT_EQ(rc, 0) << out;
    if (rc != 0) return "";
    for (const auto& e : fs::directory_iterator(dir_ + "/" + name))
      if (e.path().extension() == ".deb") return e.path().string();
    ADD_FAILURE() << "cpack made no .deb:\n" << out;
    return "";
  }

  std::string dir_;
};

TEST_F(PackageE2E, UnpackedPackageRunsOnItsDemoFolderAndQuits) {
  for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "file"})
    if (!OnPath(tool))
      GTEST_SKIP() << tool << " is missing (scripts/deps installs it): cannot build the package";

  std::string deb = BuildPackage();
  ASSERT_FALSE(deb.empty());

  // The dependencies come from the libraries the programs link.
  std::string depends;
  ASSERT_EQ(RunTool({"dpkg-deb", "--field", deb, "Depends"}, depends, dir_ + "/field.log"), 0)
      << depends;
  EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
  EXPECT_NE(depends.find("libtinfo6"), std::string::npos) << depends;
  std::string suggests;
  ASSERT_EQ(RunTool({"dpkg-deb", "--field", deb, "Suggests"}, suggests, dir_ + "/field.log"), 0);
  EXPECT_EQ(suggests, "cups-client\n") << "lp, the default printer";

  std::string out;
  const std::string root = dir_ + "/root";
  ASSERT_EQ(RunTool({"dpkg-deb", "-x", deb, root}, out, dir_ + "/extract.log"), 0) << out;
  const fs::path usr = fs::path(root) / "usr";
  for (const char* file : {"bin/vorlix", "share/man/man1/vorlix.1.gz", "share/doc/vorlix/copyright",
                           "share/doc/vorlix/changelog.gz", "share/doc/vorlix/README.md.gz",
                           "share/vorlix/demo/vorlix.cfg", "share/vorlix/demo/vx_dat.cfg",
                           "share/vorlix/demo/FICHIERS.LST"})
    EXPECT_TRUE(fs::is_regular_file(usr / file)) << file;
  const bool companion = fs::exists(e2e::BuildPath("vx_vore"));
  if (companion) {
    EXPECT_TRUE(fs::is_regular_file(usr / "bin/vx_vore"));
    EXPECT_TRUE(fs::is_regular_file(usr / "share/man/man1/vx_vore.1.gz"));
  }

  // A start folder of the user's own, copied from the installed demo.
  const std::string home = dir_ + "/home";
  fs::copy(usr / "share/vorlix/demo", home, fs::copy_options::recursive);
  e2e::PtyOptions o;
  o.program = (usr / "bin/vorlix").string();
  o.cwd = home;
  o.env = {"VORLIX_DRIVES=C=" + home, "VORLIX_PRINTER=" + home + "/printed"};
  e2e::PtySession s(o);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRowText(1, "Fichier   Répertoire   Outils    Configuration   ?"))
      << s.Dump();
  if (companion) {
    // The installed vorlix finds the installed companion beside itself.
    s.Send("?");
    ASSERT_TRUE(s.WaitForRowText(5, "Aide")) << s.Dump();
    s.Send(e2e::kEscape);
    ASSERT_TRUE(s.WaitUntil([&] { return s.Row(5).find("Aide") == std::string::npos; }))
        << s.Dump();
    ASSERT_TRUE(s.WaitForRowText(1, "Fichier")) << s.Dump();
  }
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  EXPECT_FALSE(s.AltScreen());
  EXPECT_FALSE(s.SanitizerReport()) << s.Raw();
  EXPECT_TRUE(fs::exists(fs::path(home) / "tagList"));
  EXPECT_FALSE(fs::exists(fs::path(home) / "tmp"));
}

TEST_F(PackageE2E, TwoBuildsGiveTheSameBytes) {
  for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "file", "cmp"})
    if (!OnPath(tool))
      GTEST_SKIP() << tool << " is missing (scripts/deps installs it): cannot build the package";
  // As scripts/package does: every time stamp is that of the sources.
  ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  std::string first = BuildPackage("one");
  std::string second = BuildPackage("two");
  ::unsetenv("SOURCE_DATE_EPOCH");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  std::string out;
  EXPECT_EQ(RunTool({"cmp", first, second}, out, dir_ + "/cmp.log"), 0) << out;
  // The files carry the time of the sources, not of the build.
  ASSERT_EQ(RunTool({"dpkg-deb", "--contents", first}, out, dir_ + "/list.log"), 0) << out;
  EXPECT_NE(out.find(" 2023-11-1"), std::string::npos) << out;
}

}  // namespace
