/*
 * Checks which listing lines count as entries or area headers and how an entry's size is read. The
 * size cases go the whole way: a two-line file is written, ExtractArea takes area 1 from it, and
 * the result is read from the shared V at index 1. The other tests call the line checks directly.
 */
#include <gtest/gtest.h>

#include "main/listing.h"
#include "screen/listing_fixture.h"

namespace {

struct SizeCase {
  const char* what;
  std::string line;
  double size;
};

const std::string kName = "A.ZIP       ";  // columns 1 to 12

// In the date case columns 13 to 20 hold "  1234 0"; blanks are skipped, so the date's first digit
// joins the number and makes 12340.
const SizeCase kSizeCases[] = {
    {"right-aligned digits", kName + "  123456 desc", 123456},
    {"blank inside the number", kName + "   1 234 desc", 1234},
    {"date starting in column 20", kName + "  1234 01-01-94", 12340},
    {"second point ends the number", kName + "1.234.56", 1.234},
    {"unit letter ends the number", kName + "  12K desc", 12},
    {"blanks only", kName + "         desc", 0},
    {"tab is skipped", kName + "\t     42", 42},
    {"minus sign", kName + "    -512", -512},
    {"only columns 13 to 20 count", kName + "9999999912", 99999999},
    {"line of 12 characters", kName, 0},
    {"shorter line", "A.ZIP", 0},
};

class SizeColumnTest : public ListingTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeColumnTest, SizeIsTheNumberReadFromColumns13To20) {
  const SizeCase& c = GetParam();
  WriteFile("files.lst", CrLf({"Zone 1", c.line}));
  float count = 0;
  ExtractArea(1, count);
  ASSERT_EQ(count, 1) << c.what;
  EXPECT_EQ(V.EntrySizes[1], c.size) << c.what;
  EXPECT_EQ(V.EntryNames[1], c.line.substr(0, 12)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, SizeColumnTest, ::testing::ValuesIn(kSizeCases));

TEST(ListingRules, EntryLineHasAPointInColumns1To9) {
  // The point of "12345678." is in column 9 and counts; that of "123456789.ZIP" is in column 10
  // and does not.
  const std::pair<const char*, bool> kLines[] = {
      {"PROG.ZIP     12", true}, {"12345678.", true}, {"123456789.ZIP", false},
      {"README", false},         {"  Ed. 2", true},   {"", false},
  };
  for (auto [line, entry] : kLines) EXPECT_EQ(IsEntryLine(line), entry) << line;
}

TEST(ListingRules, HeaderLineContainsTheMarkerExactly) {
  V.AreaMarker = "Zone";
  const std::pair<const char*, bool> kLines[] = {
      {"Zone 1", true}, {"x Zone", true}, {"zone 1", false}, {"ZONE", false}, {"", false},
  };
  for (auto [line, header] : kLines) EXPECT_EQ(IsHeaderLine(line), header) << line;
  // An empty marker is found even in a single blank, but an empty line is still no header.
  V.AreaMarker = "";
  EXPECT_TRUE(IsHeaderLine(" "));
  EXPECT_FALSE(IsHeaderLine(""));
}

}  // namespace
