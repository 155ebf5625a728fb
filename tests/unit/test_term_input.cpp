#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/term/term_input.h"

namespace {

std::string Ext(int scan) {
  return std::string(1, '\0') + static_cast<char>(scan);
}

// Every key the parser gives for `bytes` fed at once, read long after.
std::vector<std::string> KeysOf(const std::string& bytes, bool cp437 = false) {
  InputParser p(cp437);
  p.Feed(bytes, 0.0);
  std::vector<std::string> keys;
  for (std::string k = p.NextKey(1.0); !k.empty(); k = p.NextKey(1.0)) keys.push_back(k);
  return keys;
}

struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> keys;
};

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, GivesTheConsoleKeys) {
  EXPECT_EQ(KeysOf(GetParam().bytes), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Input, KeyTable,
    ::testing::Values(
        KeyCase{"Printable", "aZ1~ ", {"a", "Z", "1", "~", " "}},
        KeyCase{"EnterIsCrForCrAndLf", "\r\n", {"\r", "\r"}},
        KeyCase{"BackspaceForDelAndCtrlH", "\x7f\x08", {"\b", "\b"}}, KeyCase{"Tab", "\t", {"\t"}},
        KeyCase{"NulDropped", std::string("a\0b", 3), {"a", "b"}},
        KeyCase{"CsiArrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {Ext(72), Ext(80), Ext(77), Ext(75)}},
        KeyCase{"Ss3Arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {Ext(72), Ext(80), Ext(77), Ext(75)}},
        KeyCase{"ModifiedArrowIsTheArrow", "\x1b[1;5A\x1b[1;2D", {Ext(72), Ext(75)}},
        KeyCase{"HomeEndAllForms",
                "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
                {Ext(71), Ext(79), Ext(71), Ext(79), Ext(71), Ext(79), Ext(71), Ext(79)}},
        KeyCase{
            "EditingKeys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {Ext(82), Ext(83), Ext(73), Ext(81)}},
        KeyCase{"F1ToF4Ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Ext(59), Ext(60), Ext(61), Ext(62)}},
        KeyCase{"F1ToF10Tilde",
                "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
                {Ext(59), Ext(60), Ext(61), Ext(62), Ext(63), Ext(64), Ext(65), Ext(66), Ext(67),
                 Ext(68)}},
        KeyCase{"LinuxConsoleF1F5", "\x1b[[A\x1b[[E", {Ext(59), Ext(63)}},
        KeyCase{"UnknownCsiSwallowed", "\x1b[99~x\x1b[?1;2cy\x1b[Z\x1b[24~z", {"x", "y", "z"}},
        // Alt chords: one key that no screen acts on, never Escape.
        KeyCase{"AltLetterDropped",
                "\x1b"
                "f\x1b"
                "Fx",
                {"x"}},
        KeyCase{"AltEnterAndAltDigitDropped",
                "\x1b\r\x1b"
                "1x",
                {"x"}},
        KeyCase{"AltAccentedLetterDropped", "\x1b\xc3\xa9x", {"x"}},
        KeyCase{"AltArrowDropped", "\x1b\x1b[A\x1b\x1bOBx", {"x"}},
        KeyCase{"AltEscapeDropped", "\x1b\x1bx", {"x"}},
        // Escape pressed just before a click or a paste is still Escape.
        KeyCase{"EscapeThenMouseReports",
                "\x1b\x1b[<0;5;5M\x1b\x1b[M !!\x1b\x1b[32;5;5M\x1b\x1b[<0;0;5M",
                {"\x1b", "\x1b", "\x1b", "\x1b"}},
        KeyCase{"EscapeThenWheel", "\x1b\x1b[<65;5;5M", {"\x1b", Ext(80)}},
        KeyCase{"EscapeThenPaste", "\x1b\x1b[200~ab\x1b[201~x", {"\x1b", "x"}},
        // The wheel: one notch is one Up or Down key, in every report form.
        KeyCase{"WheelSgr", "\x1b[<64;5;5M\x1b[<65;5;5M\x1b[<65;5;5m", {Ext(72), Ext(80)}},
        KeyCase{"WheelX10", "\x1b[M`%%\x1b[Ma%%", {Ext(72), Ext(80)}},
        KeyCase{"WheelUrxvt", "\x1b[96;5;5M\x1b[97;5;5M", {Ext(72), Ext(80)}},
        KeyCase{"WheelWithShiftStillScrolls", "\x1b[<68;5;5M", {Ext(72)}},
        KeyCase{"HorizontalWheelNothing", "\x1b[<66;5;5M\x1b[<67;5;5Mx", {"x"}},
        // Mouse reports of the old forms are never keys (the space of an
        // X10 press would tag an entry).
        KeyCase{"X10ReportsAreNotKeys", "\x1b[M %%\x1b[M#%%x", {"x"}},
        KeyCase{"X10ReportWithSpaces", "\x1b[M   x", {"x"}},  // button 0 at 0,0: swallowed
        KeyCase{"Utf8X10ReportsAreNotKeys", "\x1b[M \xc2\x80\xc2\x90x", {"x"}},
        KeyCase{"UrxvtReportsAreNotKeys", "\x1b[32;10;5M\x1b[35;10;5Mx", {"x"}},
        KeyCase{"CsiCutByAControlByte", "\x1b[1\rq", {"\r", "q"}},
        KeyCase{"Utf8ToCp437", "é\xc3\x89", {"\x82", "\x90"}},
        KeyCase{"Utf8WithoutCp437Dropped", "a€b", {"a", "b"}},
        KeyCase{"GlyphOfAControlByteDropped", "←⌂x", {"x"}},  // would be Escape, Backspace
        KeyCase{"BrokenUtf8Dropped", "\xff\xc3(\x80z", {"(", "z"}},
        KeyCase{"OverlongUtf8Dropped", "\xc1\x81\xe0\x81\x81k", {"k"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputParser, Cp437TerminalSendsItsOwnBytes) {
  EXPECT_EQ(KeysOf("\x82\xc9", true), (std::vector<std::string>{"\x82", "\xc9"}));
}

TEST(InputParser, SequenceSplitAcrossReadsIsOneKey) {
  struct Split {
    std::vector<std::string> parts;
    std::string key;
  };
  for (const Split& s : {Split{{"\x1b", "[", "A"}, Ext(72)}, Split{{"\x1b[1", "5~"}, Ext(63)},
                         Split{{"\x1bO", "S"}, Ext(62)}, Split{{"\xc3", "\xa9"}, "\x82"},
                         Split{{"\xe2\x94", "\x80"}, "\xc4"}}) {
    InputParser p;
    double t = 0;
    for (const std::string& part : s.parts) {
      EXPECT_EQ(p.NextKey(t), "") << "nothing before the sequence is whole";
      p.Feed(part, t);
      t += 0.01;
    }
    EXPECT_EQ(p.NextKey(t), s.key);
    EXPECT_EQ(p.NextKey(t + 1), "");
  }
}

TEST(InputParser, LoneEscapeIsEscapeOnlyAfterTheWait) {
  InputParser p;
  p.Feed("\x1b", 10.0);
  EXPECT_EQ(p.NextKey(10.0), "");
  EXPECT_EQ(p.NextKey(10.0 + kEscapeWait / 2), "");
  EXPECT_EQ(p.NextKey(10.0 + kEscapeWait), "\x1b");
  EXPECT_EQ(p.NextKey(11.0), "");
}

TEST(InputParser, AltChordWithinTheWaitIsDroppedAfterItIsEscape) {
  InputParser p;
  p.Feed("\x1b", 0.0);
  EXPECT_EQ(p.Deadline(), kEscapeWait);
  EXPECT_EQ(p.NextKey(0.03), "");
  p.Feed("f", 0.03);  // within the wait: Alt+F
  EXPECT_EQ(p.NextKey(1.0), "");
  EXPECT_LT(p.Deadline(), 0) << "nothing left to wait for";
  p.Feed("\x1b", 2.0);
  EXPECT_EQ(p.NextKey(2.0 + kEscapeWait * 1.01), "\x1b");
  p.Feed("f", 2.1);  // after it: Escape, then the letter
  EXPECT_EQ(p.NextKey(2.1), "f");
  // Also when nobody asked for a key during the wait (the program was busy).
  p.Feed("\x1b", 3.0);
  p.Feed("f", 3.2);
  EXPECT_EQ(p.NextKey(3.2), "\x1b");
  EXPECT_EQ(p.NextKey(3.2), "f");
}

// A sequence that has begun is never typed, however late its end comes
// (ESC [ < 0;30;5 and the M 120 ms later, on a slow link).
TEST(InputParser, SequenceEndingLateIsNeverTyped) {
  InputParser p;
  p.Feed("\x1b[<0;30;5", 0.0);
  EXPECT_LT(p.Deadline(), 0) << "no timeout turns it into keys";
  EXPECT_EQ(p.NextKey(0.1), "");
  p.Feed("M", 0.12);
  EXPECT_EQ(p.NextKey(0.12), "");
  p.StepMouse();
  EXPECT_EQ(p.mouse().buttons, 1);
  EXPECT_EQ(p.mouse().x, 29 * 8);
  EXPECT_EQ(p.mouse().y, 4 * 8);
  // Begun, then the rest 5 s later: only the key after it is typed.
  struct Late {
    std::string first, rest;
  };
  for (const Late& l :
       {Late{"\x1b[", "1;5Bx"}, Late{"\x1bO", "Bx"}, Late{"\x1b\x1b[", "Ax"},
        Late{"\x1b[M", "!!!x"}, Late{"\x1b[M!", "!!x"}, Late{"\x1b[<0;1", ";1mx"}}) {
    InputParser q;
    q.Feed(l.first, 0.0);
    EXPECT_EQ(q.NextKey(5.0), "") << l.first;
    q.Feed(l.rest, 5.1);
    std::string key = q.NextKey(5.1);
    if (!key.empty() && key[0] == '\0') key = q.NextKey(5.1);  // the late arrow itself
    EXPECT_EQ(key, "x") << l.first;
    EXPECT_EQ(q.NextKey(5.1), "") << l.first;
  }
}

TEST(InputParser, EndlessSequenceIsDropped) {
  InputParser p;
  p.Feed("\x1b[" + std::string(100, '1'), 0.0);
  p.Feed(std::string(100, '2'), 0.01);
  p.Feed("Ax", 0.02);  // the whole sequence goes, nothing of it is typed
  EXPECT_EQ(p.NextKey(0.02), "x");
  EXPECT_EQ(p.NextKey(0.02), "");
}

TEST(InputParser, AFloodKeepsABoundedQueueAndAQuitTypedAfterIt) {
  InputParser p;
  std::string flood;
  for (int i = 0; i < 2000; ++i) flood += i % 2 ? "x" : "\x1b[B";
  p.Feed(flood, 0.0);
  EXPECT_TRUE(p.Full());
  p.Feed("zQ\x1b[D", 0.0);      // only the quit key finds room
  p.Feed("\x1b[<0;3;4M", 0.0);  // nor is a mouse report queued
  EXPECT_FALSE(p.HasReports());
  std::vector<std::string> keys;
  for (std::string k = p.NextKey(1.0); !k.empty(); k = p.NextKey(1.0)) keys.push_back(k);
  ASSERT_EQ(keys.size(), InputParser::kMaxKeys + 1);
  EXPECT_EQ(keys[0], Ext(80));
  EXPECT_EQ(keys[1], "x");
  EXPECT_EQ(keys.back(), "Q");
  EXPECT_FALSE(p.Full());
  p.Feed("a", 1.0);
  EXPECT_EQ(p.NextKey(1.0), "a") << "room again once the keys were read";
}

// Mouse -----------------------------------------------------------------

std::string Press(int col, int row, int button = 0) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row) +
         "M";
}
std::string Release(int col, int row, int button = 0) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row) +
         "m";
}
std::string Motion(int col, int row, int button = 0) {
  return Press(col, row, button + 32);
}

struct MouseStep {
  int buttons, col, row;
};

// The mouse state each poll sees.
std::vector<MouseStep> Polls(const std::string& bytes, int polls) {
  InputParser p;
  p.Feed(bytes, 0.0);
  std::vector<MouseStep> seen;
  for (int i = 0; i < polls; ++i) {
    p.StepMouse();
    seen.push_back({p.mouse().buttons, p.mouse().x / 8 + 1, p.mouse().y / 8 + 1});
  }
  return seen;
}

void ExpectSteps(const std::vector<MouseStep>& got, const std::vector<MouseStep>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].buttons, want[i].buttons) << "poll " << i;
    EXPECT_EQ(got[i].col, want[i].col) << "poll " << i;
    EXPECT_EQ(got[i].row, want[i].row) << "poll " << i;
  }
}

TEST(InputParserMouse, PressAndReleaseTogetherAreSeenByTwoPolls) {
  ExpectSteps(Polls(Press(5, 7) + Release(5, 7), 3), {{1, 5, 7}, {0, 5, 7}, {0, 5, 7}});
}

// Every report form a terminal may send, each a press and its release in
// one write: two polls see them.
TEST(InputParserMouse, EveryReportFormGivesTheDriverState) {
  struct Form {
    const char* name;
    std::string bytes;
    std::vector<MouseStep> steps;
  };
  const Form forms[] = {
      {"Sgr", "\x1b[<0;30;5M\x1b[<0;30;5m", {{1, 30, 5}, {0, 30, 5}}},
      {"SgrRight", "\x1b[<2;30;5M\x1b[<2;30;5m", {{2, 30, 5}, {0, 30, 5}}},
      {"X10", "\x1b[M >%\x1b[M#>%", {{1, 30, 5}, {0, 30, 5}}},
      {"X10Right", "\x1b[M\x22>%\x1b[M#>%", {{2, 30, 5}, {0, 30, 5}}},
      {"X10Drag", "\x1b[M >%\x1b[M@?&\x1b[M#?&", {{1, 30, 5}, {1, 31, 6}, {0, 31, 6}}},
      {"Utf8X10", "\x1b[M \xc2\x80%\x1b[M#\xc2\x80%", {{1, 80, 5}, {0, 80, 5}}},
      {"Urxvt", "\x1b[32;30;5M\x1b[35;30;5M", {{1, 30, 5}, {0, 30, 5}}},
      {"UrxvtRight", "\x1b[34;30;5M\x1b[35;30;5M", {{2, 30, 5}, {0, 30, 5}}},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    ExpectSteps(Polls(f.bytes, static_cast<int>(f.steps.size())), f.steps);
    InputParser p;
    p.Feed(f.bytes + "k", 0.0);
    EXPECT_EQ(p.NextKey(1.0), "k");
    EXPECT_EQ(p.NextKey(1.0), "");
  }
}

TEST(InputParserMouse, OldFormSplitAcrossReadsWaitsForItsBytes) {
  InputParser p;
  p.Feed("\x1b[M ", 0.0);
  EXPECT_EQ(p.NextKey(1.0), "");
  p.Feed("\xc2", 1.1);
  p.Feed("\x80%", 1.2);
  EXPECT_EQ(p.NextKey(1.2), "");
  p.StepMouse();
  EXPECT_EQ(p.mouse().buttons, 1);
  EXPECT_EQ(p.mouse().x, 79 * 8);
}

TEST(InputParserMouse, SettleAppliesEverythingQueued) {
  InputParser p;
  p.Feed(Press(5, 7) + Release(5, 7) + Motion(9, 9), 0.0);
  p.SettleMouse();
  EXPECT_EQ(p.mouse().buttons, 0);
  EXPECT_EQ(p.mouse().x, 8 * 8);
  EXPECT_FALSE(p.HasReports());
}

// A loop that never reads the mouse (a line editor) keeps a bounded queue;
// the newest reports are the ones still to be seen.
TEST(InputParserMouse, UnreadReportsAreBounded) {
  InputParser p;
  for (int i = 0; i < 1000; ++i) p.Feed(Press(1 + i % 80, 3) + Release(1 + i % 80, 3), 0.0);
  EXPECT_EQ(p.ReportsTaken(), 2000u);
  int steps = 0;
  for (; p.HasReports(); ++steps) p.StepMouse();
  EXPECT_LE(steps, static_cast<int>(InputParser::kMaxReports));
  EXPECT_EQ(p.mouse().buttons, 0);
  EXPECT_EQ(p.mouse().x, (999 % 80) * 8);
}

TEST(InputParserMouse, PixelsAreEightPerCell) {
  InputParser p;
  p.Feed(Press(1, 1), 0);
  p.StepMouse();
  EXPECT_EQ(p.mouse().x, 0);
  EXPECT_EQ(p.mouse().y, 0);
  p.Feed(Press(80, 25, 2), 0);
  p.StepMouse();
  EXPECT_EQ(p.mouse().buttons, 3);
  EXPECT_EQ(p.mouse().x, 79 * 8);
  EXPECT_EQ(p.mouse().y, 24 * 8);
}

TEST(InputParserMouse, DragMovesThePositionWhileHeld) {
  std::string bytes = Press(2, 2) + Motion(5, 3) + Motion(9, 4) + Release(9, 4);
  // The motions collapse, but the reached position is seen held down.
  ExpectSteps(Polls(bytes, 3), {{1, 2, 2}, {1, 9, 4}, {0, 9, 4}});
}

TEST(InputParserMouse, RightButtonAndWheelAndMiddle) {
  ExpectSteps(Polls(Press(3, 4, 2), 1), {{2, 3, 4}});
  ExpectSteps(Polls(Press(3, 4, 64) + Press(3, 4, 65), 1), {{0, 1, 1}});  // wheel: keys only
  ExpectSteps(Polls(Press(3, 4, 1), 1), {{0, 3, 4}});  // middle: not a button of the driver
}

TEST(InputParserMouse, PositionKeptInsideTheScreen) {
  InputParser p;
  p.SetMouseLimits(80, 25);
  p.Feed(Press(120, 40), 0);
  p.StepMouse();
  EXPECT_EQ(p.mouse().x, 79 * 8);
  EXPECT_EQ(p.mouse().y, 24 * 8);
}

TEST(InputParserMouse, MalformedReportsAreSwallowed) {
  for (std::string bad : {"\x1b[<0;5M", "\x1b[<0:1;1;1M", "\x1b[<0;;1M", "\x1b[<0;0;1M",
                          "\x1b[<0;1;1;1M", "\x1b[<0;1;1x", "\x1b[<0;1234567;1M", "\x1b[<;1;1M"}) {
    InputParser p;
    p.Feed(bad + "k", 0.0);
    EXPECT_EQ(p.NextKey(1.0), "k") << bad;
    EXPECT_EQ(p.NextKey(1.0), "") << bad;
    p.StepMouse();
    EXPECT_EQ(p.mouse().buttons, 0) << bad;
    EXPECT_EQ(p.mouse().x, 0) << bad;
  }
}

TEST(InputParserMouse, ReportSplitAcrossReadsIsNotTyped) {
  InputParser p;
  p.Feed("\x1b[<0;1", 0.0);
  EXPECT_EQ(p.NextKey(0.01), "");
  p.Feed("2;3M", 0.02);
  EXPECT_EQ(p.NextKey(0.02), "");
  p.StepMouse();
  EXPECT_EQ(p.mouse().buttons, 1);
  EXPECT_EQ(p.mouse().x, 11 * 8);
}

// Paste -------------------------------------------------------------------

TEST(InputParserPaste, TypedOnlyWhileAcceptedAndNeverItsControlBytes) {
  const std::string paste = "\x1b[200~ab\r\nc\x1b[Bé\t\x7f\x1b[201~";
  for (bool accept : {true, false}) {
    InputParser p;
    p.AcceptPaste(accept);
    p.Feed(paste + "z\r", 0.0);
    std::vector<std::string> keys;
    for (std::string k = p.NextKey(1.0); !k.empty(); k = p.NextKey(1.0)) keys.push_back(k);
    // The ESC of a pasted sequence is a control byte: the rest is text.
    std::vector<std::string> want =
        accept ? std::vector<std::string>{"a", "b", "c", "[", "B", "\x82", "z", "\r"}
               : std::vector<std::string>{"z", "\r"};
    EXPECT_EQ(keys, want) << accept;
  }
}

// French capitals cp437 has no cell for (Â, Ê, À, Œ) and the typographic
// quote: typed into a text field as their nearest letters, the way the
// listing's own text is decoded, so no letter of a word is lost; an
// unknown character is never typed as "?", a wildcard. Outside a field
// they stay dropped: "À" is no menu's A.
TEST(InputParserField, LettersWithoutACp437CellAreTypedAsTheirNearestLetters) {
  const std::string typed =
      "CH\xc3\x82TEAUX \xc3\x8atre \xc3\x80 \xc5\x92uvre l\xe2\x80\x99\xf0\x9f\x98\x80.";
  const std::string pasted = "\x1b[200~" + typed + "\x1b[201~";
  for (const std::string& bytes : {typed, pasted}) {
    for (bool field : {true, false}) {
      InputParser p;
      p.AcceptPaste(field);
      p.Feed(bytes, 0.0);
      std::string text;
      for (std::string k = p.NextKey(1.0); !k.empty(); k = p.NextKey(1.0)) text += k;
      std::string want = field ? "CHATEAUX Etre A OEuvre l'." : "CHTEAUX tre  uvre l.";
      if (!field && bytes == pasted) want.clear();
      EXPECT_EQ(text, want) << field << (bytes == pasted);
    }
  }
}

// A BBS caller whose client sends UTF-8: the same letters.
TEST(InputParserField, ACp437CallersUtf8CapitalIsItsNearestLetter) {
  for (bool field : {true, false}) {
    InputParser p(true, true, true);
    p.AcceptPaste(field);
    p.Feed("CH\xc3\x82TEAUX \xc5\x92", 0.0);
    std::string text;
    for (std::string k = p.NextKey(1.0); !k.empty(); k = p.NextKey(1.0)) text += k;
    EXPECT_EQ(text, field ? "CHATEAUX OE" : "CHTEAUX ") << field;
  }
}

TEST(InputParserPaste, SplitAcrossReadsAnywhere) {
  const std::string bytes = "\x1b[200~x\xc3\xa9y\x1b[201~q";
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    for (bool accept : {true, false}) {
      InputParser p;
      p.AcceptPaste(accept);
      p.Feed(bytes.substr(0, cut), 0.0);
      EXPECT_EQ(p.Deadline() < 0 || !p.HasKey(), true);
      p.Feed(bytes.substr(cut), 0.01);
      std::vector<std::string> keys;
      for (std::string k = p.NextKey(1.0); !k.empty(); k = p.NextKey(1.0)) keys.push_back(k);
      std::vector<std::string> want =
          accept ? std::vector<std::string>{"x", "\x82", "y", "q"} : std::vector<std::string>{"q"};
      EXPECT_EQ(keys, want) << "cut at " << cut << (accept ? " accepted" : " dropped");
    }
  }
}

