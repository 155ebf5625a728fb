/*
 * Pins the conversions between numbers and text in both directions, the rounding to integers and
 * the filling of a # field inside a text. The tests are tables of inputs and expected results and
 * share no state. A value beyond the range of its conversion, infinity and NaN included, must
 * raise RunError instead of giving a wrong number.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/cp437.h"
#include "common/errors.h"
#include "common/numtext.h"

TEST(NumText, SinglePrecisionStandardForm) {
  // A blank takes the place of the minus sign, and no zero stands before the point. Seven digits
  // are kept: 1234567 is printed whole, while 12345678 is rounded to 1.234568 with an exponent.
  struct Case {
    float v;
    const char* text;
  } cases[] = {
      {0.0f, " 0"},
      {5.0f, " 5"},
      {-3.0f, "-3"},
      {0.5f, " .5"},
      {-0.25f, "-.25"},
      {37.5f, " 37.5"},
      {2400.0f, " 2400"},
      {1234567.0f, " 1234567"},
      {1.0f / 3.0f, " .3333333"},
      {10000000.0f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {1e-9f, " 1E-09"},
      {123.456f, " 123.456"},
      {-1e10f, "-1E+10"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumText(c.v), c.text) << c.v;
}

TEST(NumText, DoublePrecisionKeepsSixteenDigits) {
  EXPECT_EQ(NumTextD(999.0), " 999");
  EXPECT_EQ(NumTextD(123456.0), " 123456");
  EXPECT_EQ(NumTextD(0.0), " 0");
  EXPECT_EQ(NumTextD(1.234), " 1.234");
  EXPECT_EQ(NumTextD(-12.0), "-12");
  EXPECT_EQ(NumTextD(1234567890123.0), " 1234567890123");
  // 1e17 would need 18 digits, so it gets an exponent, spelled D in double precision.
  EXPECT_EQ(NumTextD(1e17), " 1D+17");
}

TEST(NumberReading, FromText) {
  // Blanks, tabs and line ends are skipped even between digits, and the first character that
  // cannot continue the number ends it. "1E3x" gives 1000, but the E of "12E" has no digits after
  // it and is dropped.
  struct Case {
    const char* text;
    double v;
  } cases[] = {
      {"  123456", 123456},
      {"   1 234", 1234},
      {"  1234 0", 12340},
      {"1.234.56", 1.234},
      {"  12K", 12},
      {"        ", 0},
      {"", 0},
      {"abc", 0},
      {"-3", -3},
      {" .5", 0.5},
      {"\t7\n", 7},
      {"1E3x", 1000},
      {"12E", 12},
      {"+4", 4},
      {"-", 0},
      {"1 2\r3", 123},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ReadNumber(c.text), c.v) << '"' << c.text << '"';
}

TEST(NumberReading, FromFileLineStopsAtBlankOrComma) {
  EXPECT_EQ(ReadNumberField(" 1 "), 1);
  // ReadNumber would skip the inner blank and join the digits to 4217.
  EXPECT_EQ(ReadNumberField("  42 17"), 42);
  EXPECT_EQ(ReadNumberField("3,5"), 3);
  EXPECT_EQ(ReadNumberField("-2"), -2);
  EXPECT_EQ(ReadNumberField(""), 0);
  EXPECT_FLOAT_EQ(static_cast<float>(ReadNumberField(" 1.5 ")), 1.5f);
}

TEST(Rounding, TiesGoToEven) {
  EXPECT_EQ(ToInt16(2.5), 2);
  EXPECT_EQ(ToInt16(3.5), 4);
  EXPECT_EQ(ToInt16(-2.5), -2);
  EXPECT_EQ(ToInt16(2.4), 2);
  // The range applies to the rounded value: -32768.4 becomes -32768 and fits, while 32767.5 is a
  // tie that goes to 32768 and overflows.
  EXPECT_EQ(ToInt16(-32768.4), -32768);
  EXPECT_EQ(ToInt16(32767.4), 32767);
}

TEST(Rounding, SixteenBitOverflowRaises) {
  for (double v : {32767.5, 32768.0, -32769.0, 1e9, static_cast<double>(NAN)}) {
    try {
      ToInt16(v);
      // Reached only when nothing was thrown. EXPECT_THROW would not let the test look at the
      // error's code and text.
      ADD_FAILURE() << v;
    } catch (const RunError& e) {
      EXPECT_EQ(e.code, ErrCode::Overflow);
      EXPECT_EQ(e.Report(), "Overflow");
    }
  }
  EXPECT_THROW(ToInt32(3e9), RunError);
  EXPECT_EQ(ToInt32(70000.0), 70000);
}

TEST(Overflow, NumbersBeyondTheRange) {
  // A size field of eight characters can hold a number no real can.
  for (const char* text : {"1E999999", "-1D400", "  9 E 9999"}) {
    try {
      ReadNumber(text);
      ADD_FAILURE() << text;
    } catch (const RunError& e) {
      EXPECT_EQ(e.code, ErrCode::Overflow) << text;
    }
  }
  EXPECT_THROW(ReadNumberField(" 1E400 "), RunError);
  EXPECT_EQ(ReadNumber("1E-999"), 0);  // too small is zero
  EXPECT_THROW(NumTextD(INFINITY), RunError);
  EXPECT_THROW(NumText(-INFINITY), RunError);
  EXPECT_THROW(NumTextD(NAN), RunError);
}

TEST(FormatUsing, ThreePlacesTwoDecimals) {
  EXPECT_EQ(FormatUsing("###.##", 1.0f), "  1.00");
  EXPECT_EQ(FormatUsing("###.##", 12.5f), " 12.50");
  EXPECT_EQ(FormatUsing("###.##", 2.346f), "  2.35");
  // 0.125 is an exact tie and goes up to 0.13, not to the even 0.12 as ToInt16's rule would have
  // it.
  EXPECT_EQ(FormatUsing("###.##", 0.125), "  0.13");
  EXPECT_EQ(FormatUsing("###.##", -1.5), " -1.50");
  // Four digits do not fit three places, so the number is printed whole behind a "%" instead of
  // being cut.
  EXPECT_EQ(FormatUsing("###.##", 1000.0), "%1000.00");
}

TEST(FormatUsing, LongFieldsAndValuesWhole) {
  std::string big = FormatUsing("##", 1e100);  // "%" and all 101 digits
  EXPECT_EQ(big.size(), 102u);
  EXPECT_EQ(big.substr(0, 3), "%10");
  // More places than a double can scale to.
  EXPECT_EQ(FormatUsing("#." + std::string(400, '#'), 0.0), "0." + std::string(400, '0'));
  EXPECT_THROW(FormatUsing("##", INFINITY), RunError);
  EXPECT_THROW(FormatUsing("##", NAN), RunError);
}

TEST(FormatUsing, TextAroundTheFieldStays) {
  EXPECT_EQ(FormatUsing("│  Version ###.##                   │"_cp, 2.346f),
            "│  Version   2.35                   │"_cp);
  EXPECT_EQ(FormatUsing("soit ##. fin", 12.0), "soit 12. fin");  // a point after the field is text
  // Without a # there is no place for the number, which is an error.
  EXPECT_THROW(FormatUsing("Version", 1.0), RunError);
}
