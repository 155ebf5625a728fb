/*
 * Checks the notice for a terminal that is too small: SmallTerminalText words it, and
 * SmallTerminalFrame clears the screen and places it, wrapped and centred, in the terminal's
 * charset.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/term/term_notice.h"

namespace {

TEST(SmallTerminalNotice, NamesTheSizeNeededAndTheSizeNow) {
  // Sizes go in as columns, then rows; SmallTerminalFrame takes rows first.
  EXPECT_EQ(SmallTerminalText(80, 25, 80, 24),
            "Agrandissez la fenêtre : 80 × 25 nécessaires, 80 × 24 actuellement\n"
            "Échap : quitter");
  EXPECT_EQ(SmallTerminalText(80, 50, 132, 43),
            "Agrandissez la fenêtre : 80 × 50 nécessaires, 132 × 43 actuellement\n"
            "Échap : quitter");
}

// One line where it fits, centred; broken at blanks where it does not.
TEST(SmallTerminalNotice, CentredOnWhatIsVisible) {
  std::string text = SmallTerminalText(80, 25, 80, 24);  // 66 and 15 characters
  std::string wide = SmallTerminalFrame(text, 24, 80, Charset::kUtf8);
  EXPECT_EQ(wide.rfind("\x1b[0m\x1b[2J", 0), 0u) << "the screen goes";
  // Centring counts characters, not UTF-8 bytes: (80 - 66) / 2 = 7 blanks give column 8, and two
  // lines in 24 rows start at row 12.
  EXPECT_NE(
      wide.find("\x1b[12;8H" + text.substr(0, text.find('\n')) + "\x1b[13;33HÉchap : quitter"),
      std::string::npos)
      << wide;

  std::string narrow = SmallTerminalFrame(text, 10, 40, Charset::kUtf8);
  EXPECT_NE(narrow.find("\x1b[4;5HAgrandissez la fenêtre : 80 × 25"), std::string::npos) << narrow;
  EXPECT_NE(narrow.find("\x1b[5;4Hnécessaires, 80 × 24 actuellement"), std::string::npos) << narrow;
  EXPECT_NE(narrow.find("\x1b[6;13HÉchap : quitter"), std::string::npos) << narrow;

  // A size is never broken across lines.
  std::string fifty = SmallTerminalFrame(SmallTerminalText(80, 25, 50, 25), 25, 50, Charset::kUtf8);
  // "50 ×" would still fit after the 45 characters here, but the whole size moves down.
  EXPECT_NE(fifty.find("\x1b[12;3HAgrandissez la fenêtre : 80 × 25 nécessaires,"
                       "\x1b[13;16H50 × 25 actuellement"),
            std::string::npos)
      << fifty;

  // A word longer than the terminal is cut, never sent past its edge.
  std::string tiny = SmallTerminalFrame("abcdefgh ij", 3, 4, Charset::kUtf8);
  EXPECT_NE(tiny.find("\x1b[1;1Habcd\x1b[2;1Hefgh\x1b[3;2Hij"), std::string::npos) << tiny;
}

TEST(SmallTerminalNotice, Cp437TerminalGetsItsOwnBytes) {
  std::string frame =
      SmallTerminalFrame(SmallTerminalText(80, 25, 80, 24), 24, 80, Charset::kCp437);
  // The literal is split because a hex escape takes every hex digit after it, so the "c" would
  // join \x82. The × goes out as a plain x.
  EXPECT_NE(frame.find("fen\x88tre : 80 x 25 n\x82"
                       "cessaires"),
            std::string::npos)
      << frame;
}

}  // namespace
