#include "main/state.h"

VorlixState V;

std::string AreaFilePath() {
  std::string p = V.HomeDir;
  if (p.empty() || p.back() != '\\') p += '\\';
  return p + "tmp";
}