TEST(InputParserMouse, ClearForgetsHeldButtons) {
  InputParser p;
  p.Feed(Press(4, 4) + "a", 0.0);
  p.StepMouse();
  p.Clear();
  EXPECT_EQ(p.mouse().buttons, 0);
  EXPECT_EQ(p.NextKey(1.0), "");
  EXPECT_FALSE(p.HasPending());
}

}  // namespace

TEST(InputParser, ATailIsResolvedAtItsOwnDeadline) {
  // The deadline and the timeout test round alike: reading at the deadline
  // resolves the tail, so a caller that waits for it never waits again.
  for (const char* tail : {"\xe2\x82", "\x1b"}) {
    InputParser p(false);
    p.Feed(tail, 0.12);
    double due = p.Deadline();
    ASSERT_GE(due, 0);
    p.NextKey(due);
    EXPECT_LT(p.Deadline(), 0) << "tail of " << std::strlen(tail) << " bytes";
  }
}

namespace {

// Where a terminal or its link joins a lone Escape to the next key (GNU
// screen while the mouse is on, a BBS link), ESC and a printable byte (or
// a second ESC) are Escape and then that key; sequences stay whole. The
// same bytes elsewhere are Alt chords, dropped.
TEST(InputParser, EscapeJoinedToTheNextKeyIsEscapeThenTheKey) {
  struct Case {
    std::string bytes;
    std::vector<std::string> joined;
    std::vector<std::string> chords;
  };
  for (const Case& c : {
           Case{"\x1bq", {"\x1b", "q"}, {}}, Case{"\x1b ", {"\x1b", " "}, {}},
           Case{"a\x1bRb", {"a", "\x1b", "R", "b"}, {"a", "b"}},
           Case{"\x1b\x1b", {"\x1b", "\x1b"}, {}}, Case{"\x1b\x1b[B", {"\x1b", Ext(80)}, {}},
           Case{"\x1b[B\x1bOA", {Ext(80), Ext(72)}, {Ext(80), Ext(72)}},
           Case{"\x1b\r", {}, {}},  // a control byte is no key to join
       }) {
    InputParser joined(false, true);
    joined.Feed(c.bytes, 0.0);
    std::vector<std::string> keys;
    for (std::string k = joined.NextKey(1.0); !k.empty(); k = joined.NextKey(1.0))
      keys.push_back(k);
    EXPECT_EQ(keys, c.joined) << c.bytes.substr(1);
    EXPECT_EQ(KeysOf(c.bytes), c.chords) << c.bytes.substr(1);
  }
  // A cp437 BBS terminal: a byte above 127 is a key too.
  InputParser bbs(true, true);
  bbs.Feed("\x1b\x82", 0.0);
  EXPECT_EQ(bbs.NextKey(1.0), "\x1b");
  EXPECT_EQ(bbs.NextKey(1.0), "\x82");
}

}  // namespace

