// What the File menu, chooser and sorting scenarios share: the listing
// fixture with the viewer's settings, scripts, and cell checks.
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
