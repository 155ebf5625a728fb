/*
 * Exercises TextFile on real files in a scratch folder, addressed by DOS names whose case need not
 * match the host's. Reading is checked for line ends, the end of the text and the error codes of a
 * failed open. Writing is checked by comparing the raw bytes on disk after Close, after
 * CloseAllFiles or after the object is dropped, because each file mode promises something
 * different at those points.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/dos/textfile.h"
#include "common/errors.h"
#include "test_dosfs_fixture.h"

namespace {

using TextFileTest = DosTest;

// Eof is asked before each ReadLine, since reading at the end throws; an empty file or one that
// starts with Ctrl-Z thus gives an empty list.
std::vector<std::string> ReadAll(const std::string& name) {
  TextFile f = TextFile::Open(name, FileMode::Input);
  std::vector<std::string> lines;
  while (!f.Eof()) lines.push_back(f.ReadLine());
  f.Close();
  return lines;
}

// Text before Ctrl-Z still counts as a line without a line end, so "b" is returned and "c" is not.
// The literals are split after \x1A because a hex escape would otherwise swallow the following c
// or a as another digit.
TEST_F(TextFileTest, LinesEndAtCrLfLfOrCrAndCtrlZEndsTheFile) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\r\nb\x1A"
       "c\r\nd\r\n",
       {"a", "b"}},
      {"\x1A"
       "a\r\n",
       {}},
  };
  for (const Case& c : cases) {
    WriteFile("list.txt", c.bytes);
    EXPECT_EQ(ReadAll("LIST.TXT"), c.lines) << c.bytes;
  }
}

TEST_F(TextFileTest, ReadingPastTheEndFails) {
  WriteFile("one.txt", "a\r\n");
  TextFile f = TextFile::Open("ONE.TXT", FileMode::Input);
  EXPECT_EQ(f.ReadLine(), "a");
  try {
    f.ReadLine();
    // Reached only when ReadLine returns; without it a missing exception would pass unnoticed.
    ADD_FAILURE();
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, ErrCode::InputPastEnd);
  }
}

TEST_F(TextFileTest, OpenFailuresCarryTheName) {
  MakeDir("Bbs");
  struct Case {
    const char* name;
    ErrCode code;
  } cases[] = {
      {"vx_dat.cfg", ErrCode::FileNotFound},
      {"NODIR\\vx_dat.cfg", ErrCode::PathNotFound},
      {"BBS", ErrCode::FileNotFound},  // a folder is not a file
  };
  for (const Case& c : cases) {
    try {
      TextFile::Open(c.name, FileMode::Input);
      ADD_FAILURE() << c.name;
    } catch (const RunError& e) {
      EXPECT_EQ(e.code, c.code) << c.name;
      // The report repeats the name as the caller gave it, not the host path it led to.
      EXPECT_EQ(e.Report(), std::string(ErrMessage(c.code)) + " (" + c.name + ")");
    }
  }
}

// Both names exist, so the code must be DeviceUnavailable and not FileNotFound. Reading /dev/zero
// would never meet an end.
TEST_F(TextFileTest, OnlyPlainFilesOpenForReading) {
  ASSERT_EQ(::mkfifo(Host("fifo").c_str(), 0644), 0);
  // A writer, so that a faulty open returns instead of waiting for one.
  int writer = ::open(Host("fifo").c_str(), O_RDWR | O_NONBLOCK);
  for (const char* name : {"FIFO", "/dev/zero"}) {
    try {
      TextFile::Open(name, FileMode::Input);
      ADD_FAILURE() << name;
    } catch (const RunError& e) {
      EXPECT_EQ(e.code, ErrCode::DeviceUnavailable) << name;
    }
  }
  ::close(writer);
}

TEST_F(TextFileTest, WritesCrLfToTheFileOfThatNameInAnyCase) {
  WriteFile("tagList", "old\r\n");
  TextFile out = TextFile::Open("TagList", FileMode::Output);
  out.WriteLine("one");
  out.Close();
  TextFile more = TextFile::Open("taglist", FileMode::Append);
  more.WriteLine("two");
  more.Close();
  EXPECT_EQ(ReadFile("tagList"), "one\r\ntwo\r\n");
  // A single entry proves that both spellings reached tagList and did not create a sibling.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

// A file written anew holds only the new text, whether the old one was
// longer, shorter or as long, also when the writing stops on a failure
// (the error trap discards it): nothing of the old text stays behind.
TEST_F(TextFileTest, WritingAnewLeavesNothingOfTheOldText) {
  const std::string longer(200000, 'o'), fresh = "neuf\r\n";
  // The old sizes are 200000, 1, 6 and 0 bytes against the 6 bytes of "neuf" with CR LF, so the
  // equal length is covered by "abcd".
  for (const std::string& old :
       {longer, std::string("x"), std::string("abcd\r\n"), std::string()}) {
    WriteFile("tmp", old);
    TextFile out = TextFile::Open("tmp", FileMode::Output);
    out.WriteLine("neuf");
    out.Close();
    EXPECT_EQ(ReadFile("tmp"), fresh) << old.size();
  }
  WriteFile("tmp", longer);
  {
    TextFile out = TextFile::Open("tmp", FileMode::Output);
    out.WriteLine(std::string(100000, 'n'));  // written out once the buffer fills
    out.WriteLine("suite");
    // Called while `out` is still open, as the error trap would. The lines written so far must
    // reach the disk, and the longer old text must be cut off.
    CloseAllFiles();
  }
  EXPECT_EQ(ReadFile("tmp"), std::string(100000, 'n') + "\r\nsuite\r\n");
}

TEST_F(TextFileTest, ReplaceKeepsTheOldFileWholeUntilClose) {
  WriteFile("vx_dat.cfg", "old\r\n");
  {
    TextFile f = TextFile::Open("VX_DAT.CFG", FileMode::Replace);
    f.WriteLine(std::string(100000, 'n'));
    // The 100000 bytes are already written to `f` at this point, yet a reader of the real name
    // must still see the old content. Only Close makes the change visible.
    EXPECT_EQ(ReadFile("vx_dat.cfg"), "old\r\n");
    f.Close();
  }
  EXPECT_EQ(ReadFile("vx_dat.cfg"), std::string(100000, 'n') + "\r\n");
  {
    // Abandoned before Close (a failure on the way): the old file stays.
    TextFile f = TextFile::Open("vx_dat.cfg", FileMode::Replace);
    f.WriteLine("half");
  }
  EXPECT_EQ(ReadFile("vx_dat.cfg"), std::string(100000, 'n') + "\r\n");
  // Neither the finished nor the abandoned replacement may leave a second file in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

}  // namespace
