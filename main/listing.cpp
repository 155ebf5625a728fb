// Provisional listing engine; the real one replaces it.
#include "main/listing.h"

#include "main/state.h"

void IndexAreas(float& count) {
  count = 0;
}
void ExtractArea(float, float& count) {
  count = 0;
}
bool IsHeaderLine(std::string_view line) {
  return line.find(V.AreaMarker) != std::string_view::npos;
}
bool IsEntryLine(std::string_view line) {
  return line.substr(0, 9).find('.') != std::string_view::npos;
}
