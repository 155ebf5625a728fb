/*
 * Checks the layer that lets DOS paths work on a host file system: names found in any case, short
 * aliases for long names, drives mapped to host folders, and a current directory for each drive.
 * Tests build real files under the scratch folder, call the dos functions with DOS spellings and
 * compare the results with host paths. The layer keeps state between calls, namely the drives,
 * their directories and the aliases handed out. Tests that change VORLIX_DRIVES or the start
 * folder therefore call InitDrives afterwards, as it reads both.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/dos/names83.h"
#include "common/errors.h"
#include "test_dosfs_fixture.h"

namespace {

std::string HostCwd() {
  return std::filesystem::current_path().string();
}

// Returns the code of the expected failure and checks that the error carries the path exactly as
// the caller spelled it, not a host form. If the path resolves after all, the test is marked
// failed and Overflow is returned, a code that no case expects.
ErrCode FailureOf(const std::string& path) {
  try {
    dos::ResolveExisting(path);
  } catch (const RunError& e) {
    EXPECT_EQ(e.what_failed, path);
    return e.code;
  }
  ADD_FAILURE() << path << " resolved";
  return ErrCode::Overflow;
}

TEST_F(DosTest, ResolvesComponentsWithoutRegardToCase) {
  MakeDir("Bbs/Sub");
  WriteFile("Bbs/Sub/Files.Lst", "x");
  for (const char* path :
       {"C:\\BBS\\SUB\\FILES.LST", "bbs\\sub\\files.lst", "\\Bbs\\Sub\\Files.Lst",
        "BBS/SUB/FILES.LST", "c:bbs\\.\\sub\\files.lst", "BBS\\SUB\\..\\SUB\\FILES.LST"})
    EXPECT_EQ(dos::ResolveExisting(path), Host("Bbs/Sub/Files.Lst")) << path;
  // A full host path is accepted as well and comes back unchanged.
  EXPECT_EQ(dos::ResolveExisting(Host("Bbs/Sub/Files.Lst")), Host("Bbs/Sub/Files.Lst"));
}

TEST_F(DosTest, RelativePathsFollowTheCurrentDirectory) {
  MakeDir("Bbs/Sub");
  WriteFile("Bbs/Top.txt", "x");
  WriteFile("Root.txt", "x");
  ASSERT_TRUE(dos::ChangeDir("BBS\\SUB"));
  EXPECT_EQ(dos::CurrentDir(), "C:\\BBS\\SUB");
  EXPECT_EQ(HostCwd(), Host("Bbs/Sub"));  // the host working folder follows
  EXPECT_EQ(dos::ResolveExisting("..\\TOP.TXT"), Host("Bbs/Top.txt"));
  EXPECT_EQ(dos::ResolveExisting("\\ROOT.TXT"), Host("Root.txt"));
  // ".." stops at the root of the drive.
  EXPECT_EQ(dos::ResolveExisting("..\\..\\..\\..\\ROOT.TXT"), Host("Root.txt"));
  // Without a backslash after the colon the path starts from the drive's current directory, here
  // BBS\SUB, so this means the same as ..\TOP.TXT.
  EXPECT_EQ(dos::ResolveExisting("C:..\\TOP.TXT"), Host("Bbs/Top.txt"));
  EXPECT_EQ(dos::ResolveExisting("C:\\"), dir_);
}

TEST_F(DosTest, FailuresNameWhatTheProgramGave) {
  MakeDir("Bbs");
  WriteFile("Bbs/File.txt", "x");
  // The rule behind the codes: when only the last name is missing it is FileNotFound; when
  // something before it is missing, is a file or is an unmapped drive, it is PathNotFound. Host
  // paths follow the same rule.
  struct Case {
    std::string path;
    ErrCode code;
  } cases[] = {
      {"NOPE.TXT", ErrCode::FileNotFound},
      {"BBS\\NOPE.TXT", ErrCode::FileNotFound},
      {"NODIR\\X.TXT", ErrCode::PathNotFound},
      {"BBS\\FILE.TXT\\X", ErrCode::PathNotFound},  // a file on the way
      {"Q:\\X", ErrCode::PathNotFound},             // no such drive
      {"D:X", ErrCode::PathNotFound},               // not mapped
      {Host("nope"), ErrCode::FileNotFound},
      {Host("nodir/x"), ErrCode::PathNotFound},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureOf(c.path), c.code) << c.path;
}

TEST_F(DosTest, EveryShortNameOpensItsOwnEntry) {
  // The names are picked to collide or to be invalid in DOS: two that differ only in case, long
  // ones with the same first letters, and a real file already called LONGFI~1.TXT, which an alias
  // must not take over.
  for (const char* d : {"Sub Folder", "OUTILS", "x;touch pwned", "old.dir"}) MakeDir(d);
  for (const char* f :
       {"files.lst", "FILES.LST", "Long File Name.txt", "longfilename.txt", "LONGFI~1.TXT",
        "$(touch pwned)", "a.b.c", "readme", "README.TXT", ".hidden"})
    WriteFile(f, f);
  std::vector<dos::Entry> entries = dos::ReadFolder(dir_);
  // Four folders and ten files make fourteen entries, less the hidden one.
  ASSERT_EQ(entries.size(), 13u);  // the hidden name is left out
  std::set<std::string> shorts;
  for (const dos::Entry& e : entries) {
    EXPECT_TRUE(dos::IsValid83(e.short_name)) << e.short_name;
    // The insertion fails on a repeated short name, so this proves that no two entries share one.
    EXPECT_TRUE(shorts.insert(e.short_name).second) << e.short_name;
    EXPECT_EQ(dos::ResolveExisting(e.short_name), Host(e.host)) << e.short_name;
    EXPECT_EQ(e.is_dir, std::filesystem::is_directory(Host(e.host))) << e.host;
    // Entering the folder by its alias must show that same alias in the current directory. The
    // step back to the parent is needed because the next short name is resolved relative to the
    // root.
    if (e.is_dir) {
      ASSERT_TRUE(dos::ChangeDir(e.short_name)) << e.short_name;
      EXPECT_EQ(dos::CurrentHostDir(), Host(e.host));
      EXPECT_EQ(dos::CurrentDir(), "C:\\" + e.short_name);
      ASSERT_TRUE(dos::ChangeDir(".."));
    }
  }
  for (size_t i = 1; i < entries.size(); ++i)
    EXPECT_TRUE(dos::NameOrder(entries[i - 1].host, entries[i].host)) << entries[i].host;
}

// HomeDir and the folders a dialog showed keep naming the same entries
// while folders with the same base come and go beside them.
TEST_F(DosTest, AliasesHandedOutKeepNamingTheirEntries) {
  MakeDir("vxtest-bbbbbb/work");
  ASSERT_TRUE(dos::ChangeDir(Host("vxtest-bbbbbb/work")));
  const std::string home = dos::CurrentDir();
  EXPECT_EQ(home, "C:\\VXTEST~1\\WORK");
  MakeDir("vxtest-aaaaaa");  // sorts before, and would take ~1 counted afresh
  WriteFile("vxtest-aaaaaa/mark", "a");
  EXPECT_EQ(dos::CurrentDir(), home);
  EXPECT_EQ(dos::DosFormOf(Host("vxtest-bbbbbb/work")), home);
  EXPECT_EQ(dos::ResolveFolder(home), Host("vxtest-bbbbbb/work"));
  // The older folder holds ~1, so the newcomer gets ~2 although its name sorts first.
  EXPECT_EQ(dos::DosFormOf(Host("vxtest-aaaaaa")), "C:\\VXTEST~2");
  EXPECT_EQ(dos::ResolveExisting("\\VXTEST~2\\MARK"), Host("vxtest-aaaaaa/mark"));

  // Gone and made again: the alias still names it, and names nothing else
  // meanwhile.
  std::filesystem::remove_all(Host("vxtest-aaaaaa"));
  MakeDir("vxtest-cccccc");
  // The number 2 stays reserved for the deleted folder; reusing it would make an old path silently
  // lead to another folder.
  EXPECT_EQ(dos::DosFormOf(Host("vxtest-cccccc")), "C:\\VXTEST~3");
  EXPECT_FALSE(dos::ChangeDir("\\VXTEST~2"));
  MakeDir("vxtest-aaaaaa");
  EXPECT_EQ(dos::ResolveFolder("\\VXTEST~2"), Host("vxtest-aaaaaa"));
  std::vector<std::string> listed;
  for (const dos::Entry& e : dos::ReadFolder(dir_)) listed.push_back(e.short_name);
  // The listing follows the order of the host names, not of the aliases: aaaaaa has ~2, bbbbbb ~1
  // and cccccc ~3.
  EXPECT_EQ(listed, (std::vector<std::string>{"VXTEST~2", "VXTEST~1", "VXTEST~3"}));

  // A file written by its alias after it went comes back under its name.
  WriteFile("long file name.txt", "1");
  // Index 0 is the new file, since its name sorts before the three vxtest folders.
  const std::string alias = dos::ReadFolder(dir_)[0].short_name;
  EXPECT_EQ(alias, "LONGFI~1.TXT");
  std::filesystem::remove(Host("long file name.txt"));
  // Without the remembered alias, creating this path would make a file really named LONGFI~1.TXT.
  EXPECT_EQ(dos::ResolveForCreate("C:\\" + alias), Host("long file name.txt"));
}

// As DOS does, blanks at the end of a name do not count: a door listing
// path read from a configuration line with a trailing blank is found.
TEST_F(DosTest, TrailingBlanksOfANameAreIgnored) {
  MakeDir("Bbs/Sub");
  WriteFile("Bbs/fichiers.lst", "x");
  for (const char* path : {"BBS\\FICHIERS.LST ", "bbs \\fichiers.lst", "C:\\BBS  \\FICHIERS.LST   ",
                           "BBS\\SUB \\..\\FICHIERS.LST "}) {
    EXPECT_EQ(dos::ResolveExisting(path), Host("Bbs/fichiers.lst")) << '"' << path << '"';
    EXPECT_EQ(dos::ResolveForCreate(path), Host("Bbs/fichiers.lst")) << '"' << path << '"';
  }
  // The blanks are dropped for a new file too, so they never reach the host name.
  EXPECT_EQ(dos::ResolveForCreate("BBS\\NEW.TXT  "), Host("Bbs/NEW.TXT"));
  EXPECT_EQ(dos::ResolveFolder("BBS\\SUB "), Host("Bbs/Sub"));
  ASSERT_TRUE(dos::ChangeDir("BBS \\SUB "));
  EXPECT_EQ(dos::CurrentDir(), "C:\\BBS\\SUB");
  for (const char* blank : {" ", "   "}) {
    // Once its blanks are dropped, such a name is empty, and both functions must refuse it as a
    // bad name rather than return the current folder.
    for (auto resolve : {dos::ResolveExisting, dos::ResolveForCreate}) {
      try {
        resolve(blank);
        ADD_FAILURE() << '"' << blank << '"';
      } catch (const RunError& e) {
        EXPECT_EQ(e.code, ErrCode::BadFileName);
      }
    }
  }
}

TEST_F(DosTest, HiddenNamesOpenOnlyByTheirName) {
  WriteFile(".vorlixrc", "x");
  EXPECT_EQ(dos::ResolveExisting(".vorlixrc"), Host(".vorlixrc"));
  // Being left out of the listing, a hidden file has no short name shown to the user; the exact
  // name is the way in.
  EXPECT_TRUE(dos::ReadFolder(dir_).empty());
}

TEST_F(DosTest, CreatingReusesAFileInAnyCase) {
  WriteFile("tagList", "old");
  for (const char* name : {"tagList", "TAGLIST", "taglist", "TagList", "C:\\TAGLIST"})
    EXPECT_EQ(dos::ResolveForCreate(name), Host("tagList")) << name;
  EXPECT_EQ(dos::ResolveForCreate("newFile.txt"), Host("newFile.txt"));  // as spelled
  MakeDir("Bbs");
  EXPECT_EQ(dos::ResolveForCreate("bbs\\Out.txt"), Host("Bbs/Out.txt"));
  WriteFile("my file.txt", "x");  // an existing name is reused whatever it holds
  EXPECT_EQ(dos::ResolveForCreate("MY FILE.TXT"), Host("my file.txt"));
  // These cannot name a new file: wildcards, a blank inside the name, nothing at all, the dot
  // names, and paths that end before a file name. The blank is refused only for a new name, as MY
  // FILE.TXT above shows.
  for (const char* bad : {"a*b", "a b", "what?", "", "..", ".", "bbs\\", "C:"}) {
    try {
      dos::ResolveForCreate(bad);
      ADD_FAILURE() << bad;
    } catch (const RunError& e) {
      EXPECT_EQ(e.code, ErrCode::BadFileName) << bad;
    }
  }
  try {
    // A valid name in a missing folder is a different failure from a bad name.
    dos::ResolveForCreate("NODIR\\X.TXT");
    ADD_FAILURE();
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, ErrCode::PathNotFound);
  }
}

TEST_F(DosTest, EverySpellingMeansOneEntryWhenSeveralCasesExist) {
  WriteFile("tagList", "written by the program");
  WriteFile("TagList", "left by another tool");
  MakeDir("bbs/in");
  MakeDir("Bbs/In");
  // The first in name order, whatever spelling the program uses.
  for (const char* name : {"tagList", "taglist", "TagList", "TAGLIST"}) {
    // TagList comes before tagList in name order. Even the exact spelling tagList gives TagList,
    // so that reading and creating can't end up on two different files.
    EXPECT_EQ(dos::ResolveExisting(name), Host("TagList")) << name;
    EXPECT_EQ(dos::ResolveForCreate(name), Host("TagList")) << name;
  }
  for (const char* dir : {"bbs\\in", "Bbs\\In", "BBS\\IN"}) {
    ASSERT_TRUE(dos::ChangeDir(std::string("\\") + dir)) << dir;
    EXPECT_EQ(dos::CurrentHostDir(), Host("Bbs/In")) << dir;
  }
}

TEST_F(DosTest, EachDriveKeepsItsDirectory) {
  MakeDir("c/bbs");
  MakeDir("d/x");
  // The mapping is read leniently: the blank before d, its lower case and the slash at the end do
  // no harm. E is not absolute and gives no drive; Z is refused below as well.
  EnvGuard map("VORLIX_DRIVES", "C=" + Host("c") + "; d=" + Host("d") + "/;Z=/tmp;E=relative");
  // The working folder must be set before InitDrives, which derives the starting drive and
  // directory from it.
  std::filesystem::current_path(Host("d/x"));
  dos::InitDrives();
  EXPECT_EQ(dos::CurrentDrive(), 'D');
  EXPECT_EQ(dos::CurrentDir(), "D:\\X");
  ASSERT_TRUE(dos::ChangeDrive('c'));
  EXPECT_EQ(dos::CurrentDir(), "C:\\");
  EXPECT_EQ(HostCwd(), Host("c"));
  ASSERT_TRUE(dos::ChangeDir("BBS"));
  ASSERT_TRUE(dos::ChangeDir("D:\\"));  // another drive's directory; C: stays current
  EXPECT_EQ(dos::CurrentDir(), "C:\\BBS");
  ASSERT_TRUE(dos::ChangeDrive('D'));
  // D: started in X, and the change made while C: was current has moved it to its root.
  EXPECT_EQ(dos::CurrentDir(), "D:\\");
  ASSERT_TRUE(dos::ChangeDrive('C'));
  EXPECT_EQ(dos::CurrentDir(), "C:\\BBS");
  EXPECT_EQ(HostCwd(), Host("c/bbs"));
  // A refused change, of drive or of directory, must leave the current directory as it was.
  for (char bad : {'E', 'Z', 'A', '1'}) EXPECT_FALSE(dos::ChangeDrive(bad)) << bad;
  EXPECT_EQ(dos::CurrentDir(), "C:\\BBS");
  EXPECT_FALSE(dos::ChangeDir("NOPE"));
  EXPECT_FALSE(dos::ChangeDir("Q:\\"));
  EXPECT_EQ(dos::CurrentDir(), "C:\\BBS");
}

// A directory whose DOS form would pass 50 characters is not entered, by
// any spelling; the current one stays. Exactly 50 is entered.
TEST_F(DosTest, ADirectoryPastFiftyCharactersIsNotEntered) {
  // Five names of eight letters with their slashes make 45, FF makes 47, and the drive prefix
  // brings it to 50. FFX then gives 51 and FF\G gives 52, both too long.
  const std::string fifty = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FF";  // with "C:\\"
  MakeDir(fifty + "/G");
  MakeDir(fifty + "X");
  ASSERT_TRUE(dos::ChangeDir("AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD"));
  // The limit applies to the resulting directory, not to the text given: the two relative paths
  // are short, yet they are refused like the full DOS and host forms.
  for (const std::string& path : {std::string("EEEEEEEE\\FFX"), std::string("EEEEEEEE\\FF\\G"),
                                  "C:\\" + fifty + "\\G", Host(fifty + "/G")}) {
    EXPECT_FALSE(dos::ChangeDir(path)) << path;
    EXPECT_EQ(dos::CurrentDir(), "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD") << path;
  }
  ASSERT_TRUE(dos::ChangeDir("EEEEEEEE\\FF"));
  EXPECT_EQ(dos::CurrentDir().size(), 50u);
  EXPECT_EQ(HostCwd(), Host(fifty));
}

TEST_F(DosTest, TheLongestMappingHoldsTheStartFolder) {
  MakeDir("bbs/files");
  EnvGuard map("VORLIX_DRIVES", "C=" + dir_ + ";F=" + Host("bbs"));
  std::filesystem::current_path(Host("bbs/files"));
  dos::InitDrives();
  // Both drives contain the start folder; F: wins because its mapping is the deeper one. The
  // scratch folder itself lies outside F: and so belongs to C:, and the host root is on no drive,
  // which gives an empty string.
  EXPECT_EQ(dos::CurrentDir(), "F:\\FILES");
  EXPECT_EQ(dos::DosFormOf(Host("bbs")), "F:\\");
  EXPECT_EQ(dos::DosFormOf(dir_), "C:\\");
  EXPECT_EQ(dos::DosFormOf("/"), "");
}

TEST_F(DosTest, TheStartFolderNamesItselfExactly) {
  MakeDir("Long Folder Name/sub dir");
  MakeDir("Long Folder Nomad");
  std::filesystem::current_path(Host("Long Folder Name/sub dir"));
  dos::InitDrives();
  EXPECT_EQ(dos::StartFolderProblem(), "");
  std::string home = dos::CurrentDir();
  // The blank is dropped and six letters are kept before the number. The sibling folder shares the
  // base LONGFO, so resolving the alias back must pick the right one of the two.
  EXPECT_EQ(home, "C:\\LONGFO~1\\SUBDIR~1");
  EXPECT_EQ(dos::ResolveFolder(home), Host("Long Folder Name/sub dir"));
}

TEST_F(DosTest, AStartFolderThatCannotBeHomeDirSaysHowToMapADrive) {
  std::string deep = "aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff";  // 56 with "C:\"
  MakeDir(deep);
  MakeDir("other");
  struct Case {
    std::string drives, cwd;
  } cases[] = {
      {"C=" + dir_, Host(deep)},     // DOS form too long
      {"C=" + Host("other"), dir_},  // on no drive
  };
  for (const Case& c : cases) {
    EnvGuard map("VORLIX_DRIVES", c.drives);
    std::filesystem::current_path(c.cwd);
    dos::InitDrives();
    std::string msg = dos::StartFolderProblem();
    // The message must hold both a mapping to copy and the folder concerned, whichever of the two
    // causes applies.
    EXPECT_NE(msg.find("VORLIX_DRIVES=\"C="), std::string::npos) << msg;
    EXPECT_NE(msg.find(c.cwd), std::string::npos) << msg;
  }
  // With the drive mapped one level down, five names of eight letters, four backslashes and the
  // prefix make 47 characters, which fits within 50.
  EnvGuard map("VORLIX_DRIVES", "C=" + Host("aaaaaaaa"));
  std::filesystem::current_path(Host(deep));
  dos::InitDrives();
  EXPECT_EQ(dos::StartFolderProblem(), "");  // a closer mapping fixes it
}

TEST_F(DosTest, AChangedHostFolderIsFollowed) {
  MakeDir("other");
  std::filesystem::current_path(Host("other"));  // behind the layer's back
  // InitDrives is not called again, so the layer must notice by itself that the host working
  // folder has moved.
  EXPECT_EQ(dos::CurrentDir(), "C:\\OTHER");
  EXPECT_EQ(dos::ResolveForCreate("x.txt"), Host("other/x.txt"));
}

TEST_F(DosTest, FreeBytesOfARealFolder) {
  EXPECT_GT(dos::FreeBytes(dir_), 0u);
  // A folder that can't be queried counts as having no room, with no error thrown.
  EXPECT_EQ(dos::FreeBytes(Host("nope")), 0u);
}

}  // namespace
