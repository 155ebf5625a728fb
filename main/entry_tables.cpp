/*
 * Turns the real-valued index into a position by rounding it, then tests it against the table's
 * current size before the element is read.
 */
#include "main/entry_tables.h"

#include <vector>

#include "common/errors.h"
#include "common/numtext.h"
#include "main/state.h"

namespace {
template <typename T>
bool Holds(const std::vector<T>& table, double i) {
  // Compared as doubles before the cast to size_t, so a negative or huge index is rejected, never
  // converted.
  return i >= 0 && i < static_cast<double>(table.size());
}

template <typename T>
const T& Element(const std::vector<T>& table, float index) {
  double i = RoundEven(index);
  if (!Holds(table, i)) Raise(ErrCode::SubscriptOutOfRange);
  return table[static_cast<size_t>(i)];
}
}  // namespace

const std::string& AreaText(float area) {
  // Static, because the caller receives a reference.
  static const std::string kNone;
  double i = RoundEven(area);
  return Holds(V.AreaNames, i) ? V.AreaNames[static_cast<size_t>(i)] : kNone;
}
const std::string& EntryName(float entry) {
  return Element(V.EntryNames, entry);
}
double EntrySize(float entry) {
  return Element(V.EntrySizes, entry);
}
