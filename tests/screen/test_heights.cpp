// The screens whose boxes sit at fixed rows, at 24 rows: every box stays
// where it is at 25 rows, the desk ends one row higher and the last row is
// row 24.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/errors.h"
#include "main/area_chooser.h"
#include "main/file_menu.h"
#include "main/listing.h"
#include "main/search.h"
#include "main/sorting.h"
#include "main/startup.h"
#include "main/toolkit.h"
#include "screen/browse_fixture.h"

namespace {

struct FixedBox {
  const char* name;
  std::function<void()> show;  // draws the box over the menu screen
  const char* text;            // a text of the box, on the row given
  int row;
};

class FixedBoxHeights : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    Load(CrLf({"Zone A", EntryLine("B.ZIP", 20, "deux"), EntryLine("A.ZIP", 10, "un"), "Zone B",
               EntryLine("C.ZIP", 30, "trois")}));
    V.ListingSlots[1] = "files.lst";
  }
  // The menu screen at `rows` rows with the box drawn over it (the box's
  // wait for input ends when the script runs out).
  Screen Shown(int rows, const FixedBox& box) {
    // A fresh console each time: the same clock, so the same spinner step.
    script_ = &InstallScriptConsole();
    Con().MouseReset();
    SetHeight(rows);
    Extract(1);  // the tables in the listing's order again
    DrawMainMenu();
    try {
      box.show();
    } catch (const ScriptStop&) {
    }
    return Con().screen();
  }
  std::string Text(const Screen& s, int row) {
    std::string t;
    for (int c = 1; c <= kCols; ++c) t += static_cast<char>(s.At(row, c).ch);
    return t;
  }
  ShellRecorder shell_;
};

TEST_F(FixedBoxHeights, EveryBoxStaysWhereItIsAt25Rows) {
  const std::vector<FixedBox> boxes = {
      {"FileMenu", ShowFileMenu, "Ouvrir un fichier...", 4},
      {"AreaMenu", ShowAreaMenu, "Choisir", 5},
      {"SortMenu", ShowSortMenu, "F Tri par taille", 5},
      {"Impossible", ShowImpossibleBox, "I M P O S S I B L E", 12},
      {"SystemError", ShowSystemErrorBox, "E R R E U R", 12},
      {"SearchLine",
       [] {
         int entry = 0;
         SearchListing(entry);
       },
       "Rechercher :", 11},
      {"IndexProgress",
       [] {
         float n = 0;
         IndexAreas(n);
       },
       "Chargement des r", 10},
      {"ExtractProgress",
       [] {
         float n = 0;
         ExtractArea(1, n);
       },
       "Chargement du r", 16},
      {"SortProgress", [] { SortEntries(1); }, "Classement en cours", 16},
  };
  for (const FixedBox& box : boxes) {
    SCOPED_TRACE(box.name);
    Screen tall = Shown(25, box);
    Screen small = Shown(24, box);
    ASSERT_EQ(small.rows, 24);
    if (box.row) {
      EXPECT_NE(Text(small, box.row).find(box.text), std::string::npos);
    }
    // Something was drawn over the desk.
    bool drawn = false;
    for (int r = 2; r <= 23; ++r) drawn |= Text(small, r) != std::string(80, ' ');
    EXPECT_TRUE(drawn);
    for (int r = 1; r <= 23; ++r) {
      for (int c = 1; c <= kCols; ++c)
        ASSERT_EQ(small.At(r, c), tall.At(r, c)) << "row " << r << ", column " << c;
    }
    for (int c = 1; c <= kCols; ++c) EXPECT_EQ(small.At(24, c), tall.At(25, c)) << c;
  }
}

}  // namespace
