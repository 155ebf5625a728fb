// The catalogue of what is new: the comparison of two versions of a
// listing, the file and its faults, two nodes updating it at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "main/catalogue.h"
#include "main/listing.h"
#include "main/state.h"
#include "main/visits.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

std::string Entry(const std::string& name, long size, const std::string& desc = "fichier") {
  std::string s = std::to_string(size);
  std::string line = name;
  line.resize(std::max<size_t>(12, line.size()), ' ');
  return line + std::string(8 - s.size(), ' ') + s + " " + desc;
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

void NoSpin(void*) {}

class CatalogueTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    V = VorlixState{};
    V.HomeDir = dir_;
    V.AreaMarker = "Zone";
    V.ListingPath = "files.lst";
    V.NewsOn = true;
  }
  void TearDown() override {
    if (V.ListingCatalogue.fd >= 0) ::close(V.ListingCatalogue.fd);
    V = VorlixState{};
    TempDirTest::TearDown();
  }

  // Writes the listing, a new modification time each time, and runs the
  // index's pass as a load does; the area names it read.
  std::vector<std::string> Load(const std::vector<std::string>& lines) {
    WriteFile("files.lst", CrLf(lines));
    Touch();
    return Pass();
  }
  void Touch() {
    timespec times[2] = {{0, UTIME_OMIT}, {1700000000 + ++version_, 0}};
    ::utimensat(AT_FDCWD, (dir_ + "/files.lst").c_str(), times, 0);
  }
  std::vector<std::string> Pass() {
    CataloguePass* p = BeginCatalogue();
    if (p == nullptr) return {};
    std::vector<int64_t> offsets;
    std::vector<std::string> names = ReadAreaNamesCatalogued(*p, set_, offsets, NoSpin, nullptr);
    EndCatalogue(p);
    // Each header's offset is where its line starts in the file.
    std::string bytes = ReadFile("files.lst");
    EXPECT_EQ(offsets.size(), names.size());
    for (size_t i = 1; i < offsets.size() && i < names.size(); ++i) {
      auto at = static_cast<size_t>(offsets[i]);
      EXPECT_TRUE(at == 0 || bytes[at - 1] == '\n' || bytes[at - 1] == '\r') << i;
      EXPECT_NE(bytes.substr(at, bytes.find_first_of("\r\n", at) - at).find(names[i]),
                std::string::npos)
          << i;
    }
    return names;
  }
  // The latest moment of the catalogue: a look made just after that load.
  uint32_t LookNow() { return V.ListingCatalogue.moments.back(); }
  // "area number:NAME", "*" after an updated one, for every entry new since
  // the look.
  std::vector<std::string> NewSince(uint32_t look) {
    const Catalogue& c = V.ListingCatalogue;
    std::vector<NewEntry> found;
    for (size_t a = 1; a <= AreaCount(c); ++a)
      ReadNewEntries(c, static_cast<int32_t>(a), FirstNewMoment(c, look), found);
    std::vector<std::string> out;
    for (const NewEntry& e : found) {
      std::string name = e.hit.name.substr(0, e.hit.name.find_last_not_of(' ') + 1);
      out.push_back(std::to_string(e.hit.area) + ":" + name + (e.updated ? "*" : ""));
    }
    return out;
  }
  std::string CatalogueFile() {
    for (const auto& e : fs::directory_iterator(dir_ + "/VXNEW"))
      if (e.path().extension() == ".CAT") return e.path().string();
    return "";
  }
  int version_ = 0;
  TextCharset set_ = TextCharset::kCp437;
};

TEST(CatalogueSizes, TheQuickReadingAgreesWithTheNumberReading) {
  const char* fields[] = {"  436424", "       0", "        ", "12345678",   "99999999", " 1 234  ",
                          "1234    ", "  12K   ", "1.234.56", "  -12   ",   "9E999999", "\t  1234 ",
                          "00001234", " 12 3 4 ", "  1234 0", "\xe9  1234", "   +1234"};
  for (const char* f : fields) {
    SCOPED_TRACE(f);
    for (std::string tail : {"", " 11-08-97 un jeu"}) {
      std::string line = "NAME.ZIP    " + std::string(f) + tail;
      EXPECT_EQ(SizeFieldBits(line), SizeBits(EntrySizeField(line)));
    }
  }
  EXPECT_EQ(SizeFieldBits("NAME.ZIP"), 0u);
}

