// The search of the whole listing ListingPath: the entries whose name or
// shown lines hold a text, or whose name matches a wildcard.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/charset.h"
#include "common/dos/textfile.h"

// A text with "*" or "?" is a wildcard on the entry names.
bool IsWildcardSearch(std::string_view text);

// A search's text as it is compared: every byte folded (FoldCase).
std::string FoldedSearchText(std::string_view text);

// Whether a name (blanks trimmed) matches a wildcard that FoldedSearchText
// folded: "*" is any run of characters, the point included, "?" any one
// character, and every other byte matches as FoldedMatch says (letter case
// aside; a letter without accent also matches its accented forms). The
// whole name must match.
bool WildcardMatches(std::string_view pattern, std::string_view name);

// One entry found by a search.
struct SearchHit {
  int32_t area = 0;         // the area's number
  int32_t entry = 0;        // its place among the area's entries, as ExtractArea numbers them
  std::string name;         // columns 1 to 12 of its line, as EntryNames holds them
  double size = 0;          // columns 13 to 20
  std::string description;  // its line from column 21, leading blanks taken off, cut to a row
};

// A search of the listing ListingPath, read one run of lines at a time so
// that its caller can show the hits and stop between runs. A wildcard
// matches an entry's name; any other text matches, as FoldedMatch says,
// anywhere in an entry's name or in the slice (LineStart, LineLength) of
// any line the viewer shows for it. Only entries that the extraction of
// their area keeps are found, each one once.
struct ListingSearch {
  std::string text;  // the text or the wildcard, folded
  bool wildcard = false;
  // What the needle search looks for: the text, or the wildcard's longest
  // run without "*" or "?" (empty when it has none).
  std::string needle;
  size_t probe_a = 0, probe_b = 0;  // the needle's two least common bytes, compared first
  size_t limit = 10001;             // the scan stops once this many hits are held
  TextFile in;
  TextCharset set = TextCharset::kCp437;  // the listing's set: runs in any other are decoded first
  std::string cells;                      // the run last read, as cp437 cells
  std::string marker_utf8;                // AreaMarker as a UTF-8 listing writes it
  int64_t size = 0;                       // bytes in the listing
  int64_t read = 0;                       // bytes read so far
  bool done = false;
  // Where the scan stands in the current area.
  int32_t area = 0;         // header lines read
  int32_t lines = 0;        // lines after the header walked so far
  int32_t entries = 0;      // entry lines among them
  bool past_limit = false;  // beyond the lines the area file keeps
  size_t walked = 0;        // the run's lines before this are counted
  // The last entry line walked and the lines after it.
  bool in_entry = false;
  int32_t lines_after = 0;
  std::string_view entry_line;  // into the run read last, or into kept_line
  std::string kept_line;        // the entry line when the run ends after it
  // The last entry found, so that an entry is found once.
  int32_t hit_area = 0, hit_entry = 0;
};

// Opens ListingPath for a search of `text` (not empty).
void StartSearch(ListingSearch& s, std::string_view text);
// Reads the next run of lines and appends its hits; false once the whole
// listing is read or `limit` hits are held (the file is then closed).
bool SearchStep(ListingSearch& s, std::vector<SearchHit>& hits);
