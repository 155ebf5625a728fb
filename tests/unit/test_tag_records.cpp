// The files vorlix writes, on a full disk and when it is killed: a tag
// lands whole or not at all, the user settings file is the old one or the
// new one, never a mix. The disk fills up in a forked child, either by the
// largest file size it may write (RLIMIT_FSIZE, anywhere) or by a tiny
// tmpfs in a mount namespace of its own (only where mounting works).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/dos/dosfs.h"
#include "common/dos/textfile.h"
#include "common/errors.h"
#include "main/site_config.h"
#include "main/state.h"
#include "main/taglist.h"
#include "screen/listing_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRaisedDeviceFault = 10, kRaisedOther = 11, kNoRaise = 12, kCannotMount = 77;

// Runs `act` in a forked child and tells how it ended: the exit codes above,
// or 128 + the signal that killed it.
int InChild(const std::function<void()>& act) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int code = kNoRaise;
    try {
      act();
    } catch (const RunError& e) {
      code = e.code == ErrCode::DeviceFault ? kRaisedDeviceFault : kRaisedOther;
    } catch (...) {
      code = kRaisedOther;
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// No file of this process may grow past `bytes`; a write beyond fails
// instead of killing it.
void LimitFileSize(off_t bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit r{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  ::setrlimit(RLIMIT_FSIZE, &r);
}

// In a child only: `folder` becomes a tmpfs of two pages, one of them
// taken by a filler file, and the current folder and drive C:; false when
// this machine does not let us mount. A file there may then grow to one
// page (4096 bytes) and no further.
bool TinyDiskAt(const std::string& folder) {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=8k") != 0) return false;
  if (::chdir(folder.c_str()) != 0) return false;
  ::setenv("VORLIX_DRIVES", ("C=" + folder).c_str(), 1);
  dos::InitDrives();
  int fd = ::open("filler", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool filled = fd >= 0 && ::write(fd, "x", 1) == 1;
  ::close(fd);
  return filled;
}

constexpr size_t kPage = 4096;

class TagRecordTest : public ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    V.CpsChoice = 3;
    V.AreaNames = {"", "Zone 1 : Utilitaires"};
    V.AreaCount = 1;
    V.EntryNames = {"", "OUTILS.ZIP  "};
    V.EntrySizes = {0, 999};
    V.EntryCount = 1;
    V.EntryCountInt = 1;
  }
  static constexpr const char* kBlock = "\r\n> Zone 1 : Utilitaires\r\n";
  static constexpr const char* kEntry = "  OUTILS.ZIP    999 soit  1s / 2400 CPS\r\n";
};

// The first tag writes the area block and the entry line together; a later
// tag its entry line. A disk that fills up anywhere inside those bytes
// leaves the file as it was, and the next tag starts the block again.
TEST_F(TagRecordTest, OnAFullDiskATagIsWrittenWholeOrNotAtAll) {
  const std::string start = "logo\r\n";
  const std::string block = kBlock, entry = kEntry;
  struct Case {
    int tag_state;
    std::string before;  // the file as the tag finds it
    std::string record;  // what the tag appends
  } cases[] = {
      {-1, start, block + entry},
      {1, start + block + entry, entry},
  };
  for (const Case& c : cases) {
    // Room for none of the record, for part of its first line, up to just
    // after a CR, and for all but its last byte.
    for (size_t room : {size_t{0}, size_t{1}, c.record.find('\r') + 1, c.record.size() - 1}) {
      WriteFile("tagList", c.before);
      V.TagState = static_cast<int16_t>(c.tag_state);
      int end = InChild([&] {
        LimitFileSize(static_cast<off_t>(c.before.size() + room));
        TagEntry(1, 1);
      });
      EXPECT_EQ(end, kRaisedDeviceFault) << "room " << room;
      EXPECT_EQ(ReadFile("tagList"), c.before) << "room " << room;
    }
    // With room enough, the whole record.
    WriteFile("tagList", c.before);
    V.TagState = static_cast<int16_t>(c.tag_state);
    int end = InChild([&] {
      LimitFileSize(static_cast<off_t>(c.before.size() + c.record.size()));
      TagEntry(1, 1);
    });
    EXPECT_EQ(end, kNoRaise);
    EXPECT_EQ(ReadFile("tagList"), c.before + c.record);
  }
}

// In this process: a failed first tag leaves TagState as it was, so the
// tag list file is still the one of a run with nothing tagged.
TEST_F(TagRecordTest, AFailedFirstTagWritesNoBlockAndKeepsTheTagState) {
  fs::create_directory(dir_ + "/tagList");  // cannot be opened for appending
  V.TagState = -1;
  EXPECT_THROW(TagEntry(1, 1), RunError);
  EXPECT_EQ(V.TagState, -1);
  fs::remove(dir_ + "/tagList");
  WriteFile("tagList", "logo\r\n");
  TagEntry(1, 1);
  EXPECT_EQ(V.TagState, 1);
  EXPECT_EQ(ReadFile("tagList"), std::string("logo\r\n") + kBlock + kEntry);
}

// The same on a real full disk: the append crosses the end of the file's
// page, part of it is written, then the disk has no room.
TEST_F(TagRecordTest, OnAFullTmpfsATagIsWrittenWholeOrNotAtAll) {
  const std::string disk = dir_ + "/DISK";
  fs::create_directory(disk);
  for (size_t room : {size_t{0}, size_t{1}, size_t{20}}) {
    const std::string before = std::string(kPage - room - 2, 'x') + "\r\n";
    V.TagState = -1;
    int end = InChild([&] {
      if (!TinyDiskAt(disk)) ::_exit(kCannotMount);
      WriteFile(disk + "/tagList", before);
      try {
        TagEntry(1, 1);
      } catch (const RunError&) {
        // The file as the tag found it, seen here while the disk exists.
        if (ReadFile(disk + "/tagList") != before) ::_exit(kRaisedOther);
        throw;
      }
    });
    if (end == kCannotMount) GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(end, kRaisedDeviceFault) << "room " << room;
  }
}

// ---------------------------------------------------------------------------
// vx_dat.cfg

class UserSettingsWriteTest : public ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    V.LinesChoice = 1;
    V.ColourScheme = 2;
    V.CpsChoice = 4;
    for (int i = 1; i <= 5; ++i) V.ListingSlots[i] = "C:\\BBS\\LISTE" + std::to_string(i) + ".LST";
    WriteUserSettings();
    new_ = ReadFile("vx_dat.cfg");
    WriteFile("vx_dat.cfg", old_);
  }
  // Only vx_dat.cfg in the folder: no file written beside is left behind.
  void ExpectAloneInTheFolder() {
    for (const auto& e : fs::directory_iterator(dir_))
      EXPECT_EQ(e.path().filename(), "vx_dat.cfg") << "left behind: " << e.path();
  }
  const std::string old_ = std::string(" old settings\r\n") + std::string(16, '\r') + "\n";
  std::string new_;
};