// The name read from an entry line in place is the name's fingerprint,
// whatever its length, blanks or letters.
TEST(CatalogueFingerprints, AnEntryLinesNameIsFingerprintedAsTheNameAlone) {
  const char* names[] = {"A",           "AB.C",        "ABCDEFG",       "ABCDEFGH",
                         "ABCDEFGH.",   "ABCDEFGH.ZI", "ABCDEFGH.ZIP",  "abcdefgh.zip",
                         "MY FILE.ZIP", " LEAD.ZIP",   "\x90T\x90.TXT", "\x82t\x82.txt",
                         "A.B C   D",   "X.\x8a"};
  for (const char* n : names) {
    for (std::string tail : {"", "    1234", "    1234 11-08-97 une description", "\x8a\x8a\x8a"}) {
      std::string name = n, line = name;
      line.resize(12, ' ');
      line += tail;
      SCOPED_TRACE("\"" + line + "\"");
      EXPECT_EQ(EntryNameFingerprint(line), NameFingerprint(line.substr(0, 12)));
      EXPECT_EQ(EntryNameFingerprint(line), NameFingerprint(name));
    }
  }
  EXPECT_EQ(NameFingerprint("\x90T\x90.TXT"), NameFingerprint("\x82t\x82.txt")) << "cp437 case";
  EXPECT_NE(NameFingerprint("ABCDEFGH.ZIP"), NameFingerprint("ABCDEFGH.ZI"));
}

struct Case {
  const char* what;
  std::vector<std::string> before, after, expected;
};

