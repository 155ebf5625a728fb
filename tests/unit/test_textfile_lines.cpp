// Line splitting of text files, which the listing engine's speed rests on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dos/textfile.h"
#include "support/fixtures.h"

namespace {

class TextLinesTest : public TempDirTest {
 protected:
  std::vector<std::string> Lines(const std::string& bytes) {
    WriteFile("t.txt", bytes);
    TextFile f = TextFile::Open("t.txt", FileMode::Input);
    std::vector<std::string> lines;
    std::string_view v;
    while (f.NextLine(v)) lines.emplace_back(v);
    f.Close();
    return lines;
  }
};

using L = std::vector<std::string>;

TEST_F(TextLinesTest, CrLfLfAndCrEndALine) {
  EXPECT_EQ(Lines("a\r\nbb\nccc\rdddd"), (L{"a", "bb", "ccc", "dddd"}));
  EXPECT_EQ(Lines("x\r\n"), (L{"x"}));
  EXPECT_EQ(Lines("\r\n\r\n\n"), (L{"", "", ""}));
  EXPECT_EQ(Lines("\n\r"), (L{"", ""}));
  EXPECT_EQ(Lines(""), L{});
}

TEST_F(TextLinesTest, EveryLengthWithEveryEnding) {
  const char* kEnds[] = {"\r\n", "\n", "\r"};
  std::string bytes;
  L expected;
  for (int len = 0; len <= 40; ++len) {
    for (const char* end : kEnds) {
      std::string line(static_cast<size_t>(len), 'x');
      if (len > 0) line[static_cast<size_t>(len) - 1] = 'y';
      bytes += line + end;
      expected.push_back(line);
    }
  }
  EXPECT_EQ(Lines(bytes), expected);
}

TEST_F(TextLinesTest, CrLfAcrossTheReadChunkIsOneEnding) {
  std::string first(TextFile::kReadChunk - 1, 'a');  // its CR is the chunk's last byte
  L lines = Lines(first + "\r\nb\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], first);
  EXPECT_EQ(lines[1], "b");
}

// A line longer than what is kept comes as its first kMaxLine bytes,
// wherever its end falls among the read chunks; the next line is whole.
TEST_F(TextLinesTest, LinesOverSeveralReadChunksAreCutToWhatIsKept) {
  const size_t kChunk = TextFile::kReadChunk;
  const size_t kKept = TextFile::kMaxLine;
  std::string marked(2 * kChunk + kChunk / 2, 'x');
  marked.replace(2 * kChunk - 2, 4, "Zone");  // the marker straddles a chunk end
  marked[kKept - 1] = 'k';
  std::string plain(kChunk + kChunk / 2 - 3, 'y');  // its CR is a chunk's last byte
  std::string bytes = marked + "\r\n" + plain + "\r\nZone\r\n";
  std::string just(kKept, 'j');  // exactly what is kept, then a CR LF split over a chunk end
  EXPECT_EQ(Lines(bytes), (L{marked.substr(0, kKept), plain.substr(0, kKept), "Zone"}));
  EXPECT_EQ(Lines(just + "\r\n" + plain + "\r" + just), (L{just, plain.substr(0, kKept), just}));
  WriteFile("t.txt", bytes);
  TextFile f = TextFile::Open("t.txt", FileMode::Input);
  std::string_view v;
  ASSERT_TRUE(f.NextLineContaining("Zone", v)) << "the marker past what is kept is none";
  EXPECT_EQ(v, "Zone");
  EXPECT_FALSE(f.NextLineContaining("Zone", v));
  f.Close();
}

TEST_F(TextLinesTest, CtrlZEndsTheFile) {
  EXPECT_EQ(Lines("a\r\nb\x1a\r\nc\r\n"), (L{"a", "b"}));
}

TEST_F(TextLinesTest, NextLineContainingSkipsToWholeLines) {
  WriteFile("t.txt", "one\r\ntwo Zone x\r\nthree\nZone4");
  TextFile f = TextFile::Open("t.txt", FileMode::Input);
  std::string_view v;
  ASSERT_TRUE(f.NextLineContaining("Zone", v));
  EXPECT_EQ(v, "two Zone x");
  ASSERT_TRUE(f.NextLine(v));
  EXPECT_EQ(v, "three");
  ASSERT_TRUE(f.NextLineContaining("Zone", v));
  EXPECT_EQ(v, "Zone4");
  EXPECT_FALSE(f.NextLineContaining("Zone", v));
  f.Close();
}

// The search compares a register of bytes at a time: a marker at every
// offset from a register's start, in a line that also holds near misses
// (first and last bytes right, inner ones wrong), is found whole and once.
TEST_F(TextLinesTest, NextLineContainingFindsTheMarkerAtEveryOffset) {
  for (std::string marker : {"Z", "Zo", "Zone", "Zone de fichiers numéro"}) {
    std::string near = marker;
    if (marker.size() > 2) near[1] = '#';
    std::string bytes;
    L expected;
    for (size_t at = 0; at < 140; ++at) {
      std::string line(at, '.');
      if (marker.size() > 2) line.replace(at / 2, 0, near);
      line += marker + std::string(at % 7, '-');
      bytes += line + (at % 2 ? "\n" : "\r\n");
      bytes += std::string(at, '_') + "\r";  // a line without the marker
      expected.push_back(line);
    }
    bytes += std::string(5, 'x') + marker;  // in the last bytes, no line end
    expected.push_back(std::string(5, 'x') + marker);
    WriteFile("t.txt", bytes);
    TextFile f = TextFile::Open("t.txt", FileMode::Input);
    L found;
    std::string_view v;
    while (f.NextLineContaining(marker, v)) found.emplace_back(v);
    f.Close();
    EXPECT_EQ(found, expected) << marker;
  }
}

// A line of several read chunks is not kept while it lacks the marker, and
// comes back whole when the marker turns up in it, wherever that is.
// Lines of several chunks: only what is kept of a line (its first
// kMaxLine bytes) is looked at for the marker, and what is found is cut.
TEST_F(TextLinesTest, NextLineContainingOnLinesOfSeveralChunks) {
  const size_t kLong = 3 * TextFile::kReadChunk + 1000;
  const size_t kKept = TextFile::kMaxLine;
  std::string plain(kLong, 'x');
  std::string late = plain, early = plain, split = plain, last_in = plain, across = plain;
  late.replace(kLong - 4, 4, "Zone");
  early.replace(10, 4, "Zone");
  split.replace(2 * TextFile::kReadChunk - 2, 4, "Zone");
  last_in.replace(kKept - 4, 4, "Zone");  // ends on the last byte kept
  across.replace(kKept - 3, 4, "Zone");   // its last byte is not kept
  auto cut = [&](const std::string& l) { return l.substr(0, kKept); };
  struct Case {
    std::string bytes;
    L expected;
  } cases[] = {
      {plain + "\r\nZone 1\r\n" + plain + "\nZone 2", {"Zone 1", "Zone 2"}},
      {plain + "\r\nZone 1\r\nZone 2\r\n", {"Zone 1", "Zone 2"}},
      {"a\r\n" + late + "\r\nb Zone\r\n", {"b Zone"}},
      {early + "\r" + plain + "\r\n" + late, {cut(early)}},
      {plain + split + "\r\nZone\x1a" + plain, {"Zone"}},
      {plain + "\x1a Zone", {}},
      {last_in + "\n" + across + "\r\nZone 3", {cut(last_in), "Zone 3"}},
      {across + "\r\n" + early, {cut(early)}},
  };
  for (const Case& c : cases) {
    WriteFile("t.txt", c.bytes);
    TextFile f = TextFile::Open("t.txt", FileMode::Input);
    L found;
    std::string_view v;
    while (f.NextLineContaining("Zone", v)) found.emplace_back(v);
    f.Close();
    EXPECT_EQ(found.size(), c.expected.size()) << "case " << (&c - cases);
    EXPECT_TRUE(found == c.expected) << "case " << (&c - cases) << ": a line differs";
  }
}

}  // namespace
