// The search for the lines that hold a byte in their first columns (the
// catalogue's entry lines), through every compare width and the plain one:
// each must find exactly the lines a naive walk finds, however the text is
// cut and however few starts the caller takes at once.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/dos/text_search.h"

namespace {

// The starts of the lines of [i, n) with `byte` in their first `cols`
// bytes, the slow and obvious way (CR, LF or CR LF end a line).
std::vector<size_t> NaiveStarts(const std::string& t, size_t i, size_t n, char byte, size_t cols) {
  std::vector<size_t> out;
  for (size_t start = i; start < n;) {
    size_t end = start;
    while (end < n && t[end] != '\n' && t[end] != '\r') ++end;
    for (size_t k = start; k < end && k < start + cols; ++k)
      if (t[k] == byte) {
        out.push_back(start);
        break;
      }
    if (end == n) break;
    start = t.compare(end, 2, "\r\n") == 0 && end + 1 < n ? end + 2 : end + 1;
  }
  return out;
}

std::vector<size_t> Found(const std::string& t, size_t i, size_t n, char byte, size_t cols,
                          size_t batch) {
  std::vector<size_t> out, starts(batch);
  for (size_t at = i; at < n;) {
    size_t found = 0;
    size_t next = FindLinesWithEarlyByte(t.data(), at, n, byte, cols, starts.data(), batch, found);
    EXPECT_TRUE(next == n || found == batch) << "stops early only when full";
    EXPECT_GT(next, at) << "goes on";
    if (next <= at) break;
    out.insert(out.end(), starts.begin(), starts.begin() + static_cast<long>(found));
    at = next;
  }
  return out;
}

class EarlyLinesTest : public ::testing::Test {
 protected:
  void TearDown() override { ForceSearchPath(SearchPath::kAuto); }
};

TEST_F(EarlyLinesTest, EveryPathFindsWhatANaiveWalkFinds) {
  // Short and long lines, every line end, dots at every column and in
  // runs, a few bytes that look like line ends to a careless word test
  // (0x0B, 0x0C next to CR and LF).
  std::mt19937 rng(28);
  const std::string alphabet = "ab .\x0b\x0c\x8a";
  const char* ends[] = {"\r\n", "\n", "\r", "\n\n", "\r\r\n"};
  std::string t;
  while (t.size() < 40000) {
    size_t len = rng() % 4 == 0 ? rng() % 200 : rng() % 24;
    for (size_t k = 0; k < len; ++k) t += alphabet[rng() % alphabet.size()];
    t += ends[rng() % 5];
  }
  t += "AB.C";  // the last line has no end, its "." in the text's last bytes
  const SearchPath paths[] = {SearchPath::kPlain, SearchPath::kSse2, SearchPath::kAvx2,
                              SearchPath::kAvx512};
  int tried = 0;
  for (SearchPath path : paths) {
    if (!SearchPathAvailable(path)) continue;
    ForceSearchPath(path);
    ++tried;
    for (size_t cols : {1, 8, 9}) {
      // Texts that start and end anywhere near a register's width (the
      // start is always a line start: the search is given one).
      for (size_t cut = t.size() - 70; cut <= t.size(); cut += 7) {
        size_t i = t.find('\n', 5000 + cut % 64) + 1;
        std::vector<size_t> expected = NaiveStarts(t, i, cut, '.', cols);
        ASSERT_FALSE(expected.empty());
        for (size_t batch : {1, 3, 256}) {
          EXPECT_EQ(Found(t, i, cut, '.', cols, batch), expected)
              << "path " << static_cast<int>(path) << ", cols " << cols << ", cut " << cut
              << ", batch " << batch;
        }
      }
      EXPECT_EQ(Found(t, 0, t.size(), '.', cols, 256), NaiveStarts(t, 0, t.size(), '.', cols));
    }
  }
  EXPECT_GE(tried, 2) << "the plain path and at least one register width";
}

// The cases a word test could get wrong, each on its own.
TEST_F(EarlyLinesTest, FindsTheLineStartNextToTheHit) {
  const struct {
    const char* what;
    std::string text;
    std::vector<size_t> expected;
  } cases[] = {
      {"a dot in column 9", "12345678.\r\n", {0}},
      {"a dot in column 10", "123456789.\r\n", {}},
      {"the line end just before column 9's dot", std::string(20, 'x') + "\n12345678.", {21}},
      {"CR LF just before", std::string(20, 'x') + "\r\n.", {22}},
      {"a lone CR ends a line", std::string(20, 'x') + "\rA.B", {21}},
      {"two dots on one line count once", std::string(20, 'x') + "\nA.B.C\n", {21}},
      {"a dot that ends the text", std::string(30, 'x') + "\nABCD.", {31}},
      {"0x0B after an LF is no line end",
       std::string(20, 'x') + "\n\x0b"
                              "1234567.",
       {21}},
      {"a long line's dot far out", std::string(20, 'x') + "\n" + std::string(40, 'y') + ".", {}},
  };
  for (SearchPath path :
       {SearchPath::kPlain, SearchPath::kSse2, SearchPath::kAvx2, SearchPath::kAvx512}) {
    if (!SearchPathAvailable(path)) continue;
    ForceSearchPath(path);
    for (const auto& c : cases) {
      EXPECT_EQ(Found(c.text, 0, c.text.size(), '.', 9, 4), c.expected)
          << c.what << ", path " << static_cast<int>(path);
      EXPECT_EQ(NaiveStarts(c.text, 0, c.text.size(), '.', 9), c.expected) << c.what;
    }
  }
}

}  // namespace
