// Symbolic links where the file layer lists, walks and opens: a loop, a
// link to a missing file and a link back up the tree each give an ordinary
// answer or the run-time error, never a hang or a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/dos/dosfs.h"
#include "common/dos/textfile.h"
#include "common/errors.h"
#include "test_dosfs_fixture.h"

namespace {

class SymlinkTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    Link("self", "self");
    Link("ping", "pong");
    Link("pong", "ping");
    Link("gone", "missing.lst");
    Link("up", "..");
    Link("here", ".");
    MakeDir("real");
    WriteFile("real/files.lst", "Zone 1\r\n");
    Link("alias.lst", "real/files.lst");
  }
  void Link(const std::string& name, const std::string& target) {
    ASSERT_EQ(::symlink(target.c_str(), Host(name).c_str()), 0) << name;
  }
  // The code of the run-time error opening `name` for reading raises, or
  // nothing when it opens.
  std::optional<ErrCode> OpenError(const std::string& name) {
    try {
      TextFile f = TextFile::Open(name, FileMode::Input);
      std::string_view line;
      while (f.NextLine(line)) {
      }
      f.Close();
      return std::nullopt;
    } catch (const RunError& e) {
      return e.code;
    }
  }
};

TEST_F(SymlinkTest, TheFolderListsEveryLinkOnce) {
  std::vector<dos::Entry> entries = dos::ReadFolder(dir_);
  std::map<std::string, bool> dirs;
  for (const dos::Entry& e : entries) dirs[e.short_name] = e.is_dir;
  EXPECT_EQ(entries.size(), 8u);
  EXPECT_FALSE(dirs.at("SELF"));
  EXPECT_FALSE(dirs.at("PING"));
  EXPECT_FALSE(dirs.at("GONE"));
  EXPECT_TRUE(dirs.at("UP"));
  EXPECT_TRUE(dirs.at("HERE"));
  EXPECT_TRUE(dirs.at("REAL"));
  EXPECT_FALSE(dirs.at("ALIAS.LST"));
}

TEST_F(SymlinkTest, OpeningALoopOrADanglingLinkRaises) {
  EXPECT_EQ(OpenError("ALIAS.LST"), std::nullopt);
  EXPECT_EQ(OpenError("GONE"), ErrCode::FileNotFound);
  EXPECT_NE(OpenError("SELF"), std::nullopt);
  EXPECT_NE(OpenError("PING"), std::nullopt);
  EXPECT_NE(OpenError("HERE\\HERE\\HERE\\SELF"), std::nullopt);
  EXPECT_EQ(OpenError("HERE\\HERE\\REAL\\FILES.LST"), std::nullopt);
}

// The files written in place (the area file, the tag list) are never
// written through a link, also one planted while the program runs: the
// open fails and the file pointed at is as it was. A listing read through a
// link still opens.
TEST_F(SymlinkTest, WritingInPlaceNeverFollowsALink) {
  for (FileMode mode : {FileMode::Output, FileMode::Append}) {
    std::optional<ErrCode> code;
    try {
      TextFile f = TextFile::Open("alias.lst", mode);
      f.WriteLine("écrasé");
      f.Close();
    } catch (const RunError& e) {
      code = e.code;
    }
    EXPECT_EQ(code, ErrCode::PermissionDenied);
  }
  EXPECT_EQ(OpenError("ALIAS.LST"), std::nullopt);
  TextFile f = TextFile::Open("real/files.lst", FileMode::Input);
  EXPECT_EQ(f.ReadLine(), "Zone 1");
}

// Walking into a link to "." or ".." again and again goes deeper in DOS
// terms; it ends where the host stops following links (40 in one path),
// never in a loop.
TEST_F(SymlinkTest, WalkingALinkBackUpTheTreeEnds) {
  int steps = 0;
  while (steps < 5000 && dos::ChangeDir("HERE")) ++steps;
  // It ends where the DOS path would pass 50 characters: C:\HERE\...\HERE.
  EXPECT_EQ(steps, 9);
  EXPECT_EQ(dos::CurrentDir().size(), 47u);
  EXPECT_TRUE(dos::ChangeDir("\\"));
  EXPECT_EQ(dos::CurrentDir(), "C:\\");
  EXPECT_TRUE(dos::ChangeDir("UP"));
  EXPECT_EQ(dos::CurrentDir(), "C:\\UP");
  EXPECT_TRUE(dos::ChangeDir(".."));
  EXPECT_EQ(dos::CurrentDir(), "C:\\");
  EXPECT_EQ(OpenError("REAL\\FILES.LST"), std::nullopt);
}

}  // namespace
