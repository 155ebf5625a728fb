// The site configuration reader on any "vorlix.cfg": it reads the file or
// raises one of its two run-time errors, and what it keeps depends only on
// the file's lines: the same lines with other line ends, or with anything
// after a Ctrl-Z, read the same; after a file read whole, a closing "[END]"
// and more text change nothing. Every text kept is one of the file's lines.
#include "main/site_config.h"

#include <algorithm>
#include <optional>

#include "common/errors.h"
#include "fuzz/fuzz_support.h"
#include "main/state.h"

namespace {

struct Result {
  std::optional<ErrCode> error;
  std::string marker, listing;
  int start = 0, length = 0, door = 0;
  std::array<std::string, 6> slots;
  bool operator==(const Result&) const = default;
};

std::string Describe(const Result& r) {
  std::string s = r.error ? "error " + std::to_string(static_cast<int>(*r.error)) : "ok";
  s += " marker=" + Shown(r.marker) + " listing=" + Shown(r.listing) +
       " start=" + std::to_string(r.start) + " length=" + std::to_string(r.length) +
       " door=" + std::to_string(r.door);
  for (int i = 1; i <= 5; ++i) s += " slot" + std::to_string(i) + "=" + Shown(r.slots[i]);
  return s;
}

Result Read(std::string_view bytes) {
  WriteBytes(ScratchDir() + "/vorlix.cfg", bytes);
  V = VorlixState{};
  Result r;
  try {
    ReadSiteConfig();
  } catch (const RunError& e) {
    FUZZ_CHECK(e.code == ErrCode::Overflow || e.code == ErrCode::InputPastEnd, e.Report());
    r.error = e.code;
  }
  r.marker = V.AreaMarker;
  r.listing = V.ListingPath;
  r.start = V.LineStart;
  r.length = V.LineLength;
  r.door = V.DoorMode;
  r.slots = V.ListingSlots;
  return r;
}

bool IsLineOf(const std::vector<std::string>& lines, const std::string& s) {
  return s.empty() || std::find(lines.begin(), lines.end(), s) != lines.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    MapDrives(ScratchDir(), "C=" + ScratchDir());
    ready = true;
  }
  Input in(data, size);
  uint8_t how = in.Byte();
  std::string_view text = in.Take(in.Size() - std::min<size_t>(in.Size(), how >> 4));
  std::string_view tail = in.Rest();  // what goes after the file's end

  Result first = Read(text);
  std::vector<std::string> lines = ModelLines(text);
  FUZZ_CHECK(IsLineOf(lines, first.marker), Describe(first));
  FUZZ_CHECK(IsLineOf(lines, first.listing), Describe(first));
  for (int i = 1; i <= 5; ++i) FUZZ_CHECK(IsLineOf(lines, first.slots[i]), Describe(first));
  FUZZ_CHECK(first.slots[0].empty(), Describe(first));

  static const char* const kEnds[] = {"\r\n", "\n", "\r"};
  std::string rebuilt;
  for (const std::string& l : lines) rebuilt += l + kEnds[how % 3];
  Result again = Read(rebuilt);
  FUZZ_CHECK(again == first, "other line ends: " + Describe(again) + " vs " + Describe(first));

  std::string cut = std::string(text) + '\x1a' + std::string(tail);
  Result after_eof = Read(cut);
  FUZZ_CHECK(after_eof == first, "after Ctrl-Z: " + Describe(after_eof) + " vs " + Describe(first));

  if (!first.error) {
    std::string ended = std::string(text) + "\r\n[END]\r\n" + std::string(tail);
    Result closed = Read(ended);
    FUZZ_CHECK(closed == first, "after [END]: " + Describe(closed) + " vs " + Describe(first));
  }
  return 0;
}
