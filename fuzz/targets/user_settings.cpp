// The user settings reader on any "vx_dat.cfg": it reads the file or raises
// one of its two run-time errors; other line ends and text after a Ctrl-Z
// read the same; the screen height and colours follow the choices read; and
// a file read whole, written back by vorlix's writer or by the companion's,
// reads back the same (the companion writes the version to 7 digits).
#include <algorithm>
#include <cmath>
#include <optional>

#include "common/errors.h"
#include "companion/config_dialog.h"
#include "companion/state.h"
#include "fuzz/fuzz_support.h"
#include "main/site_config.h"
#include "main/state.h"

namespace {

struct Result {
  std::optional<ErrCode> error;
  int lines = 0, scheme = 0, screen = 0;
  int32_t cps = 0;
  float version = 0;
  std::array<std::string, 6> slots;
  std::array<int, 8> colours{};
  bool operator==(const Result&) const = default;
};

std::string Describe(const Result& r) {
  std::string s = r.error ? "error " + std::to_string(static_cast<int>(*r.error)) : "ok";
  s += " lines=" + std::to_string(r.lines) + " scheme=" + std::to_string(r.scheme) +
       " cps=" + std::to_string(r.cps) + " version=" + std::to_string(r.version) +
       " screen=" + std::to_string(r.screen);
  for (int i = 1; i <= 5; ++i) s += " slot" + std::to_string(i) + "=" + Shown(r.slots[i]);
  return s;
}

Result Take(const UserState& s) {
  Result r;
  r.lines = s.LinesChoice;
  r.scheme = s.ColourScheme;
  r.cps = s.CpsChoice;
  r.version = s.ProgramVersion;
  r.screen = s.ScreenLines;
  r.slots = s.ListingSlots;
  r.colours = {s.MenuFg, s.MenuBg, s.DeskFg, s.DeskBg, s.BoxFg, s.BoxBg, s.ShadowFg, s.ShadowBg};
  return r;
}

// Reads the settings file into V, from a fresh state.
Result Read() {
  V = VorlixState{};
  std::optional<ErrCode> error;
  try {
    ReadUserSettings(V);
  } catch (const RunError& e) {
    FUZZ_CHECK(e.code == ErrCode::Overflow || e.code == ErrCode::InputPastEnd, e.Report());
    error = e.code;
  }
  Result r = Take(V);
  r.error = error;
  return r;
}

Result ReadBytesAsSettings(std::string_view bytes) {
  WriteBytes(ScratchDir() + "/vx_dat.cfg", bytes);
  return Read();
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
  std::string_view tail = in.Rest();

  Result first = ReadBytesAsSettings(text);
  std::vector<std::string> lines = ModelLines(text);
  if (!first.error) {
    FUZZ_CHECK(lines.size() >= 17, Describe(first));
    for (int i = 1; i <= 5; ++i) FUZZ_CHECK(first.slots[i] == lines[8 + i], Describe(first));
    int want = LinesForChoice(first.lines);
    FUZZ_CHECK(first.screen == want || (want == 0 && first.screen == 0), Describe(first));
    UserState fresh;
    fresh.ColourScheme = static_cast<int16_t>(first.scheme);
    ApplyColourScheme(fresh);
    Result colours = Take(fresh);
    FUZZ_CHECK(colours.colours == first.colours, Describe(first));
  }

  static const char* const kEnds[] = {"\r\n", "\n", "\r"};
  std::string rebuilt;
  for (const std::string& l : lines) rebuilt += l + kEnds[how % 3];
  Result again = ReadBytesAsSettings(rebuilt);
  FUZZ_CHECK(again == first, "other line ends: " + Describe(again) + " vs " + Describe(first));

  Result after_eof = ReadBytesAsSettings(std::string(text) + '\x1a' + std::string(tail));
  FUZZ_CHECK(after_eof == first, "after Ctrl-Z: " + Describe(after_eof) + " vs " + Describe(first));

  if (!first.error) {
    ReadBytesAsSettings(text);
    WriteUserSettings();
    Result back = Read();
    Result want = first;
    want.version = 1;  // the writer's own version
    FUZZ_CHECK(back == want, "written back: " + Describe(back) + " vs " + Describe(want));

    WriteBytes(ScratchDir() + "/vx_dat.cfg", text);
    vore::VX = vore::CompanionState{};
    ReadUserSettings(vore::VX);
    vore::WriteCompanionSettings();
    Result by_companion = Read();
    want = first;
    float v = first.version;
    FUZZ_CHECK(std::fabs(by_companion.version - v) <= 1e-6f * std::fabs(v),
               "version " + std::to_string(by_companion.version) + " vs " + std::to_string(v));
    by_companion.version = v;
    FUZZ_CHECK(by_companion == want,
               "written by the companion: " + Describe(by_companion) + " vs " + Describe(want));
  }
  return 0;
}
