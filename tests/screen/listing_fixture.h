// What the listing and viewer scenarios share: a fresh state with a
// listing in the scratch folder, and a console that records the spinner.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/script_backend.h"
#include "main/state.h"
#include "support/fixtures.h"

// Records every new character that appears in one cell: the spinner's
// sequence of steps.
class SpinnerRecorder : public ScriptBackend {
 public:
  SpinnerRecorder(int row, int col) : row_(row), col_(col) {}
  void Tick(const Screen& screen) override {
    char c = static_cast<char>(screen.At(row_, col_).ch);
    if (c != ' ' && (seen.empty() || seen.back() != c)) seen += c;
  }
  std::string seen;

 private:
  int row_, col_;
};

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
    V.ColourScheme = 1;
    ApplyColourScheme(V);
    V.ScreenLines = 25;
    V.TagState = -1;
    V.AreaNames.assign(2, "");
    V.EntryNames.assign(3, "");
    V.EntrySizes.assign(3, 0);
  }
  // Replaces the console by one that records the spinner at (row, col).
  SpinnerRecorder& RecordSpinner(int row, int col) {
    auto rec = std::make_unique<SpinnerRecorder>(row, col);
    SpinnerRecorder& ref = *rec;
    InstallConsole(std::move(rec));
    script_ = &ref;
    return ref;
  }
  void SetHeight(int rows) {
    V.ScreenLines = static_cast<int16_t>(rows);
    Con().SetHeight(rows);
  }
};
