// The line editor on the scripted console: the kinds and their keys, the
// cursor moves, the blinking glyph, the finish.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/errors.h"
#include "common/term/console.h"
#include "common/term/script_backend.h"
#include "common/term/term_input.h"
#include "main/line_editor.h"
#include "support/fixtures.h"

namespace {

// EditField takes the column before the row, while Locate and CellAt take the row first.
constexpr int kCol = 10, kRow = 5;
// An arrow arrives as a NUL byte and a letter. The explicit length 2 is needed because a string
// built from the bare literal would end at the NUL.
const std::string kLeft("\0K", 2), kRight("\0M", 2);

// The scripted console, seeing each poll and taking in a paste while the
// editor accepts one.
class EditorBackend : public ScriptBackend {
 public:
  // on_poll runs before a key is handed out, so it sees the screen as the editor left it. While
  // pasting is accepted, pasted bytes come one per poll and ahead of the script's keys, so a
  // scripted Enter waits until the paste is used up.
  std::string PollKey() override {
    if (on_poll) on_poll();
    if (accepting && !paste.empty()) {
      std::string key = paste.substr(0, 1);
      paste.erase(0, 1);
      return key;
    }
    return ScriptBackend::PollKey();
  }
  void AcceptPaste(bool on) override {
    accepting = on;
    paste_calls.push_back(on);
  }
  std::function<void()> on_poll;
  std::string paste;
  bool accepting = false;
  std::vector<bool> paste_calls;
};

class LineEditorTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    auto b = std::make_unique<EditorBackend>();
    // The console takes ownership of the backend; backend_ and script_ are plain pointers, good
    // only while it stays installed.
    backend_ = b.get();
    InstallConsole(std::move(b));
    script_ = backend_;
  }
  // Runs the editor on `text` with the keys, then Enter.
  std::string Edit(std::string text, const std::vector<std::string>& keys, int width = 20,
                   int col = kCol) {
    // The keys must be queued before EditField runs. Enter ends it; a script that runs out first
    // makes it leave by ScriptStop instead.
    for (const std::string& k : keys) script_->Key(k);
    script_->Key("\r");
    EditField(text, col, kRow, width);
    return text;
  }
  EditorBackend* backend_ = nullptr;
};

std::vector<std::string> Keys(const std::string& text) {
  std::vector<std::string> keys;
  for (char c : text) keys.emplace_back(1, c);
  return keys;
}

