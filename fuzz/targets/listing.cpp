// The listing engine on a listing written from the input: IndexAreas and
// ExtractArea stream the file in large chunks, so they are compared with a
// plain model that reads the same bytes line by line. The index must name
// every header line, trimmed, and append the listing block to the tag list;
// the extraction must copy the chosen area whole (header, then the lines up
// to the next header or the line limit) and keep every entry of it.
//
// Input: flags, area, marker length and marker, two words for the filler,
// then the listing. The filler (flag bit 0; its kind in bits 6 and 7) is
// inserted into the listing: empty lines around the area line limit, short
// lines up to the read chunk's edge, or one line longer than one or two
// read chunks (the text around it makes it a header, an entry or neither).
#include "main/listing.h"

#include <cmath>
#include <cstring>

#include "common/dos/textfile.h"
#include "common/errors.h"
#include "common/numtext.h"
#include "common/term/script_backend.h"
#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "main/state.h"

namespace {

constexpr size_t kChunk = TextFile::kReadChunk;
constexpr long kAreaLineLimit = 20000;

bool IsTrimmed(char c) {
  return c == ' ' || static_cast<unsigned char>(c) > 127;
}

std::string Trimmed(const std::string& line) {
  size_t a = 0, b = line.size();
  while (a < b && IsTrimmed(line[a])) ++a;
  while (b > a && IsTrimmed(line[b - 1])) --b;
  return line.substr(a, b - a);
}

bool ModelHeader(const std::string& marker, const std::string& line) {
  return marker.empty() ? !line.empty() : line.find(marker) != std::string::npos;
}

bool ModelEntry(const std::string& line) {
  return line.substr(0, 9).find('.') != std::string::npos;
}

// A filler line that is neither a header nor an entry for this marker.
std::string FillerLine(const std::string& marker) {
  if (marker.empty()) return "";
  for (char c : std::string("-=#x_"))
    if (marker.find(c) == std::string::npos) return std::string(60, c);
  return "";
}

std::string Listing(Input& in, uint8_t flags, const std::string& marker) {
  uint16_t where = in.Word(), amount = in.Word();
  std::string text(in.Rest());
  if (!(flags & 1)) return text;
  size_t at = where % (text.size() + 1);
  std::string filler;
  switch (flags >> 6) {
    case 0:  // empty lines around the area line limit
      filler.assign(kAreaLineLimit - 8 + amount % 16, '\n');
      break;
    case 1: {
      // Lines up to the chunk's edge, which then falls `amount % 64`
      // bytes into the listing's own text.
      std::string line = FillerLine(marker) + "\n";
      size_t want = kChunk - std::min(kChunk, at + amount % 64);
      while (filler.size() + line.size() <= want) filler += line;
      filler.append(want - filler.size(), '\n');
      break;
    }
    default: {
      // One line about one or two chunks long, of a byte not in the marker
      // (empty lines when the marker holds all of them).
      char c = '\n';
      for (char k : std::string("x-=#_ \t"))
        if (marker.find(k) == std::string::npos) {
          c = k;
          break;
        }
      filler.assign(((flags >> 6) - 1) * kChunk + kChunk - 128 + amount % 256, c);
      break;
    }
  }
  return text.substr(0, at) + filler + text.substr(at);
}

struct Area {
  std::string file;  // the area file's bytes
  std::vector<std::string> names = std::vector<std::string>(1);
  std::vector<double> sizes = std::vector<double>(1);
  bool overflow = false;
};

Area ModelArea(const std::vector<std::string>& lines, const std::string& marker, float area) {
  Area a;
  long headers = 0;
  size_t i = 0;
  for (; i < lines.size(); ++i) {
    if (!ModelHeader(marker, lines[i])) continue;
    if (static_cast<float>(++headers) == area) break;
  }
  if (i == lines.size()) return a;
  a.file = lines[i] + "\r\n";
  for (long n = 1; ++i < lines.size(); ++n) {
    const std::string& l = lines[i];
    if (ModelHeader(marker, l) || n > kAreaLineLimit) break;
    a.file += l + "\r\n";
    if (!ModelEntry(l)) continue;
    a.names.push_back(l.substr(0, 12));
    try {
      a.sizes.push_back(l.size() > 12 ? ReadNumber(std::string_view(l).substr(12, 8)) : 0.0);
    } catch (const RunError&) {
      a.overflow = true;
      return a;
    }
  }
  return a;
}

// "" when both hold the same numbers bit for bit, else the first difference.
std::string SizeDiff(const std::vector<double>& got, const std::vector<double>& want) {
  if (got.size() != want.size())
    return std::to_string(got.size()) + " sizes, expected " + std::to_string(want.size());
  for (size_t i = 0; i < got.size(); ++i)
    if (std::memcmp(&got[i], &want[i], sizeof(double)) != 0)
      return "entry " + std::to_string(i) + ": " + NumTextD(got[i]) + ", expected " +
             NumTextD(want[i]);
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string dir;
  if (dir.empty()) {
    dir = ScratchDir();
    MapDrives(dir, "C=" + dir);
    InstallScriptConsole();
  }
  Input in(data, size);
  uint8_t flags = in.Byte(), pick = in.Byte();
  std::string marker(in.Take(in.Byte() % 8));
  std::string listing = Listing(in, flags, marker);
  WriteBytes(dir + "/FILES.LST", listing);
  std::remove((dir + "/tagList").c_str());
  std::remove((dir + "/tmp").c_str());

  V = VorlixState{};
  V.HomeDir = "C:\\";
  V.ListingPath = "files.lst";
  V.AreaMarker = marker;
  V.TagState = static_cast<int16_t>(((flags >> 2) & 3) % 3) - 1;
  int16_t tag_state = V.TagState;

  std::vector<std::string> lines = ModelLines(listing);
  std::vector<std::string> names(1);
  for (const std::string& l : lines)
    if (ModelHeader(marker, l)) names.push_back(Trimmed(l));

  float count = -1;
  IndexAreas(count);
  FUZZ_CHECK(count == static_cast<float>(names.size() - 1),
             std::to_string(count) + " areas, the model has " + std::to_string(names.size() - 1));
  FUZZ_CHECK(V.AreaNames == names, "area names differ");
  std::string block = "\r\n   FILES.LST\r\n  " + std::string(11, '-') + "\r\n";
  FUZZ_CHECK(ReadBytes(dir + "/tagList") == block, Shown(ReadBytes(dir + "/tagList")));

  float area = static_cast<float>(pick % (names.size() + 1));
  if (flags & 0x20) area += 0.5f;  // no header has a fractional number
  Area want = ModelArea(lines, marker, area);
  float entries = -1;
  try {
    ExtractArea(area, entries);
  } catch (const RunError& e) {
    FUZZ_CHECK(want.overflow && e.code == ErrCode::Overflow, e.Report());
    return 0;
  }
  FUZZ_CHECK(!want.overflow, "an overflowing size was read");
  std::string file = ReadBytes(dir + "/tmp");
  FUZZ_CHECK(file == want.file, "area file: " + Shown(file.substr(0, 200)) + " expected " +
                                    Shown(want.file.substr(0, 200)));
  FUZZ_CHECK(entries == static_cast<float>(want.names.size() - 1), std::to_string(entries));
  FUZZ_CHECK(V.EntryNames == want.names, "entry names differ");
  std::string diff = SizeDiff(V.EntrySizes, want.sizes);
  FUZZ_CHECK(diff.empty(), "entry sizes differ: " + diff);
  FUZZ_CHECK(V.TagState == (tag_state == 1 ? 0 : tag_state), std::to_string(V.TagState));
  return 0;
}
