#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "main/sysop_log.h"
#include "support/fixtures.h"

namespace {

std::tm When() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 21;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  return t;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines = SplitOn(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

class SysopLogTest : public TempDirTest {
 protected:
  void TearDown() override {
    StopSysopLog();
    TempDirTest::TearDown();
  }
};

TEST(SysopLogLine, DateNodeAliasEvent) {
  EXPECT_EQ(SysopLogLine(When(), 3, "alice", "fin : quitter, statut 0"),
            "2026-12-21 09:05:07 nœud 3 « alice » fin : quitter, statut 0");
  EXPECT_EQ(SysopLogLine(When(), -1, "", "début"), "2026-12-21 09:05:07 nœud - « ? » début");
  // A newline or an ESC in the text can neither split the line nor reach
  // the sysop's terminal as a command.
  EXPECT_EQ(SysopLogLine(When(), 0, "x", "erreur : File not found (A\nB\x1b[2J)"),
            "2026-12-21 09:05:07 nœud 0 « x » erreur : File not found (A\\nB\\x1b[2J)");
}

TEST_F(SysopLogTest, AppendsWholeLinesWithTheAliasMadeReadable) {
  // A cp437 alias ("Rén\x82" is not UTF-8) and one that is UTF-8 already.
  StartSysopLog(dir_, 2, "Ren\x82\r");
  SysopLog("début : une");
  StartSysopLog(dir_, 4, "Zoé");
  SysopLog("fin : deux");
  std::vector<std::string> lines = Lines(ReadFile(kSysopLogName));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(" nœud 2 « René\\r » début : une"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(" nœud 4 « Zoé » fin : deux"), std::string::npos) << lines[1];
}

TEST_F(SysopLogTest, AnExistingLogInAnotherCaseIsTheLog) {
  WriteFile("vorlix.log", "old\n");
  StartSysopLog(dir_, 1, "a");
  SysopLog("fin");
  std::vector<std::string> lines = Lines(ReadFile("vorlix.log"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "old");
  EXPECT_NE(lines[1].find("« a » fin"), std::string::npos) << lines[1];
}

TEST_F(SysopLogTest, NodesWritingAtOnceNeverMixTheirLines) {
  constexpr int kWriters = 4, kEach = 300;
  std::vector<pid_t> kids;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      StartSysopLog(dir_, w, "node" + std::to_string(w));
      for (int i = 0; i < kEach; ++i)
        SysopLog("ligne " + std::to_string(i) + std::string(200, 'x'));
      _exit(0);
    }
    kids.push_back(pid);
  }
  for (pid_t k : kids) waitpid(k, nullptr, 0);
  std::vector<std::string> lines = Lines(ReadFile(kSysopLogName));
  ASSERT_EQ(lines.size(), static_cast<size_t>(kWriters * kEach));
  for (const std::string& l : lines) {
    ASSERT_EQ(l.substr(l.size() - 200), std::string(200, 'x')) << l;
    ASSERT_NE(l.find("» ligne "), std::string::npos) << l;
  }
}

TEST_F(SysopLogTest, ALogThatCannotBeWrittenIsSkipped) {
  // A folder in place of the file, and a link in its place: neither is
  // written through, and the door goes on.
  ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir_ + "/sub/" + kSysopLogName).c_str(), 0755), 0);
  StartSysopLog(dir_ + "/sub", 1, "a");
  EXPECT_NO_THROW(SysopLog("début"));
  WriteFile("target", "");
  ASSERT_EQ(symlink((dir_ + "/target").c_str(), (dir_ + "/" + kSysopLogName).c_str()), 0);
  StartSysopLog(dir_, 1, "a");
  EXPECT_NO_THROW(SysopLog("début"));
  EXPECT_EQ(ReadFile("target"), "");
}

}  // namespace

TEST(SysopLogLine, UnicodeControlsAndStrayBytesAreShownNotSent) {
  // U+009B is CSI and U+009D OSC on a UTF-8 terminal; a lone 0x9B is CSI
  // on an 8-bit one. é and « stay as they are.
  EXPECT_EQ(SysopLogLine(When(), 1,
                         "Evil\xc2\x9b"
                         "2J\xc2\x9d"
                         "0;T\xc2\x9c",
                         "défaut : « \x9b"
                         "2J »"),
            "2026-12-21 09:05:07 nœud 1 « Evil\\x9b2J\\x9d0;T\\x9c » défaut : « \\x9b2J »");
}

TEST_F(SysopLogTest, ALongUtf8AliasIsCutBetweenCharacters) {
  // 59 ASCII letters then é (two bytes): cutting at 60 bytes would split é
  // and turn the whole name into cp437 mojibake.
  std::string alias = std::string(59, 'a') + "ééé";
  StartSysopLog(dir_, 5, alias);
  SysopLog("début");
  std::vector<std::string> lines = Lines(ReadFile(kSysopLogName));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("« " + std::string(59, 'a') + " » début"), std::string::npos) << lines[0];
}

TEST_F(SysopLogTest, AUnicodeControlInTheAliasNeverReachesTheLog) {
  StartSysopLog(dir_, 6,
                "Zo\xc2\x9b"
                "2J");
  SysopLog("début");
  std::string log = ReadFile(kSysopLogName);
  EXPECT_EQ(log.find("\xc2\x9b"), std::string::npos) << log;
  EXPECT_NE(log.find("« Zo\\x9b2J »"), std::string::npos) << log;
}

TEST_F(SysopLogTest, AFifoInPlaceOfTheLogIsNeitherWrittenNorWaitedOn) {
  // A FIFO planted as the log: with a reader, nothing goes into it; with
  // none, the door does not wait for one (the open would block forever).
  const std::string fifo = dir_ + "/" + kSysopLogName;
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  StartSysopLog(dir_, 1, "a");
  EXPECT_FALSE(SysopLog("début"));
  char buf[64];
  EXPECT_EQ(::read(reader, buf, sizeof buf), 0);
  ::close(reader);
  ASSERT_FALSE(HasFailure());
  EXPECT_FALSE(SysopLog("début"));
}
