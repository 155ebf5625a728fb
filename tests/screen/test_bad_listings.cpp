// Listings as careless or hostile as they come, through the load sequence
// (index, extract area 1, the viewer's first frame): each opens with the
// tables it should have or raises the run-time error the trap takes, and
// the tables never hold more than the listing gives them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "common/dos/textfile.h"
#include "common/errors.h"
#include "common/numtext.h"
#include "main/listing.h"
#include "main/listing_search.h"
#include "main/state.h"
#include "main/viewer.h"
#include "screen/listing_fixture.h"
#include "support/memory_figures.h"

namespace fs = std::filesystem;

namespace {

struct BadListing {
  const char* name;
  std::string bytes;
  long areas;                           // AreaNames holds this many names
  long entries;                         // entries of area 1
  std::vector<std::string> names = {};  // when given, EntryNames 1.. exactly
};

void PrintTo(const BadListing& c, std::ostream* os) {
  *os << c.name;
}

const std::string k10MB(10 << 20, 'x');

std::vector<BadListing> Cases() {
  using namespace std::string_literals;
  return {
      {"NulBytes", "Zone\0 1\r\nA\0B.ZIP      10\0\r\n\0\r\n"s, 1, 1, {"A\0B.ZIP     "s}},
      {"RawEscapes",
       "Zone \x1b[2J\x1b]0;t\x07\r\n\x1b[31mX.ZIP   5 \x1b"
       "c\r\n",
       1,
       1,
       {"\x1b[31mX.ZIP  "}},
      {"TenMegabyteEntryLine",
       "Zone 1\r\nBIG.ZIP        7 " + k10MB + "\r\nNEXT.ZIP       3\r\n",
       1,
       2,
       {"BIG.ZIP     ", "NEXT.ZIP    "}},
      {"TenMegabyteHeaderLine", "Zone 1 " + k10MB + "\r\nA.ZIP          1\r\n", 1, 1},
      // Only a line's first 64 KB are read: a marker past them makes no area.
      {"MarkerPastWhatIsKept", k10MB + " Zone 1\r\nA.ZIP          1\r\n", 0, 0},
      {"TenMegabyteLineWithoutMarker", "Zone 1\r\n" + k10MB + "\r\nA.ZIP          1\r\n", 1, 1},
      {"NoLineEndAtAll", "Zone 1 F.ZIP      12", 1, 0},
      {"LastLineWithoutEnd", "Zone 1\r\nF.ZIP       12", 1, 1, {"F.ZIP       "}},
      {"MixedLineEnds",
       "Zone 1\rA.ZIP        1\nB.ZIP        2\r\nZone 2\n\rC.ZIP  3\r",
       2,
       2,
       {"A.ZIP       ", "B.ZIP       "}},
      {"CtrlZInTheMiddle", "Zone 1\r\nA.ZIP        1\r\n\x1aZone 2\r\nB.ZIP  2\r\n", 1, 1},
      {"Utf8Text",
       "══ Zone é ══\r\nCAFÉ.ZIP    1 café crème\r\nB.ZIP   2\r\n",
       1,
       2,
       {"CAF\x90.ZIP    ", "B.ZIP   2"}},  // read as UTF-8: É is one cell
      {"EmptyFile", "", 0, 0},
      {"OnlyLineEnds", "\r\n\n\r\r\n", 0, 0},
  };
}

class BadListings : public ListingTest, public ::testing::WithParamInterface<BadListing> {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    V.LineStart = 1;
    V.LineLength = 53;
    V.CpsChoice = 3;
    WriteFile("tagList", "logo\r\n");
    RecordSpinner(0, 0);
  }
};

