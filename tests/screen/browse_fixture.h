// What the File menu, chooser and sorting scenarios share: a fresh state,
// a listing loaded as the load sequence does, and cell checks.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/numtext.h"
#include "common/text.h"
#include "main/listing.h"
#include "screen/listing_fixture.h"
#include "unit/test_dosfs_fixture.h"

inline std::string Pad(std::string s, size_t n) {
  s.resize(std::max(n, s.size()), ' ');
  return s;
}

// Name in columns 1 to 12, size right-aligned in 13 to 20, a description.
inline std::string EntryLine(const std::string& name, long size, const std::string& desc) {
  std::string s = std::to_string(size);
  return Pad(name, 12) + std::string(8 - std::min<size_t>(8, s.size()), ' ') + s + " " + desc;
}

class BrowseTest : public ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    V.LineStart = 1;
    V.LineLength = 78;
    V.CpsChoice = 3;
    WriteFile("tagList", "logo\r\n");
    Con().MouseReset();
  }
  std::string Host(const std::string& rel) { return dir_ + "/" + rel; }
  // An executable script at `rel`.
  void Script(const std::string& rel, const std::string& body) {
    WriteFile(rel, "#!/bin/sh\n" + body);
    ::chmod(Host(rel).c_str(), 0755);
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
  bool Reversed(int row, int col) {
    Cell c = Con().CellAt(row, col);
    return CellFg(c) == V.BoxBg && CellBg(c) == V.BoxFg;
  }
  bool Boxed(int row, int col) {
    Cell c = Con().CellAt(row, col);
    return CellFg(c) == V.BoxFg && CellBg(c) == V.BoxBg;
  }
  bool Shadow(int row, int col) { return CellBg(Con().CellAt(row, col)) == V.ShadowBg; }
};