TEST_F(CatalogueTest, ComparesTwoVersionsOfAListing) {
  const std::string z1 = "══ Zone 1 : Jeux ══"_cp, z2 = "══ Zone 2 : Outils ══"_cp;
  // A header whose marker comes after a frame wider than a row's text.
  const std::string wide = std::string(1100, '\xCD') + " Zone 1 : Jeux";
  // A line longer than the index keeps, its marker beyond that: no header.
  const std::string past = std::string(TextFile::kMaxLine + 4464, '=') + " Zone 2 : Jeux";
  const std::vector<Case> cases = {
      {"an entry added",
       {z1, Entry("A.ZIP", 10)},
       {z1, Entry("A.ZIP", 10), Entry("B.ZIP", 20)},
       {"1:B.ZIP"}},
      {"a size changed", {z1, Entry("A.ZIP", 10)}, {z1, Entry("A.ZIP", 11)}, {"1:A.ZIP*"}},
      {"an entry removed",
       {z1, Entry("A.ZIP", 10), Entry("B.ZIP", 20)},
       {z1, Entry("A.ZIP", 10)},
       {}},
      {"an area renamed",
       {z1, Entry("A.ZIP", 10)},
       {"Zone 1 : Jeux DOS", Entry("A.ZIP", 10)},
       {"1:A.ZIP"}},
      {"the same name in another area",
       {z1, Entry("A.ZIP", 10), z2},
       {z1, Entry("A.ZIP", 10), z2, Entry("A.ZIP", 10)},
       {"2:A.ZIP"}},
      {"a file moved to another area",
       {z1, Entry("A.ZIP", 10), z2},
       {z1, z2, Entry("A.ZIP", 10)},
       {"2:A.ZIP"}},
      {"areas in another order",
       {z1, Entry("A.ZIP", 10), z2, Entry("B.ZIP", 5)},
       {z2, Entry("B.ZIP", 5), z1, Entry("A.ZIP", 10)},
       {}},
      {"letter case and blanks",
       {z1, Entry("A.ZIP", 10), Entry("ÉTÉ.TXT"_cp, 7)},
       {"  Zone 1 : JEUX  ", Entry("  a.zip", 10), Entry("été.txt"_cp, 7)},
       {}},
      {"a name twice in an area, each with its size",
       {z1, Entry("A.ZIP", 10), Entry("B.ZIP", 1), Entry("A.ZIP", 20)},
       {z1, Entry("A.ZIP", 10), Entry("B.ZIP", 1), Entry("A.ZIP", 20), Entry("A.ZIP", 30)},
       {"1:A.ZIP"}},
      {"two areas of one name, their files swapped",
       {z1, Entry("A.ZIP", 10), z2, z1, Entry("B.ZIP", 20)},
       {z1, Entry("B.ZIP", 20), z2, Entry("C.ZIP", 1), z1, Entry("A.ZIP", 10)},
       {"2:C.ZIP"}},
      {"a description changed",
       {z1, Entry("A.ZIP", 10, "un")},
       {z1, Entry("A.ZIP", 10, "deux")},
       {}},
      {"an area added",
       {z1, Entry("A.ZIP", 10)},
       {z1, Entry("A.ZIP", 10), z2, Entry("C.ARJ", 3)},
       {"2:C.ARJ"}},
      {"an entry added under a header with its marker far along",
       {wide, Entry("A.ZIP", 10)},
       {wide, Entry("A.ZIP", 10), Entry("B.ZIP", 20)},
       {"1:B.ZIP"}},
      {"a line with its marker past what a line keeps",
       {z1, Entry("A.ZIP", 10), past, Entry("B.ZIP", 20), z2, Entry("C.ZIP", 1)},
       {z1, Entry("A.ZIP", 10), past, Entry("B.ZIP", 20), Entry("NEW.ZIP", 2), z2,
        Entry("C.ZIP", 1), Entry("NEW3.ZIP", 3)},
       {"1:NEW.ZIP", "2:NEW3.ZIP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ + "/VXNEW");
    Load(c.before);
    EXPECT_EQ(NewSince(0), std::vector<std::string>{}) << "a first open has nothing new";
    uint32_t look = LookNow();
    Load(c.after);
    EXPECT_EQ(NewSince(look), c.expected);
    // What a third look sees: nothing since the second.
    uint32_t second = LookNow();
    Load(c.after);
    EXPECT_EQ(NewSince(second), std::vector<std::string>{});
  }
}

// The pass names an area from what the index keeps of its header line, so
// that a later open without the pass finds the same area.
TEST_F(CatalogueTest, AHeaderLongerThanALineKeepsIsNamedFromWhatIsKept) {
  const std::string header = "Zone 1 : " + std::string(TextFile::kMaxLine + 5000, 'x');
  std::vector<std::string> names = Load({header, Entry("A.ZIP", 10)});
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1].size(), TextFile::kMaxLine);
  EXPECT_TRUE(names[1] == header.substr(0, TextFile::kMaxLine));
}

TEST_F(CatalogueTest, EntriesBeyondTheLinesAnAreaKeepsAreNotCounted) {
  std::vector<std::string> before = {"Zone 1"};
  for (int i = 0; i < 19999; ++i) before.push_back("ligne");
  std::vector<std::string> after = before;
  after.push_back(Entry("LAST.ZIP", 1));    // line 20000 after the header: kept
  after.push_back(Entry("BEYOND.ZIP", 1));  // line 20001: not
  Load(before);
  uint32_t look = LookNow();
  Load(after);
  ASSERT_EQ(AreaCount(V.ListingCatalogue), 1u);
  EXPECT_EQ(AreaAt(V.ListingCatalogue, 0).entries, 1u);
  EXPECT_EQ(V.ListingCatalogue.moments.size(), 2u);
  EXPECT_EQ(NewSince(look), (std::vector<std::string>{"1:LAST.ZIP"}));
}

