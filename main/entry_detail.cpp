// The detail box and the status panel of the entry viewer.
//
// The detail box holds no index of the area file: each change of entry
// reads the file again from its start up to the entry, looking the entry up
// by name, so it stays right after the tables have been sorted.
#include <string>
#include <string_view>

#include "common/cp437.h"
#include "common/dos/textfile.h"
#include "common/errors.h"
#include "common/numtext.h"
#include "common/term/console.h"
#include "common/text.h"
#include "main/boxes.h"
#include "main/entry_tables.h"
#include "main/listing.h"
#include "main/state.h"
#include "main/transfer.h"
#include "main/viewer.h"

namespace {

constexpr long kAreaLineLimit = 20000;
constexpr int kMaxDetailLines = 50;
constexpr int kDetailWidth = 53;
// The status panel's text runs from column 4 to column 77, inside its frame.
constexpr int kStatusWidth = 74;

// LineLength characters from column LineStart, as the slice of a text
// works: a start below 1 or a negative length is an illegal call.
std::string Slice(std::string_view line) {
  if (V.LineStart < 1 || V.LineLength < 0) Raise(ErrCode::IllegalFunctionCall);
  size_t start = static_cast<size_t>(V.LineStart - 1);
  if (start >= line.size()) return std::string();
  return std::string(line.substr(start, static_cast<size_t>(V.LineLength)));
}

// The entry's line and the lines after it up to the next entry or header.
void CollectBlock(TextFile& in, std::string_view first) {
  int n = 1;
  V.DetailLines[n] = Slice(first);
  std::string_view line;
  while (n < kMaxDetailLines && in.NextLine(line)) {
    if (IsEntryLine(line) || IsHeaderLine(line)) return;
    V.DetailLines[++n] = Slice(line);
  }
}

// Fills DetailLines from the first entry line of the area file that has
// this name.
void FindDetailLines(const std::string& name) {
  TextFile in = TextFile::Open(AreaFilePath(), FileMode::Input);
  std::string_view line;
  if (in.NextLine(line)) {  // the area's header line
    long count = 0;
    while (in.NextLine(line)) {
      ++count;
      if (IsHeaderLine(line) || count > kAreaLineLimit) break;
      if (!IsEntryLine(line) || line.substr(0, 12) != name) continue;
      CollectBlock(in, line);
      break;
    }
  }
  in.Close();
}

void DrawDetailBox() {
  int sl = V.ScreenLines;
  DrawShadowedBox(9, 3, sl - 10, 55);
  Console& c = Con();
  c.Color(V.BoxFg, V.BoxBg);
  for (int i = 1; i <= sl - 12; ++i) {
    std::string_view text = V.DetailLines[i];
    text = text.substr(0, kDetailWidth);
    c.Locate(9 + i, 4);
    c.Print(text);
    c.PrintBlanks(kDetailWidth - static_cast<int>(text.size()));
  }
}

}  // namespace

void ShowEntryDetail(float entry) {
  for (int i = 1; i <= kMaxDetailLines; ++i) V.DetailLines[i].clear();
  FindDetailLines(EntryName(entry));
  DrawDetailBox();
}

void ShowEntryStatus(float area, float entry) {
  DrawShadowedBox(2, 2, 5, 77);
  std::string time;
  float rate = 0;
  TransferTimeText(entry, time, rate);
  Console& c = Con();
  c.Color(V.BoxFg, V.BoxBg);
  // A listing path or an area text is cut where the panel's inside ends,
  // so a deep folder or a long header never runs over the frame into the
  // rows below.
  c.Locate(3, 4);
  std::string listing_line = "Listing BBS: " + V.ListingPath;
  c.Print(std::string_view(listing_line).substr(0, kStatusWidth));
  c.Locate(4, 4);
  std::string area_line = "Répertoire : "_cp + AreaText(area);
  c.Print(std::string_view(area_line).substr(0, kStatusWidth));
  c.Locate(5, 4);
  c.Print("Fichier    : " + TrimBlanks(EntryName(entry)) + " :" + NumTextD(EntrySize(entry)) +
          " octets =->" + time + " / " + TrimBlanks(NumText(rate)) + " CPS");
}