namespace {

// A door's caller or a BBS TERM: the ANSI-BBS forms of SyncTERM and its
// kind are keys, and a UTF-8 caller's letters are letters, on a link that
// otherwise carries cp437.
std::vector<std::string> BbsKeysOf(const std::string& bytes) {
  InputParser p(true, true, true);
  p.Feed(bytes, 0.0);
  std::vector<std::string> keys;
  for (std::string k = p.NextKey(1.0); !k.empty(); k = p.NextKey(1.0)) keys.push_back(k);
  return keys;
}

TEST(BbsKeys, TheAnsiBbsFormsOnlyWhereAsked) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> bbs;    // on a door link or a BBS TERM
    std::vector<std::string> other;  // elsewhere: ignored as before
  } cases[] = {
      {"Home", "\x1b[H", {Ext(71)}, {Ext(71)}},
      {"End", "\x1b[K", {Ext(79)}, {}},
      {"PgUp", "\x1b[V", {Ext(73)}, {}},
      {"PgDn", "\x1b[U", {Ext(81)}, {}},
      {"TheUsualFormsStill",
       "\x1b[F\x1b[5~\x1b[6~",
       {Ext(79), Ext(73), Ext(81)},
       {Ext(79), Ext(73), Ext(81)}},
      {"WithANumberTheyAreNotKeys", "\x1b[2K\x1b[1Ux", {"x"}, {"x"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BbsKeysOf(c.bytes), c.bbs) << c.name;
    EXPECT_EQ(KeysOf(c.bytes), c.other) << c.name;
  }
}

TEST(BbsKeys, AUtf8CallersLetterIsThatLetter) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> keys;
  } cases[] = {
      {"Utf8Letters", "é€àÇ", {"\x82", "\x85", "\x80"}},  // "€" has no cp437 byte: dropped
      {"Cp437Letters", "\x82\x85\x80", {"\x82", "\x85", "\x80"}},
      {"Utf8BoxAndGreek", "║ß", {"\xba", "\xe1"}},
      // cp437 bytes that do not make a UTF-8 character stay themselves.
      {"Cp437PairNotUtf8", "\xc3\x28", {"\xc3", "("}},
      {"LoneLeadByte", "\xc3", {"\xc3"}},
      {"OverlongIsNotALetter", "\xc1\x81", {"\xc1", "\x81"}},
  };
  for (const Case& c : cases) EXPECT_EQ(BbsKeysOf(c.bytes), c.keys) << c.name;

  // A character split across two reads is still one letter.
  InputParser p(true, true, true);
  p.Feed("\xc3", 0.0);
  EXPECT_EQ(p.NextKey(0.01), "");
  p.Feed("\xa9", 0.02);
  EXPECT_EQ(p.NextKey(0.03), "\x82");
}

}  // namespace
