// The current-directory probe. It asks the file layer directly instead of
// reading a listing back off the screen: the same "C:\BBS" form, but exact
// in any folder (a root with no extension-less name would make the listing
// fail, a long listing would scroll the directory line away).
#include "common/dos/dosfs.h"
#include "common/term/console.h"
#include "main/toolkit.h"

namespace {
constexpr size_t kProbeWidth = 50;
}

void ProbeCurrentDirectory(std::string& target) {
  target.clear();
  Con().Color(0, 0);
  Con().ClearScreen();
  // As read off the screen: the first 50 columns, blanks skipped.
  for (char c : dos::CurrentDir().substr(0, kProbeWidth))
    if (c != ' ') target += c;
  Con().Color(7, 0);
  Con().ClearScreen();
}