// A listing of several of the pass's reads, every line end, lines of every
// length, dots in and beyond the first nine columns, an area longer than
// the lines an area keeps, no line end at the end: the records are those a
// line-by-line reading finds, and a second version's changed sizes are
// found wherever they fall.
TEST_F(CatalogueTest, ThePassRecordsWhatALineByLineReadingFinds) {
  std::mt19937 rng(2828);
  const char* ends[] = {"\r\n", "\n", "\r"};
  struct Line {
    std::string text;
    bool entry;
  };
  std::vector<Line> lines;
  std::string bytes;
  int area = 0, serial = 0;
  auto add = [&](std::string text, bool entry) {
    lines.push_back({text, entry});
    bytes += text;
    bytes += ends[rng() % 3];
  };
  while (bytes.size() < 1200000) {
    if (rng() % 60 == 0 || area == 0) {
      add("== Zone " + std::to_string(++area) + " ==", false);
      if (area == 3)  // past the lines an area keeps, across reads
        for (int i = 0; i < 20050; ++i)
          add(i % 3 ? "   | suite" : Entry("L" + std::to_string(i) + ".Z", i), false);
      continue;
    }
    switch (rng() % 4) {
      case 0:
        add("                               | une suite. avec des points.", false);
        break;
      case 1:
        add(std::string(rng() % 300, 'd') + (rng() % 2 ? "." : ""), false);
        break;
      default: {
        // A name with its "." anywhere in columns 1 to 9.
        std::string stem = "N" + std::to_string(++serial);
        stem.resize(1 + rng() % 8, 'X');
        std::string name = stem + "." + std::string("ZIPARJ").substr(0, rng() % 4);
        add(Entry(name, static_cast<long>(rng() % 9000000)), true);
      }
    }
  }
  bytes.pop_back();  // the last line without its end (or with half of one)
  if (bytes.back() == '\r') bytes.pop_back();

  // The reading line by line, as the viewer's area file keeps an area.
  auto model = [](const std::string& b) {
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> areas;
    long n = 0;
    for (size_t at = 0; at < b.size();) {
      size_t e = b.find_first_of("\r\n", at);
      if (e == std::string::npos) e = b.size();
      std::string line = b.substr(at, e - at);
      at = b.compare(e, 2, "\r\n") == 0 ? e + 2 : e + 1;
      if (line.find("Zone") != std::string::npos) {
        areas.emplace_back();
        n = 0;
      } else if (!areas.empty() && ++n <= kAreaLineLimit && IsEntryLine(line)) {
        areas.back().emplace_back(NameFingerprint(line.substr(0, 12)),
                                  SizeBits(EntrySizeField(line)));
      }
    }
    return areas;
  };
  auto recorded = [] {
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> areas;
    for (size_t a = 1; a <= AreaCount(V.ListingCatalogue); ++a) {
      areas.emplace_back();
      for (const CatalogueRecord& r : AreaRecords(V.ListingCatalogue, static_cast<int32_t>(a)))
        areas.back().emplace_back(r.name, r.size & ~kUpdatedMark);
    }
    return areas;
  };
  WriteFile("files.lst", bytes);
  Touch();
  Pass();
  ASSERT_EQ(recorded(), model(bytes));
  EXPECT_EQ(AreaAt(V.ListingCatalogue, 2).entries, 6667u) << "the long area's kept lines";
  uint32_t look = LookNow();

  // Every 37th entry one byte larger (its size's last digit changed in
  // place); those past an area's kept lines are not seen.
  std::string changed = bytes;
  std::vector<std::string> expected;
  size_t at = 0;
  int entries = 0;
  long n = 0;
  area = 0;
  for (const Line& l : lines) {
    at = changed.find(l.text, at);
    bool header = l.text.find("Zone") != std::string::npos;
    area += header;
    n = header ? 0 : n + 1;
    if (l.entry && ++entries % 37 == 0 && n <= kAreaLineLimit) {
      char& digit = changed[at + 19];
      digit = digit == '9' ? '8' : static_cast<char>(digit + 1);
      std::string name = l.text.substr(0, l.text.find(' '));
      expected.push_back(std::to_string(area) + ":" + name + "*");
    }
    at += l.text.size();
  }
  WriteFile("files.lst", changed);
  Touch();
  Pass();
  ASSERT_EQ(recorded(), model(changed));
  EXPECT_EQ(NewSince(look), expected);
}

TEST_F(CatalogueTest, ASizeChangedBackAndForthStaysMarkedUpdated) {
  Load({"Zone 1", Entry("A.ZIP", 10), Entry("B.ZIP", 1)});
  uint32_t first = LookNow();
  Load({"Zone 1", Entry("A.ZIP", 12), Entry("B.ZIP", 1)});
  uint32_t second = LookNow();
  Load({"Zone 1", Entry("A.ZIP", 12), Entry("B.ZIP", 1), Entry("C.ZIP", 1)});
  EXPECT_EQ(NewSince(first), (std::vector<std::string>{"1:A.ZIP*", "1:C.ZIP"}));
  EXPECT_EQ(NewSince(second), (std::vector<std::string>{"1:C.ZIP"}));
}

