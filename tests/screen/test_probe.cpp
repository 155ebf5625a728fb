/*
 * Checks that ProbeCurrentDirectory puts the DOS path of the current directory in the string it is
 * given and leaves the screen blank in 7 on 0, using real host folders seen as drive C:.
 */
#include <gtest/gtest.h>

#include "common/dos/shell.h"
#include "common/term/console.h"
#include "main/toolkit.h"
#include "unit/test_dosfs_fixture.h"

namespace {

using ProbeTest = DosScreenTest;

void ExpectClearedIn7On0() {
  EXPECT_EQ(Con().Fg(), 7);
  EXPECT_EQ(Con().Bg(), 0);
  for (int row = 1; row <= Con().Rows(); ++row)
    for (int col = 1; col <= 80; ++col)
      ASSERT_EQ(Con().CellAt(row, col), (Cell{' ', 0x07})) << row << "," << col;
}

TEST_F(ProbeTest, NamesTheCurrentDirectoryAndClearsTheScreen) {
  MakeDir("Bbs/Long Folder");
  RunCommand("cd bbs\\longfo~1");
  Con().Locate(5, 5);
  Con().Print("left over");
  // Old content that must be replaced, not added to.
  std::string target = "old";
  ProbeCurrentDirectory(target);
  EXPECT_EQ(target, "C:\\BBS\\LONGFO~1");
  EXPECT_EQ(dos::ResolveFolder(target), Host("Bbs/Long Folder"));
  ExpectClearedIn7On0();
}

TEST_F(ProbeTest, ARootWithoutExtensionlessNamesStillProbes) {
  WriteFile("FILES.LST", "x");
  std::string target;
  ProbeCurrentDirectory(target);
  EXPECT_EQ(target, "C:\\");
  ExpectClearedIn7On0();
}

TEST_F(ProbeTest, ALongDirectoryIsCutToFiftyCharacters) {
  std::string deep = "aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff";
  MakeDir(deep);
  // Deeper than a change of directory goes: the host folder set directly.
  std::filesystem::current_path(Host(deep));
  std::string target;
  ProbeCurrentDirectory(target);
  // The full path has 56 characters: 3 for the root, six names of 8 and five separators. Cut to
  // 50, it ends in "\FF", in the middle of the last name.
  EXPECT_EQ(
      target,
      std::string("C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF").substr(0, 50));
}

}  // namespace
