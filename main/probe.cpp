// Provisional probe; the directory-listing probe replaces it.
#include "common/console.h"
#include "common/dosfs.h"
#include "main/toolkit.h"

void ProbeCurrentDirectory(std::string& target) {
  target = dos::CurrentDir();
  Con().Color(7, 0);
  Con().ClearScreen();
}
