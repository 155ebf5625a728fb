// What the listing and viewer scenarios share: a fresh state with a
// listing in the scratch folder loaded as the load sequence does, and a
// console that records the spinner.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/numtext.h"
#include "common/term/console.h"
#include "common/term/script_backend.h"
#include "main/listing.h"
#include "main/state.h"
#include "support/fixtures.h"

// The scripted console, recording every new character that appears in one
// cell (the spinner's sequence of steps), with hooks run after each print
// and before each poll.
class RecordingBackend : public ScriptBackend {
 public:
  void Printed(const Screen& screen) override {
    if (on_tick) on_tick(screen);
    if (row_ == 0) return;
    char c = static_cast<char>(screen.At(row_, col_).ch);
    if (c != ' ' && (seen.empty() || seen.back() != c)) seen += c;
  }
  std::string PollKey() override {
    if (on_poll) on_poll(polls + 1);
    return ScriptBackend::PollKey();
  }
  void Watch(int row, int col) {
    row_ = row;
    col_ = col;
  }
  std::string seen;
  std::function<void(const Screen&)> on_tick;
  std::function<void(int poll)> on_poll;

 private:
  int row_ = 0, col_ = 0;
};

inline std::string Pad(std::string s, size_t n) {
  s.resize(std::max(n, s.size()), ' ');
  return s;
}

// Name in columns 1 to 12, size right-aligned in 13 to 20, a description.
inline std::string EntryLine(const std::string& name, long size, const std::string& desc) {
  std::string s = std::to_string(size);
  return Pad(name, 12) + std::string(8 - std::min<size_t>(8, s.size()), ' ') + s + " " + desc;
}

// Lines joined with CR LF, each ended by it.
inline std::string CrLf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

class ListingTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    V = VorlixState{};
    V.KeyDown = 80;
    V.KeyUp = 72;
    V.KeyPageUp = 73;
    V.KeyPageDown = 81;
    V.HomeDir = dir_;
    V.AreaMarker = "Zone";
    V.ListingPath = "files.lst";
    V.ColourScheme = 2;  // no colour of the scheme is the blank screen's 0
    ApplyColourScheme(V);
    V.ChosenLines = V.ScreenLines = 25;
    V.TagState = -1;
    V.AreaNames.assign(2, "");
    V.EntryNames.assign(3, "");
    V.EntrySizes.assign(3, 0);
  }
  // A fresh console that records the spinner at (row, col).
  RecordingBackend& RecordSpinner(int row, int col) {
    auto rec = std::make_unique<RecordingBackend>();
    rec->Watch(row, col);
    RecordingBackend& ref = *rec;
    InstallConsole(std::move(rec));
    script_ = &ref;
    return ref;
  }
  // Indexes the listing and extracts an area, as the load sequence does.
  void Load(const std::string& listing, float area = 1) {
    WriteFile("files.lst", listing);
    float count = 0;
    IndexAreas(count);
    V.AreaCount = count;
    V.AreaCountInt = ToInt32(count);
    Extract(area);
  }
  void Extract(float area) {
    V.CurrentArea = area;
    float count = 0;
    ExtractArea(area, count);
    V.EntryCount = count;
    V.EntryCountInt = ToInt32(count);
  }
  void SetHeight(int rows) { UseHeight(V, rows); }
  // 43 rows chosen on a terminal of `rows` rows.
  void TallChosenOn(int rows) {
    script_->terminal_rows = rows;
    V.ChosenLines = 43;
    Con().TrackScreenLines(&V.ScreenLines);
    Con().SetHeight(43);
  }
};

// A resize while a list screen shows, 43 rows chosen: the terminal's rows
// before and after, and whether the list was taken to its end first (else
// 20 rows down, the selection on the top row).
struct ResizeCase {
  int from, to;
  bool at_end;
};
inline constexpr ResizeCase kResizes[] = {{24, 25, true}, {25, 24, true},  {24, 43, true},
                                          {43, 24, true}, {24, 43, false}, {43, 24, false},
                                          {43, 25, true}, {25, 43, false}};

// Its name, for the trace.
inline std::string ResizeName(const ResizeCase& rc) {
  return std::to_string(rc.from) + " to " + std::to_string(rc.to) +
         (rc.at_end ? " at the end" : "");
}

// Scripts its moves (End, or Down 20 times), then the resize.
inline void ScriptResize(ScriptBackend& s, const ResizeCase& rc) {
  if (rc.at_end) {
    s.Ext(79);
  } else {
    for (int i = 0; i < 20; ++i) s.Ext(80);
  }
  s.Resize(rc.to);
}
