// The door's time and idle limits on the virtual clock: the notice on the
// last row a minute before, then "Temps écoulé" and the door's ending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/errors.h"
#include "common/term/console.h"
#include "main/door.h"
#include "main/startup.h"
#include "main/state.h"
#include "support/fixtures.h"

namespace {

const std::string kWarning = " Il vous reste 1 minute "_cp;

// The limits' end in these tests: its clock is noted, and it stops the
// loop that polled.
struct LimitReached {};
double g_ended_at = -1;
int g_ends = 0;
void NoteEnd() {
  g_ended_at = Con().Timer();
  ++g_ends;
  throw LimitReached{};
}

class SessionLimitsTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    g_ended_at = -1;
    g_ends = 0;
    Con().Locate(25, 1);
    Con().Print("last row of the program");
  }
  void Arm(double time_left, double idle) {
    SessionLimits l;
    l.time_left = time_left;
    l.idle = idle;
    l.notice = kWarning;
    l.on_end = NoteEnd;
    start_ = script_->clock;
    Con().SetLimits(l);
  }
  // The clock moves on by `seconds`; a second poll presents what that
  // moment shows. False once the limit has ended the session.
  bool Advance(double seconds) {
    script_->Wait(seconds).Idle(1);
    try {
      Con().InKey();
      Con().InKey();
    } catch (const LimitReached&) {
      return false;
    }
    return true;
  }
  void Press(const std::string& key) {
    script_->Key(key);
    EXPECT_EQ(Con().InKey(), key);
  }
  void Click() {
    script_->Mouse(1, 10, 10).Idle(1).Mouse(0, 10, 10);
    for (int i = 0; i < 3; ++i) {
      Con().MouseRead();
      Con().InKey();
    }
  }
  bool Warned() {
    std::string shown;
    for (int c = 1; c <= static_cast<int>(kWarning.size()); ++c)
      shown += static_cast<char>(script_->shown.At(25, c).ch);
    return shown == kWarning;
  }
  double Elapsed(double at) { return at - start_; }
  double start_ = 0;
};

TEST_F(SessionLimitsTest, TimeLeftWarnsAMinuteBeforeAndEndsOnTime) {
  Arm(180, -1);
  ASSERT_TRUE(Advance(100));
  EXPECT_FALSE(Warned());
  EXPECT_NEAR(Elapsed(script_->wake_at), 120, 0.5) << "the wait ends for the notice";
  ASSERT_TRUE(Advance(25));
  EXPECT_TRUE(Warned());
  EXPECT_EQ(Con().TextAt(25, 1, 23), "last row of the program") << "the program's cells stay";
  EXPECT_NEAR(Elapsed(script_->wake_at), 180, 0.5) << "then for the end";
  Press("x");  // a key does not give time back
  ASSERT_TRUE(Advance(50));
  EXPECT_TRUE(Warned());
  EXPECT_FALSE(Advance(10));
  EXPECT_GE(Elapsed(g_ended_at), 180);
  EXPECT_LT(Elapsed(g_ended_at), 186);
  script_->Idle(3);
  Con().InKey();
  EXPECT_EQ(g_ends, 1) << "the end runs once";
}

TEST_F(SessionLimitsTest, KeysAndClicksResetTheIdleLimit) {
  Arm(-1, 300);
  ASSERT_TRUE(Advance(230));
  EXPECT_FALSE(Warned());
  ASSERT_TRUE(Advance(20));
  EXPECT_TRUE(Warned());
  Press("q");
  ASSERT_TRUE(Advance(1));
  EXPECT_FALSE(Warned()) << "a key takes the notice back";
  ASSERT_TRUE(Advance(280));
  EXPECT_TRUE(Warned());
  Click();
  ASSERT_TRUE(Advance(1));
  EXPECT_FALSE(Warned()) << "so does a click";
  double click = script_->clock;
  ASSERT_TRUE(Advance(290));
  EXPECT_FALSE(Advance(15));
  EXPECT_GE(g_ended_at - click, 300);
  EXPECT_LT(g_ended_at - click, 306);
}

TEST_F(SessionLimitsTest, TheFirstLimitWinsAlsoDuringAWait) {
  Arm(400, 120);
  try {
    Con().WaitSeconds(1000);
    FAIL() << "the wait outlived the idle limit";
  } catch (const LimitReached&) {
  }
  EXPECT_NEAR(Elapsed(g_ended_at), 120, 0.05);
}

TEST_F(SessionLimitsTest, LimitsAcrossMidnight) {
  script_->clock = 86400.0 - 30;
  Arm(60, -1);
  ASSERT_TRUE(Advance(10));
  EXPECT_TRUE(Warned());
  EXPECT_NEAR(script_->wake_at, 30, 0.5) << "the end's clock reading is after midnight";
  EXPECT_FALSE(Advance(55));
}

// The whole door on node 3: a tag, then the time runs out in the viewer.
class DoorEndingTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    V = VorlixState{};
    V.AreaFileName = "TMP.003";
    V.TagListName = "TAGLIST.003";
    WriteFile("FILES.LST", "AREA One\r\nA.ZIP        100 first\r\nB.ZIP        200 second\r\n");
    WriteFile("vorlix.cfg",
              "[CRITERE_REPERTOIRE]\r\nAREA\r\n[DEBUT_LIGNE]\r\n1\r\n[FIN_LIGNE]\r\n53\r\n"
              "[DOOR_BBS]\r\n1\r\n[FICHIER_DOOR]\r\nFILES.LST\r\n[END]\r\n");
    WriteFile("vx_dat.cfg",
              "t\r\n-\r\n 0 \r\n 1 \r\n 3 \r\n 0 \r\n 0 \r\n 0 \r\n 1 \r\n"
              "\r\n\r\n\r\n\r\n\r\n \r\n \r\n \r\n");
  }
  std::string ShownRow(int row) {
    std::string s;
    for (int c = 1; c <= kCols; ++c) s += static_cast<char>(script_->shown.At(row, c).ch);
    return s;
  }
};

TEST_F(DoorEndingTest, TimeUpShowsTheEndThenQuitsKeepingTheTags) {
  ShellRecorder shell;
  std::string seen_at_erase;
  double erase_at = 0;
  shell.on_command = [&](const std::string& line) {
    if (line.rfind("if exist", 0) != 0) return;
    seen_at_erase = ShownRow(25);
    erase_at = script_->clock;
  };
  Con().SetLimits(DoorLimits(2, 5, 60));
  double start = script_->clock;
  script_->Idle(3).Key("m").Idle(3).Wait(70).Idle(3).Wait(49).Idle(400);
  try {
    StartUp();
    FAIL();
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.status, 0);
  }
  ASSERT_EQ(shell.commands.size(), 2u);
  EXPECT_EQ(shell.commands[0], "if exist TMP.003 erase TMP.003");
  EXPECT_EQ(shell.commands[1], "vx_logo");
  EXPECT_EQ(seen_at_erase.substr(0, 14), " Temps écoulé "_cp);
  EXPECT_GE(erase_at - start, 120 + 2) << "the end shows for 2 s";
  EXPECT_LT(erase_at - start, 120 + 3);
  std::string tags = ReadFile("TAGLIST.003");
  EXPECT_NE(tags.find("  A.ZIP "), std::string::npos) << tags;
  EXPECT_EQ(Con().Rows(), 25);
}

}  // namespace
