#include "common/text.h"

std::string UpperAscii(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

std::string TrimBlanks(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return std::string();
  size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}