TEST_F(LineEditorTest, EachKindTakesItsOwnKeys) {
  // The text passed in starts with the kind word; a leading e lets the content to edit follow it,
  // so etotabcd opens the kind tot on abcd. Keys outside the kind are dropped one by one: 1-2,3.a
  // A9 gives 123.9 for num. The kind word is matched with its case, so FIC types like tot and
  // takes the hyphen.
  struct Case {
    const char* kind;
    std::string typed;
    std::string result;
  } cases[] = {
      {"num", "1-2,3.a A9", "123.9"},
      {"enum", "7.5+e", "7.5"},
      {"maj", "aBc Z1", "BZ"},
      {"emaj", "xYz", "Y"},
      {"min", "aBc1 d-", "aBcd"},
      {"emin", "Km", "Km"},
      {"tot", "a B<>\"\t1", "a B1"},
      {"etot", "K M", "K M"},
      {"fic", "*.lst-\\ :?_9", "*.lst?_9"},
      {"efic", "f?l_E.*", "f?l_E.*"},
      {"rep", "c-\\bbs.x*?_ :", "c-\\bbs.x"},
      {"erep", "Ab\\2", "Ab\\2"},
      // Any other word types like "tot".
      {"", "Z \x82!", "Z \x82!"},
      {"xyz", "<q>", "q"},
      {"FIC", "a-b", "a-b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Edit(c.kind, Keys(c.typed)), c.result) << c.kind;
  }
}

TEST_F(LineEditorTest, TheFrenchSetHasSeventyFiveKeysAllTaken) {
  const std::string all =
      " &é'(-è_çà)=1234567890°+~#{[|`\\^@]}∙$£ù%*µ,?;.:/!ABCDEFGHIJKLMNOPQRSTUVWXYZ"_cp;
  ASSERT_EQ(all.size(), 75u);
  const std::string high = "\x82\x8A\x87\x85\xF8\xF9\x9C\x97\xE6";
  for (char h : high) EXPECT_NE(all.find(h), std::string::npos) << int(uint8_t(h));
  std::string typed = all;
  typed.back() = 'z';  // lower case is taken and kept
  // From column 2 the 75 cells and the cursor cell after them end at column 77, inside the
  // 80-column row.
  EXPECT_EQ(Edit("tot", Keys(typed), 75, 2), typed);
  // Nothing else of the 256 bytes is typed.
  std::string others;
  // Byte 0 is left out because it introduces the two-byte keys. Enter, Escape and backspace are
  // left out because they act on the field instead of being typed, and lower case is looked up as
  // its capital.
  for (int b = 1; b < 256; ++b) {
    char ch = static_cast<char>(b);
    std::string up(1, ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch);
    if (all.find(up) == std::string::npos && ch != '\r' && ch != '\x1b' && ch != '\b') others += ch;
  }
  EXPECT_EQ(Edit("tot", Keys(others + "x"), 75, 2), "x");
}

TEST_F(LineEditorTest, TypedUtf8ArrivesAsCp437AndIsTaken) {
  // What a UTF-8 terminal sends for French keys, through the input parser.
  InputParser parser;
  parser.Feed("éèçàù£µ°", 1.0);
  std::vector<std::string> keys;
  for (std::string k; !(k = parser.NextKey(1.0)).empty();) keys.push_back(k);
  ASSERT_EQ(keys.size(), 8u);
  EXPECT_EQ(keys[0], "\x82");  // é is 130
  EXPECT_EQ(Edit("tot", keys), "éèçàù£µ°"_cp);
  EXPECT_EQ(Edit("fic", keys), "");
}

TEST_F(LineEditorTest, OverwriteArrowsAndBackspace) {
  // Typing replaces the character under the cursor, while backspace removes the one before it. In
  // abcd, two rights and a backspace leave acd with the cursor on c, and X makes it aXd. Trailing
  // blanks are dropped from the result.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> keys;
    std::string result;
  } cases[] = {
      {"overwrite, no insertion", "etotabcd", {kRight, "X"}, "aXcd"},
      {"left then type", "tot", {"a", "b", kLeft, "X"}, "aX"},
      {"left stops at 0", "tot", {kLeft, kLeft, "a"}, "a"},
      {"right moves over blanks", "tot", {kRight, kRight, "a"}, "  a"},
      {"K and M are letters", "tot", {"K", "M", "k", "m"}, "KMkm"},
      {"backspace at 0", "etotab", {"\b", "X"}, "Xb"},
      {"backspace in the middle", "etotabcd", {kRight, kRight, "\b", "X"}, "aXd"},
      {"backspace at the end", "tot", {"a", "b", "\b", "\b", "\b", "c"}, "c"},
      {"leading blanks stay", "etot  ab  ", {}, "  ab"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Edit(c.text, c.keys, 6), c.result) << c.name;
  }
}

TEST_F(LineEditorTest, BackspaceShiftsTheRestLeftAndKeepsTheWidth) {
  // The script runs out after Idle, so ScriptStop leaves the field as drawn in mid-edit. The bar
  // just past the six cells shows whether the shift stays inside the field.
  script_->Ext(77).Ext(77).Key("\b").Idle(1);
  std::string text = "etotabcdef";
  Con().Locate(kRow, kCol + 6);
  Con().Print("|");
  EXPECT_THROW(EditField(text, kCol, kRow, 6), ScriptStop);
  // The glyph "_" stands in the cursor cell after the "a".
  EXPECT_EQ(Row(kRow, kCol, 7), "a_def |");
}