TEST_F(UserSettingsWriteTest, OnAFullDiskTheOldFileStaysWhole) {
  ASSERT_GT(new_.size(), 100u);
  for (size_t limit : {size_t{0}, size_t{10}, new_.size() - 1}) {
    int end = InChild([&] {
      LimitFileSize(static_cast<off_t>(limit));
      WriteUserSettings();
    });
    EXPECT_EQ(end, kRaisedDeviceFault) << "limit " << limit;
    EXPECT_EQ(ReadFile("vx_dat.cfg"), old_) << "limit " << limit;
    ExpectAloneInTheFolder();
  }
}

TEST_F(UserSettingsWriteTest, OnAFullTmpfsTheOldFileStaysWhole) {
  const std::string disk = dir_ + "/DISK";
  fs::create_directory(disk);
  int end = InChild([&] {
    if (!TinyDiskAt(disk)) ::_exit(kCannotMount);
    WriteFile(disk + "/vx_dat.cfg", old_);  // the file's page is the last one
    try {
      WriteUserSettings();
    } catch (const RunError&) {
      if (ReadFile(disk + "/vx_dat.cfg") != old_) ::_exit(kRaisedOther);
      // Nothing is left beside it.
      for (const auto& e : fs::directory_iterator(disk))
        if (e.path().filename() != "vx_dat.cfg" && e.path().filename() != "filler")
          ::_exit(kRaisedOther);
      throw;
    }
  });
  if (end == kCannotMount) GTEST_SKIP() << "no tmpfs can be mounted here";
  fs::remove(disk);
  EXPECT_EQ(end, kRaisedDeviceFault);
}

// Killed between writing the new file out and putting it in the old one's
// place, the writer leaves the old file whole; killed after, the new one.
// What the killed one left beside is hidden from the folder's listing and
// never reused by the next write.
TEST_F(UserSettingsWriteTest, KilledMidWriteLeavesTheOldOrTheNewFileWhole) {
  int end = InChild([] {
    TextFileBeforeReplace = [] { ::raise(SIGKILL); };
    WriteUserSettings();
  });
  EXPECT_EQ(end, 128 + SIGKILL);
  EXPECT_EQ(ReadFile("vx_dat.cfg"), old_);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_))
    if (e.path().filename() != "vx_dat.cfg") left.push_back(e.path().filename());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0][0], '.') << left[0];
  EXPECT_EQ(ReadFile(left[0]), new_);
  std::vector<dos::Entry> listed = dos::ReadFolder(dir_);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].short_name, "VX_DAT.CFG");
  fs::remove(dir_ + "/" + left[0]);

  end = InChild([] {
    WriteUserSettings();
    ::raise(SIGKILL);
  });
  EXPECT_EQ(end, 128 + SIGKILL);
  EXPECT_EQ(ReadFile("vx_dat.cfg"), new_);

  WriteFile("vx_dat.cfg", old_);
  WriteUserSettings();
  EXPECT_EQ(ReadFile("vx_dat.cfg"), new_);
  ExpectAloneInTheFolder();
}

}  // namespace
