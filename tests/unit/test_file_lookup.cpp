// The lookup of the download files: names in any letter case and depth,
// the listing's size deciding between files of one name, and nothing ever
// found outside the named folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/dos/file_lookup.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;
using dos::LookupState;

namespace {

class FileLookupTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // files/ is the download folder; outside/ is not.
    for (const char* d : {"files/dos/util", "files/games", "files/.hidden", "outside"})
      fs::create_directories(dir_ + "/" + d);
    WriteFile("files/dos/util/Outils.zip", std::string(999, 'o'));
    WriteFile("files/games/TETRIS.ZIP", std::string(10, 't'));
    WriteFile("files/dos/TETRIS.ZIP", std::string(20, 't'));
    WriteFile("files/dos/README.TXT", "lisez-moi");
    WriteFile("files/games/README.TXT", "lisez-moi");
    WriteFile("files/.hidden/SECRET.ZIP", "x");
    WriteFile("outside/SHADOW.TXT", "secret");
    WriteFile("outside/PEEK.TXT", "secret");
    Link("files/dos/SHADOW.TXT", "../../outside/SHADOW.TXT");  // a link out
    Link("files/games/out", "../../outside");                  // a folder link out
    Link("files/games/ALIAS.ZIP", "../dos/util/Outils.zip");   // a link that stays in
    Link("files/dos/LOOP", "..");                              // a folder link back up
  }
  void Link(const std::string& name, const std::string& target) {
    ASSERT_EQ(::symlink(target.c_str(), (dir_ + "/" + name).c_str()), 0) << name;
  }
  std::string Files() const { return dir_ + "/files"; }
};

TEST_F(FileLookupTest, Table) {
  struct {
    const char* name;
    double size;
    LookupState state;
    const char* found;  // path below the scratch folder when found
  } const kCases[] = {
      {"OUTILS.ZIP", 999, LookupState::kFound, "files/dos/util/Outils.zip"},
      {"outils.zip", 0, LookupState::kFound, "files/dos/util/Outils.zip"},
      {"OUTILS.ZIP", 998, LookupState::kMissing, ""},  // the listing's size decides
      {"TETRIS.ZIP", 20, LookupState::kFound, "files/dos/TETRIS.ZIP"},
      {"TETRIS.ZIP", 10, LookupState::kFound, "files/games/TETRIS.ZIP"},
      {"TETRIS.ZIP", 0, LookupState::kAmbiguous, ""},  // no size to decide
      {"README.TXT", 9, LookupState::kAmbiguous, ""},  // one size, two files
      {"SHADOW.TXT", 0, LookupState::kMissing, ""},    // a link out of the folders
      {"PEEK.TXT", 0, LookupState::kMissing, ""},      // behind a folder link out
      {"SECRET.ZIP", 0, LookupState::kMissing, ""},    // in a hidden folder
      {"ALIAS.ZIP", 999, LookupState::kFound, "files/dos/util/Outils.zip"},
      {"NOTHERE.ZIP", 0, LookupState::kMissing, ""},
  };
  std::vector<dos::WantedFile> wanted;
  for (const auto& c : kCases) wanted.push_back({c.name, c.size});
  std::vector<std::string> missing;
  std::vector<dos::FoundFile> got =
      dos::LookupFiles({Files(), dir_ + "/nowhere"}, wanted, &missing);
  ASSERT_EQ(got.size(), std::size(kCases));
  for (size_t i = 0; i < got.size(); ++i) {
    const auto& c = kCases[i];
    EXPECT_EQ(got[i].state, c.state) << c.name << " " << c.size;
    if (c.state == LookupState::kFound) {
      EXPECT_EQ(fs::canonical(got[i].host), fs::canonical(dir_ + "/" + c.found)) << c.name;
    }
  }
  EXPECT_EQ(got[0].name, "Outils.zip") << "the name on disk";
  EXPECT_EQ(got[10].name, "ALIAS.ZIP") << "a link inside is sent under its own name";
  EXPECT_EQ(missing, std::vector<std::string>{dir_ + "/nowhere"});
}

TEST_F(FileLookupTest, TheSameFileTwiceIsNotAmbiguous) {
  // Folders that overlap, and a link to a file beside it.
  std::vector<dos::FoundFile> got =
      dos::LookupFiles({Files(), Files() + "/dos"}, {{"OUTILS.ZIP", 0}, {"TETRIS.ZIP", 20}});
  EXPECT_EQ(got[0].state, LookupState::kFound);
  EXPECT_EQ(got[1].state, LookupState::kFound);
}

TEST_F(FileLookupTest, AFileReplacedSinceTheLookupIsNotOpened) {
  std::vector<dos::FoundFile> got = dos::LookupFiles({Files()}, {{"OUTILS.ZIP", 999}});
  ASSERT_EQ(got[0].state, LookupState::kFound);
  int fd = dos::OpenFoundFile(got[0]);
  EXPECT_GE(fd, 0);
  ::close(fd);
  // Another file of that name put in its place (made while the first one
  // still exists, so it is surely another file), then a link out.
  WriteFile("files/dos/util/new.zip", std::string(999, 'n'));
  fs::rename(dir_ + "/files/dos/util/new.zip", got[0].host);
  EXPECT_EQ(dos::OpenFoundFile(got[0]), -1) << "another file of that name";
  fs::remove(got[0].host);
  Link("files/dos/util/Outils.zip", "../../../outside/SHADOW.TXT");
  EXPECT_EQ(dos::OpenFoundFile(got[0]), -1) << "a link in its place";
  EXPECT_EQ(dos::OpenFoundFile(dos::FoundFile{}), -1);
}

}  // namespace
