#include "common/numtext.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <sstream>

#include "common/errors.h"

// Digits and decimal exponent of |v| rounded to `digits` significant digits,
// trailing zeros dropped.
static void Decompose(double v, int digits, std::string& mant, int& exp10) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, std::fabs(v));
  std::string s(buf);
  size_t e = s.find('e');
  exp10 = std::atoi(s.c_str() + e + 1);
  mant.clear();
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') mant += s[i];
  while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
}

static std::string Standard(double v, int digits, char exp_letter) {
  // No number of the platform is infinite: whatever made one has overflowed.
  if (!std::isfinite(v)) Raise(ErrCode::Overflow);
  std::string sign = v < 0 ? "-" : " ";
  if (v == 0) return " 0";
  std::string mant;
  int e = 0;
  Decompose(v, digits, mant, e);
  int k = static_cast<int>(mant.size());
  std::string body;
  if (e >= 0 && e < digits) {
    // Whole part has e+1 digits.
    if (k <= e + 1) {
      body = mant + std::string(e + 1 - k, '0');
    } else {
      body = mant.substr(0, e + 1) + "." + mant.substr(e + 1);
    }
  } else if (e < 0 && (-e - 1) + k <= digits) {
    body = "." + std::string(-e - 1, '0') + mant;
  } else {
    body = mant.substr(0, 1);
    if (k > 1) body += "." + mant.substr(1);
    char ebuf[16];
    std::snprintf(ebuf, sizeof ebuf, "%c%c%02d", exp_letter, e < 0 ? '-' : '+', std::abs(e));
    body += ebuf;
  }
  return sign + body;
}

std::string NumText(float v) {
  return Standard(static_cast<double>(v), 7, 'E');
}
std::string NumTextD(double v) {
  return Standard(v, 16, 'D');
}

double ReadNumber(std::string_view text) {
  std::string s;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') s += c;
  size_t i = 0;
  std::string num;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) num += s[i++];
  bool digits = false;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
    num += s[i++], digits = true;
  if (i < s.size() && s[i] == '.') {
    num += s[i++];
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
      num += s[i++], digits = true;
  }
  if (!digits) return 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    size_t j = i + 1;
    std::string ex = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ex += s[j++];
    bool edigits = false;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
      ex += s[j++], edigits = true;
    if (edigits) num += ex;
  }
  double v = std::strtod(num.c_str(), nullptr);
  if (!std::isfinite(v)) Raise(ErrCode::Overflow);  // "1E999999" fits in a size field
  return v;
}

double ReadNumberField(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  size_t j = i;
  while (j < line.size() && line[j] != ' ' && line[j] != ',') ++j;
  return ReadNumber(line.substr(i, j - i));
}

double RoundEven(double v) {
  return std::nearbyint(v);
}

int16_t ToInt16(double v) {
  double r = RoundEven(v);
  if (!(r >= -32768.0 && r <= 32767.0)) Raise(ErrCode::Overflow);
  return static_cast<int16_t>(r);
}

int32_t ToInt32(double v) {
  double r = RoundEven(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) Raise(ErrCode::Overflow);
  return static_cast<int32_t>(r);
}

float ToSingle(double v) {
  if (!(std::fabs(v) <= FLT_MAX)) Raise(ErrCode::Overflow);
  return static_cast<float>(v);
}

// A "#", or a point with a "#" after it, starts the numeric field.
static bool StartsField(std::string_view format, size_t i) {
  return format[i] == '#' || (format[i] == '.' && i + 1 < format.size() && format[i + 1] == '#');
}

std::string FormatUsing(std::string_view format, double v) {
  size_t start = 0;
  while (start < format.size() && !StartsField(format, start)) ++start;
  if (start == format.size()) Raise(ErrCode::IllegalFunctionCall);  // no field to print into
  size_t end = start;
  bool point = false;
  while (end < format.size() && (format[end] == '#' || (!point && StartsField(format, end)))) {
    point = point || format[end] == '.';
    ++end;
  }
  std::string_view field = format.substr(start, end - start);
  size_t dot = field.find('.');
  int width = static_cast<int>(field.size());
  int decimals = dot == std::string_view::npos ? 0 : width - static_cast<int>(dot) - 1;
  // As in the standard text, no number of the platform is infinite.
  if (!std::isfinite(v)) Raise(ErrCode::Overflow);
  // The format rounds halves away from zero; a value too large to scale
  // has no digits at those places to round.
  double scaled = v * std::pow(10.0, decimals);
  double r = std::isfinite(scaled) ? std::round(scaled) / std::pow(10.0, decimals) : v;
  // A value that does not fit is shown whole, however long.
  std::ostringstream out;
  out << std::fixed << std::setprecision(decimals) << std::setw(width) << r;
  std::string s = out.str();
  if (static_cast<int>(s.size()) > width) s = "%" + s;
  return std::string(format.substr(0, start)) + s + std::string(format.substr(end));
}