TEST_P(BadListings, OpenWithTheirTables) {
  const BadListing& c = GetParam();
  WriteFile("files.lst", c.bytes);
  float count = -1;
  IndexAreas(count);
  EXPECT_EQ(count, c.areas);
  EXPECT_EQ(V.AreaNames.size(), static_cast<size_t>(c.areas + 1));
  V.AreaCount = count;
  V.AreaCountInt = ToInt32(count);
  V.CurrentArea = 1;
  ExtractArea(V.CurrentArea, V.EntryCount);
  V.EntryCountInt = ToInt32(V.EntryCount);
  EXPECT_EQ(V.EntryCount, c.entries);
  EXPECT_EQ(V.EntryNames.size(), static_cast<size_t>(c.entries + 1));
  EXPECT_EQ(V.EntrySizes.size(), static_cast<size_t>(c.entries + 1));
  if (!c.names.empty()) {
    EXPECT_EQ(std::vector<std::string>(V.EntryNames.begin() + 1, V.EntryNames.end()), c.names);
  }
  // The viewer's first frame reads the area file for entry 1.
  float area = V.CurrentArea;
  EXPECT_THROW(ViewEntries(area), ScriptStop);
}

INSTANTIATE_TEST_SUITE_P(Listings, BadListings, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

using BadListingFiles = BadListings;

TEST_F(BadListingFiles, AFolderGivenAsTheListingRaisesAndEmptiesTheAreaTable) {
  fs::create_directory(dir_ + "/files.lst");
  V.AreaNames = {"", "old"};
  float count = -1;
  try {
    IndexAreas(count);
    ADD_FAILURE() << "a folder was read as a listing";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, ErrCode::FileNotFound);
  }
  EXPECT_EQ(count, -1);
  EXPECT_EQ(V.AreaNames.size(), 1u);
  EXPECT_THROW(ExtractArea(1, count), RunError);
}

TEST_F(BadListingFiles, AMillionAreasAreAllNamed) {
  std::string listing;
  listing.reserve(16 << 20);
  for (int i = 1; i <= 1000000; ++i) listing += "Zone " + std::to_string(i) + "\r\n";
  listing += "LAST.ZIP     123\r\n";
  WriteFile("files.lst", listing);
  float count = 0;
  IndexAreas(count);
  EXPECT_EQ(count, 1000000);
  ASSERT_EQ(V.AreaNames.size(), 1000001u);
  EXPECT_EQ(V.AreaNames[1000000], "Zone 1000000");
  ExtractArea(1000000, V.EntryCount);
  EXPECT_EQ(V.EntryCount, 1);
  EXPECT_EQ(V.EntryNames.size(), 2u);
  EXPECT_EQ(ReadFile("tmp"), "Zone 1000000\r\nLAST.ZIP     123\r\n");
}

// A size no real can hold reads as 0, like a field with no number; the
// entry shows and the area after it loads as well.
TEST_F(BadListingFiles, ASizeTooLargeForANumberReadsAsZero) {
  WriteFile("files.lst",
            "Zone 1\r\nHUGE.ZIP    9E999999 trop\r\nB.ZIP         12\r\nZone 2\r\nC.ZIP 1\r\n");
  float count = 0;
  IndexAreas(count);
  ASSERT_EQ(count, 2);
  V.AreaCount = count;
  V.AreaCountInt = 2;
  for (int pass = 0; pass < 2; ++pass) {  // choosing the area again too
    V.CurrentArea = 1;
    ExtractArea(V.CurrentArea, V.EntryCount);
    V.EntryCountInt = ToInt32(V.EntryCount);
    ASSERT_EQ(V.EntryCount, 2);
    EXPECT_EQ(V.EntrySizes[1], 0.0);
    EXPECT_EQ(V.EntrySizes[2], 12.0);
  }
  float area = 1;
  EXPECT_THROW(ViewEntries(area), ScriptStop);
  EXPECT_NE(Row(5).find("HUGE.ZIP : 0 octets"), std::string::npos) << Row(5);
}

// An area far longer than the area file holds: the tables stop with it.
TEST_F(BadListingFiles, AHugeAreaKeepsTheTablesToTheAreaFileLimit) {
  std::string listing = "Zone 1\r\n";
  for (int i = 0; i < 50000; ++i) listing += "F.ZIP      " + std::to_string(i % 10) + "\r\n";
  WriteFile("files.lst", listing);
  float count = 0;
  IndexAreas(count);
  ExtractArea(1, V.EntryCount);
  EXPECT_EQ(V.EntryCount, 20000);
  EXPECT_EQ(V.EntryNames.size(), 20001u);
  EXPECT_EQ(V.EntrySizes.size(), 20001u);
}

