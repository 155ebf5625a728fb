#include "main/listing_text.h"

#include <algorithm>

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

// Reads the next run and finds its form (decoding it when it must be);
// false at the end of the file, or when the guess turned to cp437 after
// UTF-8 (t.reread).
bool NextRun(ListingText& t) {
  std::string_view raw;
  if (!t.in.NextLines(raw, kRunBytes)) return false;
  t.run_offset = t.in.LineOffset();
  if (t.guessing) {
    bool back = false;
    t.form = GuessCharset(t.guess, raw, t.cells, back);
    if (back) {
      t.reread = true;
      return false;
    }
  } else if (t.set == TextCharset::kUtf8) {
    t.form = Utf8Form(raw, t.cells);
  } else {
    t.cells.clear();
    DecodeText(raw, t.set, t.cells);
    t.form = RunForm::kCells;
  }
  t.run = t.form == RunForm::kCells ? std::string_view(t.cells) : raw;
  return true;
}

// What is left of a run of UTF-8 read as it stands, decoded, for the lines
// that are given one by one.
void DecodeRestOfRun(ListingText& t) {
  if (t.form != RunForm::kOwnUtf8) return;
  std::string rest;
  DecodeText(t.run, TextCharset::kUtf8, rest);
  t.cells = std::move(rest);
  t.run = t.cells;
  t.form = RunForm::kCells;
}

// Cuts the run's line that starts at `start` and ends at `end` (its CR,
// LF or CR LF, or the run's end), kept as far as a line of the file is.
void TakeRunLine(ListingText& t, size_t start, size_t end, std::string_view& line) {
  line = t.run.substr(start, std::min(end - start, TextFile::kMaxLine));
  size_t next = end;
  if (next < t.run.size())
    next += t.run[next] == '\r' && next + 1 < t.run.size() && t.run[next + 1] == '\n' ? 2 : 1;
  t.run.remove_prefix(next);
}

// The header line in the run, if there is one; the run is used up when not.
bool HeaderInRun(ListingText& t, std::string_view& line) {
  const std::string& marker = V.AreaMarker;
  if (marker.empty() || marker.find_first_of("\r\n") != std::string::npos) {
    DecodeRestOfRun(t);
    while (!t.run.empty()) {
      size_t e = FindLineEnd(t.run.data(), 0, t.run.size());
      TakeRunLine(t, 0, e, line);
      if (IsHeaderLine(line)) return true;
    }
    return false;
  }
  const std::string& needle = t.form == RunForm::kOwnUtf8 ? t.marker_utf8 : marker;
  const char* p = t.run.data();
  size_t n = t.run.size();
  for (;;) {
    const char* hit = FindInText(p, p + n, needle);
    if (hit == p + n) {
      t.run = {};
      return false;
    }
    size_t at = static_cast<size_t>(hit - p);
    size_t start = at;
    while (start > 0 && p[start - 1] != '\n' && p[start - 1] != '\r') --start;
    TakeRunLine(t, start, FindLineEnd(p, at, n), line);
    // As the marker search of the file: a marker past what is kept of a
    // line makes no header.
    if (at - start + needle.size() <= TextFile::kMaxLine) break;
    p = t.run.data();
    n = t.run.size();
  }
  if (t.form == RunForm::kOwnUtf8) {
    t.line.clear();
    DecodeText(line, TextCharset::kUtf8, t.line);
    line = t.line;
  }
  return true;
}

}  // namespace

void OpenListingText(ListingText& t, TextCharset set, bool guess) {
  t = ListingText{};
  t.set = set;
  t.guessing = guess;
  t.marker_utf8 = Utf8OfCells(V.AreaMarker);
  t.in = TextFile::Open(V.ListingPath, FileMode::Input);
}

bool NextListingLine(ListingText& t, std::string_view& line) {
  if (!ByRuns(t)) return t.in.NextLine(line);
  if (t.run.empty() && !NextRun(t)) return false;
  DecodeRestOfRun(t);
  TakeRunLine(t, 0, FindLineEnd(t.run.data(), 0, t.run.size()), line);
  return true;
}

bool NextListingHeader(ListingText& t, std::string_view& line) {
  for (;;) {
    if (!ByRuns(t)) {
      if (!t.in.NextLineContaining(V.AreaMarker, line)) return false;
      t.header_offset = t.in.LineOffset();
      return true;
    }
    if (t.run.empty() && !NextRun(t)) return false;
    if (HeaderInRun(t, line)) {
      t.header_offset = t.run_offset;
      return true;
    }
  }
}

TextCharset ListingTextCharset(const ListingText& t) {
  return t.guessing ? GuessedCharset(t.guess) : t.set;
}

std::string ListingLine(std::string_view raw) {
  return DecodeLine(raw, V.ListingCharset);
}
