// The listing engine. A listing can be far larger than memory, so both
// operations stream it: only the header texts (IndexAreas) and the entries
// of one area (ExtractArea) are kept.
//
// Each operation reads the listing once. The counting and naming passes of
// the index, and the copying and filling passes of the extraction, see the
// same lines, so one read gives the same tables; the spinner then turns for
// the second pass after the read, so it shows the same sequence of steps.
#include "main/listing.h"

#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/dos/dosfs.h"
#include "common/dos/textfile.h"
#include "common/errors.h"
#include "common/numtext.h"
#include "common/term/console.h"
#include "common/text.h"
#include "main/boxes.h"
#include "main/catalogue.h"
#include "main/listing_text.h"
#include "main/state.h"

namespace {

constexpr int kIndexRow = 9, kIndexWidth = 40;
constexpr int kExtractRow = 15, kExtractWidth = 30;
constexpr int kBoxLeft = 10;

// A progress box three rows high at (top, kBoxLeft); its shadow lies one
// row lower and two columns further right. It comes up shadow, face, top
// and bottom edges, sides, text. The spinner stands two columns inside the
// right border.
void DrawProgressBox(int top, int width, const std::string& text) {
  DrawShadow(top + 1, kBoxLeft + 2, 3, width);
  Console& c = Con();
  c.Color(V.BoxFg, V.BoxBg);
  for (int r = top; r < top + 3; ++r) {
    c.Locate(r, kBoxLeft);
    c.PrintBlanks(width);
  }
  c.Locate(top, kBoxLeft);
  c.Print(TopBorder(width));
  c.Locate(top + 2, kBoxLeft);
  c.Print(BottomBorder(width));
  c.Locate(top + 1, kBoxLeft);
  c.Print("│"_cp);
  c.Locate(top + 1, kBoxLeft + width - 1);
  c.Print("│"_cp);
  c.Locate(top + 1, kBoxLeft + 2);
  c.Print(text);
}

void TurnSpinner(int& step, long times, int top, int width) {
  for (long i = 0; i < times; ++i) AdvanceSpinner(step, top + 1, kBoxLeft + width - 3);
}

bool IsTrimmed(char c) {
  return c == ' ' || static_cast<unsigned char>(c) > 127;
}

// The block that introduces this listing's tags in the tag list file.
void AppendListingBlock() {
  TextFile tags = TextFile::Open(V.TagListName, FileMode::Append);
  tags.WriteLine("");
  tags.WriteLine("   " + UpperAscii(V.ListingPath));
  tags.WriteLine("  " + std::string(V.ListingPath.size() + 2, '-'));
  tags.Close();
}

// What the index pass gathers.
struct IndexScan {
  std::vector<std::string> names = std::vector<std::string>(1);
  std::vector<int64_t> offsets = std::vector<int64_t>(1);
  TextCharset set = TextCharset::kCp437;
  FileStamp stamp;
};

// The trimmed text of every header line, from index 1, and where each one
// is met; the spinner turns once per header. The listing's set is found on
// the way, unless the setting forces one; a listing whose UTF-8 proves
// false late is read again as cp437.
IndexScan ReadAreaNames(int& step) {
  TextCharset forced = TextCharset::kCp437;
  bool guess = !ForcedListingCharset(forced);
  for (;;) {
    IndexScan scan;
    ListingText t;
    OpenListingText(t, forced, guess);
    scan.stamp = t.in.Stamp();
    std::string_view line;
    while (NextListingHeader(t, line)) {
      AdvanceSpinner(step, kIndexRow + 1, kBoxLeft + kIndexWidth - 3);
      scan.names.emplace_back(TrimHeader(line));
      scan.offsets.push_back(t.header_offset);
    }
    t.in.Close();
    if (t.reread) {
      guess = false;
      continue;
    }
    scan.set = ListingTextCharset(t);
    return scan;
  }
}

void SpinIndex(void* step) {
  AdvanceSpinner(*static_cast<int*>(step), kIndexRow + 1, kBoxLeft + kIndexWidth - 3);
}

// The index's pass; when the catalogue of what is new must be rebuilt, it
// is rebuilt in that same pass.
IndexScan ReadIndexNames(int& step) {
  CataloguePass* pass = V.NewsOn ? BeginCatalogue() : nullptr;
  if (pass == nullptr) return ReadAreaNames(step);
  IndexScan scan;
  try {
    // The listing as it is before the pass: changed meanwhile, it differs.
    TextFile probe = TextFile::Open(V.ListingPath, FileMode::Input);
    scan.stamp = probe.Stamp();
    probe.Close();
    scan.names = ReadAreaNamesCatalogued(*pass, scan.set, scan.offsets, SpinIndex, &step);
  } catch (...) {
    AbandonCatalogue(pass);
    throw;
  }
  EndCatalogue(pass);
  return scan;
}

// What one extraction gathers before it replaces the entry tables.
struct AreaScan {
  long headers = 0;  // header lines up to the chosen one
  long passed = 0;   // of them, those the index's offset passed unread
  std::vector<std::string> names = std::vector<std::string>(1);
  std::vector<double> sizes = std::vector<double>(1);
};

// Skips to header number `area`; false when the listing has no such area.
bool SkipToArea(ListingText& in, float area, AreaScan& scan, int& step, std::string_view& line) {
  while (NextListingHeader(in, line)) {
    ++scan.headers;
    AdvanceSpinner(step, kExtractRow + 1, kBoxLeft + kExtractWidth - 3);
    if (static_cast<float>(scan.headers) == area) return true;
  }
  return false;
}

// Starts the reading where the index met the header of `area`, when the
// listing is still the one the index read: only the headers of the same
// run of lines before it are read again. False: read from the top.
bool StartAtArea(ListingText& in, float area, AreaScan& scan) {
  const std::vector<int64_t>& at = V.AreaOffsets;
  if (area < 1 || area >= static_cast<float>(at.size()) ||
      area != static_cast<float>(static_cast<long>(area)))
    return false;
  if (V.IndexedPath != V.ListingPath || !(in.in.Stamp() == V.IndexedStamp)) return false;
  size_t a = static_cast<size_t>(area), first = a;
  while (first > 1 && at[first - 1] == at[a]) --first;
  in.in.Seek(static_cast<off_t>(at[a]));
  scan.headers = scan.passed = static_cast<long>(first) - 1;
  return true;
}

// Copies the lines after the header up to the next header, the end of the
// listing or the line limit, and keeps the entries among them.
void CopyAreaLines(ListingText& in, TextFile& out, AreaScan& scan) {
  std::string_view line;
  for (long n = 1; NextListingLine(in, line); ++n) {
    if (IsHeaderLine(line) || n > kAreaLineLimit) return;
    out.WriteLine(line);
    if (!IsEntryLine(line)) continue;
    scan.names.emplace_back(line.substr(0, 12));
    scan.sizes.push_back(EntrySizeField(line));
  }
}

}  // namespace

