// vx_vore under the limits vorlix hands it in a door run, on the virtual
// clock: the notice on the last row a minute before, keys resetting the idle
// limit but not the time left, "Temps écoulé" for 2 s, then the status that
// tells vorlix the session is over.
#include <stdlib.h>

#include <string>

#include "companion/limits.h"
#include "test_companion_fixture.h"

namespace {

const std::string kWarning = " Il vous reste 1 minute "_cp;
// The idle limit's own words: a key keeps the session open.
const std::string kIdleWarning = " Sans activité : fin dans 1 minute "_cp;
const std::string kEnded = " Temps écoulé "_cp;

class CompanionLimitsTest : public CompanionTest {
 protected:
  void SetUp() override {
    CompanionTest::SetUp();
    WriteSettings(0, 1);
    WriteHelp(60);
  }
  void TearDown() override {
    unsetenv("VORLIX_LIMITS");
    CompanionTest::TearDown();
  }
  // The help viewer opened under `limits`; `script` then runs on the clock
  // of its start. -1 while the viewer still waits when the script ends,
  // else the status it ended with.
  int RunHelp(const char* limits, void (*script)(ScriptBackend&)) {
    ScriptBackend& s = InstallScriptConsole();
    script_ = &s;
    setenv("VORLIX_LIMITS", limits, 1);
    vore::ArmHandedLimits();
    start_ = s.clock;
    s.Type("a").Idle(2);
    script(s);
    try {
      vore::CompanionStartUp("menu_aide");
    } catch (const ScriptStop&) {
      return -1;
    } catch (const ProgramEnd& e) {
      ended_at_ = s.clock;
      return e.status;
    }
    return -2;
  }
  std::string Shown(int row, int len) {
    std::string t;
    for (int c = 1; c <= len; ++c) t += static_cast<char>(script_->shown.At(row, c).ch);
    return t;
  }
  double start_ = 0, ended_at_ = 0;
};

TEST_F(CompanionLimitsTest, TheIdleLimitWarnsThenEndsWithTheLimitStatus) {
  EXPECT_EQ(RunHelp("idle=300.000,warn=60.000", [](ScriptBackend& s) { s.Wait(230).Idle(2); }), -1);
  EXPECT_NE(Shown(25, 35), kIdleWarning) << "no notice before the last minute";
  EXPECT_EQ(Row(1, 1, 13), "  Retour Menu");

  EXPECT_EQ(RunHelp("idle=300.000,warn=60.000", [](ScriptBackend& s) { s.Wait(250).Idle(2); }), -1);
  EXPECT_EQ(Shown(25, 35), kIdleWarning);
  EXPECT_EQ(Row(1, 1, 13), "  Retour Menu") << "the help stays under the notice";

  // A key gives the idle time back: 250 s, a key, 200 s more.
  EXPECT_EQ(RunHelp("idle=300.000,warn=60.000",
                    [](ScriptBackend& s) { s.Wait(250).Idle(2).Ext(81).Wait(200).Idle(2); }),
            -1);
  EXPECT_NE(Shown(25, 35), kIdleWarning);

  EXPECT_EQ(RunHelp("idle=300.000,warn=60.000",
                    [](ScriptBackend& s) { s.Wait(250).Idle(2).Wait(60).Idle(400); }),
            kExitIdleLimit);
  EXPECT_EQ(Shown(25, 14), kEnded);
  EXPECT_GE(ended_at_ - start_, 300 + 2) << "the end shows for 2 s";
  EXPECT_LT(ended_at_ - start_, 300 + 2 + 12);
}

TEST_F(CompanionLimitsTest, KeysDoNotGiveTheTimeLeftBack) {
  EXPECT_EQ(RunHelp("left=100.000,idle=300.000,warn=60.000",
                    [](ScriptBackend& s) { s.Wait(50).Idle(2).Ext(81).Idle(2); }),
            -1);
  EXPECT_EQ(Shown(25, 24), kWarning) << "50 s left, a key or not";
  EXPECT_EQ(RunHelp("left=100.000,idle=300.000,warn=60.000",
                    [](ScriptBackend& s) { s.Wait(50).Idle(2).Ext(81).Wait(55).Idle(400); }),
            kExitTimeLimit);
  EXPECT_GE(ended_at_ - start_, 100 + 2);
  EXPECT_LT(ended_at_ - start_, 100 + 2 + 12);
}

TEST_F(CompanionLimitsTest, WithoutHandedLimitsNothingIsArmed) {
  unsetenv("VORLIX_LIMITS");
  ScriptBackend& s = InstallScriptConsole();
  script_ = &s;
  vore::ArmHandedLimits();
  s.Type("a").Idle(2).Wait(80000).Idle(2);
  EXPECT_THROW(vore::CompanionStartUp("menu_aide"), ScriptStop);
  EXPECT_NE(Shown(25, 24), kWarning);
  EXPECT_EQ(Row(1, 1, 13), "  Retour Menu");
}

}  // namespace