TEST_F(CatalogueTest, ReadsTheAreaNamesAsTheIndexDoes) {
  EXPECT_EQ(Load({"avant", "══ Zone 1 : Jeux ══"_cp, Entry("A.ZIP", 1), "Zone 2", "", "Zone 3"}),
            (std::vector<std::string>{"", "Zone 1 : Jeux", "Zone 2", "Zone 3"}));
  const Catalogue& c = V.ListingCatalogue;
  ASSERT_EQ(AreaCount(c), 3u);
  EXPECT_EQ(AreaAt(c, 0).offset, 7u);  // after "avant" and its CR LF
  EXPECT_EQ(AreaAt(c, 0).entries, 1u);
  EXPECT_EQ(AreaAt(c, 2).entries, 0u);
}

TEST_F(CatalogueTest, TakesTwelveBytesAnEntryAtMost) {
  std::vector<std::string> lines;
  for (int a = 1; a <= 20; ++a) {
    lines.push_back("Zone " + std::to_string(a));
    for (int e = 0; e < 30; ++e) lines.push_back(Entry("F" + std::to_string(e) + ".ZIP", e));
  }
  Load(lines);
  EXPECT_LE(fs::file_size(CatalogueFile()), 12u * 600);
}

TEST_F(CatalogueTest, AnUnchangedListingLeavesTheCatalogueAsItIs) {
  Load({"Zone 1", Entry("A.ZIP", 10)});
  std::string file = CatalogueFile();
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  Pass();
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_TRUE(V.ListingCatalogue.fd >= 0);
  EXPECT_TRUE(V.NewsNotice.empty());
}

TEST_F(CatalogueTest, ADamagedOrForeignCatalogueIsSetAsideAndRebuilt) {
  const std::vector<std::string> v1 = {"Zone 1", Entry("A.ZIP", 10)};
  const std::vector<std::string> v2 = {"Zone 1", Entry("A.ZIP", 10), Entry("B.ZIP", 2)};
  struct Damage {
    const char* what;
    void (*spoil)(const std::string& file);
  };
  const Damage damages[] = {
      {"truncated", [](const std::string& f) { fs::resize_file(f, fs::file_size(f) - 3); }},
      {"emptied", [](const std::string& f) { fs::resize_file(f, 0); }},
      {"foreign",
       [](const std::string& f) {
         FILE* out = std::fopen(f.c_str(), "wb");
         std::fputs("Ceci n'est pas un catalogue.\r\n", out);
         std::fclose(out);
       }},
      {"a byte changed in the table",
       [](const std::string& f) {
         FILE* io = std::fopen(f.c_str(), "r+b");
         std::fseek(io, -6, SEEK_END);
         std::fputc('\x7f', io);
         std::fclose(io);
       }},
      {"a record's moment out of range",
       [](const std::string& f) {
         FILE* io = std::fopen(f.c_str(), "r+b");
         uint32_t path_len = 0;
         std::fseek(io, 48, SEEK_SET);
         ASSERT_EQ(std::fread(&path_len, 4, 1, io), 1u);
         std::fseek(io, 64 + static_cast<long>(path_len) + 8, SEEK_SET);
         std::fputc('\xff', io);
         std::fputc('\xff', io);
         std::fclose(io);
       }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    fs::remove_all(dir_ + "/VXNEW");
    V.NewsNotice.clear();
    Load(v1);
    uint32_t look = LookNow();
    std::string file = CatalogueFile();
    d.spoil(file);
    Load(v2);
    EXPECT_EQ(V.NewsNotice,
              "Catalogue des nouveautés illisible : refait, rien de nouveau cette fois"_cp);
    EXPECT_TRUE(fs::exists(file.substr(0, file.size() - 4) + ".BAD"));
    EXPECT_EQ(NewSince(look), std::vector<std::string>{}) << "nothing new this time";
    ASSERT_GE(V.ListingCatalogue.fd, 0);
    uint32_t rebuilt = LookNow();
    Load({"Zone 1", Entry("A.ZIP", 10), Entry("B.ZIP", 2), Entry("C.ZIP", 3)});
    EXPECT_EQ(NewSince(rebuilt), (std::vector<std::string>{"1:C.ZIP"}));
  }
}

// A FIFO planted as the catalogue: the load goes on (the catalogue set
// aside and rebuilt) instead of waiting in its open for a writer. Run in a
// child with an alarm, so a load that waits fails rather than hangs.
TEST_F(CatalogueTest, AFifoInPlaceOfTheCatalogueIsSetAsideNotWaitedOn) {
  Load({"Zone 1", Entry("A.ZIP", 10)});
  std::string file = CatalogueFile();
  ASSERT_FALSE(file.empty());
  fs::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::alarm(20);
    Load({"Zone 1", Entry("A.ZIP", 10), Entry("B.ZIP", 2)});
    ::_exit(V.ListingCatalogue.fd >= 0 && fs::is_regular_file(file) ? 0 : 1);
  }
  int st = 0;
  ASSERT_EQ(::waitpid(pid, &st, 0), pid);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "status " << st;
}

}  // namespace

