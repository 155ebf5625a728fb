#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/charset.h"
#include "common/cp437.h"

namespace {

// Feeds `text` as the index does, a run of whole lines at a time.
TextCharset Guess(const std::string& text, bool* switched = nullptr, size_t run = 1 << 18) {
  CharsetGuess g;
  std::string cells;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = std::min(text.size(), at + run);
    size_t nl = text.find('\n', end);
    end = nl == std::string::npos ? text.size() : nl + 1;
    bool back = false;
    GuessCharset(g, std::string_view(text).substr(at, end - at), cells, back);
    if (back && switched) *switched = true;
    at = end;
  }
  return GuessedCharset(g);
}

std::string AsciiLines(size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += "JEU.ZIP        1234 un jeu de cartes pour DOS\r\n";
  return s;
}

}  // namespace

TEST(TextCharset, TheListingsBytesTellUtf8FromCp437) {
  struct Case {
    const char* what;
    std::string text;
    TextCharset set;
  } cases[] = {
      {"ASCII only", "Zone 1 : Jeux\r\nJEU.ZIP 12\r\n", TextCharset::kCp437},
      {"UTF-8", "Zone 1 : Éducation\r\nNoël.TXT 12 fenêtres\r\n", TextCharset::kUtf8},
      {"UTF-8 with a BOM", "\xEF\xBB\xBFZone 1 : Jeux\r\n", TextCharset::kUtf8},
      {"UTF-8 with a BOM then a bad byte", "\xEF\xBB\xBFZone 1\r\nG\x82o\r\n", TextCharset::kUtf8},
      {"UTF-8, first accent after 8 MB", AsciiLines(8 << 20) + "Zone 2 : Géographie\r\n",
       TextCharset::kUtf8},
      {"cp437 box drawing", "\xCD\xCD Zone 1 : Jeux \xCD\xCD\r\n", TextCharset::kCp437},
      {"cp437 accents",
       "Zone 1 : \x90"
       "ducation et sciences\r\n",
       TextCharset::kCp437},
      {"Latin-1 French text", "Cartes de g\xE9ographie, fen\xEAtres, No\xEBl\r\n",
       TextCharset::kCp437},
      {"UTF-8 cut at the end", "Zone 1 : caf\xC3", TextCharset::kCp437},
  };
  for (const Case& c : cases) EXPECT_EQ(Guess(c.text), c.set) << c.what;
}

TEST(TextCharset, OneBadSequenceLateMakesTheListingCp437) {
  std::string text = "Zone 1 : Éducation\r\n" + AsciiLines(2 << 20) + "Zone 2 : g\x82o\r\n";
  bool switched = false;
  EXPECT_EQ(Guess(text, &switched), TextCharset::kCp437);
  // Earlier text was read as UTF-8: the index must read again as cp437.
  EXPECT_TRUE(switched);
  switched = false;
  EXPECT_EQ(Guess("Zone 1 : g\x82o\r\n" + AsciiLines(1000), &switched), TextCharset::kCp437);
  EXPECT_FALSE(switched);
}

// Each run of lines is read as it stands when its bytes map one for one
// onto its cells, and decoded only when they do not.
TEST(TextCharset, GuessSaysHowEachRunIsRead) {
  CharsetGuess g;
  std::string cells;
  bool back = false;
  EXPECT_EQ(GuessCharset(g, "JEU.ZIP 12\r\n", cells, back), RunForm::kBytes);
  EXPECT_EQ(GuessCharset(g, "\xC3\x89T\xC3\x89.ZIP 12 \xE2\x95\x90\r\n", cells, back),
            RunForm::kOwnUtf8);
  EXPECT_EQ(GuessedCharset(g), TextCharset::kUtf8);
  EXPECT_EQ(GuessCharset(g, "\xC5\x92UVRE.ZIP l\xE2\x80\x99\xC3\xA9t\xC3\xA9\r\n", cells, back),
            RunForm::kCells);
  EXPECT_EQ(cells, "OEUVRE.ZIP l'\x82t\x82\r\n");
  EXPECT_FALSE(back);
  EXPECT_EQ(GuessCharset(g, "\xCD\xCD\r\n", cells, back), RunForm::kBytes);
  EXPECT_TRUE(back);
  EXPECT_EQ(GuessedCharset(g), TextCharset::kCp437);
  // A forced UTF-8 listing is read the same way.
  EXPECT_EQ(Utf8Form("\xC3\xA9t\xC3\xA9", cells), RunForm::kOwnUtf8);
  EXPECT_EQ(Utf8Form("\xC3\x80 \xFF", cells), RunForm::kCells);
  EXPECT_EQ(cells, "A ?");
}