TEST_F(LineEditorTest, AFullFieldDropsKeysAndKeepsTheCursorAfterIt) {
  script_->Type("abcdef").Idle(2);
  std::string text = "fic";
  EXPECT_THROW(EditField(text, kCol, kRow, 3), ScriptStop);
  EXPECT_EQ(Row(kRow, kCol, 4), "abc_");
  script_->Type("xy").Key("\r");
  EditField(text = "efic", kCol, kRow, 3);
  EXPECT_EQ(text, "xy");
}

TEST_F(LineEditorTest, EnterOnAnUntouchedFieldGivesTheContent) {
  Con().Locate(kRow, kCol);
  Con().Print("*.LST       ");
  EXPECT_EQ(Edit("efic*.LST", {}, 12), "*.LST");
  EXPECT_EQ(Row(kRow, kCol, 14), "*.LST         ");
}

TEST_F(LineEditorTest, EscapeGivesTheEmptyTextAndBlanksTheField) {
  Con().Locate(kRow, kCol - 1);
  Con().Print("[*.*           ]");
  script_->Type("ab").Key("\x1b");
  std::string text = "efic*.*";
  EditField(text, kCol, kRow, 12);
  EXPECT_EQ(text, "");
  // The field and the cursor cell after it.
  EXPECT_EQ(Row(kRow, kCol - 1, 16), "[" + std::string(14, ' ') + "]");
}

TEST_F(LineEditorTest, TheFinishBlanksWidthPlusOneCells) {
  Con().Locate(kRow, kCol);
  Con().Print(std::string(8, '#'));
  // abc overwrites wxy and leaves z. Seven cells are cleared around the result, so the eighth #
  // stays.
  script_->Type("abc").Key("\r");
  std::string text = "etotwxyz";
  EditField(text, kCol, kRow, 6);
  EXPECT_EQ(text, "abcz");
  EXPECT_EQ(Row(kRow, kCol, 8), "abcz   #");
}

TEST_F(LineEditorTest, TheGlyphBlinksEveryQuarterSecond) {
  // Over the content: "_" then the character under the cursor.
  std::string seen;
  backend_->on_poll = [&] {
    char c = static_cast<char>(Con().CellAt(kRow, kCol).ch);
    if (seen.empty() || seen.back() != c) seen += c;
  };
  // The waits add up to 0.2, 0.3, 0.4 and 0.6 seconds; the first sums past 0.25 and 0.5 are 0.3
  // and 0.6, where the cell turns to A and back to the underscore.
  script_->Idle(1).Wait(0.2).Wait(0.1).Wait(0.1).Wait(0.2).Key("\r");
  std::string text = "etotA";
  EditField(text, kCol, kRow, 4);
  EXPECT_EQ(seen, " _A_");

  // Past the last cell: "_" and nothing, so the underscore stays.
  seen.clear();
  backend_->on_poll = [&] {
    char c = static_cast<char>(Con().CellAt(kRow, kCol + 2).ch);
    if (seen.empty() || seen.back() != c) seen += c;
  };
  script_->Type("ab").Wait(0.3).Wait(0.3).Wait(0.3).Key("\r");
  EditField(text = "tot", kCol, kRow, 2);
  EXPECT_EQ(seen, " _");
}

TEST_F(LineEditorTest, APasteIsTypedOnlyWhileTheEditorIsOpen) {
  backend_->paste = "*.lst <F>";
  script_->Key("\r");
  std::string text = "efic";
  EditField(text, kCol, kRow, 12);
  // The kind filters pasted text too: the blank and the angle brackets are dropped.
  EXPECT_EQ(text, "*.lstF");
  EXPECT_EQ(backend_->paste_calls, (std::vector<bool>{true, false}));
  EXPECT_TRUE(Con().PointerVisible());
}

}  // namespace