namespace {

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 6000; ++i) {  // a minute at most
    if (fs::exists(path)) return true;
    ::usleep(10000);
  }
  return false;
}

std::string Flag;  // the file a hook creates or waits for, in the child
void CreateFlag() {
  std::FILE* f = std::fopen(Flag.c_str(), "w");
  if (f) std::fclose(f);
}
void PauseUntilGo() {
  CreateFlag();  // "paused"
  if (!WaitForFile(Flag + ".go")) ::_exit(3);
}

// Two vorlix of one start folder update the catalogue at once: the second,
// which read the old catalogue before the first wrote its update, waits for
// the lock and then builds on the first one's update, not on what it read.
TEST_F(CatalogueTest, TwoNodesUpdatingAtOnceKeepBothUpdates) {
  Load({"Zone 1", Entry("A.ZIP", 1)});
  WriteFile("files.lst", CrLf({"Zone 1", Entry("A.ZIP", 1), Entry("B.ZIP", 2)}));
  Touch();
  pid_t a = ::fork();
  if (a == 0) {
    Flag = dir_ + "/a-paused";
    CatalogueBeforeCommit = PauseUntilGo;
    Pass();
    ::_exit(V.ListingCatalogue.saved ? 0 : 1);
  }
  ASSERT_TRUE(WaitForFile(dir_ + "/a-paused"));
  // The listing is replaced again while the first update is being written.
  WriteFile("files.lst", CrLf({"Zone 1", Entry("A.ZIP", 1), Entry("B.ZIP", 2), Entry("C.ZIP", 3)}));
  Touch();
  pid_t b = ::fork();
  if (b == 0) {
    Flag = dir_ + "/b-waiting";
    CatalogueBeforeLock = CreateFlag;
    Pass();
    ::_exit(V.ListingCatalogue.saved ? 0 : 1);
  }
  ASSERT_TRUE(WaitForFile(dir_ + "/b-waiting"));
  CreateFlag();
  {
    std::FILE* go = std::fopen((dir_ + "/a-paused.go").c_str(), "w");
    std::fclose(go);
  }
  int status_a = 0, status_b = 0;
  ASSERT_EQ(::waitpid(a, &status_a, 0), a);
  ASSERT_EQ(::waitpid(b, &status_b, 0), b);
  EXPECT_EQ(status_a, 0);
  EXPECT_EQ(status_b, 0);
  Pass();  // the catalogue describes the listing now: nothing to do
  const std::vector<uint32_t> moments = V.ListingCatalogue.moments;
  ASSERT_EQ(moments.size(), 3u) << "made, the first update, the second";
  EXPECT_EQ(NewSince(moments[0]), (std::vector<std::string>{"1:B.ZIP", "1:C.ZIP"}));
  EXPECT_EQ(NewSince(moments[1]), (std::vector<std::string>{"1:C.ZIP"}));
}

