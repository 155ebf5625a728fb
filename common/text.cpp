/*
 * Stateless helpers that build and return new strings, so a result stays valid after the viewed
 * bytes are gone.
 */
#include "common/text.h"

std::string UpperAscii(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

std::string TrimBlanks(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  // Empty or all-blank input ends here, so the search from the end below must find a byte.
  if (a == std::string_view::npos) return std::string();
  size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

std::vector<std::string> SplitOn(std::string_view s, char separator) {
  std::vector<std::string> pieces;
  size_t pos = 0;
  for (;;) {
    size_t end = s.find(separator, pos);
    // The last piece runs to the end: "a;" gives "a" and "", and empty input gives one empty
    // piece.
    pieces.emplace_back(s.substr(pos, end == std::string_view::npos ? end : end - pos));
    if (end == std::string_view::npos) return pieces;
    pos = end + 1;
  }
}

std::string VisibleEscapes(std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    // Where char is signed, a byte such as 0x82 would compare below 0x20 and be escaped.
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7F) {
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string LinesText(size_t n) {
  return std::to_string(n) + (n >= 2 ? " lignes" : " ligne");
}
