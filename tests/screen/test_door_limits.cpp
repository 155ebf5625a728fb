// The door's time and idle limits on the virtual clock: the notice on the
// last row a minute before, then "Temps écoulé" and the door's ending.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/errors.h"
#include "common/term/console.h"
#include "common/term/handover.h"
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
  void Arm(double time_left, double idle, const std::string& idle_notice = "") {
    SessionLimits l;
    l.time_left = time_left;
    l.idle = idle;
    l.notice = kWarning;
    l.idle_notice = idle_notice;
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
  bool Warned(const std::string& notice = kWarning) {
    std::string shown;
    for (int c = 1; c <= static_cast<int>(notice.size()); ++c)
      shown += static_cast<char>(script_->shown.At(25, c).ch);
    return shown == notice;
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

// The notice is on the last row of the screen in use, also when the
// terminal's height moves it (a 24-row caller's screen is 24 rows high).
TEST_F(SessionLimitsTest, TheNoticeIsOnTheLastRowAtEveryHeight) {
  Arm(180, -1);
  ASSERT_TRUE(Advance(125));
  ASSERT_TRUE(Warned());
  for (int rows : {24, 25, 24}) {
    SCOPED_TRACE(rows);
    script_->Resize(rows).Idle(2);
    for (int i = 0; i < 3; ++i) Con().InKey();
    ASSERT_EQ(script_->shown.rows, rows);
    std::string last;
    for (int c = 1; c <= static_cast<int>(kWarning.size()); ++c)
      last += static_cast<char>(script_->shown.At(rows, c).ch);
    EXPECT_EQ(last, kWarning);
    EXPECT_EQ(Con().TextAt(rows, 1, 23), "last row of the program") << "the last row moved along";
  }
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

// A box whose bottom border is the last row (the help's): the notice takes
// the whole row, so no piece of the border is left beside it, and the row
// comes back whole when it goes.
TEST_F(SessionLimitsTest, TheNoticeTakesTheWholeLastRowAndGivesItBack) {
  const std::string border = "└"_cp + std::string(78, '\xc4') + "┘"_cp;
  Con().Color(14, 1);
  Con().Locate(25, 1);
  Con().Print(border);
  Arm(-1, 120);
  ASSERT_TRUE(Advance(70));
  ASSERT_TRUE(Warned());
  const std::string full = kWarning + std::string(80 - kWarning.size(), ' ');
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(script_->shown.At(25, c).ch, static_cast<uint8_t>(full[c - 1])) << "column " << c;
    EXPECT_EQ(script_->shown.At(25, c).attr, 0x4F) << "column " << c;
  }
  Press("x");
  ASSERT_TRUE(Advance(1));
  ASSERT_FALSE(Warned());
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(script_->shown.At(25, c).ch, static_cast<uint8_t>(border[c - 1])) << "column " << c;
    EXPECT_EQ(script_->shown.At(25, c).attr, 0x1E) << "column " << c;
  }
}

// The idle limit has words of its own, so that a caller can tell that a key
// keeps the door open; the time left keeps its own when it comes first.
TEST_F(SessionLimitsTest, EachLimitWarnsInItsOwnWords) {
  const std::string idle = " Sans activité : fin dans 1 minute "_cp;
  Arm(1000, 300, idle);
  ASSERT_TRUE(Advance(250));
  EXPECT_TRUE(Warned(idle));
  Press("q");
  ASSERT_TRUE(Advance(1));
  EXPECT_FALSE(Warned(idle));
  // 1000 - 251 s left: after 700 s more, the time left comes first (keys
  // meanwhile keep the idle limit away).
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(Advance(100));
    Press("q");
  }
  ASSERT_TRUE(Advance(1));
  EXPECT_TRUE(Warned()) << "the time left's words";
  EXPECT_FALSE(Warned(idle));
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

// A child program gets what is left of the session; one that ended on the
// limit ends the session at the next check, one that ended otherwise counts
// as the user's activity.
TEST_F(SessionLimitsTest, AChildProgramTakesTheLimitsAlong) {
  Arm(180, 100);
  ASSERT_TRUE(Advance(70));
  EXPECT_TRUE(Warned());
  Con().Suspend();
  SessionLimits handed;
  ASSERT_TRUE(SessionLimitsFromEnv(handed));
  EXPECT_NEAR(handed.time_left, 110, 0.5);
  EXPECT_EQ(handed.idle, 100);
  EXPECT_EQ(handed.warn_before, 60);
  EXPECT_NEAR(script_->output_deadline - start_, 100, 0.5) << "output waits no longer";
  script_->clock += 20;  // the user was busy in the child
  Con().Resume();
  EXPECT_NEAR(script_->output_deadline - start_, 180, 0.5)
      << "moved before the first write after the child, to the time left";
  ASSERT_TRUE(Advance(1));
  EXPECT_FALSE(Warned()) << "the child's end was the user's doing";

  Con().Suspend();
  Con().Resume(true);
  EXPECT_FALSE(Advance(0)) << "ended on the limit in the child";
  EXPECT_LT(Elapsed(g_ended_at), 100) << "long before the parent's own limit";
  EXPECT_TRUE(Con().LimitReachedInChild());
  unsetenv("VORLIX_LIMITS");
}

TEST(SessionLimitsText, ReadBackAsWrittenAndRefusedWhenDamaged) {
  SessionLimits l;
  l.time_left = 95.25;
  l.idle = 300;
  l.warn_before = 2;
  SessionLimits back;
  ASSERT_TRUE(ParseSessionLimits(SessionLimitsText(l), back));
  EXPECT_NEAR(back.time_left, 95.25, 1e-6);
  EXPECT_EQ(back.idle, 300);
  EXPECT_EQ(back.warn_before, 2);
  ASSERT_TRUE(ParseSessionLimits("idle=10", back));
  EXPECT_EQ(back.time_left, -1) << "a limit not given is off";
  EXPECT_EQ(back.idle, 10);
  for (const char* bad : {"", "warn=60", "idle=", "idle=-1", "idle=5x", "idle=nan", "size=3",
                          "idle=5,,warn=1", "left"}) {
    SessionLimits untouched;
    untouched.idle = 42;
    EXPECT_FALSE(ParseSessionLimits(bad, untouched)) << bad;
    EXPECT_EQ(untouched.idle, 42) << bad;
  }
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
    EXPECT_EQ(e.status, kExitTimeLimit);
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

// The help (vx_vore) reached the end of the session: vorlix ends the door
// at once, without showing "Temps écoulé" a second time.
TEST_F(DoorEndingTest, AHelpEndedOnTheLimitEndsTheDoor) {
  ShellRecorder shell;
  std::string handed;
  double help_at = 0, erase_at = 0;
  std::string seen_at_erase;
  shell.on_command = [&](const std::string& line) {
    if (line == "vx_vore.exe menu_aide") {
      // What the shell does around the companion, which ends on the limit.
      Con().Suspend();
      handed = getenv("VORLIX_LIMITS") ? getenv("VORLIX_LIMITS") : "";
      help_at = script_->clock;
      Con().Resume(true, false);  // the time left ran out there
    } else if (line.rfind("if exist", 0) == 0) {
      seen_at_erase = ShownRow(25);
      erase_at = script_->clock;
    }
  };
  Con().SetLimits(DoorLimits(30, 5, 60));
  script_->Idle(3).Key("\x1b").Idle(3).Key("?").Idle(3).Key("a").Idle(400);
  try {
    StartUp();
    FAIL();
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.status, kExitTimeLimit) << "the child's limit, though the idle one was nearer";
  }
  ASSERT_EQ(shell.commands.size(), 3u) << shell.commands.back();
  EXPECT_EQ(shell.commands[1], "if exist TMP.003 erase TMP.003");
  EXPECT_EQ(shell.commands[2], "vx_logo");
  SessionLimits l;
  ASSERT_TRUE(ParseSessionLimits(handed, l)) << handed;
  EXPECT_GT(l.time_left, 1790);
  EXPECT_LE(l.time_left, 1800);
  EXPECT_EQ(l.idle, 300);
  EXPECT_NE(seen_at_erase.substr(0, 14), " Temps écoulé "_cp);
  EXPECT_LT(erase_at - help_at, 1) << "no second notice";
  unsetenv("VORLIX_LIMITS");
}

}  // namespace
