// Number reading and number text: reading never fails but for "Overflow"
// and never gives a non-finite value; the standard text of a real reads back
// as the same number to its precision, in its documented shape; whole-number
// conversions round ties to even and refuse what does not fit; a numeric
// format keeps the text around its field and fills the field exactly.
#include "common/numtext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "common/errors.h"
#include "fuzz/fuzz_support.h"

namespace {

// An empty result means the reader raised Overflow; an error with another code fails the check
// here, so callers need only tell a value from an overflow.
std::optional<double> TryRead(std::string_view text) {
  try {
    double v = ReadNumber(text);
    FUZZ_CHECK(std::isfinite(v), Shown(text));
    return v;
  } catch (const RunError& e) {
    FUZZ_CHECK(e.code == ErrCode::Overflow, e.Report() + " for " + Shown(text));
    return std::nullopt;
  }
}

// The tolerance is relative to the larger magnitude, so a zero matches only another zero: against
// 1e-300 the difference is the whole value.
bool Near(double a, double b, double rel) {
  return a == b || std::fabs(a - b) <= rel * std::max(std::fabs(a), std::fabs(b));
}

// " 5", "-3.25", " .5", " 1.5E+07": a sign place, then digits with at most
// one point, then an optional exponent; at most `digits` significant digits.
void CheckShape(const std::string& s, int digits, char exp_letter, double v) {
  FUZZ_CHECK(s.size() >= 2 && (s[0] == ' ' || s[0] == '-'), s);
  // The test is `v < 0`, so negative zero must show a blank in the sign place, not a minus.
  FUZZ_CHECK((s[0] == '-') == (v < 0), s);
  size_t e = s.find(exp_letter);
  // The sign place is left out: for " 1.5E+07" the letter is at 4, so three characters from 1 give
  // "1.5".
  std::string mant = s.substr(1, e == std::string::npos ? std::string::npos : e - 1);
  FUZZ_CHECK(!mant.empty() && std::count(mant.begin(), mant.end(), '.') <= 1, s);
  // Leading zeros don't count as significant but later ones do: ".05" has one digit, "100" three,
  // and "0" none.
  int significant = 0;
  bool leading = true;
  for (char c : mant) {
    if (c == '.') continue;
    FUZZ_CHECK(c >= '0' && c <= '9', s);
    if (c != '0') leading = false;
    if (!leading) ++significant;
  }
  FUZZ_CHECK(significant <= digits, s);
  if (mant.find('.') != std::string::npos) FUZZ_CHECK(mant.back() != '0', s);
  if (e != std::string::npos) {
    // The exponent needs a sign and at least two digits after its letter.
    FUZZ_CHECK(e + 4 <= s.size() && (s[e + 1] == '+' || s[e + 1] == '-'), s);
    for (size_t i = e + 2; i < s.size(); ++i) FUZZ_CHECK(s[i] >= '0' && s[i] <= '9', s);
  }
}

// Takes any bit pattern: NaN and the infinities must raise Overflow instead of giving text, the
// rest must survive a round trip.
void CheckDouble(double d) {
  if (!std::isfinite(d)) {
    bool raised = false;
    try {
      NumTextD(d);
    } catch (const RunError& e) {
      raised = e.code == ErrCode::Overflow;
    }
    FUZZ_CHECK(raised, "non-finite value printed");
    return;
  }
  std::string s = NumTextD(d);
  CheckShape(s, 16, 'D', d);
  std::optional<double> back = TryRead(s);
  // Sixteen digits of the largest values round beyond the double range.
  if (!back && std::fabs(d) > 1.797693134862315e308) return;
  // Rounding to 16 digits moves a value by at most 5e-16 of itself, which leaves 1e-15 some room
  // for the rounding on reading.
  FUZZ_CHECK(back && Near(*back, d, 1e-15), s + " read back");
}

void CheckFloat(float f) {
  if (!std::isfinite(f)) return;
  std::string s = NumText(f);
  CheckShape(s, 7, 'E', f);
  std::optional<double> back = TryRead(s);
  FUZZ_CHECK(back && Near(*back, f, 1e-6), s + " read back");
  FUZZ_CHECK(ToSingle(*back) == ToSingle(*back), s);
}

// `lo` and `hi` are inclusive and apply to the rounded value: for int16_t, 32767.4 fits as 32767,
// 32767.5 goes to the even 32768 and must overflow, and -32768.5 goes to -32768 and fits.
template <class T>
void CheckWhole(double d, T (*convert)(double), double lo, double hi) {
  if (!std::isfinite(d)) return;
  double r = RoundEven(d);
  FUZZ_CHECK(std::fabs(r - d) <= 0.5, std::to_string(d));
  if (std::fabs(r - d) == 0.5) FUZZ_CHECK(std::fmod(r, 2.0) == 0, std::to_string(d));
  bool fits = r >= lo && r <= hi;
  try {
    T v = convert(d);
    FUZZ_CHECK(fits && static_cast<double>(v) == r, std::to_string(d));
  } catch (const RunError& e) {
    FUZZ_CHECK(!fits && e.code == ErrCode::Overflow, std::to_string(d));
  }
}

// Finds the field on its own, then splits the output around it and reads the digits back to
// compare them with `v`.
void CheckFormat(std::string_view format, double v) {
  size_t start = 0;
  auto starts_field = [&](size_t i) {
    return format[i] == '#' || (format[i] == '.' && i + 1 < format.size() && format[i + 1] == '#');
  };
  while (start < format.size() && !starts_field(start)) ++start;
  std::string out;
  try {
    out = FormatUsing(format, v);
  } catch (const RunError& e) {
    // A format with no field must be refused as an illegal call whatever the value; with a field,
    // only a non-finite value may raise an error.
    if (start == format.size()) {
      FUZZ_CHECK(e.code == ErrCode::IllegalFunctionCall, e.Report());
    } else {
      FUZZ_CHECK(!std::isfinite(v) && e.code == ErrCode::Overflow, e.Report());
    }
    return;
  }
  FUZZ_CHECK(std::isfinite(v), "a non-finite value printed as " + Shown(out));
  FUZZ_CHECK(start < format.size(), "a format without a field printed " + Shown(out));
  size_t end = start;
  bool point = false;
  // A second point ends the field, as does one without a # behind it: "##.##.#" has the field
  // "##.##" and the text ".#", and "##." has the field "##".
  while (end < format.size() && (format[end] == '#' || (!point && starts_field(end)))) {
    point = point || format[end] == '.';
    ++end;
  }
  std::string_view before = format.substr(0, start), after = format.substr(end);
  size_t width = end - start;
  // The length test comes first because `before` and `after` could otherwise overlap in a short
  // output and make the field's length below wrap around.
  FUZZ_CHECK(out.size() >= format.size() && out.starts_with(before) && out.ends_with(after),
             Shown(format) + " gave " + Shown(out));
  std::string field = out.substr(before.size(), out.size() - before.size() - after.size());
  bool overflow = field[0] == '%';
  // A leading % marks a number too wide for its field, so the digits after it must exceed the
  // width: 123 in "##" gives "%123", four characters against a width of two.
  FUZZ_CHECK(overflow ? field.size() > width + 1 : field.size() == width,
             Shown(format) + " gave " + Shown(out));
  std::string digits = overflow ? field.substr(1) : field;
  std::string_view f(format.substr(start, width));
  size_t dot = f.find('.');
  int decimals = dot == std::string_view::npos ? 0 : static_cast<int>(width - dot - 1);
  std::optional<double> shown = TryRead(digits);
  // Half a unit of the last decimal shown, 0.005 for "##.##", plus a relative share for large
  // values, where the digits themselves are inexact.
  double tolerance = 0.5 * std::pow(10.0, -decimals) + 1e-12 * std::fabs(v);
  FUZZ_CHECK(shown && std::fabs(*shown - v) <= tolerance,
             Shown(format) + " of " + NumTextD(v) + " gave " + Shown(out));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  double d = 0;
  float f = 0;
  std::string_view bits = in.Take(8);
  // The float reuses the first four of the double's bytes; on a short input the bytes not copied
  // stay zero.
  std::memcpy(&d, bits.data(), bits.size());
  std::memcpy(&f, bits.data(), std::min<size_t>(bits.size(), 4));
  std::string_view text = in.Rest();

  std::optional<double> read = TryRead(text);
  if (read) {
    CheckDouble(*read);
    // Blanks anywhere are skipped.
    std::string spaced;
    for (char c : text) spaced += std::string(" ") + c;
    std::optional<double> again = TryRead(spaced);
    FUZZ_CHECK(again && *again == *read, Shown(text));
  }
  // Models the field reader: skip leading blanks, then stop at a blank or comma, so " 12,5" reads
  // as "12".
  size_t a = 0;
  while (a < text.size() && text[a] == ' ') ++a;
  size_t b = a;
  while (b < text.size() && text[b] != ' ' && text[b] != ',') ++b;
  std::optional<double> field_read;
  try {
    field_read = ReadNumberField(text);
  } catch (const RunError& e) {
    FUZZ_CHECK(e.code == ErrCode::Overflow, e.Report());
  }
  std::optional<double> field_model = TryRead(text.substr(a, b - a));
  // An overflow leaves either side empty, so both must overflow or both must give the same number.
  FUZZ_CHECK(field_read == field_model, Shown(text));

  CheckDouble(d);
  CheckFloat(f);
  CheckWhole<int16_t>(d, ToInt16, -32768.0, 32767.0);
  CheckWhole<int32_t>(d, ToInt32, -2147483648.0, 2147483647.0);
  if (read) CheckWhole<int16_t>(*read, ToInt16, -32768.0, 32767.0);
  if (std::isfinite(d)) {
    // The limit is the largest finite float, and it is applied to the double before conversion, so
    // a value just above it must be refused even if rounding would bring it back.
    bool fits = std::fabs(d) <= 3.4028234663852886e38;
    try {
      float s = ToSingle(d);
      FUZZ_CHECK(fits && std::isfinite(s), NumTextD(d));
    } catch (const RunError&) {
      FUZZ_CHECK(!fits, NumTextD(d));
    }
  }
  // `d` may be non-finite and so reaches the overflow branch; the value read from the text is
  // always finite.
  CheckFormat(text.substr(0, 64), d);
  if (read) CheckFormat(text.substr(0, 64), *read);
  return 0;
}
