// The transfer time of an entry: its size over the rate of CpsChoice, as
// hours, minutes and seconds. Each step works from the single-precision t
// and stores its result back as a single-precision real; the remainders are
// computed at double precision, so 999 bytes at 1 CPS give 16mn 40s.
#include "main/transfer.h"

#include <cmath>

#include "common/errors.h"
#include "common/numtext.h"
#include "main/entry_tables.h"
#include "main/state.h"

namespace {

float RateOfChoice(int32_t choice) {
  switch (choice) {
    case 0:
      return 37.5f;
    case 1:
      return 150;
    case 2:
      return 1800;
    case 3:
      return 2400;
    case 4:
      return 3600;
    case 5:
      return 4200;
    case 6:
      return 5000;
    case 7:
      return 14400;
    default:
      return 1;
  }
}

// Appends the whole units of t and leaves the rest of t below one unit.
void TakeUnits(float& t, double unit, const char* suffix, std::string& text) {
  double whole = std::floor(static_cast<double>(t) / unit);
  text += NumText(ToSingle(whole));
  text += suffix;
  t = ToSingle((static_cast<double>(t) / unit - whole) * unit);
}

}  // namespace

void TransferTimeText(float& entry, std::string& text, float& rate) {
  TransferTimeOfSize(EntrySize(entry), text, rate);
}

void TransferTimeOfSize(double size, std::string& text, float& rate) {
  rate = RateOfChoice(V.CpsChoice);
  TransferTimeAtRate(size, rate, text);
}

float TransferTimeAtRate(double size, float rate, std::string& text) {
  float t = ToSingle(size / static_cast<double>(rate));
  float whole = t;
  text.clear();
  if (t >= 3600) TakeUnits(t, 3600, "h", text);
  if (t >= 60) TakeUnits(t, 60, "mn", text);
  text += NumText(ToSingle(std::floor(static_cast<double>(t)) + 1));
  text += "s";
  return whole;
}

float CallerRate(int bits_per_second) {
  if (bits_per_second > 0) return static_cast<float>(bits_per_second) / 10;
  return RateOfChoice(V.CpsChoice);
}
