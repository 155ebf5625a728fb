/*
 * Checks how TransferTimeText turns the size of a listing entry into a time text and a rate. It
 * takes its input from the global V, where CpsChoice selects the rate and the entry number indexes
 * EntrySizes. Each test therefore resets V and fills those fields before the call, then looks at
 * the two output arguments or the RunError.
 */
#include <gtest/gtest.h>

#include "common/errors.h"
#include "main/state.h"
#include "main/transfer.h"

namespace {

// The expected seconds are the whole part plus one: 84.4 s leaves 24.4 after the minute and shows
// 25s. Minutes are split off first, so 59.5 shows 60s and not 1mn.
struct TimeCase {
  const char* what;
  int32_t choice;
  double size;
  const char* text;
};

// Choice 99 has the rate 1, so the size is t in seconds.
const TimeCase kTimeCases[] = {
    {"size 0", 3, 0, " 1s"},
    {"size 0 at 37.5", 0, 0, " 1s"},
    {"143 bytes at 2400: below a second", 3, 143, " 1s"},
    {"t = 59.5", 99, 59.5, " 60s"},
    {"t = 60 exactly", 99, 60, " 1mn 1s"},
    {"t = 84.4", 99, 84.4, " 1mn 25s"},
    {"t = 2 hours exactly", 99, 7200, " 2h 1s"},
    {"t = 1 hour and 60 seconds", 99, 3660, " 1h 1mn 1s"},
    {"999 bytes at 37.5", 0, 999, " 27s"},
    {"999 bytes at rate 1", 99, 999, " 16mn 40s"},
    {"185h 11mn 6.67s", 99, 185 * 3600 + 11 * 60 + 6.67, " 185h 11mn 7s"},
    {"t = 60 at 2400 cps", 3, 144000, " 1mn 1s"},
    {"negative size", 99, -3.5, "-3s"},
    {"negative size above -1", 99, -0.5, " 0s"},
};

class TransferTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TransferTimeTest, TextOfTheTable) {
  const TimeCase& c = GetParam();
  V = VorlixState{};
  V.CpsChoice = c.choice;
  V.EntrySizes = {0, 5, c.size};
  float entry = 2;
  // Old text must be replaced, not appended to.
  std::string text = "old";
  float rate = 0;
  TransferTimeText(entry, text, rate);
  EXPECT_EQ(text, c.text) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, TransferTimeTest, ::testing::ValuesIn(kTimeCases));

TEST(TransferRate, RateOfEveryChoice) {
  // Choices outside 0 to 7 get the rate 1.
  const std::pair<int32_t, float> kRates[] = {{0, 37.5f}, {1, 150},  {2, 1800},  {3, 2400},
                                              {4, 3600},  {5, 4200}, {6, 5000},  {7, 14400},
                                              {8, 1},     {-1, 1},   {100000, 1}};
  V = VorlixState{};
  V.EntrySizes = {0, 1000};
  for (auto [choice, expected] : kRates) {
    V.CpsChoice = choice;
    float entry = 1;
    std::string text;
    float rate = 0;
    TransferTimeText(entry, text, rate);
    EXPECT_EQ(rate, expected) << "choice " << choice;
  }
}

TEST(TransferRate, EntryOutsideTheTablesFails) {
  V = VorlixState{};
  V.EntrySizes = {0, 1000};
  // The sizes have indexes 0 and 1, so entry 2 is just past the end.
  float entry = 2;
  std::string text;
  float rate = 0;
  EXPECT_THROW(TransferTimeText(entry, text, rate), RunError);
}

TEST(TransferRate, TimeTooLargeForASingleIsAnOverflow) {
  V = VorlixState{};
  V.CpsChoice = 99;
  // 1e300 fits a double but exceeds the single's limit of about 3.4e38.
  V.EntrySizes = {0, 1e300};
  float entry = 1;
  std::string text;
  float rate = 0;
  try {
    TransferTimeText(entry, text, rate);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, ErrCode::Overflow);
  }
}

}  // namespace
