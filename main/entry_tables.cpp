#include "main/entry_tables.h"

#include <vector>

#include "common/errors.h"
#include "common/numtext.h"
#include "main/state.h"

namespace {
template <typename T>
const T& Element(const std::vector<T>& table, float index) {
  double i = RoundEven(index);
  if (!(i >= 0 && i < static_cast<double>(table.size()))) Raise(ErrCode::SubscriptOutOfRange);
  return table[static_cast<size_t>(i)];
}
}  // namespace

const std::string& AreaText(float area) {
  return Element(V.AreaNames, area);
}
const std::string& EntryName(float entry) {
  return Element(V.EntryNames, entry);
}
double EntrySize(float entry) {
  return Element(V.EntrySizes, entry);
}
