// Who a door caller is and when they last looked: the drop file's caller
// fields, the caller's key, the dates of DOOR.SYS and of the date line,
// and the visit file's text.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "main/dropfile.h"
#include "main/visits.h"

namespace {

// Ends each line with CR LF, the last one included.
std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

TEST(Visits, TheDropFileNamesTheCaller) {
  struct Case {
    const char* name;
    std::string bytes;
    int record;
    std::string alias, scan;
  };
  std::vector<std::string> door32 = {"0",       "0",  "38400", "BBS", "17", "Jean Dupont",
                                     "jdupont", "20", "30",    "1",   "3"};
  std::vector<std::string> no_record = door32;
  // An empty record line is not an error: the drop file still parses and the record becomes -1,
  // which is distinct from user number 0.
  no_record[4] = "";
  std::vector<std::string> door_sys(52, "0");
  door_sys[0] = "COM1:";
  door_sys[9] = "JEAN DUPONT";
  door_sys[19] = "GR";
  door_sys[25] = "412";
  door_sys[35] = "JD";
  door_sys[42] = "11/12/26";
  // Keeps indexes 0 to 20, which cuts off the record at 25, the alias at 35 and the scan date at
  // 42. The record then becomes -1, the alias falls back to the name at index 9 and the date stays
  // empty.
  std::vector<std::string> short_sys(door_sys.begin(), door_sys.begin() + 21);
  const Case cases[] = {
      {"DOOR32.SYS", Lines(door32), 17, "jdupont", ""},
      {"DOOR32.SYS", Lines(no_record), -1, "jdupont", ""},
      {"DOOR.SYS", Lines(door_sys), 412, "JD", "11/12/26"},
      {"DOOR.SYS", Lines(short_sys), -1, "JEAN DUPONT", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    DropFile d;
    std::string error;
    ASSERT_TRUE(ParseDropFile(c.name, c.bytes, d, error)) << error;
    EXPECT_EQ(d.user_record, c.record);
    EXPECT_EQ(d.alias, c.alias);
    EXPECT_EQ(d.last_scan, c.scan);
  }
}

TEST(Visits, ACallerIsKnownByNumberElseByName) {
  // A number of 0 or more wins over the name, and 0 counts as a number even with an empty name.
  EXPECT_EQ(CallerKey(17, "jdupont"), "#17");
  EXPECT_EQ(CallerKey(0, ""), "#0");
  // With -1 the name is used, trimmed and in lower case, so different spellings give one key. The
  // different first characters keep a caller named 17 apart from number 17.
  EXPECT_EQ(CallerKey(-1, "  JDupont "), "@jdupont");
  EXPECT_EQ(CallerKey(-1, "ÉLODIE"_cp), "@élodie"_cp);
  EXPECT_EQ(CallerKey(-1, "   "), "");
}

// Gives midnight in local time. The -1 in tm_isdst lets mktime work out whether summer time
// applies on that day.
uint32_t Midnight(int day, int month, int year) {
  std::tm tm{};
  tm.tm_mday = day;
  tm.tm_mon = month - 1;
  tm.tm_year = year - 1900;
  tm.tm_isdst = -1;
  return static_cast<uint32_t>(std::mktime(&tm));
}

// DayStartFrom reads the month first and accepts two-digit years, 99 being 1999 and 26 being 2026.
// DayStartFromFrench reads the day first and wants four digits. Both return 0 for a text that is
// no date, including days that don't exist such as 30 February; mktime alone would roll that over
// into March.
TEST(Visits, DatesAsDoorSysAndTheUserWriteThem) {
  struct Case {
    const char* text;
    bool french;
    uint32_t want;
  };
  const Case cases[] = {
      {"11/12/26", false, Midnight(12, 11, 2026)},
      {"11-12-2026", false, Midnight(12, 11, 2026)},
      {"01.31.99", false, Midnight(31, 1, 1999)},
      {"02/30/26", false, 0},
      {"13/01/26", false, 0},
      {"", false, 0},
      {"11/12/2026x", false, 0},
      {"11/12", false, 0},
      {"12/11/2026", true, Midnight(12, 11, 2026)},
      {"31/02/2026", true, 0},
      {"12/11/26", true, 0},
      {"JJ/MM/AAAA", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.french ? DayStartFromFrench(c.text) : DayStartFrom(c.text), c.want);
  }
  // An hour past midnight must still give the same day.
  EXPECT_EQ(FrenchDay(Midnight(12, 11, 2026) + 3600), "12/11/2026");
}

TEST(Visits, TheVisitFileReadsBackAndRefusesAnythingElse) {
  const std::string key = "/srv/bbs/FILES.LST\n#17";
  // The run number needs more than 32 bits, so a narrower field would show up as a mismatch.
  Visit v{1800000000, 123456789012345ull, 1700000000};
  std::string text = VisitText(key, v);
  Visit back;
  ASSERT_TRUE(ReadVisitText(text, key, back));
  EXPECT_EQ(back.last, v.last);
  EXPECT_EQ(back.run, v.run);
  EXPECT_EQ(back.before, v.before);
  // The key is stored in the text, so a visit written for #18 must be refused when read for #17.
  const std::string bad[] = {
      "",
      text.substr(0, text.size() - 2),            // truncated
      VisitText("/srv/bbs/FILES.LST\n#18", v),    // another caller's
      text.substr(0, text.size() - 3) + "x\r\n",  // not a number
      VisitText(key, Visit{100, 1, 200}),         // a look before the one before
      "Ceci n'est pas un fichier de visite.\r\n",
  };
  for (const std::string& b : bad) EXPECT_FALSE(ReadVisitText(b, key, back)) << b;
}

}  // namespace
