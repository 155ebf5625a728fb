// Replacing vx_dat.cfg whole, as a user who may write the folder (never as
// root: a child drops to nobody first, since root writes anything): a file
// that may not be written stays as it was, the mode and the owner stay, a
// link is written through, a planted name beside is never followed, and a
// full disk leaves the old file whole. After each case the file's bytes,
// mode and link are checked.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/errors.h"
#include "main/site_config.h"
#include "main/state.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;
constexpr int kWritten = 0, kPermissionDenied = 70, kDeviceFault = 25, kOther = 99;

const std::string kOld = " old settings\r\n";

struct ReplaceCase {
  const char* name;
  std::function<void(const std::string& dir)> plant;  // the folder before
  bool full_disk = false;
  int end = kWritten;               // how the writer ended: kWritten or the error code
  const char* file = "vx_dat.cfg";  // where the settings land (through links)
  mode_t mode = 0644;               // its mode afterwards
  const char* link = nullptr;       // vx_dat.cfg is still a link to this
  bool root_only = false;           // needs root to set up (another owner)
};

void PrintTo(const ReplaceCase& c, std::ostream* os) {
  *os << c.name;
}

void Put(const std::string& path, const std::string& bytes, mode_t mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

std::vector<ReplaceCase> Cases() {
  return {
      {"PlainFile", [](const std::string& d) { Put(d + "/vx_dat.cfg", kOld, 0644); }},
      {"PrivateFileKeepsItsMode", [](const std::string& d) { Put(d + "/vx_dat.cfg", kOld, 0600); },
       false, kWritten, "vx_dat.cfg", 0600},
      {"ReadOnlyFileIsRefused", [](const std::string& d) { Put(d + "/vx_dat.cfg", kOld, 0444); },
       false, kPermissionDenied, "vx_dat.cfg", 0444},
      {"LinkIsWrittenThrough",
       [](const std::string& d) {
         fs::create_directory(d + "/REAL");
         Put(d + "/REAL/settings.cfg", kOld, 0640);
         fs::create_symlink("REAL/settings.cfg", d + "/vx_dat.cfg");
       },
       false, kWritten, "REAL/settings.cfg", 0640, "REAL/settings.cfg"},
      {"PlantedTemporaryIsNotFollowed",
       [](const std::string& d) {
         Put(d + "/vx_dat.cfg", kOld, 0644);
         Put(d + "/victim.txt", "victim\r\n", 0644);
         fs::create_symlink("victim.txt", d + "/vx_dat.cfg.new~");
         fs::create_symlink("victim.txt", d + "/.vx_dat.cfg.new~");
       }},
      {"ReadOnlyFolderIsRefused",
       [](const std::string& d) {
         Put(d + "/vx_dat.cfg", kOld, 0644);
         ::chmod(d.c_str(), 0555);
       },
       false, kPermissionDenied},
      {"FullDiskKeepsTheOldFile", [](const std::string& d) { Put(d + "/vx_dat.cfg", kOld, 0644); },
       true, kDeviceFault},
      {"OwnerIsKept",
       [](const std::string& d) {
         Put(d + "/vx_dat.cfg", kOld, 0664);
         ASSERT_EQ(::chown((d + "/vx_dat.cfg").c_str(), 4321, 4321), 0);
       },
       false, kWritten, "vx_dat.cfg", 0664, nullptr, true},
  };
}

class SettingsReplace : public TempDirTest, public ::testing::WithParamInterface<ReplaceCase> {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    V = VorlixState{};
    V.LinesChoice = 1;
    V.ColourScheme = 2;
    V.CpsChoice = 4;
    V.ListingSlots[1] = "C:\\LISTE.LST";
  }
  void TearDown() override {
    ::chmod(dir_.c_str(), 0700);
    TempDirTest::TearDown();
  }
  // Writes the settings in a child, as nobody when this process is root
  // (only for cases that need another user's file does it stay root); how
  // it ended: kWritten or the run-time error's code.
  int WriteInChild(bool stay_root, bool full_disk) {
    pid_t pid = ::fork();
    if (pid == 0) {
      if (::geteuid() == 0 && !stay_root) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
          ::_exit(kOther);
      }
      if (full_disk) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit r{10, 10};
        ::setrlimit(RLIMIT_FSIZE, &r);
      }
      int code = kWritten;
      try {
        WriteUserSettings();
      } catch (const RunError& e) {
        code = static_cast<int>(e.code);
      } catch (...) {
        code = kOther;
      }
      ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : kOther;
  }
};

TEST_P(SettingsReplace, BytesModeAndLinkAfterTheWrite) {
  const ReplaceCase& c = GetParam();
  bool root = ::geteuid() == 0;
  if (c.root_only && !root) GTEST_SKIP() << "another user's file needs root to set up";
  // The expected new bytes: the same writer into a folder of its own.
  std::string fresh = dir_ + "/FRESH";
  fs::create_directory(fresh);
  fs::current_path(fresh);
  WriteUserSettings();
  const std::string new_bytes = ReadFile("FRESH/vx_dat.cfg");
  fs::current_path(dir_);
  fs::remove_all(fresh);
  ASSERT_GT(new_bytes.size(), kOld.size());

  c.plant(dir_);
  // The folder and what it holds belong to the user that writes.
  if (root && !c.root_only) {
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      ASSERT_EQ(::lchown(e.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(dir_.c_str(), kNobody, kNobody), 0);
  }
  EXPECT_EQ(WriteInChild(c.root_only, c.full_disk), c.end);
  ::chmod(dir_.c_str(), 0700);

  const std::string file = dir_ + "/" + c.file;
  struct stat st;
  ASSERT_EQ(::lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, c.mode);
  EXPECT_EQ(ReadFile(c.file), c.end == kWritten ? new_bytes : kOld);
  if (c.root_only) {
    EXPECT_EQ(st.st_uid, 4321u);
  }
  if (c.link) {
    ASSERT_TRUE(fs::is_symlink(dir_ + "/vx_dat.cfg"));
    EXPECT_EQ(fs::read_symlink(dir_ + "/vx_dat.cfg"), c.link);
  }
  if (fs::exists(dir_ + "/victim.txt")) {
    EXPECT_EQ(ReadFile("victim.txt"), "victim\r\n");
    EXPECT_EQ(fs::read_symlink(dir_ + "/vx_dat.cfg.new~"), "victim.txt");
  }
  // Nothing of the write is left beside: every name was there before.
  for (const auto& e : fs::recursive_directory_iterator(dir_)) {
    std::string n = e.path().filename().string();
    EXPECT_TRUE(n == "vx_dat.cfg" || n == "REAL" || n == "settings.cfg" || n == "victim.txt" ||
                n == "vx_dat.cfg.new~" || n == ".vx_dat.cfg.new~")
        << "left behind: " << e.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsReplace, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