// A listing written over while the pass reads it: nothing of that read is
// kept, and nothing shows as new.
TEST_F(CatalogueTest, AListingChangedWhileReadGivesNoFalseNews) {
  Load({"Zone 1", Entry("A.ZIP", 1)});
  std::string file = CatalogueFile();
  WriteFile("files.lst", CrLf({"Zone 1", Entry("A.ZIP", 1), Entry("B.ZIP", 2)}));
  Touch();
  CataloguePass* p = BeginCatalogue();
  ASSERT_NE(p, nullptr);
  std::vector<int64_t> offsets;
  ReadAreaNamesCatalogued(*p, set_, offsets, NoSpin, nullptr);
  Touch();  // rewritten before the pass ends
  EndCatalogue(p);
  EXPECT_LT(V.ListingCatalogue.fd, 0);
  EXPECT_EQ(NewSince(0), std::vector<std::string>{});
  // The next open reads it again and finds B new.
  Pass();
  EXPECT_EQ(NewSince(V.ListingCatalogue.moments[0]), std::vector<std::string>{"1:B.ZIP"});
}

}  // namespace

namespace {

// The look of a user at the listing: a damaged visit file is set aside
// and made again, with nothing new that time.
TEST_F(CatalogueTest, ADamagedVisitFileIsSetAsideAndMadeAgain) {
  Load({"Zone 1", Entry("A.ZIP", 1)});
  TakeLook();
  EXPECT_EQ(V.NewsNotice, "Première visite : les nouveautés seront signalées à la prochaine"_cp);
  V.NewsNotice.clear();
  TakeLook();  // the same listing again in the same run: said once
  EXPECT_TRUE(V.NewsNotice.empty());
  EXPECT_EQ(V.LastLook, 0u);
  std::string visit;
  for (const auto& e : fs::directory_iterator(dir_ + "/VXNEW"))
    if (e.path().extension() == ".VIS") visit = e.path().string();
  ASSERT_FALSE(visit.empty());
  Load({"Zone 1", Entry("A.ZIP", 1), Entry("B.ZIP", 2)});
  std::FILE* f = std::fopen(visit.c_str(), "wb");
  std::fputs("VORLIX VISITE 1\r\nabc\r\n", f);
  std::fclose(f);
  BeginAnotherRun();
  TakeLook();
  EXPECT_EQ(V.NewsNotice, "Fichier des visites illisible : refait, rien de nouveau cette fois"_cp);
  EXPECT_TRUE(fs::exists(visit.substr(0, visit.size() - 4) + ".BAD"));
  EXPECT_EQ(NewSince(V.LastLook), std::vector<std::string>{});
  // The visit made again serves the next run.
  Load({"Zone 1", Entry("A.ZIP", 1), Entry("B.ZIP", 2), Entry("C.ZIP", 3)});
  BeginAnotherRun();
  V.NewsNotice.clear();
  TakeLook();
  EXPECT_EQ(NewSince(V.LastLook), std::vector<std::string>{"1:C.ZIP"});
  EXPECT_EQ(V.NewsNotice.substr(0, 30),
            "1 nouveau fichier depuis le " + FrenchDay(V.LastLook).substr(0, 2));
}

}  // namespace

namespace {

// Where nothing can be kept (here the news folder's name is taken by a
// file), the listing still opens, nothing is new, and the last row says
// why, once a run.
TEST_F(CatalogueTest, WhereNothingCanBeKeptTheLastRowSaysWhyOnce) {
  WriteFile("VXNEW", "not a folder");
  EXPECT_EQ(Load({"Zone 1", Entry("A.ZIP", 1)}), (std::vector<std::string>{"", "Zone 1"}));
  EXPECT_EQ(V.NewsNotice, "Dossier de départ protégé : les nouveautés ne sont pas retenues"_cp);
  ASSERT_GE(V.ListingCatalogue.fd, 0);
  EXPECT_FALSE(V.ListingCatalogue.saved);
  EXPECT_EQ(NewSince(0), std::vector<std::string>{});
  Load({"Zone 1", Entry("A.ZIP", 1), Entry("B.ZIP", 2)});
  EXPECT_TRUE(V.NewsNotice.empty()) << "told once";
  EXPECT_EQ(ReadFile("VXNEW"), "not a folder");
}

}  // namespace
