// The help viewer of vx_vore: "vx_aide.txt" in a frame below the top row,
// 76 columns of each line, with a scroll bar in the frame's right border.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vore {

// Shows the help text file until Escape, M, the Right arrow or a click on
// "Retour Menu"; the line table is released on the way out.
void ViewHelp();

// A help line as the viewer holds it: 76 columns (tabs to the next multiple
// of 8, padded with blanks or cut) and the track cell "░".
std::string HelpRecord(std::string_view line);

// Row of the scroll-bar thumb for n lines, v of them visible from
// `first_line`: row 4 on the first page, row 2 + v on the last.
int ThumbRowFor(int64_t n, int64_t v, int64_t first_line);

}  // namespace vore
