#include "main/state.h"

VorlixState V;

// HomeDir is a DOS path ("C:\BBS"); a host path ("/srv/bbs") may stand in
// for it, and is joined the host's way.
std::string AreaFilePath() {
  std::string p = V.HomeDir;
  char sep = !p.empty() && p.front() == '/' ? '/' : '\\';
  if (p.empty() || p.back() != sep) p += sep;
  return p + V.AreaFileName;
}
