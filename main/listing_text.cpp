#include "main/listing_text.h"

#include "common/dos/text_search.h"
#include "main/listing.h"
#include "main/state.h"

namespace {

// The bytes a run holds at least: the runs of a listing that is not cp437
// are decoded whole, a read's worth at a time.
constexpr size_t kRunBytes = 1 << 16;

// Whether the lines come from decoded runs rather than straight from the
// file's buffer.
bool ByRuns(const ListingText& t) {
  if (!t.run.empty()) return true;
  if (t.guessing) return t.guess.stage != CharsetGuess::Stage::kCp437;
  return t.set != TextCharset::kCp437;
}

// Reads and decodes the next run; false at the end of the file, or when
// the guess turned to cp437 after UTF-8 (t.reread).
bool NextRun(ListingText& t) {
  std::string_view raw;
  if (!t.in.NextLines(raw, kRunBytes)) return false;
  if (t.guessing) {
    bool back = false;
    GuessCharset(t.guess, raw, t.cells, back);
    if (back) {
      t.reread = true;
      return false;
    }
  } else {
    t.cells.clear();
    DecodeText(raw, t.set, t.cells);
  }
  t.run = t.cells.empty() ? raw : std::string_view(t.cells);
  return true;
}

// Cuts the run's line that starts at `start` and ends at `end` (its CR,
// LF or CR LF, or the run's end).
void TakeRunLine(ListingText& t, size_t start, size_t end, std::string_view& line) {
  line = t.run.substr(start, end - start);
  size_t next = end;
  if (next < t.run.size())
    next += t.run[next] == '\r' && next + 1 < t.run.size() && t.run[next + 1] == '\n' ? 2 : 1;
  t.run.remove_prefix(next);
}

// The header line in the run, if there is one; the run is used up when not.
bool HeaderInRun(ListingText& t, std::string_view& line) {
  const std::string& marker = V.AreaMarker;
  const char* p = t.run.data();
  size_t n = t.run.size();
  if (marker.empty() || marker.find_first_of("\r\n") != std::string::npos) {
    while (!t.run.empty()) {
      size_t e = FindLineEnd(t.run.data(), 0, t.run.size());
      TakeRunLine(t, 0, e, line);
      if (IsHeaderLine(line)) return true;
    }
    return false;
  }
  const char* hit = FindInText(p, p + n, marker);
  if (hit == p + n) {
    t.run = {};
    return false;
  }
  size_t at = static_cast<size_t>(hit - p);
  size_t start = at;
  while (start > 0 && p[start - 1] != '\n' && p[start - 1] != '\r') --start;
  TakeRunLine(t, start, FindLineEnd(p, at, n), line);
  return true;
}

}  // namespace

void OpenListingText(ListingText& t, TextCharset set, bool guess) {
  t = ListingText{};
  t.set = set;
  t.guessing = guess;
  t.in = TextFile::Open(V.ListingPath, FileMode::Input);
}

bool NextListingLine(ListingText& t, std::string_view& line) {
  if (!ByRuns(t)) return t.in.NextLine(line);
  if (t.run.empty() && !NextRun(t)) return false;
  TakeRunLine(t, 0, FindLineEnd(t.run.data(), 0, t.run.size()), line);
  return true;
}

bool NextListingHeader(ListingText& t, std::string_view& line) {
  for (;;) {
    if (!ByRuns(t)) return t.in.NextLineContaining(V.AreaMarker, line);
    if (t.run.empty() && !NextRun(t)) return false;
    if (HeaderInRun(t, line)) return true;
  }
}

TextCharset ListingTextCharset(const ListingText& t) {
  return t.guessing ? GuessedCharset(t.guess) : t.set;
}

std::string ListingLine(std::string_view raw) {
  return DecodeLine(raw, V.ListingCharset);
}