// In a run of kOwnUtf8 form, the UTF-8 form of a text stands in the bytes
// exactly where the text stands in the cells.
TEST(TextCharset, TheUtf8FormOfCellsFindsWhatTheCellsFind) {
  EXPECT_EQ(Utf8OfCells("\xCD Zone \x90t\x82\xFF"), "\xE2\x95\x90 Zone \xC3\x89t\xC3\xA9\xC2\xA0");
  for (int b = 128; b < 256; ++b) {
    std::string cell(1, static_cast<char>(b));
    std::string utf8 = Utf8OfCells(cell);
    std::string back;
    EXPECT_EQ(Utf8Form(utf8, back), RunForm::kOwnUtf8) << b;
    EXPECT_EQ(DecodeLine(utf8, TextCharset::kUtf8), cell) << b;
  }
}

TEST(TextCharset, LinesOfEachSetBecomeCp437Cells) {
  struct Case {
    const char* what;
    TextCharset set;
    std::string raw;
    std::string cells;
  } cases[] = {
      {"UTF-8", TextCharset::kUtf8, "Zone 1 : Éducation — Noël « été »",
       "Zone 1 : \x90"
       "ducation - No\x89l \xAE \x82t\x82 \xAF"},
      {"UTF-8 box drawing", TextCharset::kUtf8, "══ Zone ══", "\xCD\xCD Zone \xCD\xCD"},
      {"Latin-1", TextCharset::kLatin1,
       "\xC9"
       "ducation, g\xE9ographie, fen\xEAtres",
       "\x90"
       "ducation, g\x82ographie, fen\x88tres"},
      {"Latin-1 as Windows writes it", TextCharset::kLatin1,
       "l\x92\xE9t\xE9 \x96 \x8C"
       "uvre \x80",
       "l'\x82t\x82 - OEuvre E"},
      {"cp850", TextCharset::kCp850,
       "\x90"
       "ducation \x9D\xE4 \xCD\xCD",
       "\x90"
       "ducation Oo \xCD\xCD"},
      {"cp437", TextCharset::kCp437, "g\x82o \xCD", "g\x82o \xCD"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeLine(c.raw, c.set), c.cells) << c.what;
}

TEST(TextCharset, ColumnsCountCharactersAsTheAuthorSawThem) {
  // The name in columns 1 to 12, the size in 13 to 20, in UTF-8.
  std::string raw = "ÉTÉ.ZIP         1234 Géographie";
  std::string cells = DecodeLine(raw, TextCharset::kUtf8);
  EXPECT_EQ(cells.substr(0, 12), "\x90T\x90.ZIP     ");
  EXPECT_EQ(cells.substr(12, 8), "    1234");
  EXPECT_EQ(cells.substr(21), "G\x82ographie");
  // A decomposed accent (as macOS writes it) takes no column of its own.
  EXPECT_EQ(DecodeLine("Ge\xCC\x81o.ZIP", TextCharset::kUtf8), "Geo.ZIP");
}

TEST(TextCharset, CharactersWithoutACellFallBackToTheNearestLetters) {
  struct Case {
    const char* raw;
    const char* cells;
  } cases[] = {
      {"À", "A"},
      {"Œuvre", "OEuvre"},
      {"l’été", "l'\x82t\x82"},
      {"“x”", "\"x\""},
      {"a—b", "a-b"},
      {"a–b", "a-b"},
      {"…", "..."},
      {"20 €", "20 E"},
      {"Łódź",
       "L\xA2"
       "dz"},
      {"ĳ", "ij"},
      {"ß", "\xE1"},
      {"→", ">"},
      {"☺", "?"},
      {"🎮", "?"},
      {"中", "?"},
      {"\xEF\xBB\xBFZone", "Zone"},
      {"a\xC2\xA0"
       "b",
       "a\xFF"
       "b"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeLine(c.raw, TextCharset::kUtf8), c.cells) << c.raw;
}

TEST(TextCharset, InvalidUtf8IsOneQuestionMarkAndShiftsNothing) {
  struct Case {
    std::string raw;
    std::string cells;
  } cases[] = {
      {"A\xC3(B", "A?(B"},           // a lead byte without its continuation
      {"x\xE2\x82", "x?"},           // cut at the end of the line
      {"\x80\x80z", "??z"},          // continuation bytes alone
      {"\xC0\xAF", "??"},            // an overlong form
      {"\xED\xA0\x80", "???"},       // a surrogate
      {"\xF4\x90\x80\x80", "????"},  // past U+10FFFF
      {"\xE2\x82\xACx\xE2\x82y", "Ex?y"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeLine(c.raw, TextCharset::kUtf8), c.cells) << c.raw;
  // The size column after a bad byte in the name stays in columns 13 to 20.
  std::string cells = DecodeLine("JE\xFFU.ZIP        1234", TextCharset::kUtf8);
  EXPECT_EQ(cells.substr(12, 8), "    1234");
}

TEST(TextCharset, NoCharacterBecomesAControlByteAndUtf8NeverWidens) {
  for (char32_t u = 0x80; u < 0x2600; ++u) {
    if (u >= 0xD800 && u < 0xE000) continue;
    std::string utf8 = Utf8Of(u);
    std::string cells = DecodeLine(utf8, TextCharset::kUtf8);
    EXPECT_LE(cells.size(), utf8.size()) << std::hex << static_cast<unsigned>(u);
    for (unsigned char c : cells)
      EXPECT_TRUE(c >= 0x20 && c != 0x7F) << std::hex << static_cast<unsigned>(u);
  }
  // Bytes below 128 stay themselves, control bytes included.
  EXPECT_EQ(DecodeLine(std::string("\x00\x1B\t\x7F", 4), TextCharset::kUtf8),
            std::string("\x00\x1B\t\x7F", 4));
  for (TextCharset set : {TextCharset::kLatin1, TextCharset::kCp850})
    for (int b = 128; b < 256; ++b)
      for (unsigned char c : DecodeLine(std::string(1, static_cast<char>(b)), set))
        EXPECT_TRUE(c >= 0x20 && c != 0x7F) << b;
}

TEST(TextCharset, EveryCp437GlyphComesBackAsItsByte) {
  for (int b = 128; b < 256; ++b)
    EXPECT_EQ(DecodeLine(Utf8Of(kCp437Glyph[b]), TextCharset::kUtf8),
              std::string(1, static_cast<char>(b)))
        << b;
}

// Long texts go through the decoding 16 bytes a step where they can; each
// piece of a random text must decode as it does alone.
TEST(TextCharset, LongTextsDecodeAsTheirPiecesDo) {
  const std::vector<std::string> pieces = {"a",
                                           "Z",
                                           " ",
                                           ".",
                                           "\r\n",
                                           "\xC3\xA9",
                                           "\xC3\x89",
                                           "\xC3\x80",
                                           "\xC2\xAB",
                                           "\xC5\x92",
                                           "\xCC\x81",
                                           "\xE2\x95\x90",
                                           "\xE2\x80\x99",
                                           "\xF0\x9F\x8E\xAE",
                                           "\x80",
                                           "\xC3(",
                                           "\xE2\x82x",
                                           "\xFF",
                                           "\xCE\xB2",
                                           "0123456789abcdef",
                                           "\xC2\xA0"};
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 8; };
  for (int round = 0; round < 300; ++round) {
    std::string text, cells;
    bool own = true;
    size_t count = 1 + next() % 200;
    for (size_t k = 0; k < count; ++k) {
      // Mostly ASCII, as listings are, so that whole blocks come up.
      const std::string& piece = next() % 4 ? pieces[next() % 5] : pieces[next() % pieces.size()];
      text += piece;
      cells += DecodeLine(piece, TextCharset::kUtf8);
      std::string ignored;
      own = own && Utf8Form(piece, ignored) != RunForm::kCells;
    }
    EXPECT_EQ(DecodeLine(text, TextCharset::kUtf8), cells) << text;
    std::string decoded;
    RunForm form = Utf8Form(text, decoded);
    EXPECT_EQ(form == RunForm::kCells, !own) << text;
    if (form == RunForm::kCells) {
      EXPECT_EQ(decoded, cells) << text;
    }
  }
}

// The accented letters are looked at 32 bytes a step: one at every place
// around the steps, and the one letter or byte that is not its own cell.
TEST(TextCharset, EveryPlaceOfALetterAroundTheSteps) {
  for (size_t at = 0; at < 100; ++at) {
    std::string before(at, 'a'), after(70, 'b'), cells;
    EXPECT_EQ(Utf8Form(before + "\xC3\xA9" + after + "\xC3\x89", cells), RunForm::kOwnUtf8) << at;
    EXPECT_EQ(DecodeLine(before + "\xC3\xA9" + after + "\xC3\x89", TextCharset::kUtf8),
              before + "\x82" + after + "\x90")
        << at;
    std::string dense, dense_cells;  // letters side by side, across the steps
    for (size_t k = 0; k < at; ++k) {
      dense += k % 3 ? "\xC3\xA7" : "x\xC3\xBF";
      dense_cells += k % 3 ? "\x87" : "x\x98";
    }
    EXPECT_EQ(DecodeLine(dense + after, TextCharset::kUtf8), dense_cells + after) << at;
    EXPECT_EQ(Utf8Form(before + "\xC3\xA9" + after + "\xC3\x80", cells), RunForm::kCells) << at;
    EXPECT_EQ(Utf8Form("\xC3\xA9" + before + "\xC3\x80" + after, cells), RunForm::kCells) << at;
    EXPECT_EQ(cells, "\x82" + before + "A" + after) << at;
    CharsetGuess g;
    bool back = false;
    EXPECT_EQ(GuessCharset(g, "\xC3\xA9" + before + "\xC3(" + after, cells, back), RunForm::kBytes);
    EXPECT_EQ(GuessedCharset(g), TextCharset::kCp437) << at;
    EXPECT_EQ(Utf8Form(before + "\xA9\xC3" + after, cells), RunForm::kCells) << at;
  }
}

TEST(TextCharset, TheSettingNamesASet) {
  struct Case {
    const char* value;
    bool known;
    TextCharset set;
  } cases[] = {{"cp437", true, TextCharset::kCp437},       {"UTF-8", true, TextCharset::kUtf8},
               {"utf8", true, TextCharset::kUtf8},         {"latin1", true, TextCharset::kLatin1},
               {"ISO-8859-1", true, TextCharset::kLatin1}, {"cp850", true, TextCharset::kCp850},
               {"koi8-r", false, TextCharset::kCp437},     {"", false, TextCharset::kCp437},
               {nullptr, false, TextCharset::kCp437}};
  for (const Case& c : cases) {
    TextCharset set = TextCharset::kCp437;
    EXPECT_EQ(ParseCharset(c.value, set), c.known) << (c.value ? c.value : "null");
    EXPECT_EQ(set, c.set) << (c.value ? c.value : "null");
  }
}
