// The listing engine: indexing the areas of the listing ListingPath and
// extracting one area into the area file and the entry tables.
#pragma once

#include <string>
#include <string_view>

// Fills AreaNames, appends the listing header block to the tag list file
// and sets `count` to the number of areas.
void IndexAreas(float& count);

// Copies area `area` into the area file, fills EntryNames and EntrySizes and
// sets `count` to the number of entries; TagState 1 becomes 0.
void ExtractArea(float area, float& count);

// A header line contains AreaMarker (an empty marker: any non-empty line);
// an entry line has a "." in columns 1 to 9.
bool IsHeaderLine(std::string_view line);
inline bool IsEntryLine(std::string_view line) {
  // Inline: the catalogue's pass asks it of many lines of a listing.
  size_t n = line.size() < 9 ? line.size() : 9;
  for (size_t i = 0; i < n; ++i)
    if (line[i] == '.') return true;
  return false;
}

// A header line's text as AreaNames holds it: without the blanks and the
// characters above 127 at both ends.
std::string TrimHeader(std::string_view line);

// The size of an entry line, columns 13 to 20, as every screen reads it: 0
// when there is none or when it cannot be held ("9E999999").
double EntrySizeField(std::string_view line);

// An area file holds its header and at most this many further lines.
constexpr long kAreaLineLimit = 20000;
