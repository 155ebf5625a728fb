// The marker search through every compare width this processor has, and
// the plain one: each must find exactly the lines a naive search finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/dos/textfile.h"
#include "support/fixtures.h"

namespace {

using L = std::vector<std::string>;

// The lines of `bytes` (ended by CR LF, LF or CR; a Ctrl-Z ends the text)
// that contain `needle`, found the slow and obvious way.
L NaiveLinesWith(const std::string& bytes, const std::string& needle) {
  L out;
  std::string text = bytes.substr(0, bytes.find('\x1a'));
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    // Only what is kept of a line is looked at.
    std::string line = text.substr(start, std::min(end - start, TextFile::kMaxLine));
    if (line.find(needle) != std::string::npos) out.push_back(line);
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return out;
}

class MarkerPathTest : public TempDirTest {
 protected:
  void TearDown() override {
    ForceSearchPath(SearchPath::kAuto);
    TempDirTest::TearDown();
  }
  L Found(const std::string& needle) {
    TextFile f = TextFile::Open("t.txt", FileMode::Input);
    L found;
    std::string_view v;
    while (f.NextLineContaining(needle, v)) found.emplace_back(v);
    f.Close();
    return found;
  }
};

TEST_F(MarkerPathTest, EveryPathFindsWhatANaiveSearchFinds) {
  // Few letters, so near misses (first and last byte right) abound, and
  // lines of every length around the register widths.
  std::mt19937 rng(1234);
  const std::string alphabet = "Zonez e\r\n\x82";
  std::string bytes;
  const std::vector<std::string> needles = {"Zo", "Zone", "one z", "e\x82Z", "Zonez Zone"};
  for (int i = 0; i < 200000; ++i) {
    bytes += alphabet[rng() % alphabet.size()];
    if (rng() % 1000 == 0) bytes += needles[rng() % needles.size()];
  }
  bytes += "Zone";  // in the last bytes, no line end
  WriteFile("t.txt", bytes);
  const struct {
    SearchPath path;
    const char* name;
  } paths[] = {{SearchPath::kPlain, "plain"},
               {SearchPath::kSse2, "sse2"},
               {SearchPath::kAvx2, "avx2"},
               {SearchPath::kAvx512, "avx512"}};
  int tried = 0;
  for (const std::string& needle : needles) {
    L expected = NaiveLinesWith(bytes, needle);
    ASSERT_FALSE(expected.empty()) << needle;
    for (const auto& p : paths) {
      if (!SearchPathAvailable(p.path)) continue;
      ForceSearchPath(p.path);
      EXPECT_TRUE(Found(needle) == expected) << p.name << " on \"" << needle << "\"";
      ++tried;
    }
  }
  EXPECT_GE(tried, 5 * 2) << "the plain path and at least one register width";
}

// The search finds the Ctrl-Z that ends the text in the same pass: a
// Ctrl-Z before a match, just after one, inside a match's line, in the
// last bytes, at a read boundary, in a line longer than a read.
TEST_F(MarkerPathTest, EveryPathStopsAtTheFirstCtrlZ) {
  std::mt19937 rng(99);
  const std::string alphabet = "Zonez e\r\n";
  std::string text;
  for (int i = 0; i < 3 * static_cast<int>(TextFile::kReadChunk); ++i) {
    text += alphabet[rng() % alphabet.size()];
    if (rng() % 500 == 0) text += "Zone";
  }
  const size_t chunk = TextFile::kReadChunk;
  const size_t match = text.find("Zone", 1000);
  const size_t long_line = text.size();
  text += "Zone" + std::string(chunk + 100, 'x') + "\r\nZone y\r\n";
  const struct {
    size_t at;
    const char* where;
  } cases[] = {{0, "first byte"},
               {match - 1, "just before a match"},
               {match + 4, "just after a match"},
               {match + 5, "in the match's line"},
               {chunk - 1, "last byte of a read"},
               {chunk + 2, "just after a read boundary"},
               {long_line + 2 * chunk / 3, "in a line longer than a read"},
               {text.size() - 3, "in the last bytes"},
               {std::string::npos, "none"}};
  const SearchPath paths[] = {SearchPath::kPlain, SearchPath::kSse2, SearchPath::kAvx2,
                              SearchPath::kAvx512};
  for (const auto& c : cases) {
    std::string bytes = text;
    if (c.at != std::string::npos) bytes[c.at] = '\x1a';
    WriteFile("t.txt", bytes);
    for (const std::string needle : {"Zone", "Zo", "one z"}) {
      L expected = NaiveLinesWith(bytes, needle);
      for (SearchPath path : paths) {
        if (!SearchPathAvailable(path)) continue;
        ForceSearchPath(path);
        EXPECT_TRUE(Found(needle) == expected)
            << c.where << ", path " << static_cast<int>(path) << " on \"" << needle << "\"";
      }
    }
  }
}

// After a line found by the search the other readers still end the text
// at the Ctrl-Z that follows it.
TEST_F(MarkerPathTest, LinesReadAfterAFindStopAtTheCtrlZ) {
  WriteFile("t.txt", "a Zone b\r\nplain\x1a after\r\nZone c\r\n");
  TextFile f = TextFile::Open("t.txt", FileMode::Input);
  std::string_view v;
  ASSERT_TRUE(f.NextLineContaining("Zone", v));
  EXPECT_EQ(v, "a Zone b");
  ASSERT_TRUE(f.NextLine(v));
  EXPECT_EQ(v, "plain");
  EXPECT_FALSE(f.NextLine(v));
  EXPECT_TRUE(f.Eof());
  f.Close();
}

}  // namespace
