#include "common/user_state.h"

namespace {
// Columns are the schemes 0 to 3.
constexpr int16_t kScheme[8][4] = {
    {7, 7, 15, 13},   // MenuFg
    {0, 0, 11, 1},    // MenuBg
    {0, 0, 12, 15},   // DeskFg
    {7, 1, 13, 7},    // DeskBg
    {0, 0, 12, 0},    // BoxFg
    {7, 3, 8, 3},     // BoxBg
    {0, 15, 14, 14},  // ShadowFg
    {0, 0, 7, 14},    // ShadowBg
};
}  // namespace

void ApplyColourScheme(UserState& s) {
  int k = s.ColourScheme;
  if (k < 0 || k > 3) return;
  s.MenuFg = kScheme[0][k];
  s.MenuBg = kScheme[1][k];
  s.DeskFg = kScheme[2][k];
  s.DeskBg = kScheme[3][k];
  s.BoxFg = kScheme[4][k];
  s.BoxBg = kScheme[5][k];
  s.ShadowFg = kScheme[6][k];
  s.ShadowBg = kScheme[7][k];
}
