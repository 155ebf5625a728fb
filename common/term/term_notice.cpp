/*
 * Builds the notice as plain strings in two steps: one function words it in UTF-8, the other turns
 * such a text into terminal bytes. The text is decoded to code points first, so that one element
 * counts as one cell when lines are broken, clipped and centred. Each line is then placed by its
 * own cursor move, and its characters go out in the terminal's charset.
 */
#include "common/term/term_notice.h"

#include <algorithm>
#include <vector>

#include "common/cp437.h"

namespace {

// The code points of a UTF-8 text (the notice is our own, well-formed).
std::u32string Decode(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // The mask strips the length bits of the lead byte: "ê" is C3 AA, so C3 & 1F gives 3, and (3
    // << 6) | 2A gives EA.
    char32_t u = len == 1 ? b : b & (0x7F >> len);
    for (size_t k = 1; k < len && i + k < utf8.size(); ++k)
      u = (u << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(u);
    i += len;
  }
  return out;
}

void Encode(char32_t u, Charset charset, std::string& out) {
  if (charset == Charset::kCp437) {
    int b = Cp437FromUnicode(u);
    // Each character gives exactly one byte here, a substitute included, so the centring worked
    // out on code points still holds.
    out.push_back(b >= 0 ? static_cast<char>(b) : u == U'×' ? 'x' : '?');
    return;
  }
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

// The words of the text; a size ("80 × 25") stays one word.
std::vector<std::u32string> Words(const std::u32string& text) {
  std::vector<std::u32string> words;
  size_t i = 0;
  while (i <= text.size()) {
    size_t end = std::min(text.find(U' ', i), text.size());
    std::u32string word = text.substr(i, end - i);
    i = end + 1;
    if (word.empty()) continue;
    // With "80" and "×" already held, "25" turns them into the one word "80 × 25". A "×" with no
    // word before it stays a word of its own.
    if (words.size() >= 2 && words.back() == U"×") {
      words.pop_back();
      words.back() += U" × " + word;
    } else {
      words.push_back(std::move(word));
    }
  }
  return words;
}

// Breaks one paragraph at blanks into lines of at most `width` characters
// (a longer word is cut).
void BreakParagraph(const std::u32string& text, size_t w, std::vector<std::u32string>& lines) {
  std::u32string line;
  for (std::u32string word : Words(text)) {
    if (!line.empty() && line.size() + 1 + word.size() <= w) {
      line += U' ';
      line += word;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    // A moved-from string has no guaranteed content, so it is emptied before reuse.
    line.clear();
    // Needs w of at least 1, or the word would never shrink. At w = 10 a word of 25 gives two full
    // lines, and the last 5 characters open a line that later words may join.
    while (word.size() > w) {
      lines.push_back(word.substr(0, w));
      word.erase(0, w);
    }
    line = std::move(word);
  }
  if (!line.empty()) lines.push_back(std::move(line));
}

// The lines of the text: each "\n" starts a new one, and each paragraph is
// broken to fit `width`.
std::vector<std::u32string> Lines(const std::u32string& text, int width) {
  std::vector<std::u32string> lines;
  size_t w = static_cast<size_t>(std::max(1, width));
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = std::min(text.find(U'\n', at), text.size());
    // An empty paragraph adds no line, so doubled newlines leave no gap.
    BreakParagraph(text.substr(at, end - at), w, lines);
    at = end + 1;
  }
  return lines;
}

}  // namespace

std::string SmallTerminalText(int need_cols, int need_rows, int cols, int rows) {
  // Words relies on the blanks around each "×" to keep a size on one line.
  return "Agrandissez la fenêtre : " + std::to_string(need_cols) + " × " +
         std::to_string(need_rows) + " nécessaires, " + std::to_string(cols) + " × " +
         std::to_string(rows) + " actuellement\nÉchap : quitter";
}

std::string SmallTerminalFrame(const std::string& utf8, int rows, int cols, Charset charset) {
  rows = std::max(1, rows);
  cols = std::max(1, cols);
  std::vector<std::u32string> lines = Lines(Decode(utf8), cols);
  // Lines that do not fit are lost from the end, which also keeps `top` at 1 or more.
  if (static_cast<int>(lines.size()) > rows) lines.resize(static_cast<size_t>(rows));
  // Attributes are reset before the clear, since many terminals erase with the current background
  // colour.
  std::string out = "\x1b[0m\x1b[2J";
  int top = (rows - static_cast<int>(lines.size())) / 2 + 1;
  for (size_t k = 0; k < lines.size(); ++k) {
    // Cursor positions count from 1: 15 characters in 80 columns start at 65 / 2 + 1 = 33.
    int col = (cols - static_cast<int>(lines[k].size())) / 2 + 1;
    out += "\x1b[" + std::to_string(top + static_cast<int>(k)) + ";" + std::to_string(col) + "H";
    for (char32_t u : lines[k]) Encode(u, charset, out);
  }
  return out;
}