// A figure of /proc/self/status in kB.
long StatusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, field.size(), field) == 0) return std::stol(line.substr(field.size()));
  return -1;
}

// Memory never follows the longest line: a line of 512 MB inside an area
// and a header of 1 GB without a line end (holes of a sparse file, read as
// NUL bytes) are read with a few buffers of 64 KB; what is kept of them is
// their first 64 KB.
TEST_F(BadListingFiles, AHugeLineCostsNoMemory) {
  struct Case {
    const char* name;
    std::string head;
    off_t hole;  // NUL bytes after the head
    std::string tail;
    long entries;
  } cases[] = {
      {"a line of 512 MB", "Zone 1\r\nA.ZIP          1 ", off_t{512} << 20, "\r\nB.ZIP   2\r\n", 2},
      {"1 GB without a line end", "Zone 1 ", off_t{1} << 30, "", 0},
  };
  const std::string path = dir_ + "/files.lst";
  for (const Case& c : cases) {
    WriteFile("files.lst", c.head);
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.head.size()) + c.hole), 0);
    std::ofstream(path, std::ios::binary | std::ios::app) << c.tail;
    long before = StatusKb("VmRSS:");
    float count = 0;
    IndexAreas(count);
    ASSERT_EQ(count, 1) << c.name;
    EXPECT_EQ(V.AreaNames[1].size(), c.tail.empty() ? TextFile::kMaxLine : 6u) << c.name;
    ExtractArea(1, V.EntryCount);
    EXPECT_EQ(V.EntryCount, c.entries) << c.name;
    EXPECT_EQ(fs::file_size(dir_ + "/tmp"),
              c.tail.empty() ? TextFile::kMaxLine + 2 : 8 + TextFile::kMaxLine + 2 + 11)
        << c.name;
    ListingSearch search;
    StartSearch(search, "zip");
    std::vector<SearchHit> hits;
    while (SearchStep(search, hits)) {
    }
    EXPECT_EQ(hits.size(), static_cast<size_t>(c.entries)) << c.name;
    long peak = StatusKb("VmHWM:");
    if (kMemoryFiguresHold) {
      EXPECT_LT(peak - before, 16 * 1024) << c.name << ": kB of memory taken";
    }
  }
}

// The listing shrinks under the reader (another program rewrites it): the
// reading ends where the file now ends, with the areas seen so far.
TEST_F(BadListingFiles, AListingTruncatedWhileItIsReadEndsEarly) {
  std::string listing;
  for (int i = 1; i <= 200000; ++i)
    listing += "Zone " + std::to_string(i) + "\r\nF.ZIP        1 " + std::string(20, 'd') + "\r\n";
  ASSERT_GT(listing.size(), 4u << 20);  // more than one read
  const std::string path = dir_ + "/files.lst";
  for (off_t cut : {off_t{0}, off_t{100}, off_t{3 << 20}}) {
    WriteFile("files.lst", listing);
    RecordingBackend& rec = RecordSpinner(10, 47);
    bool done = false;
    rec.on_tick = [&](const Screen&) {
      // Once the spinner has turned for a header, the file loses its tail.
      if (!done && !rec.seen.empty()) done = ::truncate(path.c_str(), cut) == 0;
    };
    float count = 0;
    IndexAreas(count);
    EXPECT_TRUE(done);
    EXPECT_GE(count, 0);
    EXPECT_LT(count, 200000) << "cut " << cut;
    EXPECT_EQ(V.AreaNames.size(), static_cast<size_t>(count) + 1);
    // The next read sees the file as it is now.
    ExtractArea(1, V.EntryCount);
    EXPECT_EQ(V.EntryCount, cut > 0 ? 1 : 0) << "cut " << cut;
  }
}

}  // namespace
