// Numbers as the platform writes and reads them: the standard text form
// (" 5", "-3", " .5", " 1E+07"), number reading from a text and from a file
// line, rounding of whole-number reals and the "###.##" format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Standard text of a single-precision real: a leading blank or a minus sign,
// at most 7 significant digits, no trailing zeros, exponent form where needed.
// An infinite or undefined value raises "Overflow".
std::string NumText(float v);
// The same at double precision (16 significant digits, "D" exponent).
std::string NumTextD(double v);

// Number reading from a text: blanks, tabs, CR and LF anywhere are skipped,
// the longest leading numeric part counts, no number gives 0; a number
// beyond the double range raises "Overflow".
double ReadNumber(std::string_view text);
// Number reading from a file line: leading blanks skipped, the number ends at
// the next blank, comma or the end of the line.
double ReadNumberField(std::string_view line);

// Round to the nearest whole number, ties to even.
double RoundEven(double v);
// Whole-number conversions; a value out of range raises "Overflow".
int16_t ToInt16(double v);
int32_t ToInt32(double v);
// A real stored at single precision; beyond the single range "Overflow".
float ToSingle(double v);

// A real through a numeric format: its field of "#" places and an optional
// point, such as "###.##", shows the value right-aligned and rounded (a value
// that does not fit gets "%" before its whole text); the text around the
// field stays as it is. A format without a field is an illegal function
// call; an infinite or undefined value raises "Overflow".
std::string FormatUsing(std::string_view format, double v);