bool IsHeaderLine(std::string_view line) {
  if (V.AreaMarker.empty()) return !line.empty();
  return line.find(V.AreaMarker) != std::string_view::npos;
}

// The header text without the blanks and the box and accented characters
// that frame it. A line made only of those gives the empty text.
std::string TrimHeader(std::string_view line) {
  size_t a = 0, b = line.size();
  while (a < b && IsTrimmed(line[a])) ++a;
  while (b > a && IsTrimmed(line[b - 1])) --b;
  return std::string(line.substr(a, b - a));
}

// A number no real can hold counts as no number: one bad field must not
// make the area unreadable, nor stop a search.
double EntrySizeField(std::string_view line) {
  if (line.size() <= 12) return 0.0;
  try {
    return ReadNumber(line.substr(12, 8));
  } catch (const RunError& e) {
    if (e.code != ErrCode::Overflow) throw;
    return 0.0;
  }
}

void IndexAreas(float& count) {
  try {
    DrawProgressBox(kIndexRow, kIndexWidth, "Chargement des répertoires"_cp);
    int step = 0;
    IndexScan scan = ReadIndexNames(step);
    V.ListingCharset = scan.set;
    long areas = static_cast<long>(scan.names.size()) - 1;
    V.AreaNames = std::move(scan.names);
    V.AreaOffsets = std::move(scan.offsets);
    V.IndexedPath = V.ListingPath;
    V.IndexedStamp = scan.stamp;
    TurnSpinner(step, areas, kIndexRow, kIndexWidth);
    AppendListingBlock();
    count = static_cast<float>(areas);
  } catch (...) {
    // The caller keeps its old AreaCount after a failure: empty both so
    // the area chooser never reads names that are not there.
    V.AreaNames.assign(1, std::string());
    V.AreaOffsets.assign(1, 0);
    V.IndexedPath.clear();
    V.AreaCount = 0;
    V.AreaCountInt = 0;
    throw;
  }
}

void ExtractArea(float area, float& count) {
  DrawProgressBox(kExtractRow, kExtractWidth, "Chargement du répertoire"_cp);
  int step = 0;
  AreaScan scan;
  ListingText in;
  OpenListingText(in, V.ListingCharset);
  TextFile out = TextFile::Open(AreaFilePath(), FileMode::Output);
  StartAtArea(in, area, scan);
  std::string_view header;
  if (SkipToArea(in, area, scan, step, header)) {
    out.WriteLine(header);
    CopyAreaLines(in, out, scan);
  }
  in.in.Close();
  out.Close();
  long entries = static_cast<long>(scan.names.size()) - 1;
  TurnSpinner(step, scan.headers - scan.passed + entries, kExtractRow, kExtractWidth);
  V.EntryNames = std::move(scan.names);
  V.EntrySizes = std::move(scan.sizes);
  V.ExtractedArea = area;
  // The tag list file has no block yet for the area just extracted.
  if (V.TagState == 1) V.TagState = 0;
  count = static_cast<float>(entries);
}
